// platform/timer_thread.h
#pragma once
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/clock.h"
#include "platform/export.h"
#include "platform/types.h"

// One thread that serves periodic and one-shot timer callbacks, in place of the
// system's multimedia timers. Callbacks run on the timer thread, one at a time,
// in the order of their due times.
namespace platform::timer {

using Callback = std::function<void(UINT id)>;

class PLATFORM_API TimerThread {
public:
    explicit TimerThread(clock::Clock& clock = clock::current());
    // Stops every timer; a callback that is running is waited for.
    ~TimerThread();
    TimerThread(const TimerThread&) = delete;
    TimerThread& operator=(const TimerThread&) = delete;

    // Arms a timer that first fires period_ms after now and then, when periodic,
    // every period_ms. Returns its id (never 0, never reused in the process), or
    // 0 when the period is 0 or the callback is empty.
    UINT start(UINT period_ms, bool periodic, Callback callback);
    // Stops a timer. When its callback is running on the timer thread, waits
    // until it has returned, so the caller may free what the callback uses; a
    // callback that kills its own timer (or another one) does not wait. False
    // when the id names no armed timer.
    bool kill(UINT id);
    // Number of armed timers.
    int count() const;
    clock::Clock& clock() const;

private:
    struct State;
    std::unique_ptr<State> m_state;
};

// The process's timer thread behind timeSetEvent. It runs on the clock that was
// current when it was started; once it has no armed timers it follows a newly
// installed clock, so a test installs its virtual clock before it arms timers.
PLATFORM_API std::shared_ptr<TimerThread> process_timers();

}  // namespace platform::timer

using MMRESULT = UINT;
using DWORD_PTR = std::uintptr_t;
using LPTIMECALLBACK = void (*)(UINT uTimerID, UINT uMsg, DWORD_PTR dwUser, DWORD_PTR dw1, DWORD_PTR dw2);

constexpr UINT TIME_ONESHOT = 0x0000;
constexpr UINT TIME_PERIODIC = 0x0001;
constexpr UINT TIME_CALLBACK_FUNCTION = 0x0000;
constexpr MMRESULT TIMERR_NOERROR = 0;
constexpr MMRESULT MMSYSERR_INVALPARAM = 11;

// Arms a timer on the process's timer thread; the resolution is not used. The
// callback receives the timer id, 0, the user value, 0 and 0. Returns the timer
// id, or 0 when no timer could be made (no callback, a delay of 0).
PLATFORM_API MMRESULT timeSetEvent(UINT uDelay, UINT uResolution, LPTIMECALLBACK lpTimeProc,
                                   DWORD_PTR dwUser, UINT fuEvent);
// TIMERR_NOERROR, or MMSYSERR_INVALPARAM when the id names no armed timer.
PLATFORM_API MMRESULT timeKillEvent(UINT uTimerID);
