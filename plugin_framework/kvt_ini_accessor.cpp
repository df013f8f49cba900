// plugin_framework/kvt_ini_accessor.cpp
#include "plugin_framework/kvt_ini_accessor.h"

#include <cstdlib>
#include <cstring>
#include <optional>

#include "platform/number_text.h"
#include "platform/profile.h"
#include "plugin_framework/user_folder.h"

namespace framework {

namespace {

// Reads and writes typed values in an INI file, with GetString and WriteString beneath the other
// accessors. The readers return 1 for a value found and 0 otherwise. This text is the default
// handed to the profile call, so a key that really holds it counts as missing.
constexpr char kNotFound[] = "NotFound";
constexpr DWORD kValueRoom = 1024;  // 1023 characters and the terminator
constexpr int kNotSet = -1;         // a project number missing or unreadable

// The second character is looked at only when the first is not the terminator, so an empty name is
// not read past its end.
bool is_full_path(const char* name) {
    return name[0] == '/' || (name[0] != '\0' && name[1] == ':');
}

}  // namespace

CKvtIniAccessor::CKvtIniAccessor() : m_strFile(GetUserDataFolder() + "KVT.ini") {}

CKvtIniAccessor::CKvtIniAccessor(const char* fileName) {
    const char* name = fileName != nullptr ? fileName : "";
    m_strFile = is_full_path(name) ? CString(name) : GetUserDataFolder() + name;
}

int CKvtIniAccessor::GetString(const char* section, const char* key, CString& value) const {
    char buffer[kValueRoom] = {};
    GetPrivateProfileString(section, key, kNotFound, buffer, kValueRoom, m_strFile);
    // Set even when the key is missing; the caller then holds the default text.
    value = buffer;
    return std::strcmp(buffer, kNotFound) == 0 ? 0 : 1;
}

int CKvtIniAccessor::GetInt(const char* section, const char* key, int& value) const {
    CString text;
    const int found = GetString(section, key, text);
    // atoi takes leading digits and gives 0 for other text: "12ab" reads as 12, "ab" as 0, both
    // reported as found.
    value = found != 0 ? std::atoi(text) : 0;
    return found;
}

int CKvtIniAccessor::GetDouble(const char* section, const char* key, double& value) const {
    CString text;
    const int found = GetString(section, key, text);
    // strtod follows LC_NUMERIC, which the program keeps at "C".
    value = found != 0 ? std::strtod(text, nullptr) : 0.0;
    return found;
}

int CKvtIniAccessor::GetBool(const char* section, const char* key, int& value) const {
    CString text;
    // Unlike GetInt and GetDouble, a missing key leaves value untouched. Text other than "0" or
    // "1" sets it to 0 and returns 0.
    if (GetString(section, key, text) == 0) return 0;
    if (text == "1") {
        value = 1;
        return 1;
    }
    value = 0;
    return text == "0" ? 1 : 0;
}

int CKvtIniAccessor::WriteString(const char* section, const char* key, const char* value) const {
    WritePrivateProfileString(section, key, value, m_strFile);
    return 1;
}

int CKvtIniAccessor::WriteInt(const char* section, const char* key, int value) const {
    CString text;
    text.Format("%d", value);
    return WriteString(section, key, text);
}

int CKvtIniAccessor::WriteDouble(const char* section, const char* key, double value) const {
    CString text;
    // Six decimals are kept, so 0.0000004 is written as 0.000000.
    text.Format("%f", value);
    return WriteString(section, key, text);
}

int CKvtIniAccessor::WriteBool(const char* section, const char* key, int value) const {
    // Exactly 1 counts as true; 2 is written as "0".
    return WriteString(section, key, value == 1 ? "1" : "0");
}

int ReadProjectNumber(const char* projectFile, const char* section, const char* key, int& value) {
    CString text;
    const std::optional<int> number = CKvtIniAccessor(projectFile).GetString(section, key, text) != 0
                                          ? platform::numtext::parse_int(text.view())
                                          : std::nullopt;
    // A missing key and text that parse_int rejects end alike, with value -1 and the answer 0.
    value = number.value_or(kNotSet);
    return number ? 1 : 0;
}

int ReadProjectMachineType(const char* project, int& machineType) {
    return ReadProjectNumber(GetUserDataFolder() + "Program/" + (project != nullptr ? project : "") + "/Project.dat",
                             "Machine", "MachineInfo", machineType);
}

}  // namespace framework
