// How a program's run stands, as a page that sent a test program follows it:
// on the default route (an item through CtrlLink32) and on the TCP
// controller's (ZpkLink's alarm-message command), the alarm's text as the
// simulated NC words it.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>

#include "kvtif/kvtif.h"
#include "platform/codec.h"
#include "sim/nc.h"

#include "kvtif/tests/kvtif_fixture.h"

namespace {

using namespace kvtif_testing;

constexpr char kMdiProgram[] = "M01:\\PRG\\MDI\\MDI.PRG";
// The program a feed of 0 made: its third line moves without a feed rate.
constexpr char kNoFeedProgram[] = "(smptime=1)\r\nG91\r\nG01X100.F0.\r\nM30\r\n%";
constexpr char kCleanProgram[] = "(smptime=1)\r\nG91\r\nG01X10.F6000.\r\nG01X-10.\r\nM30\r\n%";
constexpr char kNoFeedAlarm[] = "3行目: 送り速度の指令がありません";
// The TCP route's background reader may serve a condition word for its cache
// age (2 s) after the NC changed it.
constexpr auto kPastReaderCache = std::chrono::milliseconds(2500);

struct RunState {
    int run = -1;
    std::string alarm;  // UTF-8
    bool operator==(const RunState&) const = default;
};

std::ostream& operator<<(std::ostream& out, const RunState& s) { return out << s.run << " \"" << s.alarm << '"'; }

template <class Base> class RunStateOn : public Base {
protected:
    using Base::Base;
    void SetUp() override {
        Base::SetUp();
        if (this->HasFatalFailure()) return;
        this->load();
        ASSERT_EQ(this->init_and_target(), 0);
        this->nc.set_auto_operator(false);
        this->nc.set_mode(1, sim::kModeMdi);
    }
    RunState read(int room = 256) {
        char text[256] = {};
        RunState s;
        EXPECT_EQ(this->lib->template fn<decltype(&GetNcProgramRunState)>("GetNcProgramRunState")(0, &s.run, text,
                                                                                                  room),
                  0);
        s.alarm = platform::codec::to_utf8(text);
        return s;
    }
    // Moves the NC along in steps of 10 ms until `done` holds (at most a minute).
    void advance_until(const std::function<bool()>& done) {
        for (int i = 0; i < 6000 && !done(); ++i) this->clock.advance(std::chrono::milliseconds(10));
        ASSERT_TRUE(done());
    }
    void start(const char* program) {
        ASSERT_EQ(this->nc.put_file(kMdiProgram, program), 0);
        this->nc.press_cycle_start(1);
    }

    // Every state a test run passes through, on whichever route the fixture takes.
    void check_the_states_a_test_run_passes() {
        EXPECT_EQ(read(), (RunState{kProgramRunIdle, ""})) << "nothing has run";

        start(kCleanProgram);
        EXPECT_EQ(read(), (RunState{kProgramRunRunning, ""}));
        advance_until([&] { return !this->nc.running(1); });
        EXPECT_EQ(read(), (RunState{kProgramRunEnded, ""}));

        start(kNoFeedProgram);
        advance_until([&] { return !this->nc.alarm(1).empty(); });
        EXPECT_EQ(read(), (RunState{kProgramRunStopped, kNoFeedAlarm}));
        // A short room is cut between characters: "3行" (3 bytes) of 4.
        EXPECT_EQ(read(5), (RunState{kProgramRunStopped, "3行"}));

        // The reset clears the alarm and ends the run.
        this->nc.reset();
        EXPECT_EQ(read(), (RunState{kProgramRunStopped, ""})) << "while the reset is on";
        advance_until([&] { return this->nc.condition(1) == sim::kCondReady; });
        this->clock.advance(kPastReaderCache);
        EXPECT_EQ(read(), (RunState{kProgramRunIdle, ""}));

        this->nc.set_emergency_stop(true);
        this->clock.advance(kPastReaderCache);
        EXPECT_EQ(read(), (RunState{kProgramRunStopped, ""}));
        this->nc.set_emergency_stop(false);
    }
};

using DefaultRoute = RunStateOn<KvtifOnSimulatedNc>;

class TcpRoute : public RunStateOn<OnTcpController<>> {
protected:
    TcpRoute() : RunStateOn(as_tcp_controller(machine())) {}
};

TEST_F(DefaultRoute, ReadsTheRunAndTheAlarmText) { check_the_states_a_test_run_passes(); }

TEST_F(TcpRoute, ReadsTheRunAndTheAlarmText) { check_the_states_a_test_run_passes(); }

TEST_F(DefaultRoute, RefusesAPartSystemTheNcLacksAndMissingOutputs) {
    char text[8] = {};
    int run = 0;
    auto fn = lib->fn<decltype(&GetNcProgramRunState)>("GetNcProgramRunState");
    EXPECT_EQ(fn(1, &run, text, sizeof text), -1) << "the default machine has one part system";
    EXPECT_EQ(fn(-1, &run, text, sizeof text), -1);
    EXPECT_EQ(fn(0, nullptr, text, sizeof text), -1);
    EXPECT_EQ(fn(0, &run, text, 0), -1);
}

}  // namespace
