// plugin_libs/position_loop_result/settings_reader.h
#pragma once
#include "platform/string.h"
#include "plugin_framework/kvt_ini_accessor.h"

namespace placegain {

// Reads of KVT.ini that complete the file: a key that is missing gets its
// default written back at once. The position and the acceleration tunings
// read their sections through it.
class SettingsReader {
public:
    int Int(const char* section, const char* key, int fallback) const {
        return Read(section, key, fallback, &framework::CKvtIniAccessor::GetInt, &framework::CKvtIniAccessor::WriteInt);
    }
    double Double(const char* section, const char* key, double fallback) const {
        return Read(section, key, fallback, &framework::CKvtIniAccessor::GetDouble,
                    &framework::CKvtIniAccessor::WriteDouble);
    }
    // A switch other than "1" or "0" counts as missing and is rewritten.
    int Bool(const char* section, const char* key, int fallback) const {
        return Read(section, key, fallback, &framework::CKvtIniAccessor::GetBool, &framework::CKvtIniAccessor::WriteBool);
    }
    // An integer kept as the text of that integer.
    CString IntText(const char* section, const char* key, int fallback) const {
        CString text;
        text.Format("%d", Int(section, key, fallback));
        return text;
    }
    // A text, "" when missing (written back as "").
    CString Text(const char* section, const char* key, const char* fallback) const {
        CString value;
        if (m_Ini.GetString(section, key, value) != 0) return value;
        m_Ini.WriteString(section, key, fallback);
        return CString(fallback);
    }
    const framework::CKvtIniAccessor& Ini() const { return m_Ini; }

private:
    // The value when the key is there, else the default, written back at once.
    template <class T, class Get, class Put>
    T Read(const char* section, const char* key, T fallback, Get get, Put put) const {
        T value{};
        if ((m_Ini.*get)(section, key, value) != 0) return value;
        (m_Ini.*put)(section, key, fallback);
        return fallback;
    }
    framework::CKvtIniAccessor m_Ini;
};

// "<name><n>": a per-axis key.
inline CString AxisKey(const char* name, int n) {
    CString key;
    key.Format("%s%d", name, n);
    return key;
}

}  // namespace placegain
