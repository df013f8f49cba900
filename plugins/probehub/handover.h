// plugins/probehub/handover.h
#pragma once
#include "platform/string.h"
#include "plugins/probehub/program_info.h"
#include "plugins/probehub/settings.h"

namespace probehub {

// Everything the launcher keeps in ProbeHub.ini: the four item records, the
// selected item, the NC's inch setting and the plug-in the host is to start.
struct LauncherSettings {
    // What an item keeps beside its record, each empty when not known (a file
    // of an older launcher, or settings made without the NC): the axis names
    // of the NC its axis numbers count, and the axes and the NC's axis names
    // its program was made for. Names joined by ",".
    struct KeptAxes {
        CString ncAxes;       // NcAxes
        CString programAxes;  // ProgramAxes
        CString programNc;    // ProgramNc
    };

    CProgramInfo items[kItemCount];
    KeptAxes kept[kItemCount];
    int item = 0;
    int ncInch = 0;
    int autoScale = 1;
    CString pluginPath;

    // [ProbeHub_Pre] MesItem and the four item sections.
    void Load(const framework::CKvtIniAccessor& ini);
    // MesItem, NCInch, PluginPath, then the item sections in item order.
    void Save(const framework::CKvtIniAccessor& ini) const;
};

// Stores what a measurement of the current item needs before the host
// starts its plug-in: the program file, PluginPath and the settings. Each is
// read back, so that the host never starts the previous plug-in, samples an
// axis the program does not move or the NC runs an older program: on any
// failure box 817 is shown, PluginPath is left empty and the result is 0.
int StoreMeasurementHandOver(const framework::CKvtIniAccessor& ini, LauncherSettings& settings,
                             const CString& programPath, const CString& pluginPath);

}  // namespace probehub
