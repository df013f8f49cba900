// plugin_framework/execute_status_page.cpp
#include "plugin_framework/execute_status_page.h"

#include <pthread.h>
#include <sched.h>

#include "platform/message_box.h"
#include "platform/uikit/modal.h"
#include "plugin_framework/adjust_info.h"
#include "plugin_framework/kvtif.h"
#include "plugin_framework/messages.h"
#include "plugin_framework/strings.h"
#include "plugin_framework/wizard_base_sheet.h"

namespace framework {

namespace {

// Runs a tuning job on a worker thread and turns the messages that reach the page into status
// texts and button states. SetJob must come before activation: OnSetActive starts run_job, whose
// result arrives in WindowProc and goes on to OnTuningDone, which opens Next or restores the
// parameters and ends the sheet. OnQueryCancel instead asks the library to stop, waits for the
// worker and ends the sheet itself. The worker touches none of the page's members; the two threads
// share the job and the ended flag.
constexpr UINT IDS_AXIS_CAPTION = 25;
constexpr UINT IDS_EXECUTE_TITLE = 5505;
constexpr UINT IDS_AMPLITUDE_TOO_SMALL = 137;
constexpr UINT IDS_TUNING_ERROR = 812;
constexpr UINT IDS_WRONG_MODE = 833;
constexpr UINT IDS_END_TUNING = 3002;
constexpr UINT IDS_PREPARING = 3100;
constexpr UINT IDS_WAIT_CYCLE = 3102;
constexpr UINT IDS_SAMPLING = 3104;
constexpr UINT IDS_ANALYSIS = 3106;
constexpr UINT IDS_DONE = 3108;
constexpr UINT IDS_FAILED = 3111;
constexpr int kAmplitudeTooSmall = 0x10002;

// The worker: hands the page's window to the library for its progress
// messages, runs the procedure, and reports the result by posting.
void run_job(CTuningJob* job, std::shared_ptr<std::atomic<bool>> ended) {
    // SCHED_IDLE accepts only priority 0, hence the zeroed parameter. The worker then gives way to
    // normally scheduled threads such as the one serving the window.
    sched_param idle{};
    pthread_setschedparam(pthread_self(), SCHED_IDLE, &idle);
    CKVTIF& kvtif = Kvtif();
    if (kvtif.IsLoaded()) kvtif.WinHandleSet(job->hWnd);
    kvtif.KvtStartAdjustment();
    // Stays -1 when Run() throws, so the page sees a non-zero result and treats it as a failure.
    int result = -1;
    try {
        result = job->pTuning->Run();
    } catch (...) {
        // A procedure that throws has failed; the page restores the parameters.
    }
    delete job->pTuning;
    job->pTuning = nullptr;
    if (kvtif.IsLoaded()) kvtif.WinHandleSet(nullptr);
    // Posted, not sent: the window's thread may be waiting for this worker, and a send would then
    // leave both waiting for each other.
    PostMessage(job->hWnd, Messages().tuning, static_cast<WPARAM>(result), 0);
    // The worker owns the job and frees it after its last use of hWnd.
    delete job;
    // Comes last, so whoever sees the flag set has just the thread's exit left to wait for.
    ended->store(true);
}

}  // namespace

CTuningSheetHooks::~CTuningSheetHooks() = default;

CExecuteStatusPage::CExecuteStatusPage() : CWizardBasePage(IDD_EXECUTE_STATUS, 0, IDS_EXECUTE_TITLE, 0) {
    AddControls({{IDC_EXECUTE_AXIS, platform::uikit::Kind::Label}, {IDC_EXECUTE_STATUS, platform::uikit::Kind::Label}});
}

// A std::thread destroyed while still joinable ends the program, so the worker is joined first.
CExecuteStatusPage::~CExecuteStatusPage() { JoinWorker(); }

void CExecuteStatusPage::JoinWorker() {
    // The worker has posted its result and is ending; the wait is short.
    if (m_pThread != nullptr && m_pThread->joinable()) m_pThread->join();
    m_pThread.reset();
}

// The sheet's class must also derive from CTuningSheetHooks. Otherwise this is null, and the
// callers skip the caption and the restoring.
CTuningSheetHooks* CExecuteStatusPage::Hooks() const { return dynamic_cast<CTuningSheetHooks*>(GetParentSheet()); }

void CExecuteStatusPage::ShowStatus(UINT id) { SetDlgItemText(IDC_EXECUTE_STATUS, LoadText(id)); }

// The close box follows enableNext, not enableCancel. Next needs exactly 1 and a CWizardBaseSheet;
// any other case clears the wizard buttons, so (0, 1) leaves Cancel alone usable.
void CExecuteStatusPage::EnableSheetControls(int enableNext, int enableCancel) {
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

BOOL CExecuteStatusPage::OnSetActive() {
    const BOOL result = CWizardBasePage::OnSetActive();
    CTuningSheetHooks* hooks = Hooks();
    if (hooks != nullptr) {
        CString caption;
        caption.Format(LoadText(IDS_AXIS_CAPTION).GetString(), hooks->GetTargetTable().GetAt(m_nTargetIndex).m_strName.GetString());
        SetDlgItemText(IDC_EXECUTE_AXIS, caption);
    }
    ShowStatus(IDS_PREPARING);
    EnableSheetControls(0, 1);
    if (m_pJob == nullptr) return result;  // nothing prepared: nothing to run
    JoinWorker();  // the previous activation's worker
    m_bCancelling = false;
    // The worker reads the handle, so it must be in the job before the thread starts.
    m_pJob->hWnd = GetSafeHwnd();
    m_nRunning = 1;
    m_pWorkerEnded = std::make_shared<std::atomic<bool>>(false);
    m_pThread = std::make_unique<std::thread>(run_job, m_pJob, m_pWorkerEnded);
    return result;
}

LRESULT CExecuteStatusPage::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    const RegisteredMessages& ids = Messages();
    if (message == ids.waitCycle) {
        ShowStatus(IDS_WAIT_CYCLE);
    } else if (message == ids.sampling) {
        ShowStatus(IDS_SAMPLING);
        // From sampling on, Cancel is off as well; in this run it returns when OnTuningDone gets
        // 0.
        EnableSheetControls(0, 0);
    } else if (message == ids.analysis) {
        ShowStatus(IDS_ANALYSIS);
    } else if (message == ids.wrongMode) {
        CString text;
        text.Format(LoadText(IDS_WRONG_MODE).GetString(), static_cast<int>(wParam));
        AfxMessageBox(text, MB_ICONWARNING);
    } else if (message == ids.tuning) {
        // After a cancel the sheet is ending and has restored the parameters.
        if (!m_bCancelling) OnTuningDone(static_cast<int>(wParam));
    } else {
        return CWizardBasePage::WindowProc(message, wParam, lParam);
    }
    return 0;
}

void CExecuteStatusPage::OnTuningDone(int result) {
    m_nRunning = 0;
    // The worker deletes the job, so the pointer must not be used again. A new activation needs a
    // new SetJob.
    m_pJob = nullptr;
    if (result == 0) {
        ShowStatus(IDS_DONE);
        if (CPropertySheetLogic* sheet = GetParentSheet()) {
            sheet->EnableControl(IDCANCEL, TRUE);
            sheet->EnableCloseBox(TRUE);
            sheet->SetWizardButtons(PSWIZB_NEXT);
        }
        return;
    }
    ShowStatus(IDS_FAILED);
    CString text;
    // The code is shown as eight hex digits: -1 appears as (ffffffff), the amplitude case as
    // (00010002).
    text.Format("%s\n(%08x)", LoadText(result == kAmplitudeTooSmall ? IDS_AMPLITUDE_TOO_SMALL : IDS_TUNING_ERROR).GetString(),
                static_cast<unsigned>(result));
    AfxMessageBox(text, MB_ICONERROR);
    RestoreParameters();
    if (CPropertySheetLogic* sheet = GetParentSheet()) sheet->EndDialog(IDCANCEL);
}

void CExecuteStatusPage::RestoreParameters() {
    if (CTuningSheetHooks* hooks = Hooks()) {
        hooks->WriteParameterSet(0, 0);
        hooks->WriteTimeConstant2(0);
    }
}

BOOL CExecuteStatusPage::OnQueryCancel() {
    // Noted before the question, because OnTuningDone can run while the box is open and set
    // m_nRunning to 0.
    const int wasRunning = m_nRunning;
    const int answer = AfxMessageBox(LoadText(IDS_END_TUNING), MB_ICONQUESTION | MB_OKCANCEL);
    // The run may have ended while the question was open.
    if (m_nRunning == 0) {
        if (answer != IDOK) return FALSE;
        RestoreParameters();
        return wasRunning == 0 ? TRUE : FALSE;
    }
    if (answer != IDOK) return FALSE;
    // Set before the wait, so that WindowProc drops a result arriving from now on and OnTuningDone
    // does not end the sheet a second time.
    m_bCancelling = true;
    if (m_pWorkerEnded != nullptr && !m_pWorkerEnded->load()) {
        Kvtif().RepCanceled();
        CPropertySheetLogic* sheet = GetParentSheet();
        if (sheet != nullptr) sheet->EnableWindow(FALSE);
        const auto ended = m_pWorkerEnded;
        platform::uikit::wait_until([ended] { return ended->load(); });
        if (sheet != nullptr) sheet->EnableWindow(TRUE);
    }
    JoinWorker();
    m_nRunning = 0;
    m_pJob = nullptr;
    RestoreParameters();
    // The sheet is ended here with -1, unlike IDCANCEL after a failed run, so the caller gets
    // FALSE.
    if (CPropertySheetLogic* sheet = GetParentSheet()) sheet->EndDialog(-1);
    return FALSE;
}

}  // namespace framework
