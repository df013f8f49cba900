// plugins/bodescan/select_info_dlg.cpp
#include <pthread.h>
#include <sched.h>

#include <chrono>
#include <thread>

#include "platform/message_box.h"
#include "platform/uikit/modal.h"
#include "platform/window.h"
#include "plugin_framework/kvtif.h"
#include "plugin_framework/messages.h"
#include "plugin_framework/parameter_restore.h"
#include "plugin_framework/strings.h"
#include "plugins/bodescan/frame.h"
#include "plugins/bodescan/strings.h"
#include "plugins/bodescan/wizard.h"
#include "plugin_libs/freq_response/engine_log.h"
#include "plugin_libs/velocity_loop/msig_gain_tuning.h"

namespace bodescan {
namespace {

using framework::Kvtif;
using framework::LoadText;
using platform::uikit::Kind;

// Lets the user pick an excitation level for one axis and runs the search for it on a worker
// thread. OnOK checks the NC, writes the choice into the frame's target record and starts Search,
// which posts its result to the window. WindowProc then joins the worker and either fills the
// result fields and ends with IDOK or tells the failure. m_nRunning blocks OK and Cancel during a
// search, m_bEnded says the worker is through, and m_bDropResult discards the result of a search
// cancelled for a wrong mode.
constexpr UINT kTimerNoLevels = 0;
constexpr UINT kTimerDelayMs = 500;
constexpr INT_PTR kWrongModeResult = -1;
constexpr int kNcRunStatusType = 2;

}  // namespace

CSelectInfoDlg::CSelectInfoDlg(CPluginFrame& frame, CDialogLogic* parent)
    : CDialogLogic(IDD_SELECT_INFO, parent), m_Frame(frame) {
    AddControls({{IDC_LEVEL_COMBO, Kind::Combo, "", 0, 0, 2},
                 {IDC_STATUS, Kind::Label, "", 1, 0, 2, platform::uikit::kStyleHidden},
                 {IDOK, Kind::Button, u8"実行", 2, 0},
                 {IDCANCEL, Kind::Button, u8"ｷｬﾝｾﾙ", 2, 1}});
}

CSelectInfoDlg::~CSelectInfoDlg() {
    // A dialog closed with its search going cancels it: the worker never outlives the window it posts to.
    if (m_nRunning.load() == 1) Kvtif().RepCanceled();
    JoinWorker();
}

// A worker that has returned from its function is still joinable, and destroying or assigning over
// a joinable std::thread terminates the program, so the destructor and OnOK come through here
// first. Without a worker to join it does nothing.
void CSelectInfoDlg::JoinWorker() {
    if (m_Worker.joinable()) m_Worker.join();
}

// The index selects the record in the frame's targets and is also the serial axis OnOK converts.
// For a slave the settings page passes the master's index but the slave's name, so messages name
// the axis the user chose.
INT_PTR CSelectInfoDlg::RunModal(int targetIndex, const CString& axisName, int slaveFlag) {
    m_nTarget = targetIndex;
    m_strAxisName = axisName;
    m_nSlaveFlag = slaveFlag;
    return DoModal();
}

BOOL CSelectInfoDlg::OnInitDialog() {
    CDialogLogic::OnInitDialog();
    SetWindowText(u8"加振信号設定");
    const freqrsps::CAdjustInfoAryFreq& targets = m_Frame.m_Targets;
    // An index outside the targets starts at level 0 instead of reading past the array.
    const int level = m_nTarget >= 0 && m_nTarget < targets.GetSize() ? MsigLevel(targets[m_nTarget]) : 0;
    freqrsps::LogCall(freqrsps::Utf8(u8"加振信号レベル設定コンボボックスを初期化(レベルの初期値は%d)"), level);
    CArray<freqrsps::MsigLevelEntry> levels;
    m_Levels.clear();
    if (!freqrsps::ListMsigLevels(levels)) {
        // The message waits for the timer so that OnInitDialog can return first; WindowProc then
        // shows it and ends the dialog with IDCANCEL.
        SetTimer(GetSafeHwnd(), kTimerNoLevels, kTimerDelayMs);
    } else {
        for (int i = 0; i < levels.GetSize(); ++i) {
            Controls().AddString(IDC_LEVEL_COMBO, levels[i].strName);
            // Kept in step with the combo: entry i stands for m_Levels[i], which OnOK relies on.
            m_Levels.push_back(levels[i].nLevel);
        }
        Controls().SetCurSel(IDC_LEVEL_COMBO, freqrsps::FindMsigLevelEntry(levels, level));
    }
    freqrsps::LogEnd();
    return TRUE;
}

void CSelectInfoDlg::ShowRunning(bool running) {
    ShowControl(IDOK, !running);
    ShowControl(IDCANCEL, !running);
    EnableCloseBox(!running);
    ShowControl(IDC_STATUS, running);
    EnableControl(IDC_LEVEL_COMBO, !running);
}

void CSelectInfoDlg::OnOK() {
    if (m_nRunning.load() == 1) return;
    const CString caption = LoadText(framework::IDS_PLUGIN_NAME);
    int system = 0, axis = 0;
    if (Kvtif().ConvertSerialAxisToSystemAxis(m_nTarget, &system, &axis) != 0) {
        MessageBox(GetSafeHwnd(), LoadText(framework::IDS_MEASUREMENT_ERROR), caption, MB_ICONERROR);
        return;
    }
    int running = 0;
    // A status that cannot be read and one that is not zero are refused with the same message.
    if (Kvtif().GetInformation(system, axis, "NC_RUN_STATUS", &running, kNcRunStatusType) != 0 || running != 0) {
        MessageBox(GetSafeHwnd(), LoadText(IDS_EMERGENCY_OR_RESET), caption, MB_ICONERROR);
        return;
    }
    int state = 0;
    if (Kvtif().CheckTuningExecReady(system, 0, &state) != 0) {
        MessageBox(GetSafeHwnd(), LoadText(framework::IDS_NC_LINK_FAILED), caption, MB_ICONERROR);
        return;
    }
    if (state != 0) {
        CString text;
        // The system counts from 0 here and from 1 in the text: system 0 is shown as 1.
        text.Format(LoadText(framework::IDS_SET_MEMORY_MODE).GetString(), system + 1);
        MessageBox(GetSafeHwnd(), text, caption, MB_ICONERROR);
        return;
    }
    framework::CAdjustInfo& record = m_Frame.m_Targets[m_nTarget];
    if (IsServoOff(record)) {
        CString text;
        text.Format(LoadText(IDS_SERVO_OFF).GetString(), m_strAxisName.GetString());
        MessageBox(GetSafeHwnd(), text, GetWindowText(), MB_ICONINFORMATION);
        return;
    }
    const int entry = Controls().GetCurSel(IDC_LEVEL_COMBO);
    record.m_strName = m_strAxisName;
    record.m_nSelected = 1;
    if (entry >= 0 && static_cast<std::size_t>(entry) < m_Levels.size()) {
        MsigLevel(record) = m_Levels[static_cast<std::size_t>(entry)];
    } else {
        // Without a listed level the entry's position decides: entry 0 gives level 1, and no
        // selection (-1) gives level 0.
        MsigLevel(record) = entry + 1;
    }
    FirstOption(record) = 1;
    SecondOption(record) = 0;
    if (m_Frame.SetMsigGainInfo(m_nTarget, m_nSlaveFlag) != 1) return;
    ShowRunning(true);
    JoinWorker();
    // The flags are set before the thread starts. Clearing m_bEnded afterwards could wipe out the
    // signal of a worker that ended at once, and the wait in the wrong-mode branch would then not
    // finish.
    m_bEnded.store(false);
    m_bDropResult = false;
    m_nRunning.store(1);
    m_Worker = std::thread([this] { Search(); });
}

void CSelectInfoDlg::Search() {
    // SCHED_IDLE takes a priority of 0, hence the zeroed struct. The return value is not looked
    // at: if the policy is refused, the search still runs under the old one.
    sched_param idle{};
    pthread_setschedparam(pthread_self(), SCHED_IDLE, &idle);
    HWND window = GetSafeHwnd();
    framework::CKVTIF& kvtif = Kvtif();
    if (kvtif.IsLoaded()) kvtif.WinHandleSet(window);
    kvtif.KvtStartAdjustment();
    const int result = m_Frame.m_Setup.m_Run.RunLevelSearch();
    // The window is taken from the library before the result is posted, and m_bEnded comes last,
    // so whoever sees it true has only the thread's return left to wait for.
    if (kvtif.IsLoaded()) kvtif.WinHandleSet(nullptr);
    PostMessage(window, framework::Messages().tuning, static_cast<WPARAM>(result), 0);
    m_bEnded.store(true);
}

void CSelectInfoDlg::OnCancel() {
    if (m_nRunning.load() == 1) return;
    CDialogLogic::OnCancel();
}

LRESULT CSelectInfoDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    const framework::RegisteredMessages& m = framework::Messages();
    const CString caption = LoadText(framework::IDS_PLUGIN_NAME);
    if (message == WM_TIMER && wParam == kTimerNoLevels) {
        KillTimer(GetSafeHwnd(), kTimerNoLevels);
        MessageBox(GetSafeHwnd(), LoadText(IDS_NO_LEVELS), caption, MB_ICONERROR);
        EndDialog(IDCANCEL);
        return 0;
    }
    if (message == m.waitCycle) {
        SetDlgItemText(IDC_STATUS, LoadText(framework::IDS_MEASUREMENT_WAIT_START));
        return 0;
    }
    if (message == m.sampling) {
        SetDlgItemText(IDC_STATUS, LoadText(framework::IDS_MEASURING));
        return 0;
    }
    if (message == m.analysis) return 0;
    if (message == m.wrongMode) {
        CString text;
        text.Format(LoadText(framework::IDS_SET_MEMORY_MODE).GetString(), static_cast<int>(wParam));
        MessageBox(GetSafeHwnd(), text, caption, MB_ICONERROR);
        if (m_nRunning.load() == 1) {
            // The search is cancelled and waited for; its result, when it comes, is dropped.
            m_bDropResult = true;
            Kvtif().RepCanceled();
            platform::uikit::wait_until([this] { return m_bEnded.load(); });
        }
        JoinWorker();
        m_nRunning.store(0);
        Kvtif().KvtNcIfQuit();
        EndDialog(kWrongModeResult);
        return 0;
    }
    if (message != m.tuning) return CDialogLogic::WindowProc(message, wParam, lParam);
    if (m_bDropResult) return 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // The worker posts this message before its last step and may still be running, so it is joined
    // before the search's fields are read and the dialog ends.
    JoinWorker();
    m_nRunning.store(0);
    ShowRunning(false);
    const int result = static_cast<int>(wParam);
    if (result == 0) {
        const speedgain::CMSigGainTuning& search = m_Frame.m_Setup.m_Run.m_PositionLoop.m_MsigTuning;
        m_nAmplitude = search.m_nAmplitudeProduct;
        m_dVelocityPP = search.m_dSpeedPP;
        m_nCurrentPP = search.m_nCurrentPP;
        EndDialog(IDOK);
        return 0;
    }
    CString text;
    switch (result) {
    case speedgain::kResonance: text = LoadText(IDS_RESONANCE); break;
    case speedgain::kTooManyTrials: text = LoadText(IDS_TOO_MANY_TRIALS); break;
    case speedgain::kFeedbackTooSmall: text = LoadText(IDS_FEEDBACK_TOO_SMALL); break;
    case speedgain::kEmergencyStop: text = LoadText(IDS_EMERGENCY_OR_RESET); break;
    default:
        // Other results are shown by code in eight hex digits, so 258 reads (00000102), followed
        // by the framework's own text for it.
        text.Format("\n(%08x)%s", static_cast<unsigned>(result),
                    LoadText(framework::IDS_MEASUREMENT_ERROR).GetString());
        text += framework::NcResultText(result);
        break;
    }
    MessageBox(GetSafeHwnd(), text, caption, MB_ICONERROR);
    MeasurementRun& run = m_Frame.m_Setup.m_Run;
    if (!run.UnrestoredValues().IsEmpty()) {
        // What the worker could not put back (the NC gone) is tried again,
        // waiting for the NC; what still stays is told in one box.
        framework::CParameterRestore restore;
        // ShowRunning(false) has hidden the status label, so the sink shows it while the restore
        // has something to say and hides it again on an empty status.
        restore.SetStatusSink([this](const CString& status) {
            SetDlgItemText(IDC_STATUS, status);
            ShowControl(IDC_STATUS, !status.IsEmpty());
        });
        const CString values = run.PutBackLeftOver();
        ReportLeftOver(restore, values,
                       [this, &caption](const CString& left) { MessageBox(GetSafeHwnd(), left, caption, MB_ICONERROR); });
    }
    EndDialog(IDCANCEL);
    return 0;
}

}  // namespace bodescan
