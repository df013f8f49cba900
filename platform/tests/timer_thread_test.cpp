/*
 * Checks the timer thread directly and through the multimedia timer functions that sit on it.
 * Where exact times matter, a virtual clock drives the timers: a sleep on it moves time forward,
 * and each firing can be compared to the millisecond. The kill test instead uses the current clock
 * and real sleeps, because it has to catch a callback in the middle of its run.
 */
#include "platform/timer_thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <vector>

using namespace std::chrono_literals;
using platform::clock::ScopedClock;
using platform::clock::VirtualClock;
using platform::timer::TimerThread;

namespace {

struct Firing {
    UINT id;
    platform::clock::Duration at;
    bool operator==(const Firing& o) const { return id == o.id && at == o.at; }
};

}  // namespace

TEST(TimerThread, FiresPeriodicAndOneShotTimersInTimeOrderOnTheVirtualClock) {
    VirtualClock clock;
    const auto start = clock.now();
    std::mutex mutex;
    std::vector<Firing> firings;
    // Declared after the vector and mutex, so its destructor joins the thread before they go.
    TimerThread timers(clock);
    auto record = [&](UINT id) {
        // The callback runs on the timer thread while the test thread reads the same vector.
        std::lock_guard<std::mutex> guard(mutex);
        firings.push_back({id, clock.now() - start});
    };
    const UINT periodic = timers.start(250, true, record);
    const UINT once = timers.start(600, false, record);
    ASSERT_NE(periodic, 0u);
    ASSERT_NE(once, 0u);
    ASSERT_NE(periodic, once);

    // The end is included: a timer due at exactly 1000 ms still fires, giving periodic firings at
    // 250, 500, 750 and 1000, with the one-shot at 600 between them.
    clock.sleep_for(1000ms);
    {
        std::lock_guard<std::mutex> guard(mutex);
        const std::vector<Firing> expected{{periodic, 250ms}, {periodic, 500ms}, {once, 600ms},
                                           {periodic, 750ms}, {periodic, 1000ms}};
        EXPECT_EQ(firings, expected);
    }
    EXPECT_EQ(timers.count(), 1);  // the one-shot is gone
    EXPECT_FALSE(timers.kill(once));
    EXPECT_TRUE(timers.kill(periodic));
    clock.sleep_for(1000ms);
    std::lock_guard<std::mutex> guard(mutex);
    EXPECT_EQ(firings.size(), 5u);
}

TEST(TimerThread, RefusesAZeroPeriodOrAnEmptyCallback) {
    VirtualClock clock;
    TimerThread timers(clock);
    EXPECT_EQ(timers.start(0, true, [](UINT) {}), 0u);
    EXPECT_EQ(timers.start(10, true, nullptr), 0u);
    EXPECT_EQ(timers.count(), 0);
}

TEST(TimerThread, KillWaitsForTheRunningCallbackToReturn) {
    TimerThread timers(platform::clock::current());
    std::atomic<bool> entered{false};
    std::atomic<bool> finished{false};
    const UINT id = timers.start(1, true, [&](UINT) {
        entered = true;
        std::this_thread::sleep_for(100ms);
        finished = true;
    });
    // The kill has to come while the callback sleeps; otherwise there would be nothing to wait
    // for.
    while (!entered) {
        std::this_thread::sleep_for(1ms);
    }
    ASSERT_TRUE(timers.kill(id));
    EXPECT_TRUE(finished);  // the caller may now free what the callback uses
}

namespace {

// The library's flag timer: periodic, killing itself at its first firing.
void CALLBACK_flag(UINT id, UINT, DWORD_PTR user, DWORD_PTR, DWORD_PTR) {
    // Runs on the timer thread, where kill does not wait for the running callback, so this cannot
    // block on itself.
    timeKillEvent(id);
    auto* flag = reinterpret_cast<std::atomic<int>*>(user);
    flag->fetch_add(1);
}

}  // namespace

TEST(MultimediaTimer, AFlagTimerThatKillsItselfFiresOnce) {
    VirtualClock clock;
    // Installed before arming, since the process timer thread takes the clock that is current when
    // it starts.
    ScopedClock installed(clock);
    std::atomic<int> flag{0};
    const MMRESULT id = timeSetEvent(10'000, 0, CALLBACK_flag, reinterpret_cast<DWORD_PTR>(&flag), TIME_PERIODIC);
    ASSERT_NE(id, 0u);
    Sleep(9'999);
    EXPECT_EQ(flag.load(), 0);
    Sleep(1);
    EXPECT_EQ(flag.load(), 1);
    Sleep(60'000);
    EXPECT_EQ(flag.load(), 1);
    // The callback already removed the timer, so the id names nothing.
    EXPECT_EQ(timeKillEvent(id), MMSYSERR_INVALPARAM);
    EXPECT_EQ(timeSetEvent(100, 0, nullptr, 0, TIME_PERIODIC), 0u);
    EXPECT_EQ(timeSetEvent(0, 0, CALLBACK_flag, 0, TIME_ONESHOT), 0u);
}
