// plugins/placegain/strings.cpp
#include "plugins/placegain/strings.h"

#include "plugin_framework/string_ids.h"

namespace placegain {

namespace {

// Pairs the tuning's text ids with their Japanese texts, which PlaceGainStrings hands out as one
// table. The placeholders must match the arguments given when a text is formatted: the range texts
// take two strings, low before high, the PGN1 texts one integer and the feed-mode text one string.
constexpr platform::strings::Entry kStrings[] = {
    {framework::IDS_PLUGIN_NAME, u8"位置ﾙｰﾌﾟｹﾞｲﾝ調整"},
    {IDS_AXIS_NAME, u8"軸名称"},
    {IDS_DEC_G0, u8"停止時\n早送り(G00)\n[um]"},
    {IDS_DEC_G1, u8"停止時\n切削送り(G01)\n[um]"},
    {IDS_ADD, u8"追加"},
    {IDS_CHANGE, u8"変更"},
    {IDS_ACC_G0, u8"加速時\n早送り(G00)\n[um]"},
    {IDS_ACC_G1, u8"加速時\n切削送り(G01)\n[um]"},
    {IDS_RANGE_AFTER_FAST, u8"補間後早送り に不正な値が設定されている､もしくは未設定です｡\n適切な値(%s～%s)を設定してください｡"},
    {IDS_RANGE_AFTER_CUT, u8"補間後切削送り に不正な値が設定されている､もしくは未設定です｡\n適切な値(%s～%s)を設定してください｡"},
    {IDS_RANGE_BEFORE_FAST, u8"補間前早送り に不正な値が設定されている､もしくは未設定です｡\n適切な値(%s～%s)を設定してください｡"},
    {IDS_RANGE_BEFORE_CUT, u8"補間前切削送り に不正な値が設定されている､もしくは未設定です｡\n適切な値(%s～%s)を設定してください｡"},
    {IDS_CURRENT_PEAK, u8"電流ﾋﾟｰｸが90%を超えています｡\n調整を続けますか?"},
    {IDS_PGN1_TOO_LOW, u8"PGN1の値が設定されている位置ｹﾞｲﾝ最小値以下です｡\nPGN1： %d"},
    {IDS_PGN1_OUT_OF_RANGE, u8"PGN1の値が設定されている位置ｹﾞｲﾝの範囲を超えています｡\nPGN1： %d"},
    {IDS_NO_FEED_MODE, u8"調整項目が未選択の軸があります｡\n調整項目を選択してください｡(%s軸)"},
    {IDS_LOWER_LIMIT, u8"位置ｹﾞｲﾝが下限値に達しました｡\n調整を終了します｡"},
};

}  // namespace

// The span refers to the static table without copying it, and its length follows the array.
std::span<const platform::strings::Entry> PlaceGainStrings() { return kStrings; }

}  // namespace placegain
