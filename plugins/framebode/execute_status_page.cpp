// plugins/framebode/execute_status_page.cpp
#include <atomic>

#include "platform/message_box.h"
#include "plugin_framework/messages.h"
#include "plugin_framework/parameter_restore.h"
#include "plugin_framework/strings.h"
#include "plugins/framebode/frame_bode_sheet.h"
#include "plugins/framebode/strings.h"

namespace framebode {

namespace {

using framework::LoadText;
using platform::uikit::Kind;

constexpr INT_PTR kClosedResult = -1;

// Set by the page, polled by the engine on the worker about every 500 ms.
std::atomic<int> g_nCancel{0};
int CancelRequested() { return g_nCancel.load(); }

// The text of a failed measurement's result.
UINT ResultText(int result) {
    static const struct {
        int result;
        UINT text;
    } kTexts[] = {{257, IDS_NO_DLL},
                  {258, framework::IDS_NC_LINK_FAILED},
                  {259, IDS_MEASUREMENT_FAULT},
                  {513, IDS_TOO_HIGH},
                  {514, IDS_TOO_LOW},
                  {515, IDS_STOPPED},
                  {516, IDS_EMERGENCY_OR_RESET},
                  {517, IDS_PROGRAM_NOT_RUN},
                  {518, IDS_BAD_MEASUREMENT_SETTING},
                  {65537, IDS_BAD_DATA},
                  {65538, IDS_OUTPUT_TOO_SMALL},
                  {65539, IDS_INPUT_TOO_SMALL},
                  {131073, IDS_NOTCH_NO_EFFECT}};
    for (const auto& t : kTexts) {
        if (t.result == result) return t.text;
    }
    return IDS_MEASUREMENT_FAULT;
}

}  // namespace

CExecuteStatusPage::CExecuteStatusPage(CFrameBodeSheet& sheet)
    : CRunPage(IDD_EXECUTE, 0, framework::IDS_PROGRESS_TITLE, 0), m_Sheet(sheet) {
    m_strCaption = u8"FrameBode　状況表示画面";
    // The status is declared with the longest text it shows (the cycle-start
    // prompt with its note on part systems), so that the page is laid out
    // wide enough for it from the start.
    AddControls({{IDC_EXECUTE_AXIS, Kind::Label, "", 0, 0},
                 {IDC_STATUS, Kind::Label, LoadText(framework::IDS_MEASUREMENT_WAIT_START), 1, 0}});
}

CExecuteStatusPage::~CExecuteStatusPage() = default;

void CExecuteStatusPage::SetJob(std::unique_ptr<CWrapFrameBode> job, int axisIndex) {
    m_pJob = std::move(job);
    m_nAxisIndex = axisIndex;
}

void CExecuteStatusPage::ShowStatus(UINT id) { SetDlgItemText(IDC_STATUS, LoadText(id)); }

// Opens its own way, not by OpenRun: FrameBode's page keeps Cancel greyed
// while it runs, hands the wrapper's engine its cancel callback, and starts
// only when its sheet has handed it a job.
BOOL CExecuteStatusPage::OnSetActive() {
    const BOOL result = CRunPage::OnSetActive();
    const framework::CAdjustInfoAry& targets = m_Sheet.m_aTarget;
    const CString name = m_nAxisIndex >= 0 && m_nAxisIndex < targets.GetSize() ? targets[m_nAxisIndex].m_strName
                                                                                : CString();
    CString caption;
    caption.Format(LoadText(framework::IDS_AXIS_CAPTION).GetString(), name.GetString());
    SetDlgItemText(IDC_EXECUTE_AXIS, caption);
    ShowStatus(framework::IDS_MEASUREMENT_PREPARING);
    m_Sheet.SetWizardButtons(0);
    m_Sheet.EnableCloseBox(FALSE);
    m_Sheet.EnableControl(IDCANCEL, FALSE);
    m_nFinished = 0;
    g_nCancel.store(0);
    if (m_pJob != nullptr) {
        m_pJob->Procedure().Engine().SetCancelCallback(&CancelRequested);
        SetTuning(std::move(m_pJob));
        StartRun();
    }
    return result;
}

bool CExecuteStatusPage::OnProgress(UINT message, WPARAM wParam) {
    const framework::RegisteredMessages& m = framework::Messages();
    if (message == m.waitCycle) {
        ShowStatus(framework::IDS_MEASUREMENT_WAIT_START);
        // While the NC waits for its cycle start the user may still give up.
        m_Sheet.EnableControl(IDCANCEL, TRUE);
    } else if (message == m.sampling || message == m.analysis) {
        ShowStatus(framework::IDS_MEASURING);
        m_Sheet.SetWizardButtons(0);
        m_Sheet.EnableControl(IDCANCEL, FALSE);
    } else if (message == m.wrongMode) {
        WrongMode(static_cast<int>(wParam));
    } else {
        return false;
    }
    return true;
}

void CExecuteStatusPage::StopRun() {
    g_nCancel.store(1);
    CancelRun();
}

void CExecuteStatusPage::RestoreServoParams() {
    // Every write checked, waiting for the NC; what stays is told after the page's box.
    framework::CParameterRestore restore;
    CString status;
    GetDlgItemText(IDC_STATUS, status);
    ShowRestoreWaiting(restore, IDC_STATUS, status);
    if (m_Sheet.RestoreServoParams() != 1) AfxMessageBox("ReturnServoPara Error", MB_OK | MB_ICONERROR);
    restore.Report();
}

void CExecuteStatusPage::WrongMode(int systemNumber) {
    framework::TextBox(framework::IDS_SET_MEMORY_MODE, MB_OK | MB_ICONERROR, systemNumber);
    if (m_Sheet.IsEnded()) return;
    StopRun();
    // The measurement may have left its fixed position loop on the NC.
    RestoreServoParams();
    m_Sheet.EndDialog(kClosedResult);
}

void CExecuteStatusPage::OnRunEnded(int result) {
    if (result == 0) {
        ShowStatus(framework::IDS_MEASUREMENT_DONE);
        m_nFinished = 1;
        m_Sheet.RemovePage(&m_Sheet.m_EndPage);
        // Now the last page: Back and Next go, Cancel becomes the close button.
        m_Sheet.UpdateWizardButtons();
        m_Sheet.EnableCloseBox(TRUE);
        m_Sheet.EnableControl(IDCANCEL, TRUE);
        m_Sheet.GotoDlgCtrl(IDCANCEL);
        return;
    }
    ShowStatus(framework::IDS_MEASUREMENT_ERROR);
    CString text;
    text.Format("%s\n(%08x)", LoadText(ResultText(result)).GetString(), static_cast<unsigned>(result));
    text += framework::NcResultText(result);
    AfxMessageBox(text, MB_OK | MB_ICONERROR);
    RestoreServoParams();
    m_Sheet.EndDialog(kClosedResult);
}

BOOL CExecuteStatusPage::OnQueryCancel() {
    if (m_nFinished == 1 || IsRunning() == 0) return TRUE;
    const int answer = AfxMessageBox(LoadText(IDS_QUIT_MEASUREMENT), MB_OKCANCEL | MB_ICONQUESTION);
    // The run may have ended while the question was open.
    if (m_Sheet.IsEnded()) return FALSE;
    if (m_nFinished == 1) return answer == IDOK ? TRUE : FALSE;
    if (answer != IDOK) return FALSE;
    StopRun();
    RestoreServoParams();
    m_Sheet.EndDialog(kClosedResult);
    return FALSE;
}

CEndPage::CEndPage() : CWizardBasePage(IDD_END, 0, IDS_END_TITLE, 0) {
    m_strCaption = u8"FrameBode　状況表示画面";
    AddControls({{IDC_STATUS, Kind::Label, u8"測定完了。", 0, 0}});
}

}  // namespace framebode
