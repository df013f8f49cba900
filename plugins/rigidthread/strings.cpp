// plugins/rigidthread/strings.cpp
#include "plugins/rigidthread/strings.h"

namespace rigidthread {

namespace {

// Ids 300 and 1018 must stay equal to IDS_DEGREES and IDS_NO_SPINDLE in the header.
constexpr platform::strings::Entry kStrings[] = {
    {1, u8"同期ﾀｯﾌﾟ誤差測定"},
    {200, u8"位置指令"},
    {201, u8"位置ﾌｨｰﾄﾞﾊﾞｯｸ"},
    {300, u8"[deg]"},
    {1018, u8"NCに主軸1が接続されていません。"},
};

}  // namespace

// The span views a static array, so it outlives the call.
std::span<const platform::strings::Entry> RigidThreadStrings() { return kStrings; }

}  // namespace rigidthread
