// plugin_framework/run_page.cpp
#include "plugin_framework/run_page.h"

#include <pthread.h>
#include <sched.h>

#include <exception>
#include <functional>
#include <mutex>

#include "platform/uikit/modal.h"
#include "plugin_framework/kvtif.h"
#include "plugin_framework/messages.h"
#include "plugin_framework/strings.h"
#include "plugin_framework/wizard_base_sheet.h"
#include "plugin_framework/write_tuning_log.h"

namespace framework {

namespace {

// What a procedure that throws reports.
constexpr int kProcedureFailed = -1;

// The run's failure box shows only the code; the tuning log keeps what was
// thrown. The worker must still post its result, so the log's own failure
// is dropped here.
void log_thrown(const char* what) noexcept {
    try {
        CWriteTuningLog().WriteFormat("The tuning procedure stopped on an exception: %s\n", what);
    } catch (...) {
    }
}

}  // namespace

// What the page and its worker share for one run.
struct CRunPage::Run {
    std::unique_ptr<CTuning> tuning;
    HWND window = nullptr;
    LPARAM number = 0;
    std::atomic<bool> ended{false};
    // The last text the procedure had the page show, until the page takes it.
    std::mutex statusMutex;
    CString status;
};

namespace {

// How the procedure on this worker thread reaches its page's status line.
thread_local std::function<void(const CString&)> t_showOnPage;

// The worker: hands the page's window to the library for its progress
// messages, runs the procedure, deletes it, and posts the result.
template <typename RunState>
void run_worker(std::shared_ptr<RunState> run) {
    sched_param idle{};
    pthread_setschedparam(pthread_self(), SCHED_IDLE, &idle);
    CKVTIF& kvtif = Kvtif();
    if (kvtif.IsLoaded()) kvtif.WinHandleSet(run->window);
    kvtif.KvtStartAdjustment();
    t_showOnPage = [run](const CString& text) {
        {
            const std::lock_guard lock(run->statusMutex);
            run->status = text;
        }
        PostMessage(run->window, Messages().runStatus, 0, run->number);
    };
    int result = kProcedureFailed;
    try {
        result = run->tuning->Run();
    } catch (const std::exception& error) {
        log_thrown(error.what());
    } catch (...) {
        log_thrown("(not a standard exception)");
    }
    run->tuning.reset();
    t_showOnPage = nullptr;
    if (kvtif.IsLoaded()) kvtif.WinHandleSet(nullptr);
    PostMessage(run->window, Messages().tuning, static_cast<WPARAM>(result), run->number);
    run->ended.store(true);
}

}  // namespace

CRunPage::CRunPage(UINT nIDTemplate, UINT nIDCaption, UINT nIDHeaderTitle, UINT nIDHeaderSubTitle)
    : CWizardBasePage(nIDTemplate, nIDCaption, nIDHeaderTitle, nIDHeaderSubTitle) {}

CRunPage::~CRunPage() {
    // A page closed with its run going cancels it: the worker never outlives
    // the page whose window it posts to.
    if (m_pRun != nullptr && !m_pRun->ended.load()) Kvtif().RepCanceled();
    JoinWorker();
}

void CRunPage::JoinWorker() {
    if (m_Worker.joinable()) m_Worker.join();
}

bool CRunPage::StartRun() {
    if (m_pTuning == nullptr) return false;
    JoinWorker();  // the previous run's worker has posted its result and ended
    m_pRun = std::make_shared<Run>();
    m_pRun->tuning = std::move(m_pTuning);
    m_pRun->window = GetSafeHwnd();
    m_pRun->number = ++m_nRunNumber;
    m_nRunning = 1;
    m_Worker = std::thread(run_worker<Run>, m_pRun);
    return true;
}

bool CRunPage::OpenRun(UINT targetControl, const CString& target, UINT statusControl, UINT preparingText) {
    SetDlgItemText(targetControl, target);
    SetDlgItemText(statusControl, LoadText(preparingText));
    EnableSheetControls(0, 1);
    return StartRun();
}

bool CRunPage::CancelRun() {
    if (m_nRunning == 0 || m_pRun == nullptr) return false;
    // The run is let go before the wait: its result, posted while the wait
    // delivers messages or later, belongs to no run and is dropped.
    const std::shared_ptr<Run> run = std::move(m_pRun);
    if (!run->ended.load()) {
        Kvtif().RepCanceled();
        CPropertySheetLogic* sheet = GetParentSheet();
        if (sheet != nullptr) sheet->EnableWindow(FALSE);
        platform::uikit::wait_until([run] { return run->ended.load(); });
        if (sheet != nullptr) sheet->EnableWindow(TRUE);
    }
    JoinWorker();
    m_nRunning = 0;
    return true;
}

std::function<void(const CString&)> CRunPage::WaitingShownIn(UINT statusControl, const CString& afterText) {
    // Each round of the waiting shows its text again; Cancel's own state is
    // kept from before the first. The other buttons are held meanwhile: the
    // waiting runs inside their handling.
    return [this, statusControl, afterText, shown = false, cancelBefore = false](const CString& text) mutable {
        CPropertySheetLogic* sheet = GetParentSheet();
        const bool waiting = !text.IsEmpty();
        SetDlgItemText(statusControl, waiting ? text : afterText);
        if (sheet == nullptr || waiting == shown) return;
        shown = waiting;
        if (waiting) cancelBefore = sheet->Controls().IsEnabled(IDCANCEL);
        sheet->EnableControl(IDCANCEL, waiting || cancelBefore ? TRUE : FALSE);
        if (auto* wizard = dynamic_cast<CWizardBaseSheet*>(sheet)) {
            if (waiting) {
                wizard->HoldWizardButtons();
            } else {
                wizard->ReleaseWizardButtons();
            }
        }
    };
}

void CRunPage::ShowRestoreWaiting(CParameterRestore& restore, UINT statusControl, const CString& afterText) {
    restore.SetStatusSink(WaitingShownIn(statusControl, afterText));
}

std::unique_ptr<CWaitingDisplay> CRunPage::ShowWaitingOfAnyRestore(UINT statusControl, const CString& afterText) {
    return std::make_unique<CWaitingDisplay>(WaitingShownIn(statusControl, afterText));
}

void CRunPage::EnableSheetControls(int enableNext, int enableCancel) {
    CPropertySheetLogic* sheet = GetParentSheet();
    if (sheet == nullptr) return;
    sheet->EnableCloseBox(enableNext != 0 ? TRUE : FALSE);
    auto* wizard = dynamic_cast<CWizardBaseSheet*>(sheet);
    if (enableNext == 1 && wizard != nullptr) {
        wizard->SetNextEnabled(1);
    } else {
        sheet->SetWizardButtons(0);
    }
    sheet->EnableControl(IDCANCEL, enableCancel != 0 ? TRUE : FALSE);
}

bool CRunPage::OnProgress(UINT, WPARAM) { return false; }

void CRunPage::OnRunStatus(const CString&) {}

void ShowOnRunPage(const CString& text) {
    if (t_showOnPage) t_showOnPage(text);
}

LRESULT CRunPage::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == Messages().tuning) {
        if (m_pRun == nullptr || lParam != m_pRun->number) return 0;  // a cancelled or earlier run
        JoinWorker();
        m_nRunning = 0;
        m_pRun.reset();
        OnRunEnded(static_cast<int>(wParam));
        return 0;
    }
    if (message == Messages().runStatus) {
        if (m_pRun == nullptr || lParam != m_pRun->number) return 0;
        CString text;
        {
            const std::lock_guard lock(m_pRun->statusMutex);
            text = m_pRun->status;
        }
        OnRunStatus(text);
        return 0;
    }
    if (OnProgress(message, wParam)) return 0;
    return CWizardBasePage::WindowProc(message, wParam, lParam);
}

}  // namespace framework
