// plugins/speedgain/strings.cpp
#include "plugins/speedgain/strings.h"

namespace speedgain {
namespace {

// Holds plug-in texts by id and hands them out as a span, which stays valid because the array has
// static lifetime.
constexpr platform::strings::Entry kStrings[] = {
    {111, u8"未実施でした。"},
    {112, u8"実施中に中断されました。ﾊﾟﾗﾒｰﾀは調整前に戻されていません。"},
    {113, u8"完了しました。ﾊﾟﾗﾒｰﾀは調整済みです。"},
    {kStandardLevelName, u8"標準"},
};

}  // namespace

std::span<const platform::strings::Entry> SpeedGainStrings() { return kStrings; }

}  // namespace speedgain
