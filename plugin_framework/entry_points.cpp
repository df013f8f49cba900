// plugin_framework/entry_points.cpp
// The entry points every plug-in exports: its name, its user level and its
// start. The graph entry points are in graph_entry_points.cpp, which a
// plug-in without graphs leaves out.
#include <cstring>

#include "platform/mbcs.h"
#include "platform/string.h"
#include "plugin_framework/entry_guard.h"
#include "plugin_framework/entry_points.h"
#include "plugin_framework/plugin_frame.h"

using framework::guarded;

namespace {

// Every user level lists the framework's plug-ins.
constexpr int kUserLevelEveryone = 1;
// What StartIF answers when the start itself failed.
constexpr int kStartFailed = -1;

}  // namespace

int GetPluginNameIF(char* buffer, int size) {
    return guarded(
        [&] {
            if (buffer == nullptr || size <= 0) return 0;
            CString name;
            name.LoadString(framework::IDS_PLUGIN_NAME);
            const std::string_view cut = platform::mbcs::cut(name.view(), static_cast<std::size_t>(size - 1));
            std::memcpy(buffer, cut.data(), cut.size());
            buffer[cut.size()] = '\0';
            return static_cast<int>(cut.size());
        },
        0);
}

int StartIF() {
    return guarded([] { return framework::PluginFrame().Start(); }, kStartFailed);
}

int GetUserLevelIF() { return kUserLevelEveryone; }
