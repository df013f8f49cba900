// plugins/valueboard/strings.cpp
#include "plugins/valueboard/strings.h"

namespace valueboard {

namespace {

constexpr platform::strings::Entry kStrings[] = {
    {1, "ﾊﾟﾗﾒｰﾀ一覧"},
    {IDS_AXIS_COLUMN, "%s軸"},
    {IDS_CSV_PATTERN, "*.csv"},
    {IDS_CSV_EXTENSION, "csv"},
    {IDS_CSV_FILTER, "ParameterData(*.csv)|*.csv||"},
    {IDS_ASK_READ, "NCから読込みを行います。\nよろしいですか？"},
    {IDS_ASK_WRITE, "NCへ書込みを行います。\nよろしいですか？"},
    {IDS_CSV_TITLE, "Servo Parameter"},
    {IDS_CSV_ABBREVIATION, "Abbr."},
    {IDS_ASK_TAKE_AXES, "No.・軸名・軸数をNCから取得しますか？"},
    {IDS_NOTE, "*印のﾊﾟﾗﾒｰﾀは設定後、ｻｰﾎﾞｱﾝﾌﾟの電源をOFFしてください。"},
    {IDS_FILE_LABEL, "ﾌｧｲﾙ名："},
};

}  // namespace

std::span<const platform::strings::Entry> ValueBoardStrings() { return kStrings; }

}  // namespace valueboard
