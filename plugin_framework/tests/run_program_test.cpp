// The test-program runner over the stand-in library: settings checks with
// their log lines, the run with and without sampling, the status poll and
// the sampled data with its time row.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "matwrap/matrix.h"
#include "platform/clock.h"
#include "platform/paths.h"
#include "platform/uikit/driver.h"
#include "plugin_framework/run_program.h"
#include "fake_link.h"

namespace {

using framework::CRunProgram;

std::string tuning_log() {
    std::ifstream in(platform::fs::user_data_dir() / "log" / "UILog.txt", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class RunProgram : public ::testing::Test {
protected:
    void SetUp() override {
        // The tuning log's switch and length are the defaults (on, 15000
        // lines), whatever settings an earlier test of the process left.
        std::filesystem::remove(platform::fs::user_data_dir() / "KVT.ini");
        // The tests search the whole log text, so lines left by an earlier test could satisfy a
        // search here.
        std::filesystem::remove_all(platform::fs::user_data_dir() / "log");
        std::filesystem::create_directories(platform::fs::user_data_dir() / "log");
        m_previous = platform::clock::install(&m_clock);
    }
    void TearDown() override { platform::clock::install(m_previous); }

    // Two signals of part system 0, axes 1 and 2.
    void Sampling(CRunProgram& run, double seconds = 2.0) {
        const int systems[] = {0, 0}, axes[] = {1, 2}, signals[] = {7, 8}, flags[] = {0, 0};
        // An ASSERT in a helper leaves only the helper: a refusal here is reported, but the
        // calling test goes on without mode, length and path.
        ASSERT_EQ(run.SetTargets(2, systems, axes, signals, flags), 1);
        run.SetSamplingMode(1);
        run.SetSamplingLength(seconds);
        run.SetProgramPath("/p/test.eia");
    }

    platform::clock::VirtualClock m_clock;
    platform::clock::Clock* m_previous = nullptr;
    pftest::OpenLink link;
};

TEST_F(RunProgram, RefusesUnusableSettingsWithTheirLogLines) {
    CRunProgram run;
    EXPECT_EQ(run.SetProgramPath(""), 0);
    EXPECT_EQ(run.SetSamplingLength(0), 0);
    EXPECT_EQ(run.SetTargets(0, nullptr, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(run.Run(), framework::kRunBadSettings);
    EXPECT_NE(tuning_log().find("\tm_sProgramPath=\r\n"), std::string::npos);
    EXPECT_NE(tuning_log().find("\tIlegal parameter\r\n"), std::string::npos);

    CRunProgram sampling;
    sampling.SetProgramPath("/p/test.eia");
    sampling.SetSamplingMode(1);
    const int systems[] = {-1}, axes[] = {-2}, codes[] = {0}, flags[] = {0};
    // The result is not looked at here; what counts is that Run() refuses the stored -1 and -2 and
    // logs them by index, along with the length that was never set.
    sampling.SetTargets(1, systems, axes, codes, flags);
    EXPECT_EQ(sampling.Run(), framework::kRunBadSettings);
    const std::string log = tuning_log();
    for (const char* line : {"\tm_dSamplingLength=0\r\n", "\tm_iSystemNum[0]=-1\r\n", "\tm_iAxisNum[0]=-2\r\n"}) {
        EXPECT_NE(log.find(line), std::string::npos) << line;
    }
    EXPECT_EQ(link.fake.calls(), "");  // nothing reached the NC
}

TEST_F(RunProgram, ConfiguresSamplingRunsTheProgramAndPollsUntilTheEnd) {
    CRunProgram run;
    Sampling(run);
    // Two busy answers and one final one make three polls; at 500 ms of clock time per poll that
    // is the 1500 ms below.
    link.fake.set("busy", 2);
    const auto start = m_clock.now();
    EXPECT_EQ(run.Run(), 0);
    EXPECT_EQ(m_clock.now() - start, std::chrono::milliseconds(1500));
    EXPECT_EQ(link.fake.calls(),
              "SamplingSetSamplingConfiguration(2,7,2.000000);SamplingReadyToStart(0.000000);"
              "NcLoadProgram(/p/test.eia,1);SamplingGetStatus;SamplingGetStatus;SamplingGetStatus;");
    const std::string log = tuning_log();
    EXPECT_NE(log.find("\t<CRunProgram::Run>\r\n"), std::string::npos);
    EXPECT_NE(log.find("\t/p/test.eia\r\n"), std::string::npos);
    EXPECT_NE(log.find("\t</CRunProgram::Run>\r\n"), std::string::npos);
}

TEST_F(RunProgram, WithoutSamplingNamesTheFirstAxisAndStopsAfterOnePollWhenDone) {
    CRunProgram run;
    Sampling(run);
    // Targets and length stay set; only the mode changes, so the first target (system 0, axis 1)
    // is passed on and the second is not.
    run.SetSamplingMode(0);
    const auto start = m_clock.now();
    EXPECT_EQ(run.Run(), 0);
    EXPECT_EQ(m_clock.now() - start, std::chrono::milliseconds(500));
    EXPECT_EQ(link.fake.calls(), "NonSamplingSetTarget(0,1);NcLoadProgram(/p/test.eia,1);SamplingGetStatus;");
}

// A program file cut short (every prefix of a shipped one) is refused with a
// message before anything reaches the NC; the whole file runs.
TEST_F(RunProgram, AProgramFileCutShortIsNeverSent) {
    std::ifstream in(SHIPPED_PROGRAM, std::ios::binary);
    const std::string whole((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::filesystem::path file = platform::fs::user_data_dir() / "cut-run.eia";
    // The bound is inclusive: length 0 is an empty file, and the last pass, length ==
    // whole.size(), is the complete one that has to run.
    for (std::size_t length = 0; length <= whole.size(); ++length) {
        // The unnamed stream closes at the end of this statement, so the bytes are written out
        // before Run() reads the file.
        std::ofstream(file, std::ios::binary | std::ios::trunc) << whole.substr(0, length);
        // A new driver for each pass keeps the box count to what this prefix alone causes.
        platform::uikit::Driver driver;
        link.fake.reset_calls();
        CRunProgram run;
        Sampling(run);
        run.SetSamplingMode(0);
        run.SetProgramPath(file.string().c_str());
        if (length == whole.size()) {
            EXPECT_EQ(run.Run(), 0);
            EXPECT_NE(link.fake.calls().find("NcLoadProgram("), std::string::npos);
            EXPECT_TRUE(driver.boxes().empty());
            continue;
        }
        EXPECT_EQ(run.Run(), framework::kRunBadSettings) << "prefix of " << length << " bytes";
        EXPECT_EQ(link.fake.calls(), "") << "prefix of " << length << " bytes";
        EXPECT_EQ(driver.boxes().size(), 1u) << length;
    }
    EXPECT_NE(tuning_log().find("\tProgram file cut short: "), std::string::npos);
}

struct FailureCase {
    const char* step;
    int value;
    int result;
};

TEST_F(RunProgram, ReturnsTheLibrarysErrorAtTheStepWhereItOccurs) {
    for (const FailureCase& c : {FailureCase{"SamplingSetSamplingConfiguration", 3, 3},
                                 FailureCase{"SamplingReadyToStart", 4, 4}, FailureCase{"NcLoadProgram", -6, -6},
                                 FailureCase{"SamplingGetStatus", -3, -3}, FailureCase{"state", -1, -1}}) {
        // Clears the failure forced by the previous case; left in place, an error at an early step
        // would end Run() before the step under test.
        link.fake.reset();
        link.fake.set(c.step, c.value);
        CRunProgram run;
        Sampling(run);
        EXPECT_EQ(run.Run(), c.result) << c.step;
    }
}

TEST_F(RunProgram, ShowsItsDebugBoxesWhenAsked) {
    platform::uikit::Driver driver;
    CRunProgram run;
    Sampling(run);
    run.SetDebugMessages(1);
    EXPECT_EQ(run.Run(), 0);
    CMatrix data;
    EXPECT_EQ(run.GetData(data), 0);
    EXPECT_EQ(driver.box_texts(),
              (std::vector<std::string>{"Executing progarm\n/p/test.eia", "Done", "Getting Data", "Done"}));
}

TEST_F(RunProgram, FetchesTheSignalsUnderATimeRow) {
    CRunProgram run;
    Sampling(run);
    link.fake.set("samples", 3);
    CMatrix data;
    EXPECT_EQ(run.GetData(data), 0);
    EXPECT_EQ(link.fake.get("offered"), 1310720);
    // Two signals plus the time row give three rows; the three samples are the columns.
    ASSERT_EQ(data.Row(), 3);
    ASSERT_EQ(data.Col(), 3);
    // Row 0 is time: column 2 holds 0.002, which fits a step of 0.001 per sample counted from 0.
    EXPECT_DOUBLE_EQ(data[0][2], 0.002);
    EXPECT_DOUBLE_EQ(data[1][1], 1.0);
    EXPECT_DOUBLE_EQ(data[2][2], 1002.0);

    link.fake.set_text("TYPE", "ABCD1018");
    EXPECT_EQ(run.GetData(data), 0);
    // With this TYPE the size offered is half the earlier one: 1310720 / 2 = 655360.
    EXPECT_EQ(link.fake.get("offered"), 655360);

    link.fake.set("SamplingGetSampledData", -3);
    EXPECT_EQ(run.GetData(data), -3);
}

}  // namespace
