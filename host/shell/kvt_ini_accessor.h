// host/shell/kvt_ini_accessor.h
#pragma once
#include "host/model/export.h"
#include "platform/string.h"
#include "platform/types.h"

// Typed reads and writes of one settings file, by its full path. The host and
// the document read their own KVT.ini keys through it.
class AXIOTUNE_API CKvtIniAccessor {
public:
    explicit CKvtIniAccessor(const CString& path) : m_strPath(path) {}

    // Not empty and decimal digits only (no sign, no blank).
    static BOOL IsNumericString(const CString& text);
    // 1 and the value when the key holds a plain decimal number; else 0 and
    // the value untouched.
    int GetIntStrict(const char* section, const char* key, int& value) const;
    // "1" -> 1 and "0" -> 0 with result 1; any other text stores 0 and gives
    // 0; a missing key gives 0 and leaves the value.
    int GetBool(const char* section, const char* key, int& value) const;
    // Always stores the number read (0.0 when missing or not a number); 1
    // only when the key was present.
    int GetDouble(const char* section, const char* key, double& value) const;
    BOOL WriteDouble(const char* section, const char* key, const double& value) const;

    const CString& GetPath() const { return m_strPath; }

private:
    // The key's text; false when the key is missing.
    bool ReadText(const char* section, const char* key, CString& text) const;

    CString m_strPath;
};

// Formats the arguments printf-style and writes the text to the key.
AXIOTUNE_API BOOL WriteIniFormat(const char* file, const char* section, const char* key, const char* format,
                                 ...) __attribute__((format(printf, 4, 5)));
