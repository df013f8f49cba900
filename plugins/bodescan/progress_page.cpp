// plugins/bodescan/progress_page.cpp
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "platform/message_box.h"
#include "plugin_framework/messages.h"
#include "plugin_framework/parameter_restore.h"
#include "plugin_framework/strings.h"
#include "plugin_framework/tuning.h"
#include "plugins/bodescan/frame.h"
#include "plugins/bodescan/strings.h"
#include "plugins/bodescan/wizard.h"
#include "plugin_libs/freq_response/freq_rsps.h"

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

// The results a measurement ends with and the texts that say them.
struct FailureMessage {
    int result;
    UINT text;
};
constexpr FailureMessage kFailureMessages[] = {
    {257, IDS_NO_DLL},
    {258, framework::IDS_NC_LINK_FAILED},
    {259, IDS_RUN_FAULT},
    {513, IDS_ABOVE_RANGE},
    {514, IDS_BELOW_RANGE},
    {515, IDS_STOPPED},
    {516, IDS_EMERGENCY_OR_RESET},
    {517, IDS_PROGRAM_NOT_RUN},
    {518, IDS_BAD_MEASURE_SETTING},
    {65538, IDS_OUTPUT_TOO_SMALL},
    {65539, IDS_INPUT_TOO_SMALL},
    {131073, IDS_PEAK_NOT_LOWERED},
};
// The results of a response that could not be analysed: their code is shown with the text.
struct ResultRange {
    int first, last;
};
constexpr ResultRange kBadResponses[] = {{65793, 65802}, {66049, 66049}, {66305, 66305}, {66561, 66563},
                                         {66817, 66820}};

}  // namespace

CString MeasurementFailureText(int result) {
    for (const FailureMessage& m : kFailureMessages) {
        if (m.result == result) return LoadText(m.text);
    }
    for (const ResultRange& r : kBadResponses) {
        if (result < r.first || result > r.last) continue;
        CString text;
        text.Format("\n%s(%08X)", LoadText(IDS_BAD_RESPONSE).GetString(), static_cast<unsigned>(result));
        return text;
    }
    return LoadText(IDS_RUN_FAULT);
}

void ReportLeftOver(framework::CParameterRestore& restore, const CString& values,
                    const std::function<void(const CString&)>& box) {
    if (!values.IsEmpty() && restore.LeftOver().empty()) {
        CString text;
        text.Format(LoadText(IDS_NOT_RESTORED).GetString(), values.GetString());
        box(text);
    }
    restore.Report();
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
    caption.Format(LoadText(framework::IDS_AXIS_CAPTION).GetString(), frame.GetTargetName().GetString());
    SetDlgItemText(IDC_AXIS_CAPTION, caption);
    SetDlgItemText(IDC_STATUS, LoadText(framework::IDS_MEASUREMENT_PREPARING));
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
        SetDlgItemText(IDC_STATUS, LoadText(framework::IDS_MEASUREMENT_WAIT_START));
    } else if (message == m.sampling || message == m.analysis) {
        SetDlgItemText(IDC_STATUS, LoadText(framework::IDS_MEASURING));
    } else if (message == m.wrongMode) {
        CString text;
        text.Format(LoadText(framework::IDS_SET_MEMORY_MODE).GetString(), static_cast<int>(wParam));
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
    MeasurementRun& run = m_Sheet.Frame().m_Setup.m_Run;
    if (run.UnrestoredValues().IsEmpty()) return;
    // What the worker could not put back (the NC gone) is tried again here,
    // waiting for the NC; what still stays is told in one box.
    framework::CParameterRestore restore;
    ShowRestoreWaiting(restore, IDC_STATUS, LoadText(framework::IDS_MEASUREMENT_ERROR));
    const CString values = run.PutBackLeftOver();
    ReportLeftOver(restore, values, [](const CString& text) { AfxMessageBox(text, MB_ICONERROR); });
}

void CPage02::OnRunEnded(int result) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (result == 0) {
        SetDlgItemText(IDC_STATUS, LoadText(framework::IDS_MEASUREMENT_DONE));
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
    SetDlgItemText(IDC_STATUS, LoadText(framework::IDS_MEASUREMENT_ERROR));
    MessageBox(GetSafeHwnd(), MeasurementFailureText(result), LoadText(framework::IDS_PLUGIN_NAME), MB_ICONERROR);
    ReportNotRestored();
    m_Sheet.EndWizard(kCancelResult);
}

CPage03::CPage03() : CWizardBasePage(IDD_END, 0, IDS_TITLE_RESULT, 0) {
    m_strCaption = u8"BodeScan　状況表示画面";
    AddControls({{IDC_STATUS, Kind::Label, u8"測定完了。", 0, 0}, {IDC_END_TEXT, Kind::Label, "", 1, 0}});
}

}  // namespace bodescan
