// The built setting plug-ins as the host finds them: listed from the
// plug-in folder under their captions, and loadable with their entry points.
#include <gtest/gtest.h>

#include <string>

#include "host/shell/plugin.h"
#include "platform/codec.h"
#include "platform/dynamic_library.h"

namespace {

// Scans the built plug-in folder through the host's CPlugin and checks three setting plug-ins by
// file, caption and entry points. The index found for a file leads to its display name and to the
// path loaded as a module, so the plug-ins have to be built first.
TEST(SettingPlugins, HostScanListsAndLoadsThem) {
    CPlugin host;
    host.SetPluginFolder(AXIOTUNE_DIST_DIR "/pin");
    host.ScanPlugins();
    struct Case {
        const char* file;
        const char* caption;
    };
    for (const Case& c : {Case{"/ValueBoard.pin", "ﾊﾟﾗﾒｰﾀ一覧"}, Case{"/FirstNotch.pin", "初期ﾉｯﾁﾌｨﾙﾀの設定"},
                          Case{"/LinkConfig.pin", "通信経路設定"}}) {
        int found = -1;
        for (int n = 0; n < host.GetPluginCount(); ++n) {
            // The leading slash in the case makes the whole file name match, not just its end.
            if (std::string(host.GetPluginPath(n)).ends_with(c.file)) found = n;
        }
        ASSERT_GE(found, 0) << c.file;
        // The host returns captions in CP932, so the expected UTF-8 text is converted before
        // comparing.
        EXPECT_EQ(std::string(host.GetPluginDisplayName(found)), platform::codec::to_cp932(c.caption)) << c.file;
        HMODULE module = shell::load_module(host.GetPluginPath(found));
        ASSERT_NE(module, nullptr) << c.file;
        EXPECT_NE(GetProcAddress(module, "StartIF"), nullptr) << c.file;
        EXPECT_EQ(GetProcAddress(module, "GetGraphInfoIF"), nullptr) << c.file << " draws no graph";
        FreeLibrary(module);
    }
}

}  // namespace
