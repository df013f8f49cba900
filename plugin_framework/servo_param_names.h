// plugin_framework/servo_param_names.h
#pragma once
#include <span>

#include "platform/string_table.h"
#include "platform/types.h"

namespace framework {

// The string id describing a servo parameter (exact abbreviation); 0 when none.
UINT GetServoParamStringId(const char* name);

// The texts of those strings, one per row: the abbreviation and a line end.
// The framework's string table holds them, so every plug-in that shows a
// parameter's description has them.
std::span<const platform::strings::Entry> ServoParamTexts();

}  // namespace framework
