// plugin_libs/servo_info/strings.cpp
#include "plugin_libs/servo_info/strings.h"

#include "plugin_framework/string_ids.h"

namespace servoinfo {

namespace {

// Keeps the texts that both servo parameter dialogs share as UTF-8 literals in static storage, so
// the span handed out stays valid without a copy.
constexpr platform::strings::Entry kStrings[] = {
    {IDS_PARAM_NUMBER, u8"SV%03d"},
    {IDS_ASK_DISCARD, u8"未保存のﾃﾞｰﾀが存在します｡\nこのまま終了するとﾃﾞｰﾀは破棄されます｡\nよろしいですか?"},
    {IDS_NC_TYPE_NOT_FOUND, u8"NCType Not Found"},
};

}  // namespace

std::span<const platform::strings::Entry> ServoDialogStrings() { return kStrings; }

}  // namespace servoinfo
