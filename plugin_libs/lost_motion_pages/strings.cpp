// plugin_libs/lost_motion_pages/strings.cpp
#include "plugin_libs/lost_motion_pages/strings.h"

namespace backlash {

namespace {

// Pairs string ids with their Japanese texts and hands the table out as a span; ids that have a
// constant in strings.h must match it.
constexpr platform::strings::Entry kStrings[] = {
    {1, u8"ﾛｽﾄﾓｰｼｮﾝ補正調整"},
    {21, u8"調整項目"},
    {24, u8"ﾛｽﾄ/ﾄﾙｸ/－－"},
    {25, u8"ﾛｽﾄ/－－/－－"},
    {26, u8"－－/ﾄﾙｸ/－－"},
    {27, u8"%s軸"},
    {113, u8"追加"},
    {114, u8"変更"},
    {810, u8"E010 ﾛｽﾄﾓｰｼｮﾝ調整用の加工ﾌﾟﾛｸﾞﾗﾑが作成されていません｡"},
};

}  // namespace

std::span<const platform::strings::Entry> BacklashStrings() { return kStrings; }

}  // namespace backlash
