// plugin_libs/servo_info/strings.h
#pragma once
#include <span>

#include "platform/string_table.h"
#include "platform/types.h"
#include "plugin_framework/string_ids.h"

namespace servoinfo {

// Texts both servo parameter dialogs show; each lists these after its own.
constexpr UINT IDS_PARAM_NUMBER = 105;  // "SV%03d"
constexpr UINT IDS_ASK_DISCARD = 3006;
constexpr UINT IDS_NC_TYPE_NOT_FOUND = 5100;

std::span<const platform::strings::Entry> ServoDialogStrings();

}  // namespace servoinfo
