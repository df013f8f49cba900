// plugin_framework/position_loop/execute_status_page.cpp
#include "plugin_framework/position_loop/execute_status_page.h"

#include "platform/message_box.h"
#include "plugin_framework/adjust_info.h"
#include "plugin_framework/kvtif.h"
#include "plugin_framework/messages.h"
#include "plugin_framework/parameter_restore.h"
#include "plugin_framework/run_program.h"
#include "plugin_framework/strings.h"
#include "plugin_framework/wizard_base_sheet.h"
#include "plugin_framework/write_tuning_log.h"

namespace framework {

namespace {

// Runs a tuning job one step at a time on the base run page's worker and ends it in one of two
// ways: a finished status with Next enabled, or the kept parameters written back and the sheet
// ended. SetJob stores the steps before activation, OnSetActive opens the run with the first, and
// OnRunEnded goes on to the next after a success. m_Steps and m_nNextStep carry the job between
// these calls. A failed run and a confirmed cancel both pass through RestoreParameters.
constexpr int kAmplitudeTooSmall = 0x10002;

}  // namespace

CTuningSheetHooks::~CTuningSheetHooks() = default;

CExecuteStatusPage::CExecuteStatusPage(CTuningSheetHooks& hooks)
    : CRunPage(IDD_EXECUTE_STATUS, 0, IDS_PROGRESS_TITLE, 0), m_Hooks(hooks) {
    AddControls({{IDC_EXECUTE_AXIS, platform::uikit::Kind::Label, "", 0, 0},
                 {IDC_EXECUTE_STATUS, platform::uikit::Kind::Label, "", 1, 0}});
}

CExecuteStatusPage::~CExecuteStatusPage() = default;

void CExecuteStatusPage::ShowStatus(UINT id) { SetDlgItemText(IDC_EXECUTE_STATUS, LoadText(id)); }

void CExecuteStatusPage::SetJob(std::vector<Step> steps) {
    m_Steps = std::move(steps);
    m_nNextStep = 0;
}

// The index moves on as a step is taken and its tuning is moved out, so no step can be run twice.
// With two steps the index goes 0, 1, 2, and the third call returns false.
bool CExecuteStatusPage::PrepareNextStep(CString& caption) {
    if (m_nNextStep >= m_Steps.size()) return false;
    Step& step = m_Steps[m_nNextStep++];
    caption.Format(LoadText(step.stringId).GetString(), step.name.GetString());
    SetTuning(std::move(step.tuning));
    return true;
}

bool CExecuteStatusPage::StartNextStep() {
    CString caption;
    if (!PrepareNextStep(caption)) return false;
    SetDlgItemText(IDC_EXECUTE_AXIS, caption);
    return StartRun();
}

BOOL CExecuteStatusPage::OnSetActive() {
    const BOOL result = CWizardBasePage::OnSetActive();
    CString caption;
    // m_nTargetIndex has to be set before a single procedure is run: it starts at -1 and indexes
    // the target table here.
    if (m_Steps.empty()) {
        // A single procedure, set with SetTuning (none set: nothing runs).
        caption.Format(LoadText(IDS_AXIS_CAPTION).GetString(),
                       m_Hooks.GetTargetTable().GetAt(m_nTargetIndex).m_strName.GetString());
    } else {
        PrepareNextStep(caption);
    }
    OpenRun(IDC_EXECUTE_AXIS, caption, IDC_EXECUTE_STATUS, IDS_TUNING_PREPARING);
    return result;
}

// The message numbers are held in variables, not constants, hence the chain of comparisons instead
// of a switch. False tells the caller that the message was not one of these.
bool CExecuteStatusPage::OnProgress(UINT message, WPARAM wParam) {
    const RegisteredMessages& ids = Messages();
    if (message == ids.waitCycle) {
        ShowStatus(IDS_TUNING_WAIT_CYCLE);
    } else if (message == ids.sampling) {
        ShowStatus(IDS_TUNING_SAMPLING);
        EnableSheetControls(0, 0);
    } else if (message == ids.analysis) {
        ShowStatus(IDS_TUNING_ANALYSIS);
    } else if (message == ids.wrongMode) {
        CString text;
        text.Format(LoadText(IDS_SET_MEMORY_MODE).GetString(), static_cast<int>(wParam));
        AfxMessageBox(text, MB_ICONWARNING);
    } else {
        return false;
    }
    return true;
}

void CExecuteStatusPage::OnRunEnded(int result) {
    // Said with this run's error alone, never with a later one's.
    const CString reason = TakeRunFailureReason();
    // The next step is tried only after a success, so the first nonzero result leaves the later
    // steps unrun.
    if (result == 0 && StartNextStep()) {
        ShowStatus(IDS_TUNING_PREPARING);
        return;
    }
    // With the steps cleared, a later activation takes the single-procedure path unless SetJob is
    // called again.
    m_Steps.clear();
    m_nNextStep = 0;
    if (result == 0) {
        ShowStatus(IDS_TUNING_DONE);
        if (CPropertySheetLogic* sheet = GetParentSheet()) {
            sheet->EnableControl(IDCANCEL, TRUE);
            sheet->EnableCloseBox(TRUE);
            sheet->SetWizardButtons(PSWIZB_NEXT);
        }
        return;
    }
    ShowStatus(TuningFailedStatusId());
    CString text = LoadText(result == kAmplitudeTooSmall ? IDS_AMPLITUDE_TOO_SMALL : TuningErrorTextId());
    if (!reason.IsEmpty()) text += "\n" + reason;
    CString code;
    // The code is shown as eight hexadecimal digits: 0x10002 gives (00010002), and -1 gives
    // (ffffffff).
    code.Format("\n(%08x)", static_cast<unsigned>(result));
    text += code;
    text += NcResultText(result);
    AfxMessageBox(text, MB_ICONERROR);
    // This comes before EndDialog because the restore shows its waiting text in this page's status
    // label.
    RestoreParameters();
    if (CPropertySheetLogic* sheet = GetParentSheet()) sheet->EndDialog(IDCANCEL);
}

void CExecuteStatusPage::RestoreParameters() {
    // One restore for both sets: one wait for the NC, one box for what stays.
    CParameterRestore restore;
    ShowRestoreWaiting(restore, IDC_EXECUTE_STATUS, LoadText(IDS_TUNING_FAILED));
    // Both sets are written whatever the first call returns, so a failure in one does not keep the
    // other from being restored.
    const int servo = m_Hooks.WriteParameterSet(0, 0);
    const int timeConstants = m_Hooks.WriteTimeConstant2(0);
    if ((servo == 0 || timeConstants == 0) && restore.LeftOver().empty()) {
        CWriteTuningLog log;
        log.WriteFormat("Restore: WriteParameterSet %d WriteTimeConstant2 %d\n", servo, timeConstants);
    }
    restore.Report();
}

LRESULT CExecuteStatusPage::OnWizardNext() {
    CString status;
    GetDlgItemText(IDC_EXECUTE_STATUS, status);
    // The display is held in a local so that it lasts through the base call below; dropping the
    // pointer would end it before the waiting starts.
    const std::unique_ptr<CWaitingDisplay> waiting = ShowWaitingOfAnyRestore(IDC_EXECUTE_STATUS, status);
    return CRunPage::OnWizardNext();
}

BOOL CExecuteStatusPage::OnQueryCancel() {
    // Taken before the question, since the answer may come after the run has ended, and the return
    // value below depends on which of the two happened.
    const int wasRunning = IsRunning();
    const int answer = AfxMessageBox(LoadText(IDS_END_TUNING), MB_ICONQUESTION | MB_OKCANCEL);
    // The run may have ended while the question was open.
    if (IsRunning() == 0) {
        if (answer != IDOK) return FALSE;
        RestoreParameters();
        // TRUE lets the sheet close when nothing was running from the start. If the run ended
        // while the question was open, the values are restored but this close is refused.
        return wasRunning == 0 ? TRUE : FALSE;
    }
    if (answer != IDOK) return FALSE;
    // The run is stopped first, so that no procedure is at work while the kept values are written
    // back.
    CancelRun();
    m_Steps.clear();  // the steps not yet run are dropped with the job
    m_nNextStep = 0;
    RestoreParameters();  // the worker has ended, whatever the procedure returned
    // The sheet is ended here with -1, where a failed run ends it with IDCANCEL; the FALSE below
    // then keeps the cancel from being handled a second time.
    if (CPropertySheetLogic* sheet = GetParentSheet()) sheet->EndDialog(-1);
    return FALSE;
}

}  // namespace framework
