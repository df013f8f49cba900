// host/shell/tests/truncated_plugin_test.cpp
// A plug-in file cut short in pin/ (a copy that broke off) is skipped and
// reported at the scan like any module that does not load, instead of taking
// the host down inside the loader.
#include <gtest/gtest.h>

#include "host/shell/plugin.h"
#include "shell_fixture.h"

namespace {

// Of a test plug-in whose loaded segments take its first 20 kB (debug
// information follows): the cut falls inside its code.
constexpr std::size_t kKeptBytes = 10000;

TEST(TruncatedPlugin, IsSkippedAndReportedWhileTheOthersLoad) {
    shell_test::ProgramFolder program;
    program.add_plugin("Alpha.pin", "pin/Alpha.pin");
    const std::string whole = shell_test::read_file(shell_test::built_plugin("Beta.pin"));
    ASSERT_GT(whole.size(), kKeptBytes);
    program.add_file("pin/Cut.pin", whole.substr(0, kKeptBytes));

    CPlugin plugin;
    ::testing::internal::CaptureStderr();
    const int found = plugin.ScanPlugins();
    const std::string diagnostics = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(found, 2);
    EXPECT_STREQ(plugin.GetPluginDisplayName(0), "Alpha");
    EXPECT_NE(diagnostics.find("Cut.pin"), std::string::npos) << diagnostics;
    EXPECT_NE(diagnostics.find("cut short"), std::string::npos) << diagnostics;
    // The same reason in the trace log, where a user without a terminal finds it.
    const std::string trace = shell_test::read_file(shell_test::data_dir() / "log" / "KvtifLog.txt");
    EXPECT_EQ(trace.rfind("#line  00001", 0), 0u) << trace;
    const auto line = trace.find("CPlugin: ");
    ASSERT_NE(line, std::string::npos) << trace;
    const std::string entry = trace.substr(line, trace.find('\n', line) - line);
    EXPECT_NE(entry.find("Cut.pin skipped: "), std::string::npos) << entry;
    EXPECT_NE(entry.find("cut short"), std::string::npos) << entry;
    EXPECT_EQ(trace.find("Alpha.pin"), std::string::npos) << trace;
}

}  // namespace
