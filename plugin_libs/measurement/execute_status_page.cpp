// plugin_libs/measurement/execute_status_page.cpp
#include "plugin_libs/measurement/execute_status_page.h"

#include "platform/message_box.h"
#include "plugin_framework/adjust_info.h"
#include "plugin_framework/kvtif.h"
#include "plugin_framework/messages.h"
#include "plugin_framework/run_program.h"
#include "plugin_framework/strings.h"
#include "plugin_framework/wizard_base_sheet.h"
#include "plugin_libs/measurement/mes_run_program.h"
#include "plugin_libs/measurement/strings.h"

namespace measure {

// Runs a measurement from a wizard page and turns its progress and result code into text for the
// user. Activating the page opens the run, progress messages change the status line, and the end
// of the run either leaves the sheet open to be closed or shows an error box and ends it. m_nDone
// links the end of the run with the cancel question, so a finished measurement closes without
// being asked about. Result codes are looked up in the plug-in's own table first, so an entry
// there overrides the shared text for the same code.
UINT ResultTextId(int result, std::span<const ResultText> own) {
    if (result == 0) return 0;
    for (const ResultText& entry : own) {
        if (entry.code == result) return entry.text;
    }
    switch (result) {
        case kMesLibraryMissing: return IDS_LIBRARY_MISSING;
        case kMesStoppedDuringRun: return IDS_STOPPED;
        case kNcLinkLost:
        case kNcNoAnswer: return framework::IDS_NC_LINK_FAILED;
        default: return IDS_MEASUREMENT_FAILED;
    }
}

bool NcStoppedAnswering(int result) {
    // These two codes settle it without asking the library. Otherwise its timeout flag decides,
    // which also catches a run that ended with some other code; the flag is read only when the
    // library is loaded.
    if (result == kNcLinkLost || result == kNcNoAnswer) return true;
    return framework::Kvtif().IsLoaded() && framework::Kvtif().GetTimeOutFlg() != 0;
}

CString NcStoppedAnsweringStatus() { return framework::LoadText(IDS_NC_STOPPED_ANSWERING); }

CString NcStoppedAnsweringMessage() {
    return NcStoppedAnsweringStatus() + "\n" + framework::LoadText(IDS_MEASURE_AGAIN_WHEN_BACK) +
           framework::NcRouteText();
}

// The axis table is held by reference and the result table as a span, so both must outlive the
// page.
CExecuteStatusPage::CExecuteStatusPage(const framework::CAdjustInfoAry& axes, TargetLine line,
                                       std::span<const ResultText> own)
    : CRunPage(IDD_MES_EXECUTE_STATUS, 0, framework::IDS_PROGRESS_TITLE, 0),
      m_Axes(axes),
      m_Line(line),
      m_OwnResults(own) {
    // The status is declared with the longest text it shows, so that the page
    // is laid out to hold every one of them.
    AddControls({{TargetControl(), platform::uikit::Kind::Label, "", 0, 0},
                 {IDC_MES_STATUS, platform::uikit::Kind::Label,
                  framework::LoadText(framework::IDS_MEASUREMENT_WAIT_START), 1, 0}});
}

CExecuteStatusPage::~CExecuteStatusPage() = default;

// The first index must be a valid one before the page is activated, because TargetText looks it up
// unchecked and it starts as -1.
void CExecuteStatusPage::SetTargetAxes(int first, int second) {
    m_nTargetAxis[0] = first;
    m_nTargetAxis[1] = second;
}

void CExecuteStatusPage::ShowStatus(UINT id) { SetDlgItemText(IDC_MES_STATUS, framework::LoadText(id)); }

// The constructor creates this control and OnSetActive fills it, so both go through here to name
// the same one. The constructor's call needs m_Line to be initialized already.
UINT CExecuteStatusPage::TargetControl() const {
    return m_Line == TargetLine::AxisList ? IDC_MES_TARGET_LIST : IDC_MES_TARGET;
}

CString CExecuteStatusPage::TargetText() const {
    const CString first = m_Axes.GetAt(m_nTargetAxis[0]).m_strName;
    CString line;
    switch (m_Line) {
        // This form looks up the second axis unchecked, so it needs two valid indices; only
        // AxisList accepts -1 for the second.
        case TargetLine::BothAxes:
            line.Format(framework::LoadText(framework::IDS_AXIS_CAPTION).GetString(), first.GetString(),
                        m_Axes.GetAt(m_nTargetAxis[1]).m_strName.GetString());
            break;
        case TargetLine::FirstAxis:
            line.Format(framework::LoadText(framework::IDS_AXIS_CAPTION).GetString(), first.GetString());
            break;
        case TargetLine::AxisList: {
            CString names = first;
            if (m_nTargetAxis[1] != -1) names += CString(", ") + m_Axes.GetAt(m_nTargetAxis[1]).m_strName;
            line.Format(framework::LoadText(IDS_TARGET_LIST).GetString(), names.GetString());
            break;
        }
    }
    return line;
}

BOOL CExecuteStatusPage::OnSetActive() {
    const BOOL result = CRunPage::OnSetActive();
    // Cleared before the run opens, so that a page activated again asks before cancelling and the
    // new run's end is not wiped out.
    m_nDone = 0;
    OpenRun(TargetControl(), TargetText(), IDC_MES_STATUS, framework::IDS_MEASUREMENT_PREPARING);
    return result;
}

bool CExecuteStatusPage::OnProgress(UINT message, WPARAM) {
    const framework::RegisteredMessages& ids = framework::Messages();
    if (message == ids.waitCycle) {
        ShowStatus(framework::IDS_MEASUREMENT_WAIT_START);
    } else if (message == ids.sampling) {
        ShowStatus(framework::IDS_MEASURING);
        EnableSheetControls(0, 0);
    } else if (message == ids.analysis || message == ids.wrongMode) {
        // The measurement waits in the wrong mode until the operator changes
        // it or cancels; the page shows nothing for it.
    } else {
        // Tells the caller that the message is not one this page handles.
        return false;
    }
    return true;
}

void CExecuteStatusPage::OnRunEnded(int result) {
    // Set before any box opens: OnQueryCancel may still be waiting on its own question and checks
    // this flag once it is answered.
    m_nDone = 1;
    // Said with this run's error alone, never with a later one's.
    const CString reason = framework::TakeRunFailureReason();
    CPropertySheetLogic* sheet = GetParentSheet();
    if (result == 0) {
        ShowStatus(framework::IDS_MEASUREMENT_DONE);
        if (sheet == nullptr) return;
        // The end page is never shown: the sheet closes from here.
        if (sheet->GetPageCount() > 1) sheet->RemovePage(sheet->GetPageCount() - 1);
        EnableSheetControls(0, 1);
        sheet->SetDlgItemText(IDCANCEL, framework::LoadText(framework::IDS_WIZARD_CLOSE));
        sheet->GotoDlgCtrl(IDCANCEL);
        return;
    }
    CString text;
    // The silence of the NC is tested before the code is looked up, since a timed-out run may
    // carry a code that would otherwise be shown as a general failure.
    if (NcStoppedAnswering(result)) {
        // Whatever the run's last call answered, the NC's silence is what
        // ended it.
        SetDlgItemText(IDC_MES_STATUS, NcStoppedAnsweringStatus());
        text = NcStoppedAnsweringMessage();
    } else {
        ShowStatus(framework::IDS_MEASUREMENT_ERROR);
        text = framework::LoadText(ResultTextId(result, m_OwnResults));
        if (!reason.IsEmpty()) text += "\n" + reason;
    }
    CString code;
    // The cast prints the code as plain hexadecimal digits: 257 appears as (00000101), and the
    // negative kNcLinkLost as (8202000a).
    code.Format("\n(%08x)", static_cast<unsigned>(result));
    text += code;
    text += framework::NcResultText(result);
    AfxMessageBox(text, MB_ICONSTOP);
    // The sheet ends only after the box is closed, so the error status stays visible behind the
    // message.
    if (sheet != nullptr) sheet->EndDialog(-1);
}

BOOL CExecuteStatusPage::OnQueryCancel() {
    if (m_nDone == 1) return TRUE;  // the button reads Close
    const int answer = AfxMessageBox(framework::LoadText(IDS_END_MEASUREMENT), MB_OKCANCEL | MB_ICONQUESTION);
    if (answer != IDOK) return FALSE;
    // The measurement may have ended while the question was open: a failure
    // has ended the sheet already, a success closes it as Close does.
    if (m_nDone == 1) return TRUE;
    // The run is cancelled before the sheet that holds this page is ended.
    CancelRun();
    if (CPropertySheetLogic* sheet = GetParentSheet()) sheet->EndDialog(-1);
    // The sheet has been ended with -1 just above, so the normal cancel is refused here.
    return FALSE;
}

}  // namespace measure
