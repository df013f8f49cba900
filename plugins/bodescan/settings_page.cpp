// plugins/bodescan/settings_page.cpp
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/message_box.h"
#include "platform/profile.h"
#include "platform/window.h"
#include "plugin_framework/kvtif.h"
#include "plugin_framework/nc_info.h"
#include "plugin_framework/strings.h"
#include "plugins/bodescan/frame.h"
#include "plugins/bodescan/strings.h"
#include "plugins/bodescan/wizard.h"
#include "plugin_libs/freq_response/engine_log.h"
#include "plugin_libs/freq_response/tandem.h"

namespace bodescan {
namespace {

using framework::Kvtif;
using framework::LoadText;
using platform::uikit::Kind;

// Lets the user choose the axis, its excitation and the amount, and passes them on to the
// measurement. OnInitDialog loads a record for each axis from the ini file. A timer polls the
// combo, and FollowSelection moves the edit's amount into the old axis's record before showing the
// new one. RunLevelDialog fills a record from the level search and marks it valid, which
// OnWizardNext demands before it selects the targets. Both write back to the ini file, where
// amounts are stored as twice what the edit shows.
constexpr UINT kTimerSelection = 1;
constexpr UINT kTimerDelayMs = 500;
// Returned from OnWizardNext, -1 keeps the wizard on this page.
constexpr INT_PTR kStay = -1;
// The page's labels, each a control of its own.
constexpr UINT IDC_AXIS_LABEL = 1030;
constexpr UINT IDC_AMOUNT_LABEL = 1031;
constexpr UINT IDC_UNIT_LABEL = 1032;
constexpr UINT IDC_NOTE = 1033;

// The amount as the edit shows it: half the stored peak-to-peak, rounded.
int ShownAmount(int amount) { return static_cast<int>(std::trunc(amount * 0.5 + 0.5)); }

// Puts the 0-based axis index into a key: index 2 turns Axis%d_CurrentFB_PP into
// Axis2_CurrentFB_PP.
CString Key(const char* format, int axis) {
    CString key;
    key.Format(format, axis);
    return key;
}

void WriteInt(const freqrsps::CFreqIniAccessor& ini, const char* section, const CString& key, int value) {
    CString text;
    text.Format("%d", value);
    ini.WriteString(section, key, text);
}

// The 0-based part system of a serial axis ready for a measurement; false after its message.
bool SystemReady(int serialAxis) {
    int system = 0, axis = 0;
    if (Kvtif().ConvertSerialAxisToSystemAxis(serialAxis, &system, &axis) != 0) {
        AfxMessageBox(LoadText(framework::IDS_NC_LINK_FAILED), MB_ICONERROR);
        return false;
    }
    int state = 0;
    if (Kvtif().CheckTuningExecReady(system, 0, &state) != 0) {
        AfxMessageBox(LoadText(framework::IDS_NC_LINK_FAILED), MB_ICONERROR);
        return false;
    }
    if (state != 0) {
        CString text;
        text.Format(LoadText(framework::IDS_SET_MEMORY_MODE).GetString(), system + 1);
        AfxMessageBox(text, MB_ICONERROR);
        return false;
    }
    return true;
}

}  // namespace

CPage01::CPage01(CMainSheet& sheet) : CWizardBasePage(IDD_SETTINGS, 0, IDS_TITLE_SETTINGS, 0), m_Sheet(sheet) {
    m_strCaption = u8"BodeScan　設定画面";
    AddControls({{IDC_AXIS_LABEL, Kind::Label, u8"測定対象軸", 0, 0},
                 {IDC_AXIS_COMBO, Kind::Combo, "", 0, 1},
                 {IDC_AMOUNT_LABEL, Kind::Label, u8"加振量", 1, 0},
                 {IDC_AMOUNT, Kind::Edit, "", 1, 1},
                 {IDC_UNIT_LABEL, Kind::Label, u8"(単位:ストール定格電流%)", 1, 2},
                 {IDC_LEVEL_BUTTON, Kind::Button, u8"加振信号設定", 2, 1},
                 {IDC_NOTE, Kind::Label, u8"NCのパラメータを変更した場合は、再度測定対象軸を選択して下さい。", 3, 0, 3}});
}

BOOL CPage01::OnInitDialog() {
    CWizardBasePage::OnInitDialog();
    const freqrsps::CAdjustInfoAryFreq& targets = m_Sheet.Frame().m_Targets;
    const int count = targets.GetSize();
    CControlState& c = Controls();
    c.ResetContent(IDC_AXIS_COMBO);
    for (int i = 0; i < count; ++i) c.AddString(IDC_AXIS_COMBO, targets[i].m_strName);
    m_Records.assign(static_cast<std::size_t>(count), CSetMsigGainData());
    freqrsps::CFreqIniAccessor ini;
    for (int i = 0; i < count; ++i) {
        CSetMsigGainData& r = m_Records[static_cast<std::size_t>(i)];
        const bool amplitude = ini.GetInt("FreqRsps_MSigGain", Key("Axis%d_MSignalAmplitude", i), r.nAmplitude) == 1;
        const bool velocity = ini.GetDouble("FreqRsps_MSigGain", Key("Axis%d_VelocityFB_PP", i), r.dVelocityPP) == 1;
        const bool current = ini.GetInt("FreqRsps_MSigGain", Key("Axis%d_CurrentFB_PP", i), r.nCurrentPP) == 1;
        // A record is valid only if all three values were read and none of them is zero; otherwise
        // the edit stays disabled and Next is refused.
        r.nValid = amplitude && velocity && current && r.nAmplitude != 0 && r.dVelocityPP != 0.0 && r.nCurrentPP != 0
                       ? 1
                       : 0;
        CString edit;
        if (ini.GetString("FreqRsps", Key("Axis%d_MSignalAmplitude_Edit", i), edit) != 1) {
            // Without a stored amount the axis falls back to a default record, dropping even the
            // values just read above.
            r = CSetMsigGainData();
            continue;
        }
        r.nAmount = freqrsps::IsPlainDecimal(edit) ? std::atoi(edit) : 0;
        // Text that is no plain number and an amount out of range both end as 0, which the edit
        // shows as 0.
        if (r.nAmount < kMinAmount || r.nAmount > kMaxAmount) r.nAmount = 0;
    }
    int last = 0;
    // The stored axis may lie outside the current list, for instance when there are fewer axes
    // now; the first one is then taken.
    if (ini.GetInt("FreqRsps", "LastAxis", last) != 1 || last < 0 || last >= count) last = 0;
    c.SetCurSel(IDC_AXIS_COMBO, last);
    if (count > 0) ShowRecord(last);
    SetTimer(GetSafeHwnd(), kTimerSelection, kTimerDelayMs);
    return TRUE;
}

BOOL CPage01::OnSetActive() {
    const BOOL result = CWizardBasePage::OnSetActive();
    m_Sheet.SetWizardButtons(PSWIZB_NEXT);
    return result;
}

int CPage01::SelectedAxis() const { return Controls().GetCurSel(IDC_AXIS_COMBO); }

void CPage01::ShowRecord(int serialAxis) {
    const CSetMsigGainData& r = Record(serialAxis);
    // Halving rounds up: a stored 300 shows as 150, and 301 as 151.
    SetDlgItemInt(IDC_AMOUNT, ShownAmount(r.nAmount));
    EnableControl(IDC_AMOUNT, r.nValid == 1);
    m_nShown = serialAxis;
}

void CPage01::FollowSelection() {
    const int selected = SelectedAxis();
    // Returning when the axis has not changed keeps the timer from overwriting an amount the user
    // is typing.
    if (selected < 0 || selected >= static_cast<int>(m_Records.size()) || selected == m_nShown) return;
    if (m_nShown >= 0 && m_nShown < static_cast<int>(m_Records.size())) {
        // The edit still belongs to the axis shown before, so its amount is saved there before
        // ShowRecord replaces it. 150 is stored as 300; the range is checked only on Next.
        m_Records[static_cast<std::size_t>(m_nShown)].nAmount = std::atoi(Controls().GetText(IDC_AMOUNT)) * 2;
    }
    ShowRecord(selected);
}

LRESULT CPage01::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != WM_TIMER || wParam != kTimerSelection) return CWizardBasePage::WindowProc(message, wParam, lParam);
    // Stopping the timer and starting it anew counts the half second from the end of this work.
    KillTimer(GetSafeHwnd(), kTimerSelection);
    FollowSelection();
    SetTimer(GetSafeHwnd(), kTimerSelection, kTimerDelayMs);
    return 0;
}

// Fills the flag and both indices for the caller. Only a full pair, with neither index negative,
// has its drive type checked; an axis without a partner passes.
bool CPage01::CheckTandem(int s, int* slaveFlag, int* master, int* slave) {
    FindTandemPair(AxisCount(), s, slaveFlag, master, slave);
    const bool paired = *master >= 0 && *slave >= 0;
    if (paired && freqrsps::CheckDriveTypeForTandem() == 0) {
        CString text;
        text.Format(LoadText(framework::IDS_SYNCHRONOUS_AXIS).GetString(),
                    Controls().GetText(IDC_AXIS_COMBO).GetString());
        AfxMessageBox(text, MB_ICONERROR);
        return false;
    }
    return true;
}

bool CPage01::CheckSystemReady(int serialAxis) { return SystemReady(serialAxis); }

void CPage01::OnClicked(UINT id) {
    if (id != IDC_LEVEL_BUTTON) {
        CWizardBasePage::OnClicked(id);
        return;
    }
    // The combo may have changed since the last tick. Without this the edit would still count as
    // the previous axis's, and the new amount would later be saved into that axis's record.
    FollowSelection();
    RunLevelDialog();
}

void CPage01::RunLevelDialog() {
    const int s = SelectedAxis();
    if (s < 0 || s >= static_cast<int>(m_Records.size())) return;
    const CString name = Controls().GetText(IDC_AXIS_COMBO);
    if (framework::CheckAmpConnection(s, name) != 0) return;
    int type = 0;
    if (framework::GetNcControllerType(type) != 0) {
        AfxMessageBox(CString("NCType Not Found"), MB_ICONERROR);
        return;
    }
    if (!CheckSystemReady(s)) return;
    int flag = 0, master = -1, slave = -1;
    if (!CheckTandem(s, &flag, &master, &slave)) return;
    CSelectInfoDlg dialog(m_Sheet.Frame(), &m_Sheet);
    // With flag 1 the search runs on the master, yet its values go to the record and ini keys of
    // the selected axis s. An ending other than IDOK leaves both untouched.
    if (dialog.RunModal(flag == 1 ? master : s, name, flag) != IDOK) return;
    CSetMsigGainData& r = m_Records[static_cast<std::size_t>(s)];
    r.nValid = 1;
    r.nAmplitude = dialog.m_nAmplitude;
    r.dVelocityPP = dialog.m_dVelocityPP;
    r.nCurrentPP = dialog.m_nCurrentPP;
    // The search may end at a current peak-to-peak above the largest amount
    // the page takes (a level of the table set high for an axis with
    // friction): the field then offers that largest amount, so that Next does
    // not refuse the value the page itself put there.
    const int shown = std::min(ShownAmount(r.nCurrentPP), ShownAmount(kMaxAmount));
    SetDlgItemInt(IDC_AMOUNT, shown);
    EnableControl(IDC_AMOUNT, TRUE);
    freqrsps::CFreqIniAccessor ini;
    WriteInt(ini, "FreqRsps_MSigGain", Key("Axis%d_MSignalAmplitude", s), r.nAmplitude);
    CString velocity;
    velocity.Format("%f", r.dVelocityPP);
    ini.WriteString("FreqRsps_MSigGain", Key("Axis%d_VelocityFB_PP", s), velocity);
    WriteInt(ini, "FreqRsps_MSigGain", Key("Axis%d_CurrentFB_PP", s), r.nCurrentPP);
    WriteInt(ini, "FreqRsps", "LastAxis", s);
    // Stores what the edit would give back, not the raw current: 301 is shown as 151 and stored as
    // 302, if within the largest amount. The record's nAmount follows later, from the edit.
    WriteInt(ini, "FreqRsps", Key("Axis%d_MSignalAmplitude_Edit", s), shown * 2);
    // Null section, key and value write no entry; in the Windows profile API such a call flushes
    // cached ini data to the file.
    WritePrivateProfileString(nullptr, nullptr, nullptr, ini.GetFileName());
    m_Sheet.GotoDlgCtrl(ID_WIZNEXT);
}

LRESULT CPage01::OnWizardNext() {
    FollowSelection();
    const int s = SelectedAxis();
    if (s < 0 || s >= static_cast<int>(m_Records.size())) return kStay;
    CSetMsigGainData& r = m_Records[static_cast<std::size_t>(s)];
    const CString title = LoadText(IDS_TITLE_SETTINGS);
    if (r.nValid != 1) {
        MessageBox(GetSafeHwnd(), LoadText(IDS_LEVEL_NOT_SET), title, MB_ICONINFORMATION);
        return kStay;
    }
    int flag = 0, master = -1, slave = -1;
    if (!CheckTandem(s, &flag, &master, &slave)) return kStay;
    // For a slave the master is the axis measured, so it is the master's system that must be
    // ready.
    if (!CheckSystemReady(flag == 1 ? master : s)) return kStay;
    // Doubled before the check, so both limits apply to the stored amount, not to the number
    // typed.
    const int amount = std::atoi(Controls().GetText(IDC_AMOUNT)) * 2;
    if (amount < kMinAmount || amount > kMaxAmount) {
        MessageBox(GetSafeHwnd(), LoadText(IDS_BAD_AMOUNT), title, MB_ICONINFORMATION);
        return kStay;
    }
    r.nAmount = amount;
    freqrsps::CAdjustInfoAryFreq& targets = m_Sheet.Frame().m_Targets;
    // Selections left by the level dialog or an earlier Next are cleared first, so that only this
    // choice and, for a slave, its master remain selected.
    for (int i = 0; i < targets.GetSize(); ++i) targets[i].m_nSelected = 0;
    targets[s].m_nSelected = 1;
    if (flag == 1 && master >= 0 && master < targets.GetSize()) {
        // The measurement targets the master; its record carries the chosen slave's name for the texts.
        targets[master].m_strName = Controls().GetText(IDC_AXIS_COMBO);
        targets[master].m_nSelected = 1;
    }
    const int result = m_Sheet.OnNextPage();
    // The ini file remembers the axis and amount only once the sheet has accepted the step.
    if (result == 0) {
        freqrsps::CFreqIniAccessor ini;
        WriteInt(ini, "FreqRsps", "LastAxis", s);
        WriteInt(ini, "FreqRsps", Key("Axis%d_MSignalAmplitude_Edit", s), amount);
        WritePrivateProfileString(nullptr, nullptr, nullptr, ini.GetFileName());
    }
    return result;
}

}  // namespace bodescan
