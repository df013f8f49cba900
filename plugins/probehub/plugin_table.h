// plugins/probehub/plugin_table.h
#pragma once
#include "platform/string.h"
#include "plugins/probehub/settings.h"

namespace probehub {

// The text that stands for a plug-in setting that names no plug-in file.
constexpr char kNotAvailable[] = "Not Available";

// The measurement plug-in of each item and the measurement program file, as
// KVT.ini [ProbeHub] names them, with the display name of each plug-in.
struct PluginTable {
    CString programPath;        // FilePath, resolved against the per-user data folder
    CString paths[kItemCount];  // Pin0 to Pin3, resolved against the program folder
    CString names[kItemCount];  // the plug-ins' own names, or their path texts
    int autoScale = 1;          // [AxisInfo] AutoScale0

    // Reads the table from KVT.ini, writing each missing key's default back.
    void Load();
    // Loads each plug-in only to ask it its name; one that does not load, or
    // lacks the entry point, is named by its path text.
    void LoadNames();
};

}  // namespace probehub
