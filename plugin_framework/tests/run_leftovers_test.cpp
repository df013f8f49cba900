// A plug-in's run over the real library leaves nothing of its own behind:
// the named objects of the NC link (files under /dev/shm) and whatever it
// makes in the user's runtime folder go when the run ends, whether the NC
// answered to the end or was killed under it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/named_objects.h"
#include "platform/paths.h"
#include "plugin_framework/kvtif.h"
#include "plugin_framework/plugin_frame.h"
#include "plugin_framework/tests/ncsim_process.h"

namespace {

using framework::Kvtif;

constexpr const char* kNamedObjectFolder = "/dev/shm";

// The entries of folder whose names begin with stem.
std::vector<std::string> EntriesOf(const std::filesystem::path& folder, const std::string& stem = {}) {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(stem, 0) == 0) names.push_back(name);
    }
    return names;
}

class PluginRunLeftovers : public framework_testing::KvtifOnNcsimProcess, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        KvtifOnNcsimProcess::SetUp();
        if (HasFatalFailure()) return;
        // The run's own prefix and runtime folder, so that only what it made is looked at.
        m_savedPrefix = Saved("AXIOTUNE_NAME_PREFIX");
        m_savedRuntime = Saved("XDG_RUNTIME_DIR");
        m_prefix = platform::named::prefix() + "run_";
        ::setenv("AXIOTUNE_NAME_PREFIX", m_prefix.c_str(), 1);
        m_runtime = std::filesystem::path(kvtif_testing::scratch()) / "runtime";
        std::filesystem::create_directories(m_runtime);
        ::setenv("XDG_RUNTIME_DIR", m_runtime.c_str(), 1);
        platform::fs::set_program_dir_override(AXIOTUNE_DIST_DIR);
    }
    void TearDown() override {
        platform::fs::set_program_dir_override({});
        Restore("AXIOTUNE_NAME_PREFIX", m_savedPrefix);
        Restore("XDG_RUNTIME_DIR", m_savedRuntime);
        KvtifOnNcsimProcess::TearDown();
    }

    static std::optional<std::string> Saved(const char* name) {
        const char* value = std::getenv(name);
        return value ? std::optional<std::string>(value) : std::nullopt;
    }
    static void Restore(const char* name, const std::optional<std::string>& value) {
        if (value) {
            ::setenv(name, value->c_str(), 1);
        } else {
            ::unsetenv(name);
        }
    }

    std::optional<std::string> m_savedPrefix;
    std::optional<std::string> m_savedRuntime;
    std::string m_prefix;
    std::filesystem::path m_runtime;
};

TEST_P(PluginRunLeftovers, NothingOfTheRunStaysInTheObjectOrRuntimeFolder) {
    const bool killed = GetParam();
    Kvtif().Load();
    ASSERT_TRUE(Kvtif().IsLoaded());
    Kvtif().SetNotInitialized(Kvtif().KvtNcIfInit());
    ASSERT_TRUE(Kvtif().IsReady());
    char name[32] = {};
    ASSERT_EQ(Kvtif().ParameterNumToName(0, 0, 0, 1, name), 0);
    int value = 0;
    EXPECT_EQ(Kvtif().ServoGetParameter(0, 0, name, &value), 0);
    EXPECT_FALSE(EntriesOf(kNamedObjectFolder, m_prefix).empty()) << "the NC link holds its objects while it runs";
    if (killed) {
        ncsim->Kill();
        EXPECT_NE(Kvtif().ServoGetParameter(0, 0, name, &value), 0);
    }
    Kvtif().Unload(framework::kPinFirstNotch);

    EXPECT_EQ(EntriesOf(kNamedObjectFolder, m_prefix), std::vector<std::string>{});
    EXPECT_EQ(EntriesOf(m_runtime), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Ends, PluginRunLeftovers, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "NcKilled" : "Clean";
                         });

}  // namespace
