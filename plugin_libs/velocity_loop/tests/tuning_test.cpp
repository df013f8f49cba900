// plugin_libs/velocity_loop/tests/tuning_test.cpp
// SpeedGain's procedure base: the log settings it repairs in KVT.ini, the
// elapsed time of its log lines, the tuning log's count line and rotation,
// and the confirmation that only asks when warnings are on.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/clock.h"
#include "platform/profile.h"
#include "plugin_libs/velocity_loop/tuning.h"

namespace {

using namespace speedgain;

// AXIOTUNE_DATA_HOME must be set before the tests run, because a std::string cannot be built from
// the null that getenv returns otherwise.
std::string data_dir() { return std::getenv("AXIOTUNE_DATA_HOME"); }
std::string ini() { return data_dir() + "/KVT.ini"; }

// Binary mode keeps the \r\n line ends that the log checks compare; a file that cannot be opened
// reads as an empty string.
std::string read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class Probe : public CTuning {
public:
    int Run() override { return 0; }
};

class TuningBase : public ::testing::Test {
protected:
    void SetUp() override { std::filesystem::create_directories(data_dir() + "/log"); }
    // Settings and logs go after each test, so the next one starts without a leftover KVT.ini or
    // moved log that would upset its count.
    void TearDown() override {
        std::filesystem::remove(ini());
        std::filesystem::remove_all(data_dir() + "/log");
    }
    // Reads the file itself, not the probe's members, so a repair counts only once written back. A
    // missing key comes back empty.
    std::string value(const char* key) {
        char text[64] = {};
        GetPrivateProfileString("LogSetting", key, "", text, sizeof text, ini().c_str());
        return text;
    }
};

// With OutputLog=0 the bad line count stays "abc" in the file, yet the member still falls back to
// 15000. 40000 is replaced although it is a number, while 300 is kept.
TEST_F(TuningBase, MissingOrInvalidLogSettingsAreRepairedInTheFile) {
    const struct {
        const char* file;
        const char* outputLog;
        const char* outputLine;
        int lines;
    } cases[] = {
        {"", "1", "15000", 15000},
        {"[LogSetting]\r\nOutputLog=1\r\nOutputline=40000\r\n", "1", "15000", 15000},
        {"[LogSetting]\r\nOutputLog=yes\r\nOutputline=abc\r\n", "1", "15000", 15000},
        {"[LogSetting]\r\nOutputLog=1\r\nOutputline=300\r\n", "1", "300", 300},
        {"[LogSetting]\r\nOutputLog=0\r\nOutputline=abc\r\n", "0", "abc", 15000},
    };
    for (const auto& c : cases) {
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // the probe's constructor reads it.
        std::ofstream(ini(), std::ios::binary) << c.file;
        const Probe probe;
        EXPECT_EQ(value("OutputLog"), c.outputLog) << c.file;
        EXPECT_EQ(value("Outputline"), c.outputLine) << c.file;
        EXPECT_EQ(probe.m_nMaxLogLines, c.lines) << c.file;
    }
}

TEST_F(TuningBase, ElapsedTimeCountsFromConstruction) {
    platform::clock::VirtualClock clock;
    // The virtual clock has to be in place before the probe is built, since the start time is
    // taken then.
    platform::clock::ScopedClock use(clock);
    const Probe probe;
    // 3723 s = 1 x 3600 + 2 x 60 + 3, hence 01:02:03.
    clock.sleep_for(std::chrono::milliseconds(3723000));
    CString text;
    probe.FormatElapsedTime(text);
    EXPECT_STREQ(text.GetString(), "01:02:03");
}

TEST_F(TuningBase, TheLogHoldsItsLimitAndIsMovedAsideWhenFull) {
    std::ofstream(ini(), std::ios::binary) << "[LogSetting]\r\nOutputLog=1\r\nOutputline=3\r\n";
    const Probe probe;
    // With a limit of 3, the fourth entry finds the log full: the file with three entries is moved
    // aside and a new one starts with count 1.
    for (int i = 1; i <= 4; ++i) probe.WriteTuningLog("entry %d", i);
    const std::string log = read(data_dir() + "/log/UILog.txt");
    EXPECT_EQ(log.substr(0, 14), "#line  00001\r\n");
    // The seconds are left out of the comparison because this test runs on the real clock.
    EXPECT_NE(log.find("00001 00:00:"), std::string::npos);
    EXPECT_NE(log.find("\tentry 4\r\n"), std::string::npos);
    int moved = 0;
    for (const auto& e : std::filesystem::directory_iterator(data_dir() + "/log")) {
        const std::string name = e.path().filename().string();
        // The underscore keeps the current UILog.txt out of the count.
        if (name.rfind("UILog_", 0) == 0) {
            ++moved;
            EXPECT_NE(read(e.path().string()).find("#line  00003"), std::string::npos);
        }
    }
    EXPECT_EQ(moved, 1);
}

TEST_F(TuningBase, ConfirmationWithoutWarningsGoesOnWithoutABox) {
    Probe probe;
    probe.m_nShowWarningDialog = 0;
    EXPECT_EQ(probe.ConfirmContinue("go on?"), 1);
    probe.m_nShowGraph = 1;
    EXPECT_EQ(probe.CountDisplaySettingErrors(), 1);
    // The graph setting stays as it was, so this second error adds to the first.
    probe.m_nDisplayValue = 0;
    EXPECT_EQ(probe.CountDisplaySettingErrors(), 2);
}

}  // namespace
