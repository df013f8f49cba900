// plugin_libs/position_loop_result/range_message.h
#pragma once
#include "platform/string.h"
#include "platform/types.h"

namespace placegain {

// The text of string id formatted with the low and the high end of a range,
// in that order ("... (%s～%s) ..."). The acceleration tuning's detail
// dialog formats its range messages with it too.
CString FormatRangeMessage(UINT id, const char* low, const char* high);

}  // namespace placegain
