// plugin_framework/test_run_watch.cpp
#include "plugin_framework/test_run_watch.h"

#include "kvtif/kvtif.h"
#include "platform/message_box.h"
#include "plugin_framework/kvtif.h"
#include "plugin_framework/string_ids.h"
#include "plugin_framework/strings.h"
#include "ncwire/nc_item_table.h"

namespace framework {

namespace {

constexpr UINT_PTR kPollTimer = 1;
// As often as a tuning asks how the run of its program stands.
constexpr UINT kPollMs = 500;
// As long as the library waits for the cycle start of a tuning's program.
constexpr DWORD kCycleStartWaitMs = 5 * 60 * 1000;

}  // namespace

CTestRunWatch::~CTestRunWatch() {
    if (m_hWnd != nullptr) DestroyWindow(m_hWnd);
}

void CTestRunWatch::Follow(int system) {
    if (m_hWnd == nullptr) {
        m_hWnd = platform::window::create_window(
            [this](UINT message, WPARAM wParam, LPARAM lParam) { return OnMessage(message, wParam, lParam); });
    }
    m_nSystem = system;
    m_bStarted = false;
    m_startDeadline = platform::clock::deadline_after(kCycleStartWaitMs, platform::clock::current());
    SetTimer(m_hWnd, kPollTimer, kPollMs);
}

void CTestRunWatch::Stop() {
    if (m_hWnd != nullptr) KillTimer(m_hWnd, kPollTimer);
    m_nSystem = -1;
}

LRESULT CTestRunWatch::OnMessage(UINT message, WPARAM wParam, LPARAM) {
    if (message == WM_TIMER && wParam == kPollTimer && IsFollowing()) Poll();
    return 0;
}

void CTestRunWatch::Poll() {
    int run = kProgramRunIdle;
    char alarm[nc_item::kAlarmMessageRoom] = {};
    // A library that cannot tell (the NC gone) ends the following: the run is
    // then the operator's to watch on the NC.
    if (Kvtif().GetNcProgramRunState(m_nSystem, &run, alarm, sizeof alarm) != 0) {
        Stop();
        return;
    }
    if (run == kProgramRunStopped) {
        // Stopped before the box: its own message loop must not poll again.
        Stop();
        if (alarm[0] == '\0') return;
        CString text;
        text.Format(LoadText(IDS_TEST_RUN_ALARM).GetString(), alarm);
        AfxMessageBox(text, MB_ICONERROR);
        return;
    }
    if (run == kProgramRunRunning) {
        m_bStarted = true;
        return;
    }
    // The end an earlier run left standing counts only once this one ran.
    if (m_bStarted || platform::clock::current().now() >= m_startDeadline) Stop();
}

}  // namespace framework
