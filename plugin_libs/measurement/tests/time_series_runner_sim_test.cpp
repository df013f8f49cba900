// The time-series runner on the simulated NC through the NC interface
// library: the series between the run's triggers, a manual one, a ring
// buffer, and the runs the NC or the operator break off.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "measure_sim_fixture.h"
#include "platform/uikit/driver.h"
#include "plugin_libs/measurement/mes_sampling_info.h"
#include "plugin_libs/measurement/time_series_run_program.h"

namespace {

constexpr double kCycleMs = 1.7777777777777777;  // one base period of this NC
constexpr int kSamplingTimeIndex = 639;
// The first word the set-up writes when it keeps the NC's own set-up words.
constexpr int kItem14Refused = 0x300007;

class TimeSeriesRunner : public measure_test::TimeSeriesOnSimulatedNc {
protected:
    void Configure(measure::CTimeSeriesRunProgram& run, int start, int end, int form = measure::kFormOneShot,
                   int timeIndex = kSamplingTimeIndex) {
        const int systems[] = {0, 0}, axes[] = {0, 0}, flags[] = {1, 1};
        const int codes[] = {measure::kDataPositionCommand, measure::kDataPositionDroop};
        ASSERT_EQ(run.SetTargets(2, systems, axes, codes, flags), 1);
        ASSERT_EQ(run.SetSamplingCycle(kCycleMs), 1);
        ASSERT_EQ(run.SetSamplingMode(1), 1);
        ASSERT_EQ(run.SetProgramPath(program.c_str()), 1);
        ASSERT_EQ(run.SetSamplingLength(10.0), 1);
        ASSERT_EQ(run.SetStartTrigger(start), 1);
        ASSERT_EQ(run.SetEndTrigger(end), 1);
        ASSERT_EQ(run.SetPlcDevice("XC12"), 1);
        ASSERT_EQ(run.SetSamplingTimeSetting(timeIndex), 1);
        ASSERT_EQ(run.SetFormProcess(form), 1);
    }
    int Sample(measure::CTimeSeriesRunProgram& run, CMatrix& raw) {
        const int r = run.Run(measure::kItemTimeSeries);
        return r != 0 ? r : run.GetData(raw);
    }
    double Seconds(const CMatrix& raw) const { return raw.Col() > 1 ? raw[0][raw.Col() - 1] : 0.0; }
};

TEST_F(TimeSeriesRunner, TheRunsStartAndEndBoundTheSeriesUnderItsTimeRow) {
    measure::CTimeSeriesRunProgram run;
    Configure(run, measure::kTriggerCycle, measure::kTriggerCycle);
    CMatrix raw;
    ASSERT_EQ(Sample(run, raw), 0);
    ASSERT_EQ(raw.Row(), 3);
    const int n = raw.Col();
    EXPECT_EQ(run.GetSampleCount(), n);
    ASSERT_GT(n, 100);
    for (int i = 1; i < n; ++i) ASSERT_NEAR(raw[0][i] - raw[0][i - 1], kCycleMs / 1000.0, 1e-9) << i;
    // The move of 20 mm at 1000 mm/min lasts 1.2 s; the series covers it.
    EXPECT_NEAR(raw[1][n - 1] - raw[1][0], 0.020, 1e-6) << "positions in metres";
    EXPECT_GT(Seconds(raw), 1.2);
    // The program stays on the NC for the page to delete by the host's name of it.
    EXPECT_EQ(user_programs().size(), programs_before.size() + 1);
    EXPECT_EQ(framework::Kvtif().DeleteProcessingProgramFile(), 0);
    EXPECT_EQ(user_programs(), programs_before);
}

TEST_F(TimeSeriesRunner, ACommonVariableTriggerHandsItsKindAndNumberToTheNc) {
    measure::CTimeSeriesRunProgram run;
    Configure(run, measure::kTriggerCommonVariable, measure::kTriggerCommonVariable);
    ASSERT_EQ(run.SetCommonNo(100), 1);
    CMatrix raw;
    ASSERT_EQ(Sample(run, raw), 0);
    constexpr int kCommonVariableKind = 1;
    EXPECT_EQ(nc_item(0, 74, 52), kCommonVariableKind) << "start kind";
    EXPECT_EQ(nc_item(0, 74, 54), kCommonVariableKind) << "end kind";
    EXPECT_EQ(nc_item(0, 74, 55), 100) << "the variable";
    // This NC fires the variable's trigger with the run: the series holds the move.
    ASSERT_GT(raw.Col(), 1);
    EXPECT_NEAR(raw[1][raw.Col() - 1] - raw[1][0], 0.020, 1e-6);
}

TEST_F(TimeSeriesRunner, AManualStartAndEndGiveTheTimeBetweenThem) {
    constexpr double kHeldSeconds = 8.0;
    measure::CTimeSeriesRunProgram run;
    Configure(run, measure::kTriggerManual, measure::kTriggerManual);
    bool started = false;
    auto startedAt = clock.now();
    on_post = [&](UINT m) {
        if (!started && is(m, "KVTIF_MSG_WAITSMP")) {
            started = true;
            framework::Kvtif().SamplingManualStart();
            startedAt = clock.now();
        }
        if (started && is(m, "KVTIF_MSG_UPDATE_STATUS") &&
            std::chrono::duration<double>(clock.now() - startedAt).count() >= kHeldSeconds) {
            framework::Kvtif().SamplingManualEnd();
        }
    };
    CMatrix raw;
    ASSERT_EQ(Sample(run, raw), 0);
    EXPECT_NEAR(Seconds(raw), kHeldSeconds, 0.6);
}

TEST_F(TimeSeriesRunner, ARingBufferRunsPastItsCapacity) {
    // The smallest buffer holds 1024 values, 512 per channel: 0.91 s of the
    // 1.2 s move. A one-shot series stops when it is full, a ring runs on to
    // the program's end and keeps the last values.
    CMatrix oneShot, ring;
    {
        measure::CTimeSeriesRunProgram run;
        Configure(run, measure::kTriggerCycle, measure::kTriggerCycle, measure::kFormOneShot, 0);
        ASSERT_EQ(Sample(run, oneShot), 0);
    }
    {
        measure::CTimeSeriesRunProgram run;
        Configure(run, measure::kTriggerCycle, measure::kTriggerCycle, measure::kFormRingBuffer, 0);
        ASSERT_EQ(Sample(run, ring), 0);
    }
    ASSERT_EQ(oneShot.Col(), 512);
    ASSERT_EQ(ring.Col(), 512);
    const double start = oneShot[1][0];  // each run moves X on by 20 mm from where the last ended
    EXPECT_LT(oneShot[1][511] - start, 0.020 - 0.002) << "the one-shot series stopped inside the move";
    EXPECT_NEAR(ring[1][511] - start, 0.040, 1e-6) << "the ring holds the end of the second move";
    EXPECT_GT(ring[1][0] - start, 0.020 + 0.002) << "and not its start";
}

// A program file cut short is refused with a message before anything is
// sent: no program reaches the NC, no sampling is armed.
TEST_F(TimeSeriesRunner, AProgramFileCutShortIsNeverSent) {
    const std::string whole = kvtif_testing::read_file(program);
    ASSERT_TRUE(whole.ends_with("%"));
    kvtif_testing::write_file(program, whole.substr(0, whole.rfind("M")));
    platform::uikit::Driver driver;
    measure::CTimeSeriesRunProgram run;
    Configure(run, measure::kTriggerCycle, measure::kTriggerCycle);
    CMatrix raw;
    EXPECT_EQ(Sample(run, raw), measure::kMesBadSettings);
    EXPECT_EQ(driver.boxes().size(), 1u);
    EXPECT_EQ(user_programs(), programs_before);
    EXPECT_FALSE(nc.running(1));
    EXPECT_EQ(trace().find("NcLoadProgramForTimeSeries"), std::string::npos) << "nothing sent";
}

// The file rewritten, cut short, once the runner has checked it (while the
// runner's debug box is open, say): the NC runs the program that was checked,
// whole, and never the file as it is by then.
TEST_F(TimeSeriesRunner, AFileRewrittenAfterItsCheckNeverReachesTheNc) {
    const std::string checked = kvtif_testing::read_file(program);
    platform::uikit::Driver driver;
    measure_test::RewriteAtProgramStart(driver, program, "G91 G01 X5. F1000\r\n");
    measure::CTimeSeriesRunProgram run;
    Configure(run, measure::kTriggerCycle, measure::kTriggerCycle);
    ASSERT_EQ(run.SetDebugMessages(1), 1);
    CMatrix raw;
    ASSERT_EQ(Sample(run, raw), 0);
    ASSERT_EQ(kvtif_testing::read_file(program), "G91 G01 X5. F1000\r\n") << "the file was rewritten";
    const std::vector<std::string> now = user_programs();
    ASSERT_EQ(now.size(), programs_before.size() + 1);
    const std::string sent = now.back();
    EXPECT_EQ(nc.get_file("M01:\\PRG\\USER\\" + sent).value_or(""), checked) << "the NC holds what was checked";
    ASSERT_GT(raw.Col(), 100);
    EXPECT_NEAR(raw[1][raw.Col() - 1] - raw[1][0], 0.020, 1e-6) << "the checked program's whole move";
}

enum class Fault { Cancel, ProgramAreaFull, LinkDown };

class BrokenSeries : public TimeSeriesRunner, public ::testing::WithParamInterface<Fault> {};

TEST_P(BrokenSeries, EndsWithItsCodeReportsTheLinkAndLeavesNoProgram) {
    measure::CTimeSeriesRunProgram run;
    Configure(run, measure::kTriggerCycle, measure::kTriggerCycle);
    switch (GetParam()) {
    case Fault::ProgramAreaFull: nc.set_program_area_full(true); break;
    case Fault::LinkDown: nc.set_link_down(true); break;
    case Fault::Cancel:
        on_post = [this](UINT m) {
            if (is(m, "KVTIF_MSG_SAMPLING")) {
                int one = 1;
                framework::Kvtif().SetMesCanceledFlg(&one);
            }
        };
        break;
    }
    CMatrix raw;
    const int r = Sample(run, raw);
    const int expected[] = {measure::kMesSamplingError, measure::kRunNoProgramArea, kItem14Refused};
    EXPECT_EQ(r, expected[static_cast<int>(GetParam())]);
    EXPECT_EQ(raw.Row(), 2) << "nothing fetched";
    pump();
    EXPECT_GE(posted.count("KVTIF_MSG_CNC_CONNECT_ERROR"), 1) << "the host hears of the failure";
    nc.set_link_down(false);
    nc.set_program_area_full(false);
    framework::Kvtif().DeleteProcessingProgramFile();
    EXPECT_EQ(user_programs(), programs_before);
}

std::string FaultName(const ::testing::TestParamInfo<Fault>& info) {
    static const char* const kNames[] = {"Cancel", "ProgramAreaFull", "LinkDown"};
    return kNames[static_cast<int>(info.param)];
}

INSTANTIATE_TEST_SUITE_P(Faults, BrokenSeries,
                         ::testing::Values(Fault::Cancel, Fault::ProgramAreaFull, Fault::LinkDown), FaultName);

}  // namespace
