// The library's timers on the virtual clock: one-shot flags, posters and the
// slot rule that arming kills the timer a slot held.
#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "kvtif/kvtif.h"
#include "kvtif/messages.h"
#include "kvtif/state.h"
#include "platform/clock.h"
#include "platform/window.h"

namespace {

// Records each message that reaches a window of its own, while Sleep advances a virtual clock, so
// the tests can count timer firings exactly without real waiting.
class KvtifTimers : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(kvtif::register_messages(), 0);
        window = platform::window::create_window([this](UINT m, WPARAM, LPARAM) {
            messages.push_back(m);
            return LRESULT{0};
        });
        // Posters send to the window held in the shared state, so it must be set before a test
        // arms one.
        kvtif::state().target_window = window;
    }
    void TearDown() override {
        // The target is cleared before the window is destroyed, so the shared state never names a
        // dead window.
        kvtif::state().target_window = nullptr;
        DestroyWindow(window);
    }
    // Posted messages wait in the queue until pumped, so this pumps before counting. The record is
    // never emptied, and the result is therefore the total since the test began, not since the
    // last call.
    int delivered(int index) {
        platform::window::pump_pending();
        int n = 0;
        for (UINT m : messages) n += m == kvtif::message_id(index);
        return n;
    }

    platform::clock::VirtualClock clock;
    // Declared after the clock it refers to: members are built in order and destroyed in reverse,
    // so the clock outlives its use.
    platform::clock::ScopedClock use_clock{clock};
    HWND window = nullptr;
    std::vector<UINT> messages;
};

TEST_F(KvtifTimers, OneShotFlagFiresOnceThoughThePeriodRepeats) {
    std::atomic<int> flag{0};
    UINT slot = 0;
    kvtif::arm_one_shot(slot, 100, &flag);
    ASSERT_NE(slot, 0u);
    Sleep(99);
    EXPECT_EQ(flag.load(), 0);
    Sleep(1);
    EXPECT_EQ(flag.load(), 1);
    flag = 0;
    // Ten more periods pass, so a timer that was still alive would set the flag again.
    Sleep(1000);
    EXPECT_EQ(flag.load(), 0) << "the first firing killed the timer";
    // The slot still names the dead timer; killing it again is harmless.
    kvtif::kill_timer(slot);
    EXPECT_EQ(slot, 0u);
}

TEST_F(KvtifTimers, ArmingASlotKillsTheTimerItHeld) {
    std::atomic<int> first{0}, second{0};
    UINT slot = 0;
    kvtif::arm_one_shot(slot, 100, &first);
    const UINT replaced = slot;
    kvtif::arm_one_shot(slot, 100, &second);
    EXPECT_NE(slot, replaced) << "timer ids are unique";
    Sleep(500);
    EXPECT_EQ(first.load(), 0);
    EXPECT_EQ(second.load(), 1);

    UINT poster = 0;
    kvtif::arm_poster(poster, 100, kvtif::kMsgWaitSmp);
    kvtif::arm_poster(poster, 100, kvtif::kMsgWaitTrg);
    Sleep(1000);
    EXPECT_EQ(delivered(kvtif::kMsgWaitSmp), 0);
    // 1000 ms at a period of 100 ms gives ten messages, all from the second poster, since arming
    // it killed the first before it could fire.
    EXPECT_EQ(delivered(kvtif::kMsgWaitTrg), 10);
    kvtif::kill_timer(poster);
    Sleep(1000);
    EXPECT_EQ(delivered(kvtif::kMsgWaitTrg), 10) << "a killed poster posts no more";
}

// The call returns 0 whether or not a timer runs. With a 1000 ms period, 2000 ms give two
// messages, and the total stays at 2 after the kill, which also sets the slot to 0.
TEST_F(KvtifTimers, KillTimerSmpDrawStatusStopsTheDrawingTimerOnly) {
    EXPECT_EQ(KillTimerSmpDrawStatus(), 0) << "no timer running";
    kvtif::arm_poster(kvtif::state().draw_timer, 1000, kvtif::kMsgSampDrawStatus);
    Sleep(2000);
    EXPECT_EQ(delivered(kvtif::kMsgSampDrawStatus), 2);
    EXPECT_EQ(KillTimerSmpDrawStatus(), 0);
    EXPECT_EQ(kvtif::state().draw_timer, 0u);
    Sleep(2000);
    EXPECT_EQ(delivered(kvtif::kMsgSampDrawStatus), 2);
}

}  // namespace
