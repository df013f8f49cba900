// plugins/valueboard/strings.cpp
#include "plugins/valueboard/strings.h"

namespace valueboard {

namespace {

constexpr platform::strings::Entry kStrings[] = {
    {1, "ﾊﾟﾗﾒｰﾀ一覧"},
    {IDS_AXIS_COLUMN, "%s軸"},
    {IDS_PARAM_NUMBER, "SV%03d"},
    {IDS_CSV_PATTERN, "*.csv"},
    {IDS_CSV_EXTENSION, "csv"},
    {IDS_CSV_FILTER, "ParameterData(*.csv)|*.csv||"},
    {IDS_ASK_READ, "NCから読込みを行います。\nよろしいですか？"},
    {IDS_ASK_WRITE, "NCへ書込みを行います。\nよろしいですか？"},
    {IDS_CSV_TITLE, "Servo Parameter"},
    {IDS_CSV_ABBREVIATION, "Abbr."},
    {IDS_ASK_TAKE_AXES, "No.・軸名・軸数をNCから取得しますか？"},
    {IDS_ASK_DISCARD, "未保存のﾃﾞｰﾀが存在します｡\nこのまま終了するとﾃﾞｰﾀは破棄されます｡\nよろしいですか?"},
    {IDS_COLUMN_NUMBER, "No."},
    {IDS_COLUMN_ABBREVIATION, "略称"},
    {IDS_NC_TYPE_NOT_FOUND, "NCType Not Found"},
    {IDS_NOTE, "*印のﾊﾟﾗﾒｰﾀは設定後、ｻｰﾎﾞｱﾝﾌﾟの電源をOFFしてください。"},
    {IDS_FILE_LABEL, "ﾌｧｲﾙ名："},
};

}  // namespace

std::span<const platform::strings::Entry> ValueBoardStrings() { return kStrings; }

}  // namespace valueboard
