// The plain-loader runner on the simulated NC through the NC interface
// library, as a measurement plug-in reaches it: a run to its end and the runs
// that the NC or the operator break off.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <optional>
#include <thread>

#include "measure_sim_fixture.h"
#include "platform/uikit/driver.h"

namespace {

using measure_test::RunnerOnSimulatedNc;

// What the library answers when the link fails while it sets up the sampling.
constexpr int kSetUpWordFailed = 0x300004;
constexpr long kIntoRun = sim::kTicksPerSecond * 6 / 10;  // after the start, inside the sampled move

TEST_F(RunnerOnSimulatedNc, ARunToItsEndGivesTheSampledMoveUnderItsTimeRow) {
    CMatrix raw;
    ASSERT_EQ(Sample(raw), 0);
    ASSERT_EQ(raw.Row(), 3);
    const int n = raw.Col();
    ASSERT_GT(n, 100);
    const double period = raw[0][1] - raw[0][0];
    EXPECT_GT(period, 0.0);
    EXPECT_NEAR(raw[0][n - 1], (n - 1) * period, 1e-9);
    // The program moved X by 20 mm: command and feedback end where it went.
    const double moved = raw[1][n - 1] - raw[1][0];
    EXPECT_NEAR(moved, 0.020, 1e-6) << "positions in metres";
    EXPECT_NEAR(raw[2][n - 1] - raw[2][0], moved, std::abs(moved) * 0.01);
    EXPECT_EQ(user_programs(), programs_before) << "the measurement program is not left on the NC";
}

// The file rewritten, cut short, once the runner has checked it: the NC runs
// the checked program to its end, not the file as it is by then.
TEST_F(RunnerOnSimulatedNc, AFileRewrittenAfterItsCheckNeverReachesTheNc) {
    platform::uikit::Driver driver;
    measure_test::RewriteAtProgramStart(driver, program, "(smptime=2)\r\nG91 G01 X5. F1000\r\n");
    measure::CMesRunProgram run;
    Configure(run);
    ASSERT_EQ(run.SetDebugMessages(1), 1);
    framework::Kvtif().KvtStartAdjustment();
    CMatrix raw;
    ASSERT_EQ(measure::SampleMeasurement(run, measure::kItemCircleError, raw), 0);
    ASSERT_EQ(kvtif_testing::read_file(program), "(smptime=2)\r\nG91 G01 X5. F1000\r\n") << "the file was rewritten";
    ASSERT_GT(raw.Col(), 100);
    EXPECT_NEAR(raw[1][raw.Col() - 1] - raw[1][0], 0.020, 1e-6) << "the checked program's whole move";
    EXPECT_EQ(user_programs(), programs_before);
}

enum class Fault { EmergencyStop, Reset, Cancel, ProgramAreaFull, LinkDown };

class BrokenRun : public RunnerOnSimulatedNc, public ::testing::WithParamInterface<Fault> {};

TEST_P(BrokenRun, EndsWithItsCodeAndLeavesNoProgram) {
    // The operator's cancel comes at a fixed point of the sampled run on the
    // NC's own time, however late a loaded machine serves the test's threads.
    std::optional<kvtif_testing::WhenOnClock> cancel;
    switch (GetParam()) {
    case Fault::EmergencyStop: nc.emergency_stop_after_start(kIntoRun); break;
    case Fault::Reset: nc.reset_after_start(kIntoRun); break;
    case Fault::ProgramAreaFull: nc.set_program_area_full(true); break;
    case Fault::LinkDown: nc.set_link_down(true); break;
    case Fault::Cancel:
        cancel.emplace(clock, kvtif_testing::into_run(nc, kIntoRun), [] { framework::Kvtif().RepCanceled(); });
        break;
    }
    CMatrix raw;
    const int r = Sample(raw);
    cancel.reset();
    const int expected[] = {measure::kMesStoppedDuringRun, measure::kMesStoppedDuringRun, measure::kMesSamplingError,
                            measure::kRunNoProgramArea, kSetUpWordFailed};
    EXPECT_EQ(r, expected[static_cast<int>(GetParam())]);
    EXPECT_EQ(raw.Row(), 2) << "nothing fetched: the matrix is as constructed";
    nc.set_link_down(false);
    nc.set_emergency_stop(false);
    nc.set_program_area_full(false);
    EXPECT_EQ(user_programs(), programs_before);
}

std::string FaultName(const ::testing::TestParamInfo<Fault>& info) {
    static const char* const kNames[] = {"EmergencyStop", "Reset", "Cancel", "ProgramAreaFull", "LinkDown"};
    return kNames[static_cast<int>(info.param)];
}

INSTANTIATE_TEST_SUITE_P(Faults, BrokenRun,
                         ::testing::Values(Fault::EmergencyStop, Fault::Reset, Fault::Cancel, Fault::ProgramAreaFull,
                                           Fault::LinkDown),
                         FaultName);

TEST_F(RunnerOnSimulatedNc, InManualDataInputModeTheNcSaysSoUntilTheOperatorCancels) {
    nc.set_mode(1, sim::kModeMdi);
    std::atomic<int> result{1};
    CMatrix raw;
    std::thread worker([&] { result = Sample(raw); });
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (posted.count("KVTIF_MSG_WRONGMODE") == 0 && std::chrono::steady_clock::now() < give_up) {
        pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(posted.count("KVTIF_MSG_WRONGMODE"), 1);
    framework::Kvtif().RepCanceled();
    worker.join();
    EXPECT_EQ(result.load(), measure::kMesSamplingError);
    EXPECT_EQ(raw.Row(), 2);
    EXPECT_EQ(user_programs(), programs_before);
}

// A measurement program as users and older editors end one: the M code after
// other words on its last line, and the DOS end-of-file byte after the "%".
// The runner takes it and the NC runs its whole move.
class RunnerOnAnEditedProgram : public RunnerOnSimulatedNc {
protected:
    std::string ProgramText() const override {
        return "(smptime=2)\r\nG91 G01 X20. F1000\r\nN20 G00 M30\r\n%\r\n\x1A";
    }
};

TEST_F(RunnerOnAnEditedProgram, RunsTheProgramToItsEnd) {
    platform::uikit::Driver driver;
    CMatrix raw;
    ASSERT_EQ(Sample(raw), 0) << (driver.box_texts().empty() ? "" : driver.box_texts().back());
    ASSERT_GT(raw.Col(), 100);
    EXPECT_NEAR(raw[1][raw.Col() - 1] - raw[1][0], 0.020, 1e-6);
    EXPECT_TRUE(driver.box_texts().empty());
    EXPECT_EQ(user_programs(), programs_before);
}

}  // namespace
