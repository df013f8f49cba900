// plugins/probehub/handover.cpp
#include "plugins/probehub/handover.h"

#include <cstdlib>
#include <utility>

#include "platform/message_box.h"
#include "plugin_framework/strings.h"
#include "plugins/probehub/strings.h"

namespace probehub {

namespace {

// Moves the launcher's settings between memory and the ini file, and hands a measurement over to
// the host. The hand-over stores the program file first, then the settings with the plug-in path,
// and then compares the file with what was meant to be written. Load() does not touch ncInch,
// autoScale or pluginPath, so these keep the values their owner gave them.
void show_write_failed() { AfxMessageBox(framework::LoadText(IDS_ERR_WRITE_FILE), MB_ICONSTOP); }

// Whether the file holds what the host and the measurement plug-in will read.
bool reads_back(const framework::CKvtIniAccessor& ini, const LauncherSettings& settings) {
    CString path;
    ini.GetString(kLauncherSection, "PluginPath", path);
    if (path != settings.pluginPath) return false;
    const CProgramInfo& work = settings.items[settings.item];
    CString axis1, sendPrg;
    // A missing value has to fail by itself: atoi gives 0 for empty text, which would pass for
    // axis number 0.
    if (ini.GetString(ItemSection(settings.item), "Axis1", axis1) == 0 || std::atoi(axis1) != work.m_nAxis1)
        return false;
    if (ini.GetString(ItemSection(settings.item), "SendPrg", sendPrg) == 0 || std::atoi(sendPrg) != work.m_nSendPrg)
        return false;
    // The stored form of the program: its line ends, whatever they were, as CR LF.
    return ReadStoredProgram(ini, settings.item) == UnescapeProgram(EscapeProgram(work.m_Program.GetText()));
}

}  // namespace

namespace {

constexpr const char* kNcAxesKey = "NcAxes";
constexpr const char* kProgramAxesKey = "ProgramAxes";
constexpr const char* kProgramNcKey = "ProgramNc";

}  // namespace

void LauncherSettings::Load(const framework::CKvtIniAccessor& ini) {
    item = ReadMesItem(ini);
    for (int n = 0; n < kItemCount; ++n) {
        ReadItemSection(ini, n, items[n]);
        // No default: an absent key is not known, and stays absent.
        for (const auto& [key, value] :
             {std::pair{kNcAxesKey, &kept[n].ncAxes}, std::pair{kProgramAxesKey, &kept[n].programAxes},
              std::pair{kProgramNcKey, &kept[n].programNc}}) {
            // Emptied so that a second Load() does not keep a text the file no longer has.
            if (ini.GetString(ItemSection(n), key, *value) == 0) value->Empty();
        }
    }
}

void LauncherSettings::Save(const framework::CKvtIniAccessor& ini) const {
    ini.WriteInt(kLauncherSection, "MesItem", item);
    ini.WriteInt(kLauncherSection, "NCInch", ncInch);
    ini.WriteString(kLauncherSection, "PluginPath", pluginPath);
    for (int n = 0; n < kItemCount; ++n) {
        WriteItemSection(ini, n, items[n], autoScale);
        // An empty ncAxes is not written, so a key already in the file stays. The two program keys
        // are written even when empty, so the axes of an earlier program do not remain beside a
        // new one.
        if (!kept[n].ncAxes.IsEmpty()) ini.WriteString(ItemSection(n), kNcAxesKey, kept[n].ncAxes);
        ini.WriteString(ItemSection(n), kProgramAxesKey, kept[n].programAxes);
        ini.WriteString(ItemSection(n), kProgramNcKey, kept[n].programNc);
    }
}

int StoreMeasurementHandOver(const framework::CKvtIniAccessor& ini, LauncherSettings& settings,
                             const CString& programPath, const CString& pluginPath) {
    CProgramData program = settings.items[settings.item].m_Program;
    if (program.Save(programPath) == 0) {
        settings.pluginPath.Empty();
        show_write_failed();
        return 0;
    }
    // Set before Save(), which writes it, and only once the program file is stored.
    settings.pluginPath = pluginPath;
    settings.Save(ini);
    if (!reads_back(ini, settings)) {
        settings.pluginPath.Empty();
        // Save() has already put the path in the file, so clearing the member alone would leave it
        // there.
        ini.WriteString(kLauncherSection, "PluginPath", "");
        show_write_failed();
        return 0;
    }
    return 1;
}

}  // namespace probehub
