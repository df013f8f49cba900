// plugin_libs/measurement/launcher_settings.h
#pragma once
#include "platform/string.h"
#include "plugin_framework/kvt_ini_accessor.h"

namespace measure {

// The launcher's settings file of the measurements, ProbeHub.ini: a value is
// taken when present and not empty (a switch only as "1" or "0"); otherwise
// the default is taken and written back at once, so the file completes
// itself.
class LauncherSettings {
public:
    LauncherSettings();

    bool Present(const char* section, const char* key, CString& text) const;
    int Int(const char* section, const char* key, int fallback) const;
    int Switch(const char* section, const char* key, int fallback) const;
    double Double(const char* section, const char* key, double fallback) const;
    const framework::CKvtIniAccessor& Ini() const { return m_Ini; }

private:
    framework::CKvtIniAccessor m_Ini;
};

// What a measurement sheet takes from KVT.ini, with the defaults written back
// when missing; the program path resolved against the per-user data folder.
struct KvtMeasurementSettings {
    int showGraph = 1;
    int showWarningDialog = 0;
    int fontHeight = 9;
    CString programPath;
};
KvtMeasurementSettings LoadKvtMeasurementSettings();

}  // namespace measure
