// plugin_framework/strings.cpp
#include "plugin_framework/strings.h"

namespace framework {

namespace {

constexpr platform::strings::Entry kStrings[] = {
    {5014, "< 戻る(&B)"},
    {5015, "次へ(&N) >"},
    {5016, "閉じる"},
    {5017, "最小化(&N)"},
    {5018, "元に戻す(&R)"},
    {5019, "ｷｬﾝｾﾙ"},
};

}  // namespace

std::span<const platform::strings::Entry> Strings() { return kStrings; }

}  // namespace framework
