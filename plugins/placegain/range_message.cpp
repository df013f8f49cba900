// plugins/placegain/range_message.cpp
#include "plugins/placegain/range_message.h"

#include "plugin_framework/strings.h"

namespace placegain {

// Fills the text stored under id with low and then high; that text needs exactly two %s.
CString FormatRangeMessage(UINT id, const char* low, const char* high) {
    CString text;
    text.Format(framework::LoadText(id).GetString(), low, high);
    return text;
}

}  // namespace placegain
