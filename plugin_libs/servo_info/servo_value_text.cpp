// plugin_libs/servo_info/servo_value_text.cpp
#include "plugin_libs/servo_info/servo_value_text.h"

#include <cstdlib>

#include "platform/number_text.h"

namespace servoinfo {

namespace {
constexpr unsigned kLastFourHexDigits = 0xFFFF;
}

CString FormatServoValue(int value, int attribute) {
    CString text;
    if ((attribute & kAttrHex) != 0) {
        text.Format("%04X", static_cast<unsigned>(value) & kLastFourHexDigits);
    } else {
        text.Format("%d", value);
    }
    return text;
}

int ParseServoValue(const char* text, int attribute) {
    if ((attribute & kAttrHex) != 0) return static_cast<int>(std::strtol(text, nullptr, 16));
    return std::atoi(text);
}

std::optional<int> ReadServoValueText(const char* text, int attribute) {
    return platform::numtext::parse_int(text != nullptr ? text : "", (attribute & kAttrHex) != 0 ? 16 : 10);
}

CString MarkedServoName(const char* name, int attribute) {
    CString text(name);
    if ((attribute & kAttrPowerCycle) != 0) text += "*";
    return text;
}

CString UnmarkedServoName(const CString& text) {
    const int star = text.Find('*');
    return star < 0 ? text : text.Left(star);
}

bool ServoValueAllowed(int value, int attribute, int minimum, int maximum) {
    if (minimum == 0 && maximum == 0) return true;
    if ((attribute & kAttrHex) != 0) return (value & minimum) == minimum && (value & ~maximum) == 0;
    return value >= minimum && value <= maximum;
}

bool CheckServoCellText(const framework::CServoParam& param, CString& text) {
    // Read as a file's value is: a typing slip ("abc", "", "12x") would
    // otherwise stand in the cell as 0 or a cut number and go to the NC.
    const std::optional<int> value = ReadServoValueText(text, param.m_nAttribute);
    if (!value) return false;
    // What the cell will show is what is checked and later written.
    const CString rewritten = FormatServoValue(*value, param.m_nAttribute);
    const int shown = ParseServoValue(rewritten, param.m_nAttribute);
    if (!ServoValueAllowed(shown, param.m_nAttribute, param.m_nLimit1, param.m_nLimit2)) return false;
    text = rewritten;
    return true;
}

}  // namespace servoinfo
