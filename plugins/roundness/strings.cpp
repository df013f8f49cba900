// plugins/roundness/strings.cpp
#include "plugins/roundness/strings.h"

namespace roundness {

namespace {

// Holds the plug-in's own texts by number for RoundnessStrings; 1015, 1016 and 1018 must stay
// equal to the constants in strings.h.
constexpr platform::strings::Entry kStrings[] = {
    {1, u8"円弧形状誤差測定"},
    {25, u8"%s,%s軸"},
    {200, u8"位置指令"},
    {201, u8"位置ﾌｨｰﾄﾞﾊﾞｯｸ"},
    {1015, u8"CH1とCH2の選択軸が同じです。\n違う軸を選択してください。"},
    {1016, u8"円弧形状誤差測定ﾃﾞｰﾀが異常です。"},
    {1018, u8"%s 軸"},
};

}  // namespace

std::span<const platform::strings::Entry> RoundnessStrings() { return kStrings; }

}  // namespace roundness
