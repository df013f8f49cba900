// plugins/probehub/plugin_table.cpp
#include "plugins/probehub/plugin_table.h"

#include <cstring>

#include "platform/dynamic_library.h"
#include "plugin_framework/entry_points.h"
#include "plugin_framework/kvt_ini_accessor.h"
#include "plugin_framework/user_folder.h"

namespace probehub {

namespace {

// Fills the table of measurement plug-ins and the program path from KVT.ini, then asks the
// plug-ins for their names. Load has to run before LoadNames, which opens the modules by the paths
// Load resolved. Defaults for absent keys are written back, so a later Load finds them in the
// file.
constexpr char kSection[] = "ProbeHub";
constexpr char kDefaultProgram[] = ".\\Program_Measure\\MesFunc.eia";
// Indexed by item number, like the keys Pin0 to Pin3.
constexpr const char* kDefaultPlugins[kItemCount] = {".\\pin_Measure\\AmpSample.pin", ".\\pin_Measure\\Roundness.pin",
                                                     ".\\pin_Measure\\RigidThread.pin",
                                                     ".\\pin_Measure\\AnySample.pin"};
constexpr char kPluginSuffix[] = ".pin";
constexpr int kNameRoom = 260;

// KVT.ini's texts: an empty value is present; only an absent key takes the default.
CString text_or_default(const framework::CKvtIniAccessor& ini, const char* section, const char* key,
                        const char* fallback) {
    CString value;
    if (ini.GetString(section, key, value) != 0) return value;
    ini.WriteString(section, key, fallback);
    return fallback;
}

}  // namespace

void PluginTable::Load() {
    const framework::CKvtIniAccessor ini;
    programPath = framework::ResolveRelativePath(text_or_default(ini, kSection, "FilePath", kDefaultProgram),
                                                 framework::PathBase::UserDataFolder);
    for (int n = 0; n < kItemCount; ++n) {
        CString key;
        key.Format("%s%d", "Pin", n);
        const CString value = text_or_default(ini, kSection, key, kDefaultPlugins[n]);
        // The 4 is the length of kPluginSuffix and must change with it. An empty or shorter value
        // cannot match and becomes kNotAvailable.
        paths[n] = value.Right(4) == kPluginSuffix
                       ? framework::ResolveRelativePath(value, framework::PathBase::ProgramFolder)
                       : CString(kNotAvailable);
    }
    CString key;
    key.Format("%s%d", "AutoScale", 0);
    if (ini.GetBool("AxisInfo", key, autoScale) == 0) {
        autoScale = 1;
        ini.WriteBool("AxisInfo", key, 1);
    }
}

void PluginTable::LoadNames() {
    for (int n = 0; n < kItemCount; ++n) {
        // Set first, so each way out below leaves the path text as the name.
        names[n] = paths[n];
        HMODULE module = LoadLibrary(paths[n]);
        if (module == nullptr) continue;
        if (const auto get =
                reinterpret_cast<plugin_entry::GetPluginNameFn>(GetProcAddress(module, plugin_entry::kGetPluginName))) {
            char buffer[kNameRoom] = {};
            // The name is taken over before FreeLibrary, after which the entry point must not be
            // called. A result of 0 or less keeps the path text.
            if (get(buffer, kNameRoom) > 0) names[n] = buffer;
        }
        FreeLibrary(module);
    }
}

}  // namespace probehub
