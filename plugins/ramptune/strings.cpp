// plugins/ramptune/strings.cpp
#include "plugins/ramptune/strings.h"

#include "plugin_framework/string_ids.h"

namespace ramptune {

namespace {

// Maps string ids to the tuning's Japanese texts; the two range messages need two strings, lower
// bound first, and the no-mode message needs one, the axis.
constexpr platform::strings::Entry kStrings[] = {
    {framework::IDS_PLUGIN_NAME, u8"時定数調整"},
    {IDS_ADD, u8"追加"},
    {IDS_CHANGE, u8"変更"},
    {IDS_CURRENT_RANGE, u8"電流の上限値に不正な値が設定されている､もしくは未設定です｡\n適切な値(%s～%s)を設定してください｡"},
    {IDS_SCURVE_RANGE, u8"S時ﾌｨﾙﾀ設定値に不正な値が設定されている､もしくは未設定です｡\n適切な値(%s～%s)を設定してください｡"},
    {IDS_MODES_HEADER, u8"時定数調整\n補間後 /補間後 /補間前 /補間前\n 早送り  切削送り 早送り   切削送り"},
    {IDS_NO_MODE, u8"調整項目が未選択の軸があります｡\n調整項目を選択してください｡(%s軸)"},
    {IDS_ACCEL_MODE_HEADER, u8"加減速\nﾓｰﾄﾞ"},
};

}  // namespace

// The span views the table without copying it; static storage keeps it valid after the call.
std::span<const platform::strings::Entry> RampTuneStrings() { return kStrings; }

}  // namespace ramptune
