// plugin_framework/servo_param_names.h
#pragma once
#include <span>

#include "platform/string_table.h"
#include "platform/types.h"

namespace framework {

// The string id describing a servo parameter (exact abbreviation); 0 when none.
UINT GetServoParamStringId(const char* name);

// The description strings those ids name, for a plug-in's string table: each
// holds its parameter's abbreviation and a line end.
std::span<const platform::strings::Entry> ServoParamStrings();

}  // namespace framework
