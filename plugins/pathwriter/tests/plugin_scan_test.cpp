// The built plug-in as the host finds it: listed from the plug-in folder
// under the wizard's caption, and loadable with its entry points.
#include <gtest/gtest.h>

#include "host/shell/plugin.h"
#include "platform/codec.h"
#include "platform/dynamic_library.h"

namespace {

TEST(PathWriterPlugin, HostScanListsAndLoadsIt) {
    CPlugin host;
    host.SetPluginFolder(AXIOTUNE_DIST_DIR "/pin");
    host.ScanPlugins();
    int found = -1;
    for (int n = 0; n < host.GetPluginCount(); ++n)
        if (std::string(host.GetPluginPath(n)).ends_with("/PathWriter.pin")) found = n;
    ASSERT_GE(found, 0);
    EXPECT_EQ(std::string(host.GetPluginDisplayName(found)), platform::codec::to_cp932("ﾌﾟﾛｸﾞﾗﾑ作成"));

    HMODULE module = shell::load_module(host.GetPluginPath(found));
    ASSERT_NE(module, nullptr);
    EXPECT_NE(GetProcAddress(module, "StartIF"), nullptr);
    EXPECT_NE(GetProcAddress(module, "GetPluginNameIF"), nullptr);
    FreeLibrary(module);
}

}  // namespace
