// plugins/speedgain/progress_page.cpp
#include <algorithm>
#include <memory>

#include "platform/message_box.h"
#include "plugin_framework/messages.h"
#include "plugin_framework/parameter_restore.h"
#include "plugin_framework/run_program.h"
#include "plugin_framework/strings.h"
#include "plugin_framework/tuning.h"
#include "plugin_libs/freq_response/engine_log.h"
#include "plugins/speedgain/frame.h"
#include "plugin_libs/velocity_loop/msig_gain_tuning.h"
#include "plugins/speedgain/save_file.h"
#include "plugins/speedgain/strings.h"
#include "plugin_libs/velocity_loop/velocity_loop_tuning.h"
#include "plugins/speedgain/wizard.h"

namespace speedgain {
namespace {

using freqrsps::Utf8;

using framework::LoadText;
using platform::uikit::Kind;

constexpr INT_PTR kCancelResult = -1;
constexpr INT_PTR kFailedRunResult = 2;
constexpr int kFeedbackNotFound = 0x10002;

// The results after which a different excitation level may help.
bool SuggestsOtherLevel(int result) {
    static constexpr int kSingle[] = {0x201, 0x202, 0x10002, 0x10201, 0x10301, 0x20002};
    if (std::find(std::begin(kSingle), std::end(kSingle), result) != std::end(kSingle)) return true;
    return (result >= 0x10101 && result <= 0x1010A) || (result >= 0x10401 && result <= 0x10403) ||
           (result >= 0x10501 && result <= 0x10504);
}

// One target's run on the page's worker: the run block of the frame.
class CTargetRun : public framework::CTuning {
public:
    explicit CTargetRun(TuningRun& run) : m_Run(run) {}
    int Run() override { return m_Run.Run(); }

private:
    TuningRun& m_Run;
};

}  // namespace

CPage03::CPage03(CMainSheet& sheet)
    : CRunPage(IDD_PROGRESS, 0, IDS_TITLE_PROGRESS, 0), m_Sheet(sheet) {
    AddControls({{IDC_AXIS_CAPTION, Kind::Label, "", 0, 0},
                 {IDC_STATUS, Kind::Label, "", 1, 0, 3},
                 {IDC_PROGRESS_BAR, Kind::Progress, "", 2, 0, 3}});
}

BOOL CPage03::OnSetActive() {
    freqrsps::LogCall(Utf8(u8"進行状況表示ページ開始処理"));
    const BOOL result = CRunPage::OnSetActive();
    CPluginFrame& frame = m_Sheet.Frame();
    const int index = frame.m_nCurrentTarget;
    const bool haveTarget = index >= 0 && index < frame.m_Targets.GetSize();
    const CString name = haveTarget ? frame.m_Targets[index].m_strName : CString();
    CString caption;
    caption.Format(LoadText(IDS_AXIS_CAPTION).GetString(), name.GetString());
    SetDlgItemText(IDC_AXIS_CAPTION, caption);
    SetDlgItemText(IDC_STATUS, LoadText(framework::IDS_TUNING_PREPARING));
    EnableSheetControls(0, 0);
    m_nEndingRun = 0;
    if (frame.m_nPreparedCount == 1) {
        WriteSaveFile(frame.m_Targets, frame.BeforeList());
        frame.m_StandardTable.WriteStandardParameters();
    }
    if (haveTarget) WriteSaveFileMessage(name, IDS_SAVE_INTERRUPTED);
    frame.m_Run.m_hNotify = GetSafeHwnd();
    SetTuning(std::make_unique<CTargetRun>(frame.m_Run));
    StartRun();
    freqrsps::LogEnd();
    return result;
}

bool CPage03::OnProgress(UINT message, WPARAM wParam) {
    const framework::RegisteredMessages& m = framework::Messages();
    if (message == m.waitCycle) {
        SetDlgItemText(IDC_STATUS, LoadText(framework::IDS_TUNING_WAIT_CYCLE));
    } else if (message == m.sampling) {
        SetDlgItemText(IDC_STATUS, LoadText(framework::IDS_TUNING_SAMPLING));
    } else if (message == m.analysis) {
        SetDlgItemText(IDC_STATUS, LoadText(framework::IDS_TUNING_ANALYSIS));
    } else if (message == m.wrongMode) {
        WrongMode(static_cast<int>(wParam));
    } else {
        return false;
    }
    return true;
}

LRESULT CPage03::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    return CRunPage::WindowProc(message, wParam, lParam);
}

void CPage03::RestoreBefore() {
    // One restore: one wait for the NC, and what stays told after the page's own box.
    framework::CParameterRestore restore;
    CString status;
    GetDlgItemText(IDC_STATUS, status);
    ShowRestoreWaiting(restore, IDC_STATUS, status);
    // The position loop the worker could not put back goes first. The box
    // comes once every write is done: an NC that comes back while the
    // restore waits gets every value.
    const int loop = m_Sheet.Frame().m_Run.PutBackLeftOver();
    if (SetServoParameters(m_Sheet.Frame(), 0, 0) == 1 && loop == 1) return;
    SetDlgItemText(IDC_STATUS, LoadText(IDS_NOT_RESTORED));
    AfxMessageBox(LoadText(IDS_NOT_RESTORED), MB_ICONERROR);
    restore.Report();
}

void CPage03::WrongMode(int systemNumber) {
    // Only a run going is ended; the cancel's wait delivers messages, so a
    // second report of the same mode arrives while the first is handled.
    if (IsRunning() == 0 || m_nEndingRun != 0) return;
    m_nEndingRun = 1;
    CString text;
    text.Format(LoadText(framework::IDS_SET_MEMORY_MODE).GetString(), systemNumber);
    AfxMessageBox(text, MB_ICONERROR);
    // The run is cancelled and waited for; its own result, when it comes, is dropped.
    CancelRun();
    RestoreBefore();
    m_Sheet.EndWizard(kCancelResult);
}

void CPage03::OnRunEnded(int result) {
    CPluginFrame& frame = m_Sheet.Frame();
    const int index = frame.m_nCurrentTarget;
    if (result == 0) {
        if (index >= 0 && index < frame.m_Targets.GetSize()) {
            WriteSaveFileMessage(frame.m_Targets[index].m_strName, IDS_SAVE_COMPLETED);
        }
        SetDlgItemText(IDC_STATUS, LoadText(framework::IDS_TUNING_DONE));
        EnableSheetControls(0, 0);
        // Next alone: Back would leave a tuned axis for the pages before the run.
        m_Sheet.SetWizardButtons(PSWIZB_NEXT);
        return;
    }
    // A cause outside the excitation (a disk the NC or the host cannot write)
    // is not helped by another level.
    bool levelMayHelp = true;
    if (result == kTooHigh || result == kTooLow) {
        SetDlgItemText(IDC_STATUS, LoadText(IDS_RESTORED_AND_ENDED));
        AfxMessageBox(LoadText(IDS_RESTORED_AND_ENDED), MB_ICONINFORMATION);
    } else if (result == kTooManyTrials) {
        AfxMessageBox(LoadText(IDS_TOO_MANY_TRIALS), MB_ICONERROR);
    } else if (result == kFeedbackTooSmall) {
        AfxMessageBox(LoadText(IDS_FEEDBACK_TOO_SMALL), MB_ICONERROR);
    } else if (result == kResonance) {
        SetDlgItemText(IDC_STATUS, LoadText(framework::IDS_TUNING_FAILED));
        AfxMessageBox(LoadText(IDS_RESONANCE), MB_ICONERROR);
        RestoreBefore();
        m_Sheet.EndWizard(kFailedRunResult);
        return;
    } else {
        SetDlgItemText(IDC_STATUS, LoadText(framework::TuningFailedStatusId()));
        // An NC alarm that stopped the excitation (or stood before it) is named.
        CString reason = framework::NcAlarmReason(frame.m_Run.m_VelocityTuning.m_FreqRsps.GetSystem());
        if (!reason.IsEmpty()) reason = "\n" + reason + "\n";
        CString text;
        text.Format(
            "\n%s%s(%08X)",
            LoadText(result == kFeedbackNotFound ? IDS_FEEDBACK_ERROR : framework::TuningErrorTextId()).GetString(),
            reason.GetString(), static_cast<unsigned>(result));
        const CString cause = framework::NcResultText(result);
        levelMayHelp = cause.IsEmpty();
        text += cause;
        AfxMessageBox(text, MB_ICONERROR);
    }
    RestoreBefore();
    if (levelMayHelp && SuggestsOtherLevel(result)) AfxMessageBox(LoadText(IDS_CHANGE_LEVEL_HINT), MB_ICONINFORMATION);
    m_Sheet.EndWizard(kFailedRunResult);
}

}  // namespace speedgain
