// A framework plug-in that exports only four entry points, scanned, listed
// and started by the host's plug-in loader: the graph calls the host makes
// find no entry and are skipped.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "graph/global_info.h"
#include "host/shell/plugin.h"
#include "platform/dynamic_library.h"
#include "platform/paths.h"
#include "plugin_framework/entry_points.h"

namespace {

// Reads whole what the started plug-in noted about its run; a missing file gives an empty string,
// which then fails the comparison.
std::string run_notes() {
    std::ifstream in(platform::fs::user_data_dir() / "runmodal.txt");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(HostLoad, APluginWithFourEntryPointsIsListedAndStartedAndItsGraphCallsAreSkipped) {
    // Notes left by an earlier run would otherwise pass for those of this one.
    std::filesystem::remove(platform::fs::user_data_dir() / "runmodal.txt");
    platform::fs::set_program_dir_override(platform::fs::user_data_dir());  // no NC interface library

    // The exports are checked directly on the library first, so a wrongly built plug-in is told
    // apart from a fault in the host. It is closed again before the host scans the folder.
    void* module = platform::dl::open(FOUR_ENTRIES_PLUGIN);
    ASSERT_NE(module, nullptr) << platform::dl::last_error();
    for (const char* name : {plugin_entry::kGetPluginName, plugin_entry::kGetUserLevel, plugin_entry::kStart,
                             "SetLastShowIF"}) {
        EXPECT_NE(platform::dl::symbol(module, name), nullptr) << name;
    }
    for (const char* name : {plugin_entry::kGetGlobalInfo, plugin_entry::kRedrawGraph,
                             plugin_entry::kGetDrawGraphPtr}) {
        EXPECT_EQ(platform::dl::symbol(module, name), nullptr) << name;
    }
    platform::dl::close(module);

    CPlugin host;
    host.SetPluginFolder(FOUR_ENTRIES_FOLDER);
    ASSERT_EQ(host.ScanPlugins(), 1);
    EXPECT_EQ(host.GetPluginDisplayName(0), CString("\x88\xca\x92\x75\xd9\xb0\xcc\xdf\xb9\xde\xb2\xdd\x92\xb2\x90\xae"));
    EXPECT_EQ(host.GetPluginUserLevel(0), 1);

    CGlobalInfo info;
    host.StartPlugin(host.GetPluginCommandId(0), &info);
    // loaded=0 follows from the program folder set above, where no interface library is found.
    EXPECT_EQ(run_notes(), "loaded=0 ready=0 header=0\n");
    ASSERT_TRUE(host.IsPluginLoaded());
    EXPECT_EQ(host.GetGraphInfoSize(), 0);
    EXPECT_EQ(host.GetDrawGraphPtr(), nullptr);
    // Nothing to compare here: the call only has to return although the entry is absent.
    host.GetGlobalInfo(&info);
    host.FreePlugin();
    // The override holds for the whole process, so it is cleared for the tests that follow.
    platform::fs::set_program_dir_override({});
}

}  // namespace
