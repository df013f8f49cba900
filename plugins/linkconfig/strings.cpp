// plugins/linkconfig/strings.cpp
#include "plugins/linkconfig/strings.h"

namespace linkconfig {

namespace {

constexpr platform::strings::Entry kStrings[] = {
    {1, "通信経路設定"},
    {IDS_LINK_OK, "通信に成功しました。"},
    {IDS_NC_TYPE_NOT_FOUND, "NCType Not Found"},
    {IDS_ROUTE_PROMPT, "通信経路を選択してください"},
    {IDS_ROUTE_GROUP, "通信経路選択"},
    {IDS_ETHERNET, "ｲｰｻﾈｯﾄ"},
    {IDS_SERIAL, "ｼﾘｱﾙ"},
    {IDS_CANCEL, "ｷｬﾝｾﾙ"},
    {IDS_DETAILS, "詳細設定"},
    {IDS_TEST, "ﾃｽﾄ"},
    {IDS_VERSION, "ﾊﾞｰｼﾞｮﾝ"},
    {IDS_ETHER_CAPTION, "ｲｰｻﾈｯﾄ通信設定"},
    {IDS_ETHER_PROMPT, "ｲｰｻﾈｯﾄによる接続設定を行います。\nNC、IPｱﾄﾞﾚｽの設定を確認してください。"},
    {IDS_IP_ADDRESS, "IPｱﾄﾞﾚｽ"},
    {IDS_SERIAL_CAPTION, "ｼﾘｱﾙ通信設定"},
    {IDS_SERIAL_PROMPT, "ｼﾘｱﾙによる接続設定を行います。ﾎﾟｰﾄの設定を確認してください。"},
    {IDS_PORT, "ﾎﾟｰﾄ"},
    {IDS_BAUD_RATE, "ﾎﾞｰﾚｰﾄ"},
    {IDS_VERSION_CAPTION, "ﾊﾞｰｼﾞｮﾝ"},
    {IDS_NC_SYSTEM_VERSION, "NC ｼｽﾃﾑﾊﾞｰｼﾞｮﾝ"},
    {IDS_SERVO_UNIT, "ｻｰﾎﾞﾕﾆｯﾄ S/W"},
    {IDS_AXIS_NAME, "軸名称"},
    {IDS_VERSION_COLUMN, "ﾊﾞｰｼﾞｮﾝ"},
    {IDS_SPINDLE_UNIT, "主軸ﾕﾆｯﾄ S/W"},
};

}  // namespace

std::span<const platform::strings::Entry> LinkConfigStrings() { return kStrings; }

}  // namespace linkconfig
