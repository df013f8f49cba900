// plugins/linkconfig/strings.cpp
#include "plugins/linkconfig/strings.h"

namespace linkconfig {

namespace {

// Holds the texts of the plug-in, each paired with the id that the dialogs pass to LoadText. Entry
// 1 has no constant in strings.h; its text is the caption under which the scan test expects the
// host to list the plug-in.
constexpr platform::strings::Entry kStrings[] = {
    {1, u8"通信経路設定"},
    {IDS_LINK_OK, u8"通信に成功しました。"},
    {IDS_NC_TYPE_NOT_FOUND, u8"NCType Not Found"},
    {IDS_ROUTE_PROMPT, u8"通信経路を選択してください"},
    {IDS_ROUTE_GROUP, u8"通信経路選択"},
    {IDS_ETHERNET, u8"ｲｰｻﾈｯﾄ"},
    {IDS_SERIAL, u8"ｼﾘｱﾙ"},
    {IDS_CANCEL, u8"ｷｬﾝｾﾙ"},
    {IDS_DETAILS, u8"詳細設定"},
    {IDS_TEST, u8"ﾃｽﾄ"},
    {IDS_VERSION, u8"ﾊﾞｰｼﾞｮﾝ"},
    {IDS_ETHER_CAPTION, u8"ｲｰｻﾈｯﾄ通信設定"},
    {IDS_ETHER_PROMPT, u8"ｲｰｻﾈｯﾄによる接続設定を行います。\nNC、IPｱﾄﾞﾚｽの設定を確認してください。"},
    {IDS_IP_ADDRESS, u8"IPｱﾄﾞﾚｽ"},
    {IDS_SERIAL_CAPTION, u8"ｼﾘｱﾙ通信設定"},
    {IDS_SERIAL_PROMPT, u8"ｼﾘｱﾙによる接続設定を行います。ﾎﾟｰﾄの設定を確認してください。"},
    {IDS_PORT, u8"ﾎﾟｰﾄ"},
    {IDS_BAUD_RATE, u8"ﾎﾞｰﾚｰﾄ"},
    {IDS_VERSION_CAPTION, u8"ﾊﾞｰｼﾞｮﾝ"},
    {IDS_NC_SYSTEM_VERSION, u8"NC ｼｽﾃﾑﾊﾞｰｼﾞｮﾝ"},
    {IDS_SERVO_UNIT, u8"ｻｰﾎﾞﾕﾆｯﾄ S/W"},
    {IDS_AXIS_NAME, u8"軸名称"},
    {IDS_VERSION_COLUMN, u8"ﾊﾞｰｼﾞｮﾝ"},
    {IDS_SPINDLE_UNIT, u8"主軸ﾕﾆｯﾄ S/W"},
};

}  // namespace

// The span refers to the static table without copying it, so it stays valid for as long as the
// module is loaded.
std::span<const platform::strings::Entry> LinkConfigStrings() { return kStrings; }

}  // namespace linkconfig
