// plugin_libs/servo_info/servo_value_text.h
#pragma once
#include <optional>

#include "platform/string.h"
#include "plugin_framework/servo_param.h"

namespace servoinfo {

// Attribute bits of a servo parameter.
constexpr int kAttrHex = 0x1;       // shown and entered in hexadecimal; its limits are bit masks
constexpr int kAttrPowerCycle = 0x2;  // the amplifier must be switched off and on after a change

// A value as a cell shows it: "%04X" of its last four digits for a
// hexadecimal parameter, "%d" otherwise.
CString FormatServoValue(int value, int attribute);
// A cell text read back: base 16 for a hexadecimal parameter, atoi otherwise.
int ParseServoValue(const char* text, int attribute);
// A value text of a file read strictly: the whole text (blanks around it
// aside) one number of the parameter's base that fits the value; none for
// anything else ("", "abc", "12x", a number too large), which ParseServoValue
// would take as 0 or as a cut number.
std::optional<int> ReadServoValueText(const char* text, int attribute);
// The name with "*" appended when the amplifier must be power-cycled.
CString MarkedServoName(const char* name, int attribute);
// The name of a marked cell text, cut before its first "*".
CString UnmarkedServoName(const CString& text);

// Whether a value passes the parameter's check: minimum and maximum both 0
// switch it off; a hexadecimal value must hold every bit of the minimum and
// none outside the maximum; a decimal one must lie within them.
bool ServoValueAllowed(int value, int attribute, int minimum, int maximum);
// The check of a typed cell: the text read strictly as ReadServoValueText
// reads it and rewritten in its form; false when it is no number of the
// parameter or the value is refused (the text is left as it was).
bool CheckServoCellText(const framework::CServoParam& param, CString& text);

}  // namespace servoinfo
