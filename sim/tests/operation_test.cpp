/*
 * Drives simulated NCs inside the test process through starts, holds, resets and emergency stops,
 * then through injected faults and a save and reload of their parameters. The Operation tests
 * begin from Loaded, which holds an NC with a two-second program stored and selected and its run
 * state at 0; the other tests build their own. Simulated time moves through advance and
 * run_until_idle, so the tests never sleep and can check positions and run times closely. What the
 * NC did is read back through its items, as a client would, and through direct queries such as
 * position and running.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <filesystem>

#include "ncwire/codes.h"
#include "sim_test_util.h"

namespace {

using sim::Datum;
using simtest::program;
using simtest::ticks;

// Item reads and writes in the item's own data type, or read in another one.
int write(sim::Nc& nc, int system, int item, long long value, int axis = 0) {
    // The axis comes last and defaults to 0, for items that belong to a part system or the whole
    // NC and not to one axis.
    return simtest::write_item(nc, system, axis, item, Datum::of(value));
}
// Takes the data type from the caller instead of the item's own, with the item's address looked up
// for the default controller.
int write_as(sim::Nc& nc, int system, int axis, int item, int type, long long value) {
    const sim::ItemClass c = simtest::classes(item);
    return nc.set_data(system, axis, c.major, c.minor, type, Datum::of(value));
}
// The controller type must be that of the NC being read, since the item's address is looked up by
// it. An item without an address there falls back to an empty ItemClass, so the test sees the NC's
// answer to it and not an exception.
int read_as(sim::Nc& nc, int system, int axis, int item, int type, Datum& d, int controller_type = 0) {
    const auto c = sim::item_class(controller_type, sim::Variant::system, item).value_or(sim::ItemClass{});
    return nc.get_data(system, axis, c.major, c.minor, type, d);
}
// The condition item is read in all three types below: as text such as "RDY", as a code such as
// kCondReset, and on controller type 1 as a number whose bits are tested.
constexpr int kText = 16, kCode = 2, kNumber = 3;

// G91 makes the move incremental, so X goes from 0 to 50. F3000 is 3000 mm/min, or 50 mm/s, which
// takes one second; the dwell G04 X1. adds another. Stops and holds at 0.5 s therefore fall in the
// middle of the move.
const std::string kTwoSeconds = program({"(smptime=2.4)", "G91G94G64G49G40", "G01X50.F3000.", "G04X1.", "M30"});

// The lambda sets auto_operator in the machine description before the NC is built from it. The
// constructor checks with EXPECT because the ASSERT macros return from the function they are in,
// which a constructor does not allow.
struct Loaded {
    sim::Nc nc;
    explicit Loaded(bool auto_operator = true) : nc([&] {
        auto spec = simtest::machine();
        spec.auto_operator = auto_operator;
        return spec;
    }()) {
        EXPECT_EQ(nc.put_file(simtest::kSlot, kTwoSeconds), sim::kOk);
        EXPECT_EQ(nc.select_program(1, "99999999"), sim::kOk);
        // Leaves a run waiting: 0 is what the automatic operator acts on, and the item then reads
        // 1 while the program runs and 2 once it has ended.
        EXPECT_EQ(write(nc, 1, nc_item::kRunState, 0), sim::kOk);
    }
    long long item37() {
        Datum d;
        EXPECT_EQ(simtest::read_item(nc, 1, 0, nc_item::kRunState, d), sim::kOk);
        return d.number;
    }
    std::string condition_text() {
        Datum d;
        EXPECT_EQ(read_as(nc, 1, 0, nc_item::kCondition, kText, d), sim::kOk);
        return d.text;
    }
};

TEST(Operation, AutomaticOperatorStartsAWaitingRunAndTheHandshakeFollowsIt) {
    Loaded l;
    // 0.4 s is short of the operator's half second and the next 0.2 s passes it, so the start is
    // pinned between 0.4 and 0.6 s.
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
    // Presses cycle start by writing an item; other tests press it directly on the NC.
    ASSERT_EQ(write(l.nc, 0, nc_item::kCycleStart, 0), sim::kOk);
    EXPECT_EQ(l.item37(), 1);
    // a second start while it runs is refused and changes nothing
    ASSERT_EQ(write(l.nc, 0, nc_item::kCycleStart, 0), sim::kNcRunning);
    ASSERT_TRUE(l.nc.run_until_idle(ticks(10)));
    EXPECT_EQ(l.item37(), 2);
    EXPECT_EQ(l.nc.runs_started(1), 1);
}

TEST(Operation, StartBeforeTheOperatorsTurnIsNotRunTwice) {
    Loaded l;
    // Starts the run before the operator's half second is over. The extra second after the run
    // gives the operator time to act, so a second start would show in the count.
    ASSERT_EQ(write(l.nc, 0, nc_item::kCycleStart, 0), sim::kOk);
    ASSERT_TRUE(l.nc.run_until_idle(ticks(10)));
    l.nc.advance(ticks(1));
    EXPECT_EQ(l.nc.runs_started(1), 1);
}

TEST(Operation, ProgramSelectionOutsideThePartSystemsIsRefused) {
    Loaded l(false);
    // The two extremes also catch arithmetic on the number, such as subtracting 1 from INT_MIN,
    // done before its range is checked.
    for (const int system : {INT_MIN, -1, INT_MAX}) {
        SCOPED_TRACE(system);
        EXPECT_EQ(l.nc.select_program(system, "99999999"), sim::kBadAddress);
    }
}

TEST(Operation, MdiModeRunsTheManualDataInputProgram) {
    Loaded l(false);
    ASSERT_EQ(l.nc.put_file("M01:\\PRG\\MDI\\MDI.PRG", program({"G91G01Y-5.F600.", "M30"})), sim::kOk);
    // The file is stored as MDI.PRG and selected as MDI.prg, so the case of the name must not
    // matter.
    ASSERT_EQ(l.nc.select_program(1, "MDI.prg"), sim::kOk);
    l.nc.set_mode(1, sim::kModeMdi);
    Datum d;
    ASSERT_EQ(read_as(l.nc, 1, 0, nc_item::kMode, kText, d), sim::kOk);
    EXPECT_EQ(d.text, "MDI");
    l.nc.press_cycle_start();
    ASSERT_TRUE(l.nc.run_until_idle(ticks(5)));
    EXPECT_EQ(l.item37(), 2);
    // Only the MDI program moves Y; the loaded program would have moved X, so this tells which of
    // them ran.
    EXPECT_NEAR(l.nc.position(1)[1], -5, 1e-6);
    // JOG mode starts nothing
    l.nc.set_mode(1, sim::kModeJog);
    l.nc.press_cycle_start();
    EXPECT_FALSE(l.nc.running(1));
}

TEST(Operation, EmergencyStopMidRunStopsTheAxesWhereTheyAre) {
    Loaded l(false);
    // Armed before the start and counted from it, so the stop comes 0.5 s into the run, halfway
    // through the one-second move.
    l.nc.emergency_stop_after_start(ticks(0.5));
    l.nc.press_cycle_start();
    l.nc.advance(ticks(1.0));
    EXPECT_EQ(l.condition_text(), "EMG");
    EXPECT_FALSE(l.nc.running(1));
    EXPECT_EQ(l.item37(), 1) << "the handshake never reaches the end";
    const double x = l.nc.position(1)[0];
    // Half a second at 50 mm/s gives at most 25 mm, and the filters' lag takes a little off that.
    EXPECT_GT(x, 20);  // half a second at 50 mm/s, less the filters' delay
    EXPECT_LT(x, 25);
    l.nc.advance(ticks(1));
    // Compared exactly on purpose: after the stop the axis may not creep at all.
    EXPECT_EQ(l.nc.position(1)[0], x);
    // a start is refused while the stop is pressed
    l.nc.press_cycle_start();
    EXPECT_FALSE(l.nc.running(1));
    l.nc.set_emergency_stop(false);
    EXPECT_EQ(l.condition_text(), "RDY");
    Datum word;
    // A second NC of controller type 1; the same 1 goes to read_as below so that the item is
    // addressed as that type has it.
    sim::Nc tcp(simtest::machine(1));
    tcp.set_emergency_stop(true);
    ASSERT_EQ(read_as(tcp, 1, 0, nc_item::kCondition, kNumber, word, 1), sim::kOk);
    EXPECT_EQ(word.number & 3, 0) << "type 1: bits 0 and 1 clear in an emergency";
}

// Feed hold stands the axes where they are and reads "HLD"; cycle start
// goes on from there and the program still ends where it would have.
TEST(Operation, FeedHoldStopsTheMotionUntilCycleStartResumesIt) {
    Loaded l(false);
    l.nc.press_feed_hold();
    EXPECT_FALSE(l.nc.feed_hold(1)) << "nothing runs, nothing to hold";
    l.nc.press_cycle_start();
    l.nc.advance(ticks(0.5));
    l.nc.press_feed_hold(1);
    EXPECT_TRUE(l.nc.feed_hold(1));
    EXPECT_EQ(l.condition_text(), "HLD");
    // The commanded motion stops at the hold, but what the filters still contain moves the axis a
    // little further, so the resting position is read only now.
    l.nc.advance(ticks(0.3));  // the filters' delay runs out
    const double x = l.nc.position(1)[0];
    EXPECT_GT(x, 10);
    EXPECT_LT(x, 50);
    // Longer than the whole program takes, so a run that was not really held would have moved on
    // and ended.
    l.nc.advance(ticks(3));
    EXPECT_EQ(l.nc.position(1)[0], x);
    EXPECT_TRUE(l.nc.running(1));
    EXPECT_EQ(l.item37(), 1) << "a held run has not ended";
    // The same button does two things: it resumes a held run and otherwise starts a new one, which
    // is why the start count below stays at 1.
    l.nc.press_cycle_start(1);
    EXPECT_FALSE(l.nc.feed_hold(1));
    EXPECT_EQ(l.condition_text(), "AUT");
    ASSERT_TRUE(l.nc.run_until_idle(ticks(10)));
    EXPECT_EQ(l.item37(), 2);
    EXPECT_NEAR(l.nc.position(1)[0], 50, 1e-6);
    EXPECT_EQ(l.nc.runs_started(1), 1) << "the start resumed the run, it did not start another";
    // A reset ends a held run.
    l.nc.press_cycle_start();
    l.nc.advance(ticks(0.2));
    l.nc.press_feed_hold();
    // Must clear the hold as well as the run, or the hold would outlast the run it belonged to.
    l.nc.reset();
    EXPECT_FALSE(l.nc.running(1));
    EXPECT_FALSE(l.nc.feed_hold(1));
}

TEST(Operation, ResetMidRunReadsResetWhileHeldThenReady) {
    Loaded l(false);
    l.nc.reset_after_start(ticks(0.5));
    l.nc.press_cycle_start();
    // One tick beyond the armed time, so that the reset has taken place when the condition is
    // read.
    l.nc.advance(ticks(0.5) + 1);
    EXPECT_EQ(l.condition_text(), "RST");
    EXPECT_FALSE(l.nc.running(1));
    Datum code;
    ASSERT_EQ(read_as(l.nc, 1, 0, nc_item::kCondition, kCode, code), sim::kOk);
    EXPECT_EQ(code.number, sim::kCondReset);
    // The reset condition shows only for a short while; 0.25 s later it must have given way to
    // ready.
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
    // Both refusals are checked while the program runs; after it ends the same removal succeeds,
    // and selecting the removed program then fails for want of a file.
    EXPECT_EQ(l.nc.remove_file(simtest::kSlot), sim::kFileBusy);
    EXPECT_EQ(l.nc.select_program(1, "99999999"), sim::kNcRunning) << "the code the library names for a running NC";
    ASSERT_TRUE(l.nc.run_until_idle(ticks(10)));
    EXPECT_EQ(l.nc.remove_file(simtest::kSlot), sim::kOk);
    EXPECT_EQ(l.nc.select_program(1, "99999999"), sim::kNoFile);
}

// A fault is given as its kind, the item it applies to, the code the caller gets and how many
// calls it hits.
TEST(Faults, ReachTheCallerAsTheirCodes) {
    sim::Nc nc(simtest::machine());
    Datum d;
    // a refused write of one item, once
    nc.inject({sim::Fault::Kind::refuse_write, nc_item::kRapid, sim::kRefused, 1});
    EXPECT_EQ(read_as(nc, 1, 1, nc_item::kRapid, kNumber, d), sim::kOk) << "reads pass";
    // Uses up the single refusal; the read before it did not count, and the same write then goes
    // through.
    EXPECT_EQ(write_as(nc, 1, 1, nc_item::kRapid, kNumber, 1000), sim::kRefused);
    EXPECT_EQ(write_as(nc, 1, 1, nc_item::kRapid, kNumber, 1000), sim::kOk);
    // time-outs with either code, for any call
    nc.inject({sim::Fault::Kind::time_out, -1, sim::kTimeOut, 2});
    // Item -1 matches any call, so this read takes the first of the two time-outs and opening a
    // directory the second; the read after that is answered.
    EXPECT_EQ(simtest::read_item(nc, 0, 0, nc_item::kPartSystems, d), sim::kTimeOut);
    int h = 0;
    EXPECT_EQ(nc.open_directory("M01:\\PRG\\USER\\", h), sim::kTimeOut);
    EXPECT_EQ(simtest::read_item(nc, 0, 0, nc_item::kPartSystems, d), sim::kOk);
    // A count of -1 is never used up: both reads below fail, and only clear_faults ends it.
    nc.inject({sim::Fault::Kind::time_out, nc_item::kCondition, sim::kTimeOutLink, -1});
    EXPECT_EQ(read_as(nc, 1, 0, nc_item::kCondition, kText, d), sim::kTimeOutLink);
    EXPECT_EQ(read_as(nc, 1, 0, nc_item::kCondition, kText, d), sim::kTimeOutLink);
    EXPECT_EQ(simtest::read_item(nc, 0, 0, nc_item::kPartSystems, d), sim::kOk) << "other items answer";
    nc.clear_faults();
    EXPECT_EQ(read_as(nc, 1, 0, nc_item::kCondition, kText, d), sim::kOk);
    // the link dropped
    nc.set_link_down(true);
    EXPECT_EQ(simtest::read_item(nc, 0, 0, nc_item::kPartSystems, d), sim::kTimeOutLink);
    EXPECT_EQ(nc.select_program(1, "1"), sim::kTimeOutLink);
    nc.set_link_down(false);
    // the program area full
    nc.set_program_area_full(true);
    // With the area full the new file is refused; the same call succeeds once the flag is cleared.
    EXPECT_EQ(nc.create_file(simtest::kSlot, h), sim::kNoProgramArea);
    nc.set_program_area_full(false);
    EXPECT_EQ(nc.create_file(simtest::kSlot, h), sim::kOk);
}

TEST(State, ParametersSurviveARestart) {
    const auto file = std::filesystem::path(std::getenv("AXIOTUNE_SCRATCH_DIR")) / "ncsim.ini.state";
    {
        // This NC is gone at the end of the block, so the second one can have the values only from
        // the file.
        sim::Nc nc(simtest::machine());
        ASSERT_EQ(write_as(nc, 1, 2, nc_item::kG1TimeLinear, kNumber, 333), sim::kOk);
        ASSERT_EQ(simtest::write_servo(nc, 3, 40, -2), sim::kOk);
        ASSERT_EQ(nc.set_data(1, 0, 126, 1164, 1, Datum::of(0)), sim::kOk);     // #1164
        ASSERT_TRUE(nc.save_state(file));
    }
    sim::Nc nc(simtest::machine());
    ASSERT_TRUE(nc.load_state(file));
    Datum d;
    ASSERT_EQ(read_as(nc, 1, 2, nc_item::kG1TimeLinear, kNumber, d), sim::kOk);
    EXPECT_EQ(d.number, 333);
    // The servo parameter index counts from 0 here, so parameter 40 is asked for as 39.
    const sim::ItemClass servo40 = simtest::classes(nc_item::kServoParameter, 40 - 1);
    ASSERT_EQ(nc.get_data(0, 3, servo40.major, servo40.minor, kNumber, d), sim::kOk);
    // -2 was written, but the parameter is 16 bits wide and reads back unsigned: 65536 - 2 =
    // 65534, or 0xFFFE.
    EXPECT_EQ(d.number, 0xFFFE);
    ASSERT_EQ(nc.get_data(1, 0, 126, 1164, 1, d), sim::kOk);
    EXPECT_EQ(d.number, 0);
    // and the new time constant is what the next run accelerates with
    ASSERT_EQ(nc.put_file(simtest::kSlot, program({"G91G01Y30.F1800.", "M30"})), sim::kOk);
    ASSERT_EQ(nc.select_program(1, "99999999"), sim::kOk);
    // Without this the operator could start a run of its own; the timing below needs the one start
    // made here.
    nc.set_auto_operator(false);
    nc.press_cycle_start();
    const long long t0 = nc.now();
    ASSERT_TRUE(nc.run_until_idle(ticks(10)));
    // 30 mm at F1800, or 30 mm/s, takes 1.0 s; the restored time constant of 333 ms adds 0.333 s
    // and a further 0.02 s follows, 1.353 s in all, to within 4 ticks. An NC that had kept its
    // default constant would miss this unless the default were also 333.
    EXPECT_NEAR(nc.now() - t0, ticks(1.0 + 0.333 + 0.02), 4);
}

}  // namespace
