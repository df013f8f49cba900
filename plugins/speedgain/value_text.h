// plugins/speedgain/value_text.h
#pragma once
#include "platform/string.h"

namespace speedgain {

// A servo parameter value as the pages show it: four hexadecimal digits
// (the last four) or decimal.
CString FormatParameterValue(int value, bool hexadecimal);

}  // namespace speedgain
