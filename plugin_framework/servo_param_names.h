// plugin_framework/servo_param_names.h
#pragma once
#include "platform/types.h"

namespace framework {

// The string id describing a servo parameter (exact abbreviation); 0 when none.
UINT GetServoParamStringId(const char* name);

}  // namespace framework
