// plugin_libs/measurement/execute_status_page.cpp
#include "plugin_libs/measurement/execute_status_page.h"

#include "platform/message_box.h"
#include "plugin_framework/adjust_info.h"
#include "plugin_framework/messages.h"
#include "plugin_framework/strings.h"
#include "plugin_framework/wizard_base_sheet.h"
#include "plugin_libs/measurement/mes_run_program.h"

namespace measure {

namespace {

constexpr UINT IDS_TARGET_AXES = 25;
constexpr UINT IDS_TARGET_LIST = 215;
constexpr UINT IDS_EXECUTE_TITLE = 5505;
constexpr UINT IDS_NC_LINK_FAILED = 800;
constexpr UINT IDS_LIBRARY_MISSING = 832;
constexpr UINT IDS_STOPPED = 841;
constexpr UINT IDS_MEASUREMENT_FAILED = 842;
constexpr UINT IDS_END_MEASUREMENT = 3003;
constexpr UINT IDS_PREPARING = 3101;
constexpr UINT IDS_WAIT_CYCLE = 3103;
constexpr UINT IDS_SAMPLING = 3105;
constexpr UINT IDS_DONE = 3109;
constexpr UINT IDS_FAILED = 3113;

}  // namespace

UINT ResultTextId(int result, std::span<const ResultText> own) {
    if (result == 0) return 0;
    for (const ResultText& entry : own) {
        if (entry.code == result) return entry.text;
    }
    switch (result) {
        case kMesLibraryMissing: return IDS_LIBRARY_MISSING;
        case kMesStoppedDuringRun: return IDS_STOPPED;
        case kNcLinkLost:
        case kNcNoAnswer: return IDS_NC_LINK_FAILED;
        default: return IDS_MEASUREMENT_FAILED;
    }
}

CExecuteStatusPage::CExecuteStatusPage(const framework::CAdjustInfoAry& axes, TargetLine line,
                                       std::span<const ResultText> own)
    : CRunPage(IDD_MES_EXECUTE_STATUS, 0, IDS_EXECUTE_TITLE, 0), m_Axes(axes), m_Line(line), m_OwnResults(own) {
    const UINT target = line == TargetLine::AxisList ? IDC_MES_TARGET_LIST : IDC_MES_TARGET;
    // The status is declared with the longest text it shows, so that the page
    // is laid out to hold every one of them.
    AddControls({{target, platform::uikit::Kind::Label, "", 0, 0},
                 {IDC_MES_STATUS, platform::uikit::Kind::Label, framework::LoadText(IDS_WAIT_CYCLE), 1, 0}});
}

CExecuteStatusPage::~CExecuteStatusPage() = default;

void CExecuteStatusPage::SetTargetAxes(int first, int second) {
    m_nTargetAxis[0] = first;
    m_nTargetAxis[1] = second;
}

void CExecuteStatusPage::ShowStatus(UINT id) { SetDlgItemText(IDC_MES_STATUS, framework::LoadText(id)); }

void CExecuteStatusPage::ShowTargets() {
    const CString first = m_Axes.GetAt(m_nTargetAxis[0]).m_strName;
    CString line;
    switch (m_Line) {
        case TargetLine::BothAxes:
            line.Format(framework::LoadText(IDS_TARGET_AXES).GetString(), first.GetString(),
                        m_Axes.GetAt(m_nTargetAxis[1]).m_strName.GetString());
            SetDlgItemText(IDC_MES_TARGET, line);
            return;
        case TargetLine::FirstAxis:
            line.Format(framework::LoadText(IDS_TARGET_AXES).GetString(), first.GetString());
            SetDlgItemText(IDC_MES_TARGET, line);
            return;
        case TargetLine::AxisList: {
            CString names = first;
            if (m_nTargetAxis[1] != -1) names += CString(", ") + m_Axes.GetAt(m_nTargetAxis[1]).m_strName;
            line.Format(framework::LoadText(IDS_TARGET_LIST).GetString(), names.GetString());
            SetDlgItemText(IDC_MES_TARGET_LIST, line);
            return;
        }
    }
}

BOOL CExecuteStatusPage::OnSetActive() {
    const BOOL result = CRunPage::OnSetActive();
    ShowTargets();
    ShowStatus(IDS_PREPARING);
    EnableSheetControls(0, 1);
    m_nDone = 0;
    StartRun();
    return result;
}

bool CExecuteStatusPage::OnProgress(UINT message, WPARAM) {
    const framework::RegisteredMessages& ids = framework::Messages();
    if (message == ids.waitCycle) {
        ShowStatus(IDS_WAIT_CYCLE);
    } else if (message == ids.sampling) {
        ShowStatus(IDS_SAMPLING);
        EnableSheetControls(0, 0);
    } else if (message == ids.analysis || message == ids.wrongMode) {
        // The measurement waits in the wrong mode until the operator changes
        // it or cancels; the page shows nothing for it.
    } else {
        return false;
    }
    return true;
}

void CExecuteStatusPage::OnRunEnded(int result) {
    m_nDone = 1;
    CPropertySheetLogic* sheet = GetParentSheet();
    if (result == 0) {
        ShowStatus(IDS_DONE);
        if (sheet == nullptr) return;
        // The end page is never shown: the sheet closes from here.
        if (sheet->GetPageCount() > 1) sheet->RemovePage(sheet->GetPageCount() - 1);
        EnableSheetControls(0, 1);
        sheet->SetDlgItemText(IDCANCEL, framework::LoadText(framework::IDS_WIZARD_CLOSE));
        sheet->GotoDlgCtrl(IDCANCEL);
        return;
    }
    ShowStatus(IDS_FAILED);
    CString text;
    text.Format("%s\n(%08x)", framework::LoadText(ResultTextId(result, m_OwnResults)).GetString(),
                static_cast<unsigned>(result));
    AfxMessageBox(text, MB_ICONSTOP);
    if (sheet != nullptr) sheet->EndDialog(-1);
}

BOOL CExecuteStatusPage::OnQueryCancel() {
    if (m_nDone == 1) return TRUE;  // the button reads Close
    const int answer = AfxMessageBox(framework::LoadText(IDS_END_MEASUREMENT), MB_OKCANCEL | MB_ICONQUESTION);
    if (answer != IDOK) return FALSE;
    // The measurement may have ended while the question was open: a failure
    // has ended the sheet already, a success closes it as Close does.
    if (m_nDone == 1) return TRUE;
    CancelRun();
    if (CPropertySheetLogic* sheet = GetParentSheet()) sheet->EndDialog(-1);
    return FALSE;
}

}  // namespace measure
