#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "sim/codes.h"
#include "sim_test_util.h"

namespace {

using sim::Datum;
using simtest::program;
using simtest::ticks;

// item 34 (cycle start), 37 (run handshake), both on controller type 0
constexpr int kMajor = 74, kMinor34 = 72, kMinor37 = 75;

const std::string kTwoSeconds = program({"(smptime=2.4)", "G91G94G64G49G40", "G01X50.F3000.", "G04X1.", "M30"});

struct Loaded {
    sim::Nc nc;
    explicit Loaded(bool auto_operator = true) : nc([&] {
        auto spec = simtest::machine();
        spec.auto_operator = auto_operator;
        return spec;
    }()) {
        EXPECT_EQ(nc.put_file(simtest::kSlot, kTwoSeconds), sim::kOk);
        EXPECT_EQ(nc.select_program(1, "99999999"), sim::kOk);
        EXPECT_EQ(nc.set_data(1, 0, kMajor, kMinor37, 3, Datum::of(0)), sim::kOk);
    }
    long long item37() {
        Datum d;
        EXPECT_EQ(nc.get_data(1, 0, kMajor, kMinor37, 3, d), sim::kOk);
        return d.number;
    }
    std::string condition_text() {
        Datum d;
        EXPECT_EQ(nc.get_data(1, 0, 35, 10, 16, d), sim::kOk);
        return d.text;
    }
};

TEST(Operation, AutomaticOperatorStartsAWaitingRunAndTheHandshakeFollowsIt) {
    Loaded l;
    l.nc.advance(ticks(0.4));
    EXPECT_EQ(l.item37(), 0) << "the operator takes half a second";
    l.nc.advance(ticks(0.2));
    EXPECT_EQ(l.item37(), 1);
    EXPECT_EQ(l.condition_text(), "AUT");
    ASSERT_TRUE(l.nc.run_until_idle(ticks(10)));
    EXPECT_EQ(l.item37(), 2);
    EXPECT_EQ(l.condition_text(), "RDY");
    EXPECT_NEAR(l.nc.position(1)[0], 50, 1e-6);
    EXPECT_EQ(l.nc.runs_started(1), 1);
}

TEST(Operation, WithoutTheOperatorOnlyCycleStartRunsTheProgram) {
    Loaded l(false);
    l.nc.advance(ticks(2));
    EXPECT_EQ(l.item37(), 0);
    ASSERT_EQ(l.nc.set_data(0, 0, kMajor, kMinor34, 3, Datum::of(0)), sim::kOk);
    EXPECT_EQ(l.item37(), 1);
    // a second start while it runs is refused and changes nothing
    ASSERT_EQ(l.nc.set_data(0, 0, kMajor, kMinor34, 3, Datum::of(0)), sim::kNcRunning);
    ASSERT_TRUE(l.nc.run_until_idle(ticks(10)));
    EXPECT_EQ(l.item37(), 2);
    EXPECT_EQ(l.nc.runs_started(1), 1);
}

TEST(Operation, StartBeforeTheOperatorsTurnIsNotRunTwice) {
    Loaded l;
    ASSERT_EQ(l.nc.set_data(0, 0, kMajor, kMinor34, 3, Datum::of(0)), sim::kOk);
    ASSERT_TRUE(l.nc.run_until_idle(ticks(10)));
    l.nc.advance(ticks(1));
    EXPECT_EQ(l.nc.runs_started(1), 1);
}

TEST(Operation, MdiModeRunsTheManualDataInputProgram) {
    Loaded l(false);
    ASSERT_EQ(l.nc.put_file("M01:\\PRG\\MDI\\MDI.PRG", program({"G91G01Y-5.F600.", "M30"})), sim::kOk);
    ASSERT_EQ(l.nc.select_program(1, "MDI.prg"), sim::kOk);
    l.nc.set_mode(1, sim::kModeMdi);
    Datum d;
    ASSERT_EQ(l.nc.get_data(1, 0, 35, 11, 16, d), sim::kOk);
    EXPECT_EQ(d.text, "MDI");
    l.nc.press_cycle_start();
    ASSERT_TRUE(l.nc.run_until_idle(ticks(5)));
    EXPECT_EQ(l.item37(), 2);
    EXPECT_NEAR(l.nc.position(1)[1], -5, 1e-6);
    // JOG mode starts nothing
    l.nc.set_mode(1, sim::kModeJog);
    l.nc.press_cycle_start();
    EXPECT_FALSE(l.nc.running(1));
}

TEST(Operation, EmergencyStopMidRunStopsTheAxesWhereTheyAre) {
    Loaded l(false);
    l.nc.emergency_stop_after_start(ticks(0.5));
    l.nc.press_cycle_start();
    l.nc.advance(ticks(1.0));
    EXPECT_EQ(l.condition_text(), "EMG");
    EXPECT_FALSE(l.nc.running(1));
    EXPECT_EQ(l.item37(), 1) << "the handshake never reaches the end";
    const double x = l.nc.position(1)[0];
    EXPECT_GT(x, 20);  // half a second at 50 mm/s, less the filters' delay
    EXPECT_LT(x, 25);
    l.nc.advance(ticks(1));
    EXPECT_EQ(l.nc.position(1)[0], x);
    // a start is refused while the stop is pressed
    l.nc.press_cycle_start();
    EXPECT_FALSE(l.nc.running(1));
    l.nc.set_emergency_stop(false);
    EXPECT_EQ(l.condition_text(), "RDY");
    Datum word;
    sim::Nc tcp(simtest::machine(1));
    tcp.set_emergency_stop(true);
    ASSERT_EQ(tcp.get_data(1, 0, 23, 24, 3, word), sim::kOk);
    EXPECT_EQ(word.number & 3, 0) << "type 1: bits 0 and 1 clear in an emergency";
}

TEST(Operation, ResetMidRunReadsResetWhileHeldThenReady) {
    Loaded l(false);
    l.nc.reset_after_start(ticks(0.5));
    l.nc.press_cycle_start();
    l.nc.advance(ticks(0.5) + 1);
    EXPECT_EQ(l.condition_text(), "RST");
    EXPECT_FALSE(l.nc.running(1));
    Datum code;
    ASSERT_EQ(l.nc.get_data(1, 0, 35, 10, 2, code), sim::kOk);
    EXPECT_EQ(code.number, sim::kCondReset);
    l.nc.advance(ticks(0.25));
    EXPECT_EQ(l.condition_text(), "RDY");
    // the selection stays: the next start runs the program from its beginning
    l.nc.press_cycle_start();
    ASSERT_TRUE(l.nc.run_until_idle(ticks(10)));
    EXPECT_EQ(l.item37(), 2);
}

TEST(Operation, RunningProgramCannotBeRemovedOrReselected) {
    Loaded l(false);
    l.nc.press_cycle_start();
    EXPECT_EQ(l.nc.remove_file(simtest::kSlot), sim::kFileBusy);
    EXPECT_EQ(l.nc.select_program(1, "99999999"), sim::kNcRunning) << "the code the library names for a running NC";
    ASSERT_TRUE(l.nc.run_until_idle(ticks(10)));
    EXPECT_EQ(l.nc.remove_file(simtest::kSlot), sim::kOk);
    EXPECT_EQ(l.nc.select_program(1, "99999999"), sim::kNoFile);
}

TEST(Faults, ReachTheCallerAsTheirCodes) {
    sim::Nc nc(simtest::machine());
    Datum d;
    // a refused write of one item, once
    nc.inject({sim::Fault::Kind::refuse_write, 56, sim::kRefused, 1});
    EXPECT_EQ(nc.get_data(1, 1, 127, 2001, 3, d), sim::kOk) << "reads pass";
    EXPECT_EQ(nc.set_data(1, 1, 127, 2001, 3, Datum::of(1000)), sim::kRefused);
    EXPECT_EQ(nc.set_data(1, 1, 127, 2001, 3, Datum::of(1000)), sim::kOk);
    // time-outs with either code, for any call
    nc.inject({sim::Fault::Kind::time_out, -1, sim::kTimeOut, 2});
    EXPECT_EQ(nc.get_data(0, 0, 2, 1, 3, d), sim::kTimeOut);
    int h = 0;
    EXPECT_EQ(nc.open_directory("M01:\\PRG\\USER\\", h), sim::kTimeOut);
    EXPECT_EQ(nc.get_data(0, 0, 2, 1, 3, d), sim::kOk);
    nc.inject({sim::Fault::Kind::time_out, 4, sim::kTimeOutLink, -1});
    EXPECT_EQ(nc.get_data(1, 0, 35, 10, 16, d), sim::kTimeOutLink);
    EXPECT_EQ(nc.get_data(1, 0, 35, 10, 16, d), sim::kTimeOutLink);
    EXPECT_EQ(nc.get_data(0, 0, 2, 1, 3, d), sim::kOk) << "other items answer";
    nc.clear_faults();
    EXPECT_EQ(nc.get_data(1, 0, 35, 10, 16, d), sim::kOk);
    // the link dropped
    nc.set_link_down(true);
    EXPECT_EQ(nc.get_data(0, 0, 2, 1, 3, d), sim::kTimeOutLink);
    EXPECT_EQ(nc.select_program(1, "1"), sim::kTimeOutLink);
    nc.set_link_down(false);
    // the program area full
    nc.set_program_area_full(true);
    EXPECT_EQ(nc.create_file(simtest::kSlot, h), sim::kNoProgramArea);
    nc.set_program_area_full(false);
    EXPECT_EQ(nc.create_file(simtest::kSlot, h), sim::kOk);
}

TEST(State, ParametersSurviveARestart) {
    const auto file = std::filesystem::path(std::getenv("AXIOTUNE_SCRATCH_DIR")) / "ncsim.ini.state";
    {
        sim::Nc nc(simtest::machine());
        ASSERT_EQ(nc.set_data(1, 2, 127, 2007, 3, Datum::of(333)), sim::kOk);   // G1tL of Y
        ASSERT_EQ(nc.set_data(0, 3, 96, 40, 2, Datum::of(-2)), sim::kOk);       // servo #40 of Z
        ASSERT_EQ(nc.set_data(1, 0, 126, 1164, 1, Datum::of(0)), sim::kOk);     // #1164
        ASSERT_TRUE(nc.save_state(file));
    }
    sim::Nc nc(simtest::machine());
    ASSERT_TRUE(nc.load_state(file));
    Datum d;
    ASSERT_EQ(nc.get_data(1, 2, 127, 2007, 3, d), sim::kOk);
    EXPECT_EQ(d.number, 333);
    ASSERT_EQ(nc.get_data(0, 3, 96, 40, 3, d), sim::kOk);
    EXPECT_EQ(d.number, 0xFFFE);
    ASSERT_EQ(nc.get_data(1, 0, 126, 1164, 1, d), sim::kOk);
    EXPECT_EQ(d.number, 0);
    // and the new time constant is what the next run accelerates with
    ASSERT_EQ(nc.put_file(simtest::kSlot, program({"G91G01Y30.F1800.", "M30"})), sim::kOk);
    ASSERT_EQ(nc.select_program(1, "99999999"), sim::kOk);
    nc.set_auto_operator(false);
    nc.press_cycle_start();
    const long long t0 = nc.now();
    ASSERT_TRUE(nc.run_until_idle(ticks(10)));
    EXPECT_NEAR(nc.now() - t0, ticks(1.0 + 0.333 + 0.02), 4);
}

}  // namespace
