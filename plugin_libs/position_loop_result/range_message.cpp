// plugin_libs/position_loop_result/range_message.cpp
#include "plugin_libs/position_loop_result/range_message.h"

#include "plugin_framework/strings.h"

namespace placegain {

// Puts low, then high, into the loaded text, which must therefore have exactly two string places.
CString FormatRangeMessage(UINT id, const char* low, const char* high) {
    CString text;
    text.Format(framework::LoadText(id).GetString(), low, high);
    return text;
}

}  // namespace placegain
