// plugins/valueboard/strings.cpp
#include "plugins/valueboard/strings.h"

namespace valueboard {

namespace {

// Supplies the plug-in's own texts, each paired with its id, to the string table the module
// registers. Entries with %s or %d are format patterns: their placeholders must keep the order and
// type of the arguments formatted into them.
constexpr platform::strings::Entry kStrings[] = {
    {1, u8"ﾊﾟﾗﾒｰﾀ一覧"},
    {IDS_AXIS_COLUMN, u8"%s軸"},
    {IDS_CSV_PATTERN, u8"*.csv"},
    {IDS_CSV_EXTENSION, u8"csv"},
    {IDS_CSV_FILTER, u8"ParameterData(*.csv)|*.csv||"},
    {IDS_ASK_READ, u8"NCから読込みを行います。\nよろしいですか？"},
    {IDS_ASK_WRITE, u8"NCへ書込みを行います。\nよろしいですか？"},
    {IDS_CSV_TITLE, u8"Servo Parameter"},
    {IDS_CSV_ABBREVIATION, u8"Abbr."},
    {IDS_ASK_TAKE_AXES, u8"No.・軸名・軸数をNCから取得しますか？"},
    {IDS_CSV_CUT, u8"ﾌｧｲﾙが途中で切れています｡(%d行目に行の終わりがありません)"},
    {IDS_CSV_BAD_CELL, u8"%d行目 %s %s  %s軸: \"%s\" は値として読めません｡"},
    {IDS_REFUSED_CELL, u8"%s %s  %s軸: %s"},
    {IDS_NOTE, u8"*印のﾊﾟﾗﾒｰﾀは設定後、ｻｰﾎﾞｱﾝﾌﾟの電源をOFFしてください。"},
    {IDS_FILE_LABEL, u8"ﾌｧｲﾙ名："},
};

}  // namespace

// The span views a static array, so it stays valid after the call.
std::span<const platform::strings::Entry> ValueBoardStrings() { return kStrings; }

}  // namespace valueboard
