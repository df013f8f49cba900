// host/shell/kvt_ini_accessor.cpp
#include "host/shell/kvt_ini_accessor.h"

#include <cstdarg>
#include <cstdlib>

#include "platform/profile.h"

namespace {
// Typed access to one profile file. The getters fetch a key through ReadText, which tells a
// missing key from a present one by passing a marker as the default, then convert the text by
// their own rules. Writing goes the other way: the value is formatted to text first and then
// stored. Nothing is cached, so each call reads or writes the file named by the path.
constexpr const char* kNotFound = "NotFound";
constexpr DWORD kTextLimit = 129;  // 128 characters and the terminator
}  // namespace

BOOL CKvtIniAccessor::IsNumericString(const CString& text) {
    if (text.IsEmpty()) return FALSE;
    for (char c : text.view()) {
        if (c < '0' || c > '9') return FALSE;
    }
    return TRUE;
}

bool CKvtIniAccessor::ReadText(const char* section, const char* key, CString& text) const {
    char buffer[kTextLimit] = {};
    GetPrivateProfileString(section, key, kNotFound, buffer, kTextLimit, m_strPath);
    text = buffer;
    return text.Compare(kNotFound) != 0;
}

int CKvtIniAccessor::GetIntStrict(const char* section, const char* key, int& value) const {
    CString text;
    // An empty value fails the digit test, so a key with no text gives 0 just as a missing key
    // does.
    if (!ReadText(section, key, text) || !IsNumericString(text)) return 0;
    // Digits only, so strtol cannot meet a sign; clamp what does not fit an int.
    const long long number = std::strtoll(text, nullptr, 10);
    // 3000000000 becomes 2147483647; strtoll saturates on longer digit runs, which ends at the
    // same limit.
    value = number > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(number);
    return 1;
}

int CKvtIniAccessor::GetBool(const char* section, const char* key, int& value) const {
    CString text;
    if (!ReadText(section, key, text)) return 0;
    if (text.Compare("1") == 0) {
        value = 1;
        return 1;
    }
    if (text.Compare("0") == 0) {
        value = 0;
        return 1;
    }
    value = 0;
    return 0;
}

int CKvtIniAccessor::GetDouble(const char* section, const char* key, double& value) const {
    CString text;
    const bool present = ReadText(section, key, text);
    // strtod stops at the first character it cannot use: "0.7abc" gives 0.7.
    value = present ? std::strtod(text, nullptr) : 0.0;
    return present ? 1 : 0;
}

BOOL CKvtIniAccessor::WriteDouble(const char* section, const char* key, const double& value) const {
    // %f keeps six decimals, so 0.12345678 is stored as 0.123457.
    return WriteIniFormat(m_strPath, section, key, "%f", value);
}

BOOL WriteIniFormat(const char* file, const char* section, const char* key, const char* format, ...) {
    CString text;
    va_list args;
    va_start(args, format);
    text.FormatV(format, args);
    va_end(args);
    return WritePrivateProfileString(section, key, text, file);
}
