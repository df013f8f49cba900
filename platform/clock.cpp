// platform/clock.cpp
#include "platform/clock.h"

#include <algorithm>
#include <atomic>
#include <ctime>
#include <functional>
#include <list>
#include <vector>

namespace platform::clock {

Clock::~Clock() = default;
void Clock::release(Reactor&) {}
void Clock::hold(Reactor&) {}
bool Clock::is_virtual() const { return false; }

TimePoint SystemClock::now() const { return std::chrono::steady_clock::now(); }
WallTime SystemClock::wall_now() const { return std::chrono::system_clock::now(); }

void SystemClock::sleep_for(Duration d) {
    if (d <= Duration::zero()) {
        std::this_thread::yield();
        return;
    }
    std::this_thread::sleep_for(d);
}

void SystemClock::wait_until(std::unique_lock<std::mutex>& lock, std::condition_variable& cv,
                             TimePoint deadline, Reactor*) {
    if (deadline == TimePoint::max()) {
        cv.wait(lock);
    } else {
        cv.wait_until(lock, deadline);
    }
}

namespace {

// How long a sleep on the virtual clock waits, in real time, for the threads
// it woke to react before it goes on regardless (a thread that never waits
// again must not hang the test).
constexpr auto kSettleLimit = std::chrono::seconds(10);

struct Waiter {
    TimePoint deadline;
    std::function<void()> wake;
    Reactor* reactor = nullptr;
    bool woken = false;   // the clock has chosen to wake it
    bool waking = false;  // the clock is calling wake right now
};

}  // namespace

struct VirtualClock::State {
    mutable std::mutex mutex;
    std::condition_variable settled;
    std::mutex advancing;  // one sleep moves time at a time
    std::atomic<TimePoint::rep> now;
    TimePoint start;
    WallTime wall_start;
    std::list<Waiter*> waiters;
    int pending = 0;                // woken waiters that have not yet returned
    std::vector<Reactor*> busy;     // woken reactors that have not yet waited again

    TimePoint time() const { return TimePoint(Duration(now.load())); }

    void unbusy(Reactor* reactor) {
        auto it = std::find(busy.begin(), busy.end(), reactor);
        if (it != busy.end()) {
            busy.erase(it);
        }
        reactor->busy = false;
        settled.notify_all();
    }

    bool quiet(std::thread::id self) const {
        if (pending != 0) {
            return false;
        }
        return std::all_of(busy.begin(), busy.end(),
                           [self](const Reactor* r) { return r->thread == self; });
    }
};

VirtualClock::VirtualClock(TimePoint start, WallTime wall_start) : m_state(std::make_unique<State>()) {
    m_state->now.store(start.time_since_epoch().count());
    m_state->start = start;
    m_state->wall_start = wall_start;
}

VirtualClock::~VirtualClock() = default;

TimePoint VirtualClock::now() const { return m_state->time(); }

WallTime VirtualClock::wall_now() const {
    return m_state->wall_start +
           std::chrono::duration_cast<WallTime::duration>(m_state->time() - m_state->start);
}

bool VirtualClock::is_virtual() const { return true; }

int VirtualClock::waiting() const {
    std::lock_guard<std::mutex> guard(m_state->mutex);
    return static_cast<int>(m_state->waiters.size());
}

void VirtualClock::release(Reactor& reactor) {
    std::lock_guard<std::mutex> guard(m_state->mutex);
    m_state->unbusy(&reactor);
}

void VirtualClock::hold(Reactor& reactor) {
    std::lock_guard<std::mutex> guard(m_state->mutex);
    if (!reactor.busy) {
        reactor.busy = true;
        m_state->busy.push_back(&reactor);
    }
}

void VirtualClock::wait_until(std::unique_lock<std::mutex>& lock, std::condition_variable& cv,
                              TimePoint deadline, Reactor* reactor) {
    State& s = *m_state;
    Waiter waiter;
    {
        std::lock_guard<std::mutex> guard(s.mutex);
        if (reactor != nullptr) {
            reactor->thread = std::this_thread::get_id();
            if (reactor->busy) {
                s.unbusy(reactor);
            }
        }
        if (deadline <= s.time()) {
            return;
        }
        waiter.deadline = deadline;
        waiter.reactor = reactor;
        // Taking the waiter's mutex before notifying means the notification
        // cannot fall between the registration and the wait below.
        std::mutex* mutex = lock.mutex();
        waiter.wake = [mutex, &cv] {
            std::lock_guard<std::mutex> wake_guard(*mutex);
            cv.notify_all();
        };
        s.waiters.push_back(&waiter);
    }
    cv.wait(lock);
    // The clock may be inside wake() and need our mutex: let go of it until the
    // clock is done with this waiter, so the waiter outlives every use of it.
    lock.unlock();
    {
        std::unique_lock<std::mutex> guard(s.mutex);
        s.settled.wait(guard, [&] { return !waiter.waking; });
        s.waiters.remove(&waiter);
        if (reactor != nullptr && !reactor->busy) {
            // Woken by something other than time: still a reactor at work
            // until it waits again, so time cannot slip past its next deadline.
            reactor->busy = true;
            s.busy.push_back(reactor);
        }
        if (waiter.woken && reactor == nullptr) {
            --s.pending;
            s.settled.notify_all();
        }
    }
    lock.lock();
}

void VirtualClock::sleep_for(Duration d) {
    State& s = *m_state;
    const auto self = std::this_thread::get_id();
    {
        // A reactor that sleeps is no longer reacting: never wait for ourselves.
        std::lock_guard<std::mutex> guard(s.mutex);
        for (Reactor* r : std::vector<Reactor*>(s.busy)) {
            if (r->thread == self) {
                s.unbusy(r);
            }
        }
    }
    std::lock_guard<std::mutex> advancing(s.advancing);
    std::unique_lock<std::mutex> guard(s.mutex);
    // Let whoever was just given work at this instant settle first.
    s.settled.wait_for(guard, kSettleLimit, [&] { return s.quiet(self); });
    const TimePoint target = s.time() + std::max(d, Duration::zero());
    for (;;) {
        TimePoint next = TimePoint::max();
        for (const Waiter* w : s.waiters) {
            if (!w->woken) {
                next = std::min(next, w->deadline);
            }
        }
        if (next > target) {
            s.now.store(target.time_since_epoch().count());
            return;
        }
        s.now.store(std::max(next, s.time()).time_since_epoch().count());
        std::vector<Waiter*> due;
        for (Waiter* w : s.waiters) {
            if (!w->woken && w->deadline <= s.time()) {
                w->woken = true;
                w->waking = true;
                if (w->reactor != nullptr) {
                    if (!w->reactor->busy) {
                        w->reactor->busy = true;
                        s.busy.push_back(w->reactor);
                    }
                } else {
                    ++s.pending;
                }
                due.push_back(w);
            }
        }
        guard.unlock();
        for (Waiter* w : due) {
            w->wake();
        }
        guard.lock();
        for (Waiter* w : due) {
            w->waking = false;
        }
        s.settled.notify_all();
        s.settled.wait_for(guard, kSettleLimit, [&] { return s.quiet(self); });
    }
}

namespace {

Clock& system_clock() {
    // Never destroyed: timer threads may still ask it during exit.
    static Clock* clock = new SystemClock;
    return *clock;
}

std::atomic<Clock*> g_installed{nullptr};
std::atomic<void (*)()> g_install_listener{nullptr};

}  // namespace

Clock& current() {
    Clock* c = g_installed.load(std::memory_order_acquire);
    return c != nullptr ? *c : system_clock();
}

Clock* install(Clock* clock) {
    if (auto listener = g_install_listener.load(std::memory_order_acquire)) {
        listener();
    }
    Clock* previous = g_installed.exchange(clock, std::memory_order_acq_rel);
    return previous;
}

void set_install_listener(void (*listener)()) {
    g_install_listener.store(listener, std::memory_order_release);
}

TimePoint deadline_after(DWORD milliseconds, const Clock& clock) {
    if (milliseconds == INFINITE) {
        return TimePoint::max();
    }
    return clock.now() + std::chrono::milliseconds(milliseconds);
}

DWORD tick_count_at(TimePoint time) {
    return static_cast<DWORD>(static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count()));
}

}  // namespace platform::clock

namespace {

DWORD tick_count() { return platform::clock::tick_count_at(platform::clock::current().now()); }

void fill(SYSTEMTIME* out, const std::tm& tm, int milliseconds) {
    out->wYear = static_cast<WORD>(tm.tm_year + 1900);
    out->wMonth = static_cast<WORD>(tm.tm_mon + 1);
    out->wDayOfWeek = static_cast<WORD>(tm.tm_wday);
    out->wDay = static_cast<WORD>(tm.tm_mday);
    out->wHour = static_cast<WORD>(tm.tm_hour);
    out->wMinute = static_cast<WORD>(tm.tm_min);
    out->wSecond = static_cast<WORD>(tm.tm_sec);
    out->wMilliseconds = static_cast<WORD>(milliseconds);
}

void calendar_time(SYSTEMTIME* out, bool local) {
    if (out == nullptr) {
        return;
    }
    const auto wall = platform::clock::current().wall_now();
    const auto since = wall.time_since_epoch();
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(since).count();
    std::time_t seconds = static_cast<std::time_t>(ms / 1000);
    int millis = static_cast<int>(ms % 1000);
    if (millis < 0) {
        millis += 1000;
        --seconds;
    }
    std::tm tm{};
    if (local) {
        ::localtime_r(&seconds, &tm);
    } else {
        ::gmtime_r(&seconds, &tm);
    }
    fill(out, tm, millis);
}

}  // namespace

DWORD GetTickCount() { return tick_count(); }
DWORD timeGetTime() { return tick_count(); }

void Sleep(DWORD milliseconds) {
    platform::clock::current().sleep_for(std::chrono::milliseconds(milliseconds));
}

void GetLocalTime(SYSTEMTIME* time) { calendar_time(time, true); }
void GetSystemTime(SYSTEMTIME* time) { calendar_time(time, false); }
