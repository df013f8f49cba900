// platform/clock.h
#pragma once
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/export.h"
#include "platform/types.h"

// The process's clock and sleeper. Everything that measures a wait, a time-out
// or a tick count asks the current clock, so a test can install a virtual clock
// on which sleeps and time-outs given in seconds pass instantly.
namespace platform::clock {

using Duration = std::chrono::steady_clock::duration;
using TimePoint = std::chrono::steady_clock::time_point;
using WallTime = std::chrono::system_clock::time_point;

// A thread that reacts to the clock in a loop (a timer thread). Whenever it
// returns from a wait, a virtual clock holds time still until the thread waits
// on the clock again or releases itself, so whatever it does at one instant has
// been done before the sleeper that moved time gets control back. A plain
// waiter (no reactor) is only waited for until it has returned from its wait.
struct Reactor {
    bool busy = false;          // guarded by the virtual clock
    std::thread::id thread;
};

class PLATFORM_API Clock {
public:
    virtual ~Clock();
    // Monotonic time, for intervals, time-outs and tick counts.
    virtual TimePoint now() const = 0;
    // Calendar time, for dates in names and log lines.
    virtual WallTime wall_now() const = 0;
    virtual void sleep_for(Duration d) = 0;
    // Blocks on cv, whose mutex lock holds, until cv is notified or the clock
    // reaches deadline. Like condition_variable::wait_until it may return early;
    // callers loop on their own condition and on now() < deadline.
    virtual void wait_until(std::unique_lock<std::mutex>& lock, std::condition_variable& cv,
                            TimePoint deadline, Reactor* reactor = nullptr) = 0;
    // Called by a reactor's thread when it stops waiting on this clock for good.
    virtual void release(Reactor& reactor);
    // Marks a reactor as having work at this instant (another thread just gave
    // it some): a virtual clock holds time until the reactor waits again.
    virtual void hold(Reactor& reactor);
    // True when time moves only when someone sleeps on the clock. Waits on
    // objects the clock cannot notify (shared with other processes) then check
    // the clock in short slices of real time.
    virtual bool is_virtual() const;
};

// The real clock: steady_clock, system_clock and real sleeps.
class PLATFORM_API SystemClock final : public Clock {
public:
    TimePoint now() const override;
    WallTime wall_now() const override;
    void sleep_for(Duration d) override;
    void wait_until(std::unique_lock<std::mutex>& lock, std::condition_variable& cv,
                    TimePoint deadline, Reactor* reactor = nullptr) override;
};

// A clock for tests. Time starts at `start` and moves only through sleep_for
// (or advance, its other name for a test that drives time from outside). A
// sleep walks time forward through every pending deadline in order, waking the
// waiters of each instant and waiting until they have reacted, then arrives at
// its own end. Concurrent sleeps are served one after another.
class PLATFORM_API VirtualClock final : public Clock {
public:
    // The default start lies one hour after the steady epoch, so tick counts
    // are never 0 (which several callers use as "no time noted").
    explicit VirtualClock(TimePoint start = TimePoint{} + std::chrono::hours(1),
                          WallTime wall_start = std::chrono::system_clock::now());
    ~VirtualClock() override;
    VirtualClock(const VirtualClock&) = delete;
    VirtualClock& operator=(const VirtualClock&) = delete;

    TimePoint now() const override;
    WallTime wall_now() const override;
    void sleep_for(Duration d) override;
    void advance(Duration d) { sleep_for(d); }
    void wait_until(std::unique_lock<std::mutex>& lock, std::condition_variable& cv,
                    TimePoint deadline, Reactor* reactor = nullptr) override;
    void release(Reactor& reactor) override;
    void hold(Reactor& reactor) override;
    bool is_virtual() const override;

    // Number of threads currently waiting on this clock with a deadline.
    int waiting() const;

private:
    struct State;
    std::unique_ptr<State> m_state;
};

// The clock everything uses: the system clock unless a test installed another.
PLATFORM_API Clock& current();
// Installs a clock (nullptr restores the system clock) and returns the one it
// replaces. The caller keeps an installed clock alive while it is installed.
PLATFORM_API Clock* install(Clock* clock);
// Called by install() before the clock changes, while the clock being replaced
// still lives: lets a thread that waits on the current clock (the process's
// timer thread) let go of it. One listener; null removes it.
PLATFORM_API void set_install_listener(void (*listener)());

// Installs a clock for the lifetime of the guard.
class ScopedClock {
public:
    explicit ScopedClock(Clock& clock) : m_previous(install(&clock)) {}
    ~ScopedClock() { install(m_previous); }
    ScopedClock(const ScopedClock&) = delete;
    ScopedClock& operator=(const ScopedClock&) = delete;

private:
    Clock* m_previous;
};

// Milliseconds of a timeout argument, INFINITE as no deadline.
PLATFORM_API TimePoint deadline_after(DWORD milliseconds, const Clock& clock);

// The tick count (GetTickCount) at a time of the clock: lets a caller that
// has read the clock once have both the time and the tick.
PLATFORM_API DWORD tick_count_at(TimePoint time);

}  // namespace platform::clock

constexpr DWORD INFINITE = 0xFFFFFFFFu;

struct SYSTEMTIME {
    WORD wYear = 0;
    WORD wMonth = 0;
    WORD wDayOfWeek = 0;
    WORD wDay = 0;
    WORD wHour = 0;
    WORD wMinute = 0;
    WORD wSecond = 0;
    WORD wMilliseconds = 0;
};

// Milliseconds of the current clock; wraps after 49.7 days as the 32-bit count does.
PLATFORM_API DWORD GetTickCount();
PLATFORM_API DWORD timeGetTime();
// Sleeps on the current clock; Sleep(0) only yields.
PLATFORM_API void Sleep(DWORD milliseconds);
// Calendar time of the current clock, local and UTC.
PLATFORM_API void GetLocalTime(SYSTEMTIME* time);
PLATFORM_API void GetSystemTime(SYSTEMTIME* time);
