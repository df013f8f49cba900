/*
 * Checks that code calling the Windows-style time functions can run on a clock the test controls.
 * A ScopedClock makes a VirtualClock the current one, and Sleep, GetTickCount, timeGetTime and
 * GetSystemTime then follow it. Threads that wait on the virtual clock register as reactors, and a
 * sleep moves time from deadline to deadline, letting them act in between. When the scope ends,
 * the previous clock is current again.
 */
#include "platform/clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using platform::clock::ScopedClock;
using platform::clock::VirtualClock;

TEST(VirtualClock, SleepsPassInstantlyAndMoveTickCountsAndCalendar) {
    // 2024-01-31 23:59:59.500 UTC
    const auto wall = std::chrono::system_clock::time_point(1706745599500ms);
    // Ticks and calendar start from separate values, and one sleep must move both: 23:59:59.500
    // plus 60.5 s is 00:01:00.000 on 1 February.
    VirtualClock clock(platform::clock::TimePoint{} + 1h, wall);
    ScopedClock installed(clock);

    const DWORD before = GetTickCount();
    const auto real_start = std::chrono::steady_clock::now();
    Sleep(60'500);
    EXPECT_LT(std::chrono::steady_clock::now() - real_start, 5s);
    EXPECT_EQ(GetTickCount() - before, 60'500u);
    EXPECT_EQ(timeGetTime(), GetTickCount());

    SYSTEMTIME t;
    GetSystemTime(&t);  // one minute after the start: the next day
    EXPECT_EQ(t.wYear, 2024);
    EXPECT_EQ(t.wMonth, 2);
    EXPECT_EQ(t.wDay, 1);
    EXPECT_EQ(t.wHour, 0);
    EXPECT_EQ(t.wMinute, 1);
    EXPECT_EQ(t.wSecond, 0);
    EXPECT_EQ(t.wMilliseconds, 0);
    EXPECT_EQ(t.wDayOfWeek, 4);  // Thursday
}

TEST(VirtualClock, StartsAwayFromTickZero) {
    VirtualClock clock;
    ScopedClock installed(clock);
    EXPECT_NE(GetTickCount(), 0u);
}

// Each waiter is a reactor: what it does when woken is done before time moves on.
TEST(VirtualClock, WakesReactorsInDeadlineOrderBeforeTheSleepReturns) {
    VirtualClock clock;
    const auto start = clock.now();
    std::mutex mutex;
    std::condition_variable cv;
    std::vector<std::pair<int, platform::clock::Duration>> woke;

    auto waiter = [&](int tag, platform::clock::Duration after) {
        platform::clock::Reactor reactor;
        std::unique_lock<std::mutex> lock(mutex);
        const auto deadline = start + after;
        // The condition is tested again after each wake, as a wait may end before the deadline.
        while (clock.now() < deadline) {
            clock.wait_until(lock, cv, deadline, &reactor);
        }
        woke.emplace_back(tag, clock.now() - start);
        lock.unlock();
        clock.release(reactor);
    };
    // The later deadline is started first, so the order in woke cannot come from the order of the
    // threads.
    std::thread late(waiter, 2, 300ms);
    std::thread early(waiter, 1, 100ms);
    // Both threads must be waiting before time moves; one that arrived after the sleep would
    // record 500 ms.
    while (clock.waiting() < 2) {
        std::this_thread::sleep_for(1ms);
    }
    clock.sleep_for(500ms);
    {
        std::lock_guard<std::mutex> guard(mutex);
        ASSERT_EQ(woke.size(), 2u);  // both reacted before the sleep returned
        EXPECT_EQ(woke[0], std::make_pair(1, platform::clock::Duration(100ms)));
        EXPECT_EQ(woke[1], std::make_pair(2, platform::clock::Duration(300ms)));
    }
    EXPECT_EQ(clock.now() - start, 500ms);
    late.join();
    early.join();
}

TEST(SystemClock, IsCurrentUnlessAnotherIsInstalled) {
    auto& real = platform::clock::current();
    EXPECT_FALSE(real.is_virtual());
    {
        VirtualClock clock;
        // Declared after the clock and so destroyed before it: the clock is uninstalled while it
        // still exists.
        ScopedClock installed(clock);
        EXPECT_EQ(&platform::clock::current(), &clock);
    }
    EXPECT_EQ(&platform::clock::current(), &real);
    const auto a = real.now();
    Sleep(20);
    EXPECT_GE(real.now() - a, 20ms);
}
