// plugin_framework/test_run_watch.h
#pragma once
#include "platform/clock.h"
#include "platform/types.h"
#include "platform/window.h"

namespace framework {

// Follows a test program that a page sent to the NC (ﾃｽﾄ): the operator runs
// it in MDI mode whenever he presses cycle start, so the page goes on while
// a window timer of the watch asks the NC how the run stands. A run that an
// NC alarm stops is said in a box with the alarm's text; a run that ends,
// or that an emergency stop or a reset ends, and one not started within the
// cycle-start wait, end the following without a word.
class CTestRunWatch {
public:
    CTestRunWatch() = default;
    ~CTestRunWatch();
    CTestRunWatch(const CTestRunWatch&) = delete;
    CTestRunWatch& operator=(const CTestRunWatch&) = delete;

    // Follows the run on part system `system` (0-based) from now on, in place
    // of any run followed before. Called on the user-interface thread.
    void Follow(int system);
    void Stop();
    bool IsFollowing() const { return m_nSystem >= 0; }

private:
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam);
    void Poll();

    HWND m_hWnd = nullptr;  // made at the first Follow, on the thread that follows
    int m_nSystem = -1;     // -1 while nothing is followed
    bool m_bStarted = false;
    platform::clock::TimePoint m_startDeadline{};
};

}  // namespace framework
