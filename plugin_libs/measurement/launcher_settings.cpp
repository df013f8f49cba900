// plugin_libs/measurement/launcher_settings.cpp
#include "plugin_libs/measurement/launcher_settings.h"

#include <cstdlib>

#include "plugin_framework/user_folder.h"

namespace measure {

namespace {

// Reads measurement settings from two ini files and fills the gaps with defaults. A missing value
// is replaced by its default, which is also written back, so reading a setting can change the
// file. LauncherSettings does this one value at a time for any section and key, while
// LoadKvtMeasurementSettings gathers a fixed set from the other file in one pass.
constexpr char kLauncherSettings[] = "ProbeHub.ini";
constexpr char kDefaultProgram[] = ".\\Program_Measure\\MesFunc.eia";
constexpr int kDefaultFontHeight = 18;

}  // namespace

LauncherSettings::LauncherSettings() : m_Ini(kLauncherSettings) {}

// A key that exists with an empty value counts as missing, so the callers overwrite it with their
// default.
bool LauncherSettings::Present(const char* section, const char* key, CString& text) const {
    return m_Ini.GetString(section, key, text) == 1 && !text.IsEmpty();
}

int LauncherSettings::Int(const char* section, const char* key, int fallback) const {
    CString text;
    // Text that is present but not a number gives 0, not the fallback, and stays in the file.
    if (Present(section, key, text)) return std::atoi(text);
    m_Ini.WriteInt(section, key, fallback);
    return fallback;
}

int LauncherSettings::Switch(const char* section, const char* key, int fallback) const {
    CString text;
    // Any other text, such as "2" or "yes", is treated as missing and replaced by the fallback in
    // the file.
    if (Present(section, key, text) && (text == "1" || text == "0")) return text == "1" ? 1 : 0;
    m_Ini.WriteBool(section, key, fallback);
    return fallback;
}

double LauncherSettings::Double(const char* section, const char* key, double fallback) const {
    CString text;
    if (Present(section, key, text)) return std::atof(text);
    m_Ini.WriteDouble(section, key, fallback);
    return fallback;
}

KvtMeasurementSettings LoadKvtMeasurementSettings() {
    const framework::CKvtIniAccessor kvt;
    KvtMeasurementSettings s;
    int value = 0;
    if (kvt.GetInt("GraphSetting", "FontHeight", value) == 1) {
        s.fontHeight = value;
    } else {
        // This default of 18 applies in place of the 9 the struct starts with.
        s.fontHeight = kDefaultFontHeight;
        kvt.WriteInt("GraphSetting", "FontHeight", s.fontHeight);
    }
    if (kvt.GetBool("CommonSetting", "ShowGraph", value) == 1) {
        s.showGraph = value;
    } else {
        // The value written is the struct's own initial one, 1 here and 0 for the warning dialog
        // below.
        kvt.WriteBool("CommonSetting", "ShowGraph", s.showGraph);
    }
    if (kvt.GetBool("CommonSetting", "ShowWarningDialog", value) == 1) {
        s.showWarningDialog = value;
    } else {
        kvt.WriteBool("CommonSetting", "ShowWarningDialog", s.showWarningDialog);
    }
    CString path;
    if (kvt.GetString("ProbeHub", "FilePath", path) == 0) {
        path = kDefaultProgram;
        kvt.WriteString("ProbeHub", "FilePath", path);
    }
    // Resolved only after the write, so the file keeps the relative form and the sheet gets the
    // path based on the user data folder.
    s.programPath = framework::ResolveRelativePath(path, framework::PathBase::UserDataFolder);
    return s;
}

}  // namespace measure
