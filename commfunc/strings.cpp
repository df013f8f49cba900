// commfunc/strings.cpp
// The texts the common helpers show to the user.
#include "platform/string_table.h"

namespace {

constexpr platform::strings::Entry kStrings[] = {
    {2000,
     u8"ﾌｧｲﾙ書き込みに失敗しました。\nﾃﾞｨｽｸ空き容量または書き込み権限があるかを確認してください。"},
};

}  // namespace

AXIOTUNE_STRING_TABLE("CommFunc", kStrings)
