// platform/timer_thread.cpp
#include "platform/timer_thread.h"

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

namespace platform::timer {

namespace {

// Ids are unique across every timer thread of the process.
std::atomic<UINT> g_next_id{1};

UINT new_id() {
    UINT id = g_next_id.fetch_add(1);
    while (id == 0) {
        id = g_next_id.fetch_add(1);
    }
    return id;
}

struct Timer {
    clock::Duration period;
    bool periodic = false;
    clock::TimePoint due;
    Callback callback;
};

}  // namespace

struct TimerThread::State {
    explicit State(clock::Clock& c) : clock(c) {}
    clock::Clock& clock;
    mutable std::mutex mutex;
    std::condition_variable changed;   // a timer was armed or killed, or stop
    std::condition_variable finished;  // a callback returned
    std::map<UINT, Timer> timers;
    UINT running = 0;                  // id whose callback runs now
    bool stop = false;
    clock::Reactor reactor;
    std::thread thread;

    void run();
};

void TimerThread::State::run() {
    std::unique_lock<std::mutex> lock(mutex);
    while (!stop) {
        auto next = timers.end();
        for (auto it = timers.begin(); it != timers.end(); ++it) {
            if (next == timers.end() || it->second.due < next->second.due) {
                next = it;
            }
        }
        const clock::TimePoint now = clock.now();
        if (next == timers.end() || next->second.due > now) {
            const auto deadline = next == timers.end() ? clock::TimePoint::max() : next->second.due;
            clock.wait_until(lock, changed, deadline, &reactor);
            continue;
        }
        const UINT id = next->first;
        Timer& timer = next->second;
        Callback callback = timer.callback;
        if (timer.periodic) {
            timer.due += timer.period;
            if (timer.due <= now) {
                // Fell behind by a whole period (a slow callback): no burst of
                // late firings, start again from now.
                timer.due = now + timer.period;
            }
        }
        running = id;
        lock.unlock();
        try {
            callback(id);
        } catch (...) {
            // A callback's failure must not end the thread that serves the others.
        }
        lock.lock();
        running = 0;
        auto it = timers.find(id);
        if (it != timers.end() && !it->second.periodic) {
            timers.erase(it);
        }
        finished.notify_all();
    }
    clock.release(reactor);
}

TimerThread::TimerThread(clock::Clock& clock) : m_state(std::make_unique<State>(clock)) {
    m_state->thread = std::thread([s = m_state.get()] { s->run(); });
}

TimerThread::~TimerThread() {
    {
        std::lock_guard<std::mutex> guard(m_state->mutex);
        m_state->stop = true;
        m_state->timers.clear();
    }
    m_state->changed.notify_all();
    if (m_state->thread.get_id() == std::this_thread::get_id()) {
        // Destroyed from its own callback: it cannot join itself, so the thread
        // keeps its state and ends on its own once the callback returns.
        m_state->thread.detach();
        (void)m_state.release();
    } else {
        m_state->thread.join();
    }
}

UINT TimerThread::start(UINT period_ms, bool periodic, Callback callback) {
    if (period_ms == 0 || !callback) {
        return 0;
    }
    Timer timer;
    timer.period = std::chrono::milliseconds(period_ms);
    timer.periodic = periodic;
    timer.callback = std::move(callback);
    const UINT id = new_id();
    {
        std::lock_guard<std::mutex> guard(m_state->mutex);
        timer.due = m_state->clock.now() + timer.period;
        m_state->timers.emplace(id, std::move(timer));
        // Time must not pass the new due time before the thread has seen it.
        m_state->clock.hold(m_state->reactor);
    }
    m_state->changed.notify_all();
    return id;
}

bool TimerThread::kill(UINT id) {
    std::unique_lock<std::mutex> lock(m_state->mutex);
    if (m_state->timers.erase(id) == 0) {
        return false;
    }
    m_state->changed.notify_all();
    if (std::this_thread::get_id() != m_state->thread.get_id()) {
        m_state->finished.wait(lock, [&] { return m_state->running != id; });
    }
    return true;
}

int TimerThread::count() const {
    std::lock_guard<std::mutex> guard(m_state->mutex);
    return static_cast<int>(m_state->timers.size());
}

clock::Clock& TimerThread::clock() const { return m_state->clock; }

namespace {

std::mutex& process_mutex() {
    static auto* mutex = new std::mutex;
    return *mutex;
}

// Never destroyed at exit: a timer thread must not be joined while the process
// tears down the objects its callbacks may use.
std::shared_ptr<TimerThread>& process_instance() {
    static auto* instance = new std::shared_ptr<TimerThread>;
    return *instance;
}

// Before the current clock changes, an idle process timer thread is retired
// while the clock it waits on still lives; the next timer starts a new thread
// on the new clock. (Comparing clocks by address is not enough: a test's next
// clock may be built where the last one was.)
void retire_idle_timers() {
    std::shared_ptr<TimerThread> retired;  // joined outside the lock
    std::lock_guard<std::mutex> guard(process_mutex());
    auto& instance = process_instance();
    if (instance && instance->count() == 0) {
        retired = std::move(instance);
    }
}

}  // namespace

std::shared_ptr<TimerThread> process_timers() {
    std::shared_ptr<TimerThread> replaced;  // joined outside the lock
    std::lock_guard<std::mutex> guard(process_mutex());
    auto& instance = process_instance();
    clock::Clock& now_current = clock::current();
    if (!instance || (&instance->clock() != &now_current && instance->count() == 0)) {
        clock::set_install_listener(&retire_idle_timers);
        replaced = std::exchange(instance, std::make_shared<TimerThread>(now_current));
    }
    return instance;
}

}  // namespace platform::timer

MMRESULT timeSetEvent(UINT uDelay, UINT, LPTIMECALLBACK lpTimeProc, DWORD_PTR dwUser, UINT fuEvent) {
    if (lpTimeProc == nullptr) {
        return 0;
    }
    const bool periodic = (fuEvent & TIME_PERIODIC) != 0;
    return platform::timer::process_timers()->start(
        uDelay, periodic, [lpTimeProc, dwUser](UINT id) { lpTimeProc(id, 0, dwUser, 0, 0); });
}

MMRESULT timeKillEvent(UINT uTimerID) {
    return platform::timer::process_timers()->kill(uTimerID) ? TIMERR_NOERROR : MMSYSERR_INVALPARAM;
}
