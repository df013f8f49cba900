/*
 * Shows a running time-series measurement and lets the operator start, end, cancel or leave it.
 * OnSetActive resets the page and starts the run, OnProgress turns the run's messages into button
 * states and status text, and OnRunEnded hands the waves to the host and closes the sheet. SetJob,
 * SetTriggers and SetFormProcess have to be called before the page opens, because OnSetActive uses
 * what they store. The start and end buttons act on the NC library rather than on the run, and
 * Remeasure tells the owning sheet whether to show the conditions again.
 */
#include "plugins/ampsample/execute_status_page.h"

#include <cstdlib>

#include "graph/draw_graph.h"
#include "host/model/common_data.h"
#include "platform/clock.h"
#include "platform/message_box.h"
#include "plugin_framework/kvt_ini_accessor.h"
#include "plugin_framework/kvtif.h"
#include "plugin_framework/messages.h"
#include "plugin_framework/nc_info.h"
#include "plugin_framework/plugin_frame.h"
#include "plugin_framework/strings.h"
#include "plugins/ampsample/amp_sample_measurement.h"
#include "plugins/ampsample/host_handover.h"
#include "plugin_libs/measurement/mes_run_program.h"
#include "plugin_libs/measurement/mes_sampling_info.h"
#include "plugin_libs/measurement/strings.h"
#include "plugins/ampsample/strings.h"

namespace ampsample {

namespace {

using platform::uikit::Kind;

// Labels of the page that need ids of their own.
constexpr UINT kStartLabel = 7260;
constexpr UINT kEndLabel = 7261;
constexpr UINT kElapsedLabel = 7262;
constexpr UINT kRemainingLabel = 7263;
// Types as reported by GetNcControllerType. The first gets a status line for each part system; the
// second may have no sampling timer.
constexpr int kControllerFirstType = 0;
constexpr int kControllerSecondType = 1;
// Waited after a timer read or a manual end. The wait blocks the calling thread, so it has to stay
// short.
constexpr auto kTimerSettle = std::chrono::milliseconds(100);
// OnProgress steps through these four frames modulo 4; a change in their number has to be made
// there too.
const char* const kDrawAnimation[] = {"", "_", "_ _", "_ _ _"};

CString TriggerLabel(int trigger, bool start, int commonNo, const CString& device) {
    CString text;
    switch (trigger) {
        case measure::kTriggerManual: return framework::LoadText(IDS_MANUAL);
        case measure::kTriggerCommonVariable:
            text.Format(framework::LoadText(IDS_COMMON_VARIABLE).GetString(), commonNo);
            return text;
        case measure::kTriggerPlcDevice:
            text.Format(framework::LoadText(IDS_DEVICE).GetString(), device.GetString());
            return text;
        // Takes in every trigger not named above. Only here does it matter whether the label is
        // for the start or the end.
        default:
            text.Format(framework::LoadText(start ? IDS_CYCLE_START : IDS_CYCLE_END).GetString(), device.GetString());
            return text;
    }
}

// Looked up at each use rather than remembered by the page. Only the value 1 counts as sent.
bool ProgramSent() { return measure::ReadLauncherDigitsKey("TimeSeries_Pre", "SendPrg") == 1; }

}  // namespace

CExecuteStatusPage::CExecuteStatusPage() : CRunPage(IDD_EXECUTE_STATUS, 0, framework::IDS_PROGRESS_TITLE, 0) {
    // The numbers are row, column and columns spanned in a grid of four. The three line breaks
    // give the status label the four lines that ShowStatusText can fill.
    AddControls({{IDC_STATUS, Kind::Label, framework::LoadText(IDS_PRESS_START) + "\n\n\n", 0, 0, 4},
                 {kStartLabel, Kind::Label, u8"開始ﾄﾘｶﾞ:", 1, 0},
                 {IDC_START_TRIGGER, Kind::Label, "", 1, 1},
                 {kEndLabel, Kind::Label, u8"終了ﾄﾘｶﾞ:", 1, 2},
                 {IDC_END_TRIGGER, Kind::Label, "", 1, 3},
                 {IDC_SAMPLING_START, Kind::Button, u8"ｻﾝﾌﾟﾘﾝｸﾞ開始", 2, 0, 2},
                 {IDC_SAMPLING_END, Kind::Button, u8"ｻﾝﾌﾟﾘﾝｸﾞ終了", 2, 2, 2},
                 {IDC_PROGRESS, Kind::Progress, "", 3, 0, 4},
                 {kElapsedLabel, Kind::Label, u8"経過時間:", 4, 0},
                 {IDC_ELAPSED, Kind::Label, "000:00:00", 4, 1},
                 {kRemainingLabel, Kind::Label, u8"残り時間:", 4, 2},
                 {IDC_REMAINING, Kind::Label, "000:00:00", 4, 3},
                 {IDC_AUTO_SCALE, Kind::Check, u8"ｵｰﾄｽｹｰﾙを実行する", 5, 0, 4},
                 {IDC_AUTO_DRAW, Kind::Check, u8"ｻﾝﾌﾟﾘﾝｸﾞ終了時に自動的に波形表示する", 6, 0, 4},
                 {IDC_SHOW_WAVEFORM, Kind::Button, u8"波形表示", 7, 0},
                 {IDC_BACK_TO_CONDITIONS, Kind::Button, u8"測定画面へ", 7, 2},
                 {IDC_CANCEL_MEASUREMENT, Kind::Button, u8"ｷｬﾝｾﾙ", 7, 3}});
}

CExecuteStatusPage::~CExecuteStatusPage() {
    // The program sent for the series goes once the page does.
    if (ProgramSent() && framework::IsNcIfReady()) framework::Kvtif().DeleteProcessingProgramFile();
}

// Takes over the measurement and shares the result, replacing the job of the previous pass.
void CExecuteStatusPage::SetJob(std::unique_ptr<framework::CTuning> measurement,
                                std::shared_ptr<CTimeSeriesResult> result, int showGraph) {
    SetTuning(std::move(measurement));
    m_pResult = std::move(result);
    m_iShowGraph = showGraph;
}

// Only stores the values; the labels are written when the page opens.
void CExecuteStatusPage::SetTriggers(int start, int end, int commonNo, const CString& plcDevice) {
    m_iStartTrigger = start;
    m_iEndTrigger = end;
    m_iCommonNo = commonNo;
    m_sPlcDevice = plcDevice;
}

void CExecuteStatusPage::ShowStatus(UINT id, const char* suffix) { ShowStatusText(framework::LoadText(id) + suffix); }

// Text from the run gets the same part-system lines as the page's own messages.
void CExecuteStatusPage::OnRunStatus(const CString& text) { ShowStatusText(text); }

void CExecuteStatusPage::ShowStatusText(const CString& shown) {
    CString text;
    // Stays at -1 if the type cannot be read, and the text is then shown alone.
    int type = -1;
    framework::GetNcControllerType(type);
    if (type == kControllerFirstType) {
        // The first controller type shows each part system's mode and condition.
        framework::CKVTIF& kvtif = framework::Kvtif();
        CString systems, modes, conditions;
        // Part systems are shown from 1. With two of them each line has two entries joined by " /
        // ", starting with "$1" and "$2" on the first line. With none, the three lines stay empty
        // above the text.
        for (int s = 1; s <= m_iSystemCount; ++s) {
            CString mode, condition, number;
            // The library's tables count the part systems from 0.
            kvtif.GetNcOPMode(s - 1, &mode);
            kvtif.GetNcOPCondition(s - 1, &condition);
            number.Format("$%d   ", s);
            const char* join = s > 1 ? " / " : "";
            systems += join + number;
            modes += join + mode;
            conditions += join + condition;
        }
        text.Format("%s\n%s\n%s\n%s", systems.GetString(), modes.GetString(), conditions.GetString(),
                    shown.GetString());
    } else {
        text = shown;
    }
    SetDlgItemText(IDC_STATUS, text);
}

// Sets all five buttons on each call, so no state is left over from the stage before.
void CExecuteStatusPage::EnableButtons(bool start, bool end, bool back, bool cancel, bool waveform) {
    EnableControl(IDC_SAMPLING_START, start ? TRUE : FALSE);
    EnableControl(IDC_SAMPLING_END, end ? TRUE : FALSE);
    EnableControl(IDC_BACK_TO_CONDITIONS, back ? TRUE : FALSE);
    EnableControl(IDC_CANCEL_MEASUREMENT, cancel ? TRUE : FALSE);
    EnableControl(IDC_SHOW_WAVEFORM, waveform ? TRUE : FALSE);
}

void CExecuteStatusPage::HideSheetButtons() {
    // The page's own buttons stand in for the sheet's while it runs.
    CPropertySheetLogic* sheet = GetParentSheet();
    // The page may have no sheet, and then there is nothing to hide.
    if (sheet == nullptr) return;
    // The cast gives the list a single element type, without which the loop would not compile.
    for (const UINT id : {static_cast<UINT>(IDCANCEL), ID_WIZBACK, ID_WIZNEXT})
        sheet->Controls().Show(id, false);
}

void CExecuteStatusPage::ShowTime(UINT id, int seconds) {
    CString text;
    // 3725 seconds are shown as 001:02:05: 3725 / 3600 is 1, 62 % 60 is 2 and 3725 % 60 is 5.
    // Hours are not wrapped into days.
    text.Format("%03d:%02d:%02d", seconds / 3600, seconds / 60 % 60, seconds % 60);
    SetDlgItemText(id, text);
}

// Opens its own way, not by OpenRun: the time-series page has no target line,
// its status shows each part system's state, it clears the NC's sampling flags
// before the run starts and hides the sheet's buttons for its own.
BOOL CExecuteStatusPage::OnSetActive() {
    const BOOL result = CRunPage::OnSetActive();
    framework::CKVTIF& kvtif = framework::Kvtif();
    kvtif.SamplingManualEnd();
    // Withdraws the request that opened this pass; otherwise the sheet's loop would repeat after a
    // normal end.
    Remeasure(0);
    char text[32] = {};
    // Has to be known before the first ShowStatus, which loops over the part systems. A failed
    // read counts as none.
    m_iSystemCount = kvtif.NcGetInformation("SYSNUM_SERVO", text, 0) == 0 ? std::atoi(text) : 0;
    SetDlgItemText(IDC_START_TRIGGER, TriggerLabel(m_iStartTrigger, true, m_iCommonNo, m_sPlcDevice));
    SetDlgItemText(IDC_END_TRIGGER, TriggerLabel(m_iEndTrigger, false, m_iCommonNo, m_sPlcDevice));
    ShowStatus(IDS_PREPARING);
    EnableSheetControls(0, 1);

    CKVTCommonData& host = CKVTCommonData::m_lpcKvtCommData;
    CheckDlgButton(IDC_AUTO_SCALE, host.IsAutoScale());
    // The box can be changed only if the host's auto scale was off when the page opened; if it was
    // on, the box stays checked and locked. Later stages use this stored answer and do not ask the
    // host again.
    m_iAutoScaleEnabled = host.IsAutoScale() == 0 ? 1 : 0;
    EnableControl(IDC_AUTO_SCALE, m_iAutoScaleEnabled);
    CheckDlgButton(IDC_AUTO_DRAW, host.GetAutoDispState());
    EnableButtons(false, false, true, true, false);
    EnableControl(IDC_AUTO_DRAW, FALSE);
    // Only a one-shot sampling has a remaining time and a bar to fill.
    const bool oneShot = m_iFormProcess == measure::kFormOneShot;
    EnableControl(IDC_REMAINING, oneShot ? TRUE : FALSE);
    EnableControl(IDC_PROGRESS, oneShot ? TRUE : FALSE);
    ShowTime(IDC_ELAPSED, 0);
    ShowTime(IDC_REMAINING, 0);

    // Lets the first wait message move the focus to the start button, once per opening.
    m_iFocusRequest = 1;
    m_iManualStartDone = 0;
    m_iFinished = 0;
    m_iLastElapsed = 0;
    m_iDrawStep = 0;
    m_bProgressScaled = false;
    // This flag and the library's three are cleared before StartRun, so that a cancel, timeout or
    // manual start from the last pass cannot affect the new run.
    PageCancelFlag() = 0;
    int zero = 0;
    kvtif.SetMesCanceledFlg(&zero);
    kvtif.SetTimeOutFlg(&zero);
    kvtif.SetSmpManualStartFlg(&zero);
    StartRun();
    HideSheetButtons();
    return result;
}

// Tells whether the sampling times can be read. It also changes the page: it shows the connection
// error or greys out the time controls, so callers just return on false.
bool CExecuteStatusPage::TimesShown() {
    int type = -1;
    // Gives up only when the call failed and also left the type unset.
    if (framework::GetNcControllerType(type) != 0 && type < 0) {
        ShowStatus(IDS_CONNECT_ERROR);
        return false;
    }
    // Starts at 0, so a query that sets nothing counts as no support.
    int support = 0;
    framework::Kvtif().GetSupportFunctionFlg(&support);
    if (support == 0 && type == kControllerSecondType) {
        // This controller keeps no sampling timer.
        EnableControl(IDC_ELAPSED, FALSE);
        EnableControl(IDC_REMAINING, FALSE);
        EnableControl(IDC_PROGRESS, FALSE);
        return false;
    }
    return true;
}

void CExecuteStatusPage::OnWaitSampling() {
    // Once the start button was used the page waits for the NC to take the
    // start up, and does not ask for it again.
    ShowStatus(m_iManualStartDone == 0 ? IDS_PRESS_START : IDS_WAIT_TRIGGER);
    EnableButtons(m_iManualStartDone == 0, false, true, true, false);
    EnableControl(IDC_AUTO_SCALE, m_iAutoScaleEnabled);
    EnableControl(IDC_AUTO_DRAW, TRUE);
    // Without the flag, each further wait message would pull the focus back from the control the
    // operator has moved to.
    if (m_iFocusRequest == 1) {
        m_iFocusRequest = 0;
        GotoDlgCtrl(IDC_SAMPLING_START);
    }
    if (!TimesShown()) return;
    int elapsed = 0, remaining = 0;
    if (framework::Kvtif().GetSmplingTimer(&elapsed, &remaining) != 0) ShowStatus(IDS_CONNECT_ERROR);
    platform::clock::current().sleep_for(kTimerSettle);
    ShowTime(IDC_ELAPSED, 0);
    if (m_iFormProcess == measure::kFormOneShot) {
        // The two times add up to the full length: 0 elapsed and 90 remaining show 000:01:30 and a
        // bar from 0 to 90.
        const int total = elapsed + remaining;
        ShowTime(IDC_REMAINING, total);
        ScaleProgress(total, 0);
    }
}

void CExecuteStatusPage::ScaleProgress(int total, int position) {
    // The range goes first, so that the position is set against the new length.
    Controls().SetRange(IDC_PROGRESS, 0, total);
    Controls().SetPos(IDC_PROGRESS, position);
    // Tells OnUpdateStatus that the bar already has its length and must not be scaled again.
    m_bProgressScaled = true;
}

void CExecuteStatusPage::OnUpdateStatus() {
    if (!TimesShown()) return;
    int elapsed = 0, remaining = 0;
    framework::Kvtif().GetSmplingTimer(&elapsed, &remaining);
    platform::clock::current().sleep_for(kTimerSettle);
    ShowTime(IDC_ELAPSED, elapsed);
    // Other processes have no fixed length, so for them only the elapsed time moves.
    if (m_iFormProcess != measure::kFormOneShot) return;
    ShowTime(IDC_REMAINING, remaining);
    // A run that starts on its trigger never waits for the manual start, so
    // the bar takes the sampling's length from its first progress step.
    if (!m_bProgressScaled) {
        // If the first step reports 2 elapsed and 58 remaining, the bar gets the range 0 to 60 and
        // starts at 2.
        ScaleProgress(elapsed + remaining, elapsed);
        m_iLastElapsed = elapsed;
    }
    // Several updates can arrive within one second; those with an unchanged time leave the bar
    // alone.
    if (elapsed != m_iLastElapsed) {
        Controls().SetPos(IDC_PROGRESS, Controls().GetPos(IDC_PROGRESS) + 1);
        m_iLastElapsed = elapsed;
    }
}

void CExecuteStatusPage::OnSamplingEnded() {
    EnableButtons(false, false, true, true, false);
    // Without automatic drawing the operator has to ask for the waves, so the button is enabled
    // again and gets the focus.
    if (IsDlgButtonChecked(IDC_AUTO_DRAW) == 0) {
        EnableControl(IDC_SHOW_WAVEFORM, TRUE);
        GotoDlgCtrl(IDC_SHOW_WAVEFORM);
    }
    EnableControl(IDC_AUTO_SCALE, m_iAutoScaleEnabled);
    EnableControl(IDC_AUTO_DRAW, FALSE);
    ShowStatus(IDS_SAMPLING_ENDED);
}

// Returns false for a message it does not know, leaving the page unchanged. The ids are values
// obtained at run time, which is why they are compared one by one and not in a switch.
bool CExecuteStatusPage::OnProgress(UINT message, WPARAM) {
    const framework::RegisteredMessages& ids = framework::Messages();
    if (message == ids.waitSampling) {
        OnWaitSampling();
    } else if (message == ids.waitTrigger || message == ids.sampling) {
        // While the NC waits for its trigger or samples, ending the sampling is the only choice
        // offered.
        EnableButtons(false, true, false, false, false);
        EnableControl(IDC_AUTO_SCALE, FALSE);
        EnableControl(IDC_AUTO_DRAW, FALSE);
        GotoDlgCtrl(IDC_SAMPLING_END);
        ShowStatus(message == ids.sampling ? IDS_SAMPLING : IDS_WAIT_TRIGGER);
        if (message == ids.sampling) EnableSheetControls(0, 0);
    } else if (message == ids.updateStatus) {
        OnUpdateStatus();
    } else if (message == ids.samplingEnd) {
        OnSamplingEnded();
    } else if (message == ids.drawStatus) {
        EnableButtons(false, false, false, false, false);
        EnableControl(IDC_AUTO_SCALE, FALSE);
        EnableControl(IDC_AUTO_DRAW, FALSE);
        // Shows the current frame, then moves on; after frame 3 comes frame 0 again.
        ShowStatus(IDS_DRAWING, kDrawAnimation[m_iDrawStep]);
        m_iDrawStep = (m_iDrawStep + 1) % 4;
    } else if (message == ids.connectError) {
        // After a lost connection the operator can only go back or cancel.
        EnableButtons(false, false, true, true, false);
        EnableControl(IDC_AUTO_SCALE, FALSE);
        EnableControl(IDC_AUTO_DRAW, FALSE);
        ShowStatus(IDS_CONNECT_ERROR);
    } else if (message == ids.analysis || message == ids.wrongMode) {
        // Nothing to show: the operator sees the mode on the NC.
    } else {
        return false;
    }
    HideSheetButtons();
    return true;
}

// Stores both boxes in the host, where OnSetActive reads them the next time the page opens.
void CExecuteStatusPage::TakeDrawChoices() {
    CKVTCommonData& host = CKVTCommonData::m_lpcKvtCommData;
    host.SetAutoScale(IsDlgButtonChecked(IDC_AUTO_SCALE) != 0 ? 1 : 0);
    host.SetAutoDispState(IsDlgButtonChecked(IDC_AUTO_DRAW) != 0 ? 1 : 0);
}

void CExecuteStatusPage::OnClicked(UINT id) {
    framework::CKVTIF& kvtif = framework::Kvtif();
    switch (id) {
        case IDC_SAMPLING_START:
            EnableControl(IDC_AUTO_DRAW, FALSE);
            // Whether to draw is settled before the sampling is started. With the box clear, the
            // choices are stored only when the waveform button is used.
            if (IsDlgButtonChecked(IDC_AUTO_DRAW) != 0) {
                TakeDrawChoices();
                kvtif.RepDrawSmpData(1);
            } else {
                kvtif.RepDrawSmpData(0);
            }
            // After a timeout the NC is not asked to start.
            if (kvtif.GetTimeOutFlg() != 1) kvtif.SamplingManualStart();
            EnableControl(IDC_SAMPLING_START, FALSE);
            // Makes OnWaitSampling show the wait for the trigger and keep the start button off.
            m_iManualStartDone = 1;
            return;
        case IDC_SAMPLING_END:
            if (kvtif.GetTimeOutFlg() != 1) {
                kvtif.SamplingManualEnd();
                platform::clock::current().sleep_for(kTimerSettle);
            }
            return;
        case IDC_SHOW_WAVEFORM:
            // Taken again here because the auto-scale box can be changed once the sampling has
            // ended.
            TakeDrawChoices();
            kvtif.RepDrawSmpData(1);
            return;
        case IDC_CANCEL_MEASUREMENT:
            // With no run going there is nothing to lose, so the sheet closes without a question.
            if (m_iFinished == 1 || IsRunning() == 0) {
                if (CPropertySheetLogic* sheet = GetParentSheet()) sheet->EndDialog(0);
                return;
            }
            if (AfxMessageBox(framework::LoadText(measure::IDS_END_MEASUREMENT), MB_OKCANCEL | MB_ICONQUESTION) != IDOK)
                return;
            StopMeasurement(false);
            return;
        case IDC_BACK_TO_CONDITIONS:
            // Set before the sheet closes, because the owner reads the request as soon as the
            // wizard returns.
            Remeasure(1);
            if (ProgramSent()) kvtif.DeleteProcessingProgramFile();
            if (m_iFinished == 1 || IsRunning() == 0) {
                if (CPropertySheetLogic* sheet = GetParentSheet()) sheet->EndDialog(0);
                return;
            }
            StopMeasurement(true);
            return;
        default: CRunPage::OnClicked(id);
    }
}

// Ends a run in progress and closes the sheet. With back set, the caller has already asked for
// another pass; the flag is needed here only to withdraw that request after a timeout.
void CExecuteStatusPage::StopMeasurement(bool back) {
    framework::CKVTIF& kvtif = framework::Kvtif();
    // Both cancel flags are raised before CancelRun, so a run that looks at them while stopping
    // already sees the cancel.
    PageCancelFlag() = 1;
    int one = 1;
    kvtif.SetMesCanceledFlg(&one);
    CancelRun();
    if (kvtif.GetTimeOutFlg() == 1) {
        // The NC no longer answers, so going back to the conditions would lead to another run that
        // cannot work.
        if (back) Remeasure(0);
        AfxMessageBox(framework::LoadText(framework::IDS_NC_LINK_FAILED), MB_ICONSTOP);
    } else {
        // Starts at 1, so a query that sets nothing does not bring up the confirmation.
        int released = 1;
        kvtif.GetReleaseTranFlg(&released);
        if (released == 0) framework::ConfirmReleaseTransfer();
    }
    if (CPropertySheetLogic* sheet = GetParentSheet()) sheet->EndDialog(-1);
}

BOOL CExecuteStatusPage::OnQueryCancel() {
    if (m_iFinished == 1 || IsRunning() == 0) return TRUE;
    if (AfxMessageBox(framework::LoadText(measure::IDS_END_MEASUREMENT), MB_OKCANCEL | MB_ICONQUESTION) != IDOK)
        return FALSE;
    StopMeasurement(false);
    // FALSE even after the operator agreed: StopMeasurement has closed the sheet itself, and the
    // default cancel must not follow.
    return FALSE;
}

void CExecuteStatusPage::OnRunEnded(int result) {
    // Set first, so that a cancel or back click from now on closes the sheet without asking.
    m_iFinished = 1;
    CPropertySheetLogic* sheet = GetParentSheet();
    framework::CKVTIF& kvtif = framework::Kvtif();
    if (result != 0) {
        // A failed run leads back to the conditions, unless the link timed out, which ends the
        // loop.
        Remeasure(kvtif.GetTimeOutFlg() == 1 ? 0 : 1);
        if (sheet != nullptr) sheet->EndDialog(-1);
        return;
    }
    // The document and its views belong to this thread: the waves reach the
    // host's time graph here, never from the worker.
    if (m_pResult && m_iShowGraph == 1) HandOverToHost(*m_pResult, framework::PluginFrame().GetDrawGraph());
    // Takes the end page away, so the execution page is the last one. The count is checked so that
    // this page itself is never removed; RunModal adds the end page again before the next pass.
    if (sheet != nullptr && sheet->GetPageCount() > 1) sheet->RemovePage(sheet->GetPageCount() - 1);
    EnableSheetControls(0, 1);
    HideSheetButtons();
    if (sheet != nullptr) sheet->EndDialog(0);
    // Comes after the waves were handed over, so the text view is refreshed with them in place.
    if (CKVTCommonData::m_lpcKvtCommData.IsTimeMode()) CKVTCommonData::m_lpcKvtCommData.UpdateTextView();
}

}  // namespace ampsample
