// plugins/bodescan/progress_page.cpp
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "platform/message_box.h"
#include "plugin_framework/messages.h"
#include "plugin_framework/strings.h"
#include "plugin_framework/tuning.h"
#include "plugins/bodescan/frame.h"
#include "plugins/bodescan/strings.h"
#include "plugins/bodescan/wizard.h"
#include "plugins/freqrsps/freq_rsps.h"

namespace bodescan {
namespace {

using framework::LoadText;
using platform::uikit::Kind;

constexpr INT_PTR kCancelResult = -1;

// Set by the page when the NC is in the wrong mode; the engine polls it while it samples.
std::atomic<int> g_nCancel{0};
int CancelRequested() { return g_nCancel.load(); }

// The run block's measurement as the page's worker runs it.
class CMeasurement : public framework::CTuning {
public:
    explicit CMeasurement(MeasurementRun& run) : m_Run(run) {}
    int Run() override { return m_Run.Run(); }

private:
    MeasurementRun& m_Run;
};

}  // namespace

CString MeasurementFailureText(int result) {
    switch (result) {
    case 257: return LoadText(IDS_NO_DLL);
    case 258: return LoadText(IDS_NC_LINK_FAILED);
    case 259: return LoadText(IDS_RUN_FAULT);
    case 513: return LoadText(IDS_ABOVE_RANGE);
    case 514: return LoadText(IDS_BELOW_RANGE);
    case 515: return LoadText(IDS_STOPPED);
    case 516: return LoadText(IDS_EMERGENCY_OR_RESET);
    case 517: return LoadText(IDS_PROGRAM_NOT_RUN);
    case 518: return LoadText(IDS_BAD_MEASURE_SETTING);
    case 65538: return LoadText(IDS_OUTPUT_TOO_SMALL);
    case 65539: return LoadText(IDS_INPUT_TOO_SMALL);
    case 131073: return LoadText(IDS_PEAK_NOT_LOWERED);
    default: break;
    }
    const bool badResponse = (result >= 65793 && result <= 65802) || result == 66049 || result == 66305 ||
                             (result >= 66561 && result <= 66563) || (result >= 66817 && result <= 66820);
    if (!badResponse) return LoadText(IDS_RUN_FAULT);
    CString text;
    text.Format("\n%s(%08X)", LoadText(IDS_BAD_RESPONSE).GetString(), static_cast<unsigned>(result));
    return text;
}

CPage02::CPage02(CMainSheet& sheet) : CRunPage(IDD_PROGRESS, 0, IDS_TITLE_PROGRESS, 0), m_Sheet(sheet) {
    m_strCaption = u8"BodeScan　状況表示画面";
    AddControls({{IDC_AXIS_CAPTION, Kind::Label, "", 0, 0},
                 {IDC_STATUS, Kind::Label, "", 1, 0, 3},
                 {IDC_PROGRESS_BAR, Kind::Progress, "", 2, 0, 3}});
}

BOOL CPage02::OnSetActive() {
    const BOOL result = CRunPage::OnSetActive();
    CPluginFrame& frame = m_Sheet.Frame();
    CString caption;
    caption.Format(LoadText(IDS_AXIS_CAPTION).GetString(), frame.GetTargetName().GetString());
    SetDlgItemText(IDC_AXIS_CAPTION, caption);
    SetDlgItemText(IDC_STATUS, LoadText(IDS_PREPARING));
    m_Sheet.EnableCloseBox(FALSE);
    m_Sheet.SetWizardButtons(0);
    m_Sheet.EnableControl(IDCANCEL, FALSE);
    m_nFinished = 0;
    g_nCancel.store(0);
    MeasurementRun& run = frame.m_Setup.m_Run;
    run.m_BodeScan.m_FreqRsps.SetCancelCallback(&CancelRequested);
    SetTuning(std::make_unique<CMeasurement>(run));
    StartRun();
    return result;
}

bool CPage02::OnProgress(UINT message, WPARAM wParam) {
    const framework::RegisteredMessages& m = framework::Messages();
    if (message == m.waitCycle) {
        SetDlgItemText(IDC_STATUS, LoadText(IDS_WAIT_CYCLE));
    } else if (message == m.sampling || message == m.analysis) {
        SetDlgItemText(IDC_STATUS, LoadText(IDS_SAMPLING));
    } else if (message == m.wrongMode) {
        CString text;
        text.Format(LoadText(IDS_MEMORY_MODE).GetString(), static_cast<int>(wParam));
        AfxMessageBox(text, MB_ICONERROR);
        g_nCancel.store(1);
        // The worker puts the position loop back before it ends; its result is dropped.
        CancelRun();
        ReportNotRestored();
        m_Sheet.EndWizard(kCancelResult);
    } else {
        return false;
    }
    return true;
}

void CPage02::ReportNotRestored() {
    const CString values = m_Sheet.Frame().m_Setup.m_Run.UnrestoredValues();
    if (values.IsEmpty()) return;
    CString text;
    text.Format(LoadText(IDS_NOT_RESTORED).GetString(), values.GetString());
    AfxMessageBox(text, MB_ICONERROR);
}

void CPage02::OnRunEnded(int result) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (result == 0) {
        SetDlgItemText(IDC_STATUS, LoadText(IDS_DONE));
        m_nFinished = 1;
        m_Sheet.RemovePage(&m_Sheet.m_Page03);
        m_Sheet.EnableCloseBox(FALSE);
        m_Sheet.EnableControl(IDCANCEL, TRUE);
        // Set at once, not posted: a posted button state would show Next again.
        for (const UINT button : {ID_WIZBACK, ID_WIZNEXT, ID_WIZFINISH}) {
            m_Sheet.EnableControl(button, FALSE);
            m_Sheet.ShowControl(button, FALSE);
        }
        m_Sheet.SetDlgItemText(IDCANCEL, LoadText(framework::IDS_WIZARD_CLOSE));
        m_Sheet.GotoDlgCtrl(IDCANCEL);
        return;
    }
    SetDlgItemText(IDC_STATUS, LoadText(IDS_FAILED));
    MessageBox(GetSafeHwnd(), MeasurementFailureText(result), LoadText(IDS_CAPTION), MB_ICONERROR);
    ReportNotRestored();
    m_Sheet.EndWizard(kCancelResult);
}

CPage03::CPage03() : CWizardBasePage(IDD_END, 0, IDS_TITLE_RESULT, 0) {
    m_strCaption = u8"BodeScan　状況表示画面";
    AddControls({{IDC_STATUS, Kind::Label, u8"測定完了。", 0, 0}, {IDC_END_TEXT, Kind::Label, "", 1, 0}});
}

}  // namespace bodescan
