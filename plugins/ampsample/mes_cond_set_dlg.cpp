/*
 * Lets the user set up a time-series measurement: an axis and a signal for each channel, the start
 * and end triggers, the sampling cycle and time, and the buffer form. Init must supply the axis
 * list and the condition record before the dialog opens, since OnInitDialog fills the controls
 * from them. Clicks and selection changes mostly end in RefreshChannels, which rebuilds the signal
 * lists, the sampling times and the host's list of waves, in that order. Changes against the
 * values shown at opening make the host scale its axes anew. OK runs the checks in Accepted first,
 * and the condition record is written only when they pass.
 */
#include "plugins/ampsample/mes_cond_set_dlg.h"

#include <cmath>
#include <cstdlib>

#include "host/model/common_data.h"
#include "host/model/draw_setting_mng.h"
#include "host/model/graph_setting_info.h"
#include "host/model/sampling_data_item.h"
#include "host/shell/dialogs/draw_setting_dlg.h"
#include "platform/message_box.h"
#include "plugin_framework/adjust_info.h"
#include "plugin_framework/kvt_ini_accessor.h"
#include "plugin_framework/kvtif.h"
#include "plugin_framework/nc_info.h"
#include "plugin_framework/strings.h"
#include "plugins/ampsample/amp_sample_measurement.h"
#include "plugin_libs/measurement/samp_item_info.h"
#include "plugin_libs/measurement/strings.h"
#include "plugins/ampsample/strings.h"

namespace ampsample {

namespace {

using framework::LoadText;
using measure::kMaxChannels;
using platform::uikit::Kind;

// The start and end trigger radios. Their ids interleave (start even, end
// odd), so an id range would take the other row's radios along: each row is
// checked by its own list.
constexpr UINT kStartTriggers[] = {IDC_START_CYCLE, IDC_START_MANUAL, IDC_START_COMMON, IDC_START_DEVICE};
constexpr UINT kEndTriggers[] = {IDC_END_CYCLE, IDC_END_MANUAL, IDC_END_COMMON, IDC_END_DEVICE};
// The cycle list offers the multiples 1 to 255 of the NC's base cycle.
constexpr int kCycles = 255;
// The sampling buffer is counted in blocks of this many values, which the checked channels share.
constexpr int kValuesPerBlock = 1024;
constexpr char kLauncherSettings[] = "ProbeHub.ini";
constexpr char kConditionSection[] = "TimeSeries";
// Labels of the dialog that need ids of their own.
constexpr UINT kAxisHeader = 7100, kSignalHeader = 7101, kTargetGroup = 7102, kTriggerGroup = 7103;
constexpr UINT kStartLabel = 7104, kEndLabel = 7105, kCommonLabel = 7106, kDeviceLabel = 7107;
constexpr UINT kSamplingGroup = 7108, kCycleLabel = 7109, kCycleUnit = 7110, kTimeLabel = 7111;
constexpr UINT kTimeUnit = 7112, kUsageLabel = 7113, kUsageUnit = 7114;

// Check boxes and signal combos have consecutive ids, so the channel number is added to the first
// one. The axis combos are looked up in kAxisComboIds instead.
UINT CheckId(int c) { return IDC_CH_CHECK_FIRST + static_cast<UINT>(c); }
UINT SignalId(int c) { return IDC_CH_SIGNAL_FIRST + static_cast<UINT>(c); }

bool StartsWith(const CString& text, const char* prefix) { return text.Find(prefix) == 0; }

bool IsControlSignal(UINT id) { return id >= IDS_CONTROL_FIRST && id <= IDS_CONTROL_LAST; }

// The cycle-start signal device of the controller type; empty when the type
// has none.
CString CycleStartDevice() {
    // Starts as a value that matches neither type, so a type that is not filled in ends at the
    // empty string.
    int type = -1;
    framework::GetNcControllerType(type);
    if (type == 0) return "XC12";
    if (type == 1) return "X612";
    return "";
}

}  // namespace

CMesCondSetDlg::CMesCondSetDlg(CDialogLogic* pParentWnd) : CDialogLogic(IDD_CONDITIONS, pParentWnd) {
    // -2 marks entries that were never filled, apart from the -1 that FillAxisCombo gives the
    // blank line.
    for (int& m : m_iAxisMap) m = -2;
    std::vector<platform::uikit::ControlSpec> controls = {
        {kTargetGroup, Kind::Group, u8"計測対象", 0, 0, 6},
        {kAxisHeader, Kind::Label, u8"軸", 1, 1},
        {kSignalHeader, Kind::Label, u8"波形種類", 1, 2, 2},
    };
    static const char* const kNames[kMaxChannels] = {"CH1", "CH2", "CH3", "CH4", "CH5", "CH6", "CH7", "CH8"};
    // Each channel takes one layout row from row 2 on. Eight channels fill rows 2 to 9, which is
    // why the controls after them start at row 10; another channel would need those rows moved
    // down.
    for (int c = 0; c < kMaxChannels; ++c) {
        controls.push_back({CheckId(c), Kind::Check, kNames[c], 2 + c, 0});
        controls.push_back({kAxisComboIds[c], Kind::Combo, "", 2 + c, 1});
        controls.push_back({SignalId(c), Kind::Combo, "", 2 + c, 2, 2});
    }
    const std::vector<platform::uikit::ControlSpec> rest = {
        {IDC_CLEAR_ALL, Kind::Button, u8"ｵｰﾙｸﾘｱ", 10, 1},
        {IDC_DRAW_SETTINGS, Kind::Button, u8"描画設定", 10, 2},
        {kTriggerGroup, Kind::Group, u8"ﾄﾘｶﾞ", 11, 0, 6},
        {kStartLabel, Kind::Label, u8"開始", 12, 0},
        {IDC_START_CYCLE, Kind::Radio, u8"運転開始", 12, 1, 1, platform::uikit::kStyleGroup},
        {IDC_START_MANUAL, Kind::Radio, u8"手動", 12, 2},
        {IDC_START_COMMON, Kind::Radio, u8"ｺﾓﾝ変数", 12, 3},
        {IDC_START_DEVICE, Kind::Radio, u8"ﾃﾞﾊﾞｲｽON", 12, 4},
        {kEndLabel, Kind::Label, u8"終了", 13, 0},
        {IDC_END_CYCLE, Kind::Radio, u8"運転終了", 13, 1, 1, platform::uikit::kStyleGroup},
        {IDC_END_MANUAL, Kind::Radio, u8"手動", 13, 2},
        {IDC_END_COMMON, Kind::Radio, u8"ｺﾓﾝ変数", 13, 3},
        {IDC_END_DEVICE, Kind::Radio, u8"ﾃﾞﾊﾞｲｽOFF", 13, 4},
        {kCommonLabel, Kind::Label, u8"ｺﾓﾝ変数 #", 14, 0},
        {IDC_COMMON_NO, Kind::Edit, "", 14, 1},
        {kDeviceLabel, Kind::Label, u8"ﾃﾞﾊﾞｲｽ", 14, 2},
        {IDC_PLC_DEVICE, Kind::Edit, "", 14, 3},
        {kSamplingGroup, Kind::Group, u8"ｻﾝﾌﾟﾘﾝｸﾞ条件", 15, 0, 6},
        {kCycleLabel, Kind::Label, u8"ｻﾝﾌﾟﾘﾝｸﾞ周期", 16, 0},
        {IDC_CYCLE, Kind::Combo, "", 16, 1},
        {kCycleUnit, Kind::Label, "[ms]", 16, 2},
        {kTimeLabel, Kind::Label, u8"ｻﾝﾌﾟﾘﾝｸﾞ時間", 17, 0},
        {IDC_TIME_CHOSEN, Kind::Check, u8"任意設定", 17, 1},
        {IDC_SAMPLING_TIME, Kind::Combo, "MAX", 17, 2},
        {kTimeUnit, Kind::Label, "[s]", 17, 3},
        {kUsageLabel, Kind::Label, u8"ﾊﾞｯﾌｧ使用率", 18, 0},
        {IDC_BUFFER_USAGE, Kind::Label, "100.00", 18, 1},
        {kUsageUnit, Kind::Label, "%", 18, 2},
        {IDC_ONE_SHOT, Kind::Radio, u8"ﾜﾝｼｮｯﾄ", 19, 0, 1, platform::uikit::kStyleGroup},
        {IDC_RING_BUFFER, Kind::Radio, u8"ﾘﾝｸﾞﾊﾞｯﾌｧ", 19, 1},
        {IDOK, Kind::Button, "OK", 20, 3, 1, platform::uikit::kStyleDefault},
        {IDCANCEL, Kind::Button, u8"ｷｬﾝｾﾙ", 20, 4},
    };
    controls.insert(controls.end(), rest.begin(), rest.end());
    for (const platform::uikit::ControlSpec& spec : controls) AddControl(spec);
}

CMesCondSetDlg::~CMesCondSetDlg() = default;

// Keeps the two pointers without taking ownership, so both objects must outlive the dialog. A null
// pointer returns 0 and leaves the members as they were. Only an inch value of exactly 1 selects
// inch units later on.
int CMesCondSetDlg::Init(framework::CAdjustInfoAry* axes, measure::CMesSamplingInfo* conditions, int inch) {
    if (axes == nullptr || conditions == nullptr) return 0;
    m_pAxes = axes;
    m_pConditions = conditions;
    m_iInch = inch;
    return 1;
}

// Several names share one data code, because a speed has a name for each unit. The code alone
// therefore loses the unit, and ConversionOf needs the name id beside it. An id that names no
// signal gives -1, which callers use to skip a channel.
int CMesCondSetDlg::DataCodeOf(UINT nameId) {
    switch (nameId) {
        case IDS_NONE: return measure::kDataNone;
        case measure::IDS_POSITION_COMMAND: return measure::kDataPositionCommand;
        case measure::IDS_POSITION_FEEDBACK: return measure::kDataPositionFeedback;
        case IDS_DROOP: return measure::kDataPositionDroop;
        case IDS_SPEED_COMMAND_MM:
        case IDS_SPEED_COMMAND_DEG:
        case IDS_SPEED_COMMAND_INCH:
        case IDS_SPEED_COMMAND_RPM: return measure::kDataSpeedCommand;
        case IDS_SPEED_FEEDBACK_MM:
        case IDS_SPEED_FEEDBACK_DEG:
        case IDS_SPEED_FEEDBACK_INCH:
        case IDS_SPEED_FEEDBACK_RPM: return measure::kDataSpeedFeedback;
        case IDS_CURRENT_COMMAND: return measure::kDataCurrentCommand;
        case IDS_CURRENT_FEEDBACK: return measure::kDataCurrentFeedback;
        default: break;
    }
    // The first six control ids are inputs and the rest outputs, each group counted from its own
    // first code. IDS_CONTROL_FIRST + 2 becomes the input code plus 2, and IDS_CONTROL_FIRST + 7
    // the output code plus 1.
    if (nameId >= IDS_CONTROL_FIRST && nameId < IDS_CONTROL_FIRST + 6)
        return measure::kDataControlInputFirst + static_cast<int>(nameId - IDS_CONTROL_FIRST);
    if (nameId >= IDS_CONTROL_FIRST + 6 && nameId <= IDS_CONTROL_LAST)
        return measure::kDataControlOutputFirst + static_cast<int>(nameId - IDS_CONTROL_FIRST - 6);
    return -1;
}

// For a speed the chosen name decides the unit, with mm/min as the fallback, and the rotary and
// inch flags play no part. Positions and droop have one name each, so there the flags decide, and
// rotary wins over inch. Codes without a unit, such as the control signals, give kUnitNone.
int CMesCondSetDlg::ConversionOf(int code, UINT nameId, bool rotary, bool inch) {
    switch (code) {
        case measure::kDataCurrentFeedback:
        case measure::kDataCurrentCommand: return measure::kUnitCurrent;
        case measure::kDataSpeedFeedback:
        case measure::kDataSpeedCommand:
            if (nameId == IDS_SPEED_COMMAND_DEG || nameId == IDS_SPEED_FEEDBACK_DEG) return measure::kUnitSpeedDegPerMin;
            if (nameId == IDS_SPEED_COMMAND_INCH || nameId == IDS_SPEED_FEEDBACK_INCH)
                return measure::kUnitSpeedInchPerMin;
            if (nameId == IDS_SPEED_COMMAND_RPM || nameId == IDS_SPEED_FEEDBACK_RPM) return measure::kUnitSpeedRevPerMin;
            return measure::kUnitSpeedMmPerMin;
        case measure::kDataPositionFeedback:
        case measure::kDataPositionCommand:
            return rotary ? measure::kUnitPositionRotary : inch ? measure::kUnitPositionInch : measure::kUnitPositionMetric;
        case measure::kDataPositionDroop:
            return rotary ? measure::kUnitDroopRotary : inch ? measure::kUnitDroopInch : measure::kUnitDroopMetric;
        default: return measure::kUnitNone;
    }
}

// A spindle state other than 0 already counts as rotary. Otherwise the serial axis number is
// converted to a system and an axis within it, for which the NC is asked. A negative axis or a
// failed query counts as not rotary.
bool CMesCondSetDlg::IsRotary(int axis) const {
    if (axis < 0) return false;
    framework::CKVTIF& kvtif = framework::Kvtif();
    char text[64] = {};
    if (kvtif.NcGetInformation("SP_AXIS_STATE", text, axis) == 0 && std::atoi(text) != 0) return true;
    int system = 0, number = 0;
    if (kvtif.ConvertSerialAxisToSystemAxis(axis, &system, &number) != 0) return false;
    int rotary = 0;
    return kvtif.GetInformation(system, number, "IS_ROT", &rotary, 0) == 0 && rotary != 0;
}

// Translates the combo's line into an index of the axis list. The blank line and an empty
// selection both give -1, so callers must test for a negative axis before they index m_pAxes.
int CMesCondSetDlg::AxisOf(int c) const {
    const int sel = Controls().GetCurSel(kAxisComboIds[c]);
    return sel >= 1 ? m_iAxisMap[sel] : -1;
}

UINT CMesCondSetDlg::SignalOf(int c) const {
    const int sel = Controls().GetCurSel(SignalId(c));
    const auto& signals = m_Channels[static_cast<std::size_t>(c)].signals;
    return sel >= 1 && sel <= static_cast<int>(signals.size()) ? signals[static_cast<std::size_t>(sel - 1)] : 0;
}

// Fills the same lines for each channel, so one m_iAxisMap serves all of them. An axis that is not
// in the list, including -1, selects the first axis; with an empty axis list the blank line is
// selected.
void CMesCondSetDlg::FillAxisCombo(int c, int axis) {
    CControlState& ctl = Controls();
    const UINT id = kAxisComboIds[c];
    ctl.ResetContent(id);
    ctl.AddString(id, "");
    m_iAxisMap[0] = -1;
    int select = 1;
    for (int a = 0; a < m_pAxes->GetSize() && a + 1 < 32; ++a) {
        ctl.AddString(id, m_pAxes->GetAt(a).m_strName);
        m_iAxisMap[a + 1] = a;
        if (a == axis) select = a + 1;
    }
    ctl.SetCurSel(id, select < ctl.GetCount(id) ? select : 0);
}

// Builds the signal names that suit the channel's axis, so the axis combo must be filled and
// selected before this runs. keepIndex is a line of the combo, not a signal id; a line outside the
// new list falls back to the blank one.
void CMesCondSetDlg::FillSignalCombo(int c, int keepIndex) {
    CControlState& ctl = Controls();
    const UINT id = SignalId(c);
    const int axis = AxisOf(c);
    const bool rotary = IsRotary(axis);
    int linear = 0;
    int system = 0, number = 0;
    if (axis >= 0 && framework::Kvtif().ConvertSerialAxisToSystemAxis(axis, &system, &number) == 0 &&
        framework::Kvtif().IsLinearMotor(system, number, &linear) != 0) {
        // Leaving before the list and the combo are touched keeps the two in step, which SignalOf
        // relies on.
        AfxMessageBox(LoadText(framework::IDS_NC_LINK_FAILED), MB_ICONSTOP);
        return;
    }
    std::vector<UINT>& signals = m_Channels[static_cast<std::size_t>(c)].signals;
    signals = {measure::IDS_POSITION_COMMAND, measure::IDS_POSITION_FEEDBACK, IDS_DROOP};
    signals.push_back(rotary ? IDS_SPEED_COMMAND_DEG : m_iInch == 1 ? IDS_SPEED_COMMAND_INCH : IDS_SPEED_COMMAND_MM);
    // A linear motor has no revolutions, so both rpm names are left out: its list has seven axis
    // signals where other axes have nine.
    if (linear != 1) signals.push_back(IDS_SPEED_COMMAND_RPM);
    signals.push_back(rotary ? IDS_SPEED_FEEDBACK_DEG : m_iInch == 1 ? IDS_SPEED_FEEDBACK_INCH : IDS_SPEED_FEEDBACK_MM);
    if (linear != 1) signals.push_back(IDS_SPEED_FEEDBACK_RPM);
    signals.push_back(IDS_CURRENT_COMMAND);
    signals.push_back(IDS_CURRENT_FEEDBACK);
    if (m_bControlSignals) {
        for (UINT s = IDS_CONTROL_FIRST; s <= IDS_CONTROL_LAST; ++s) signals.push_back(s);
    }
    ctl.ResetContent(id);
    // The names must be added in the order of the signals vector, straight after the blank line,
    // or SignalOf would return the wrong id.
    ctl.AddString(id, "");
    for (UINT s : signals) ctl.AddString(id, LoadText(s));
    ctl.SetCurSel(id, keepIndex >= 0 && keepIndex < ctl.GetCount(id) ? keepIndex : 0);
}

int CMesCondSetDlg::CheckedCount() const {
    int k = 0;
    for (int c = 0; c < kMaxChannels; ++c) k += IsDlgButtonChecked(CheckId(c)) != 0 ? 1 : 0;
    return k;
}

// Lists the length of time that 1, 2, 3 and more buffer blocks last, up to m_iMaxTimeIndex + 1
// blocks. It has to run again whenever the cycle or the number of checked channels changes. The
// choice is kept as a number of blocks, so the same line can show other seconds afterwards. A line
// out of range selects the longest time.
void CMesCondSetDlg::FillSamplingTimes(int select) {
    CControlState& ctl = Controls();
    ctl.ResetContent(IDC_SAMPLING_TIME);
    const int k = CheckedCount();
    if (k == 0) {
        // The choice waits for a channel to come back on.
        m_iSelectedTime = select;
        ctl.AddString(IDC_SAMPLING_TIME, "0.00");
        ctl.SetCurSel(IDC_SAMPLING_TIME, 0);
        EnableControl(IDC_SAMPLING_TIME, FALSE);
        SetDlgItemText(IDC_BUFFER_USAGE, "0.0");
        return;
    }
    const int cycle = ctl.GetCurSel(IDC_CYCLE);
    for (int i = 0; i <= m_iMaxTimeIndex; ++i) {
        // The blocks are split evenly among the k checked channels, and a remainder is dropped.
        // One block for three channels gives floor(1024 / 3) = 341 samples each; at the first
        // cycle line and a base cycle of 1 ms that is shown as 0.34 s.
        const double samples = std::floor(static_cast<double>(kValuesPerBlock) * (i + 1) / k);
        CString text;
        text.Format("%.2f", samples * (cycle + 1) * BaseCycleMs(m_iBaseCode) / 1000.0);
        ctl.AddString(IDC_SAMPLING_TIME, text);
    }
    ctl.SetCurSel(IDC_SAMPLING_TIME, select >= 0 && select <= m_iMaxTimeIndex ? select : m_iMaxTimeIndex);
    m_iSelectedTime = ctl.GetCurSel(IDC_SAMPLING_TIME);
    EnableControl(IDC_SAMPLING_TIME, IsDlgButtonChecked(IDC_TIME_CHOSEN) != 0 ? TRUE : FALSE);
    UpdateBufferUsage();
}

// Raises the host's auto-scale flag, which HandOverToHost reads when the waves are drawn. This
// dialog never lowers it again.
void CMesCondSetDlg::SetAxisReset() { CKVTCommonData::m_lpcKvtCommData.SetAutoScale(1); }

void CMesCondSetDlg::UpdateBufferUsage() {
    const CControlState& ctl = Controls();
    const int index = ctl.GetCurSel(IDC_SAMPLING_TIME);
    if (CheckedCount() == 0 || index < 0) return;
    const double usage = std::floor((index + 1.0) / (m_iMaxTimeIndex + 1.0) * 10000.0) / 100.0;
    CString text;
    text.Format("%.2f", usage);
    SetDlgItemText(IDC_BUFFER_USAGE, text);
    const CString selected = ctl.GetItemText(IDC_SAMPLING_TIME, index);
    // m_sInitialTime stays empty until OnInitDialog has finished filling the controls, so the
    // filling itself does not count as a change by the user.
    if (!selected.IsEmpty() && !m_sInitialTime.IsEmpty() && selected != m_sInitialTime) SetAxisReset();
}

// Describes the checked channels to the host as a list of waves, which its draw settings are built
// on. Channels without an axis or a signal are passed over, so the list may be shorter than the
// number of check marks while the user is still choosing.
void CMesCondSetDlg::UpdateHostWaves() {
    CSamplingDataList waves;
    LONG wave = 0;
    for (int c = 0; c < kMaxChannels; ++c) {
        if (IsDlgButtonChecked(CheckId(c)) == 0) continue;
        const int axis = AxisOf(c);
        const UINT signal = SignalOf(c);
        const int code = DataCodeOf(signal);
        if (axis < 0 || code < 0 || code == measure::kDataNone) continue;
        const CAxisNoInfo info(axis, ConversionOf(code, signal, IsRotary(axis), m_iInch == 1),
                               m_pAxes->GetAt(axis).m_strName);
        CSamplingDataItem item;
        if (item.Create(c, wave, info, code)) {
            waves.Add(item);
            // Waves are numbered without gaps, apart from the channel number: with only CH1 and
            // CH3 complete, CH3 is wave 1. The number moves on only when an item was really
            // created.
            ++wave;
        }
    }
    CKVTCommonData& host = CKVTCommonData::m_lpcKvtCommData;
    CQVDrawSettingMng& settings = host.GetDrawSettingMng();
    // An unchanged list must stop here, since the steps below discard the draw settings and build
    // them anew. This function runs on each refresh, so without the test a click that changes no
    // wave would lose them.
    if (settings.IsEqualSamplDataList(waves)) return;
    settings.ClearData();
    settings.Initialize(waves);
    host.InitAxisSettingData();
    host.InitGraphSettingData();
    SetAxisReset();
}

// Brings everything that depends on the channels up to date. The signal lists come first because
// UpdateHostWaves reads the signals chosen in them. OK and the draw settings are available only
// while at least one channel is checked.
void CMesCondSetDlg::RefreshChannels() {
    CControlState& ctl = Controls();
    bool any = false;
    for (int c = 0; c < kMaxChannels; ++c) {
        const BOOL on = IsDlgButtonChecked(CheckId(c)) != 0 ? TRUE : FALSE;
        any = any || on;
        EnableControl(kAxisComboIds[c], on);
        EnableControl(SignalId(c), on);
        FillSignalCombo(c, ctl.GetCurSel(SignalId(c)));
    }
    EnableControl(IDOK, any ? TRUE : FALSE);
    EnableControl(IDC_DRAW_SETTINGS, any ? TRUE : FALSE);
    FillSamplingTimes(m_iSelectedTime);
    UpdateHostWaves();
}

// A controller type without such a device leaves the text in the field as it is.
void CMesCondSetDlg::SetCycleStartDevice() {
    const CString device = CycleStartDevice();
    if (!device.IsEmpty()) SetDlgItemText(IDC_PLC_DEVICE, device);
}

BOOL CMesCondSetDlg::OnInitDialog() {
    CDialogLogic::OnInitDialog();
    SetWindowText(LoadText(framework::IDS_PLUGIN_NAME));
    CControlState& ctl = Controls();
    framework::CKVTIF& kvtif = framework::Kvtif();
    m_sInitialCycle.Empty();
    m_sInitialTime.Empty();
    int spindles = 0, plc = 0;
    kvtif.IsNCSupportSP(&spindles);
    kvtif.IsNCSupportPLC(&plc);
    // The control signals are offered as soon as the NC supports either spindles or PLC axes. This
    // must be known before the first FillSignalCombo.
    m_bControlSignals = spindles != 0 || plc != 0;
    m_iBaseCode = ReadBaseCycleCode();

    int axisOf[kMaxChannels];
    for (int& a : axisOf) a = -1;
    UINT signalOf[kMaxChannels] = {};
    for (int i = 0; i < m_pConditions->m_aryItems.GetSize(); ++i) {
        const measure::CSampItemInfo item = m_pConditions->m_aryItems.GetAt(i);
        // A stored channel number outside the dialog's range would index past the local arrays, so
        // such an item is ignored.
        if (item.m_iChannel < 0 || item.m_iChannel >= kMaxChannels) continue;
        CheckDlgButton(CheckId(item.m_iChannel), item.m_iCheck);
        axisOf[item.m_iChannel] = item.m_iAxis;
        signalOf[item.m_iChannel] = static_cast<UINT>(item.m_iDataType) + 1;  // 0: none stored
    }
    // All axis combos are filled before the signal combos, because the signals offered depend on
    // the selected axis.
    for (int c = 0; c < kMaxChannels; ++c) FillAxisCombo(c, axisOf[c]);
    for (int c = 0; c < kMaxChannels; ++c) {
        FillSignalCombo(c, 0);
        if (signalOf[c] == 0) continue;
        const int code = static_cast<int>(signalOf[c]) - 1;
        const int conversion = m_pConditions->m_iUnitConv[c];
        const auto& signals = m_Channels[static_cast<std::size_t>(c)].signals;
        const bool rotary = IsRotary(AxisOf(c));
        // The name of the stored code and conversion; without a stored
        // conversion (a first start) the first name of the code.
        int match = 0;
        for (std::size_t s = 0; s < signals.size() && match == 0; ++s) {
            if (DataCodeOf(signals[s]) == code && ConversionOf(code, signals[s], rotary, m_iInch == 1) == conversion)
                match = static_cast<int>(s) + 1;
        }
        for (std::size_t s = 0; s < signals.size() && match == 0 && conversion == measure::kUnitNone; ++s) {
            if (DataCodeOf(signals[s]) == code) match = static_cast<int>(s) + 1;
        }
        ctl.SetCurSel(SignalId(c), match);
    }
    ctl.ResetContent(IDC_CYCLE);
    for (int n = 1; n <= kCycles; ++n) {
        CString text;
        // Cut to one decimal before formatting, as the format alone would round up: a cycle of
        // 1.77 ms appears as 1.7, not 1.8.
        text.Format("%.1f", std::trunc(n * BaseCycleMs(m_iBaseCode) * 10.0) / 10.0);
        ctl.AddString(IDC_CYCLE, text);
    }
    const int start = m_pConditions->m_iStartTrigger, end = m_pConditions->m_iEndTrigger;
    // The stored trigger value is used directly as a position in the row's table, so the order of
    // the tables must match the trigger values. A value outside 0 to 3 falls back to the cycle
    // trigger.
    CheckTrigger(kStartTriggers, kStartTriggers[start >= 0 && start <= 3 ? start : 0]);
    CheckTrigger(kEndTriggers, kEndTriggers[end >= 0 && end <= 3 ? end : 0]);
    CString number;
    number.Format("%d", m_pConditions->m_iCommonNo);
    SetDlgItemText(IDC_COMMON_NO, number);
    if (StartChoice() != measure::kTriggerCycle && EndChoice() != measure::kTriggerCycle) {
        SetDlgItemText(IDC_PLC_DEVICE, m_pConditions->m_sPlcDevice);
    } else {
        SetDlgItemText(IDC_PLC_DEVICE, m_pConditions->m_sPlcDevice);
        // If either trigger is the cycle one, the controller type's own device replaces the stored
        // one in the field.
        SetCycleStartDevice();
    }
    ctl.SetCurSel(IDC_CYCLE, m_pConditions->m_iSmpCycle - 1);
    int model = -1;
    framework::GetNcModelCode(model);
    // The number of blocks available depends on the NC model: 640, 512 or 1280, held as the
    // highest line number. It must be set before FillSamplingTimes, which loops up to it.
    m_iMaxTimeIndex = model == 11 || model == 14 ? 639 : model == 15 ? 511 : 1279;
    CheckDlgButton(IDC_TIME_CHOSEN, m_pConditions->m_iSmpTimeSelected);
    // The stored length counts only if the user had chosen one; otherwise the longest time is
    // taken. With no channel checked the line is remembered in m_iSelectedTime, from which
    // RefreshChannels continues below.
    FillSamplingTimes(m_pConditions->m_iSmpTimeSelected == 1 ? m_pConditions->m_iSmpBuff : m_iMaxTimeIndex);
    // Preset to 1, so that only a reported 0 fixes the form to one-shot and locks both radios.
    int tuning = 1;
    kvtif.IsNCSupportKVTFunction(0, &tuning);
    if (tuning == 0) {
        CheckRadioButton(IDC_ONE_SHOT, IDC_RING_BUFFER, IDC_ONE_SHOT);
        EnableControl(IDC_ONE_SHOT, FALSE);
        EnableControl(IDC_RING_BUFFER, FALSE);
    } else {
        CheckRadioButton(IDC_ONE_SHOT, IDC_RING_BUFFER,
                         m_pConditions->m_iFormProcess == measure::kFormRingBuffer ? IDC_RING_BUFFER : IDC_ONE_SHOT);
    }
    RefreshChannels();
    // Recorded last, after the final refresh, because these texts are what later changes are
    // compared with.
    m_sInitialCycle = ctl.GetItemText(IDC_CYCLE, ctl.GetCurSel(IDC_CYCLE));
    m_sInitialTime = ctl.GetItemText(IDC_SAMPLING_TIME, ctl.GetCurSel(IDC_SAMPLING_TIME));
    m_iInitialForm = IsDlgButtonChecked(IDC_RING_BUFFER) != 0 ? measure::kFormRingBuffer : measure::kFormOneShot;
    return TRUE;
}

// With no radio of the row checked the answer is the cycle trigger, so callers get a valid value
// in any case. EndChoice works the same way.
int CMesCondSetDlg::StartChoice() const {
    if (IsDlgButtonChecked(IDC_START_MANUAL) != 0) return measure::kTriggerManual;
    if (IsDlgButtonChecked(IDC_START_COMMON) != 0) return measure::kTriggerCommonVariable;
    if (IsDlgButtonChecked(IDC_START_DEVICE) != 0) return measure::kTriggerPlcDevice;
    return measure::kTriggerCycle;
}

int CMesCondSetDlg::EndChoice() const {
    if (IsDlgButtonChecked(IDC_END_MANUAL) != 0) return measure::kTriggerManual;
    if (IsDlgButtonChecked(IDC_END_COMMON) != 0) return measure::kTriggerCommonVariable;
    if (IsDlgButtonChecked(IDC_END_DEVICE) != 0) return measure::kTriggerPlcDevice;
    return measure::kTriggerCycle;
}

void CMesCondSetDlg::CheckTrigger(const UINT (&row)[4], UINT checked) {
    for (UINT id : row) CheckDlgButton(id, id == checked ? 1 : 0);
}

// Keeps the two rows in a permitted combination by adjusting the row that was not clicked. Cycle
// goes only with cycle and common variable only with common variable, while manual and device may
// be mixed. Clicking a manual start with a device end changes nothing more, but with a cycle end
// it switches the end to manual.
void CMesCondSetDlg::OnTrigger(UINT id) {
    const int start = StartChoice(), end = EndChoice();
    switch (id) {
        case IDC_START_CYCLE:
            CheckTrigger(kEndTriggers, IDC_END_CYCLE);
            SetCycleStartDevice();
            break;
        case IDC_END_CYCLE:
            CheckTrigger(kStartTriggers, IDC_START_CYCLE);
            SetCycleStartDevice();
            break;
        case IDC_START_MANUAL:
        case IDC_START_DEVICE:
            if (end == measure::kTriggerCycle || end == measure::kTriggerCommonVariable)
                CheckTrigger(kEndTriggers, id == IDC_START_MANUAL ? IDC_END_MANUAL : IDC_END_DEVICE);
            break;
        case IDC_END_MANUAL:
        case IDC_END_DEVICE:
            if (start == measure::kTriggerCycle || start == measure::kTriggerCommonVariable)
                CheckTrigger(kStartTriggers, id == IDC_END_MANUAL ? IDC_START_MANUAL : IDC_START_DEVICE);
            break;
        case IDC_START_COMMON: CheckTrigger(kEndTriggers, IDC_END_COMMON); break;
        case IDC_END_COMMON: CheckTrigger(kStartTriggers, IDC_START_COMMON); break;
        default: break;
    }
}

void CMesCondSetDlg::OnClicked(UINT id) {
    CControlState& ctl = Controls();
    if (id >= IDC_CH_CHECK_FIRST && id < IDC_CH_CHECK_FIRST + kMaxChannels) {
        RefreshChannels();
    } else if ((id >= IDC_START_CYCLE && id <= IDC_END_DEVICE)) {
        OnTrigger(id);
    } else if (id == IDC_TIME_CHOSEN) {
        if (IsDlgButtonChecked(IDC_TIME_CHOSEN) == 0) {
            if (CheckedCount() > 0) ctl.SetCurSel(IDC_SAMPLING_TIME, m_iMaxTimeIndex);
            // Set even when no channel is checked, so that the longest time is selected once a
            // channel comes back on.
            m_iSelectedTime = m_iMaxTimeIndex;
            UpdateBufferUsage();
            EnableControl(IDC_SAMPLING_TIME, FALSE);
        } else if (CheckedCount() > 0) {
            EnableControl(IDC_SAMPLING_TIME, TRUE);
        }
    } else if (id == IDC_ONE_SHOT || id == IDC_RING_BUFFER) {
        const int form = id == IDC_RING_BUFFER ? measure::kFormRingBuffer : measure::kFormOneShot;
        if (form != m_iInitialForm) SetAxisReset();
    } else if (id == IDC_DRAW_SETTINGS) {
        const CString cycle = ctl.GetItemText(IDC_CYCLE, ctl.GetCurSel(IDC_CYCLE)) + "ms";
        const CString time = ctl.GetItemText(IDC_SAMPLING_TIME, ctl.GetCurSel(IDC_SAMPLING_TIME)) + "s";
        CDrawSettingDlg dialog(1, CKVTCommonData::m_lpcKvtCommData.GetDrawSettingMng(), 0, cycle, time);
        dialog.DoModal();
    } else if (id == IDC_CLEAR_ALL) {
        // The second button is the default, so pressing Enter at once cancels the clearing.
        if (AfxMessageBox(LoadText(IDS_CLEAR_ALL), MB_OKCANCEL | MB_DEFBUTTON2) != IDOK) return;
        const framework::CKvtIniAccessor ini(kLauncherSettings);
        for (int c = 0; c < kMaxChannels; ++c) {
            ctl.SetCurSel(kAxisComboIds[c], 0);
            ctl.SetCurSel(SignalId(c), 0);
            CheckDlgButton(CheckId(c), 0);
            CString key;
            key.Format("SmpChkCH%d", c + 1);
            // The cleared channels go to the settings file at once, not on OK. Cancelling the
            // dialog afterwards leaves them cleared there, although the condition record in memory
            // is untouched.
            ini.WriteInt(kConditionSection, key, 0);
            key.Format("SmpAxisCH%d", c + 1);
            ini.WriteInt(kConditionSection, key, -1);
            key.Format("SmpDataCH%d", c + 1);
            ini.WriteInt(kConditionSection, key, -1);
            key.Format("CnvUnitNoCH%d", c + 1);
            ini.WriteInt(kConditionSection, key, 0);
        }
        RefreshChannels();
    } else {
        CDialogLogic::OnClicked(id);
    }
}

void CMesCondSetDlg::OnSelChange(UINT id) {
    CControlState& ctl = Controls();
    if (id == IDC_CYCLE) {
        // The seconds depend on the cycle, so the list is rebuilt, with the same number of blocks
        // selected.
        FillSamplingTimes(m_iSelectedTime);
        const CString cycle = ctl.GetItemText(IDC_CYCLE, ctl.GetCurSel(IDC_CYCLE));
        if (!m_sInitialCycle.IsEmpty() && cycle != m_sInitialCycle) SetAxisReset();
    } else if (id == IDC_SAMPLING_TIME) {
        m_iSelectedTime = ctl.GetCurSel(IDC_SAMPLING_TIME);
        UpdateBufferUsage();
    } else {
        // What remains are the axis and signal combos. A new axis can change the signals on offer,
        // so the full refresh is needed.
        RefreshChannels();
    }
}

// Checks the input in steps and stops at the first problem with one message, which leaves the
// dialog open for a correction. The common variable and the device are checked whatever triggers
// are chosen, so both fields must hold something the NC accepts.
bool CMesCondSetDlg::Accepted() {
    framework::CKVTIF& kvtif = framework::Kvtif();
    if (kvtif.InitSamplingTrigger() != 0) {
        AfxMessageBox(LoadText(framework::IDS_NC_LINK_FAILED), MB_ICONSTOP);
        return false;
    }
    CString common, device;
    GetDlgItemText(IDC_COMMON_NO, common);
    GetDlgItemText(IDC_PLC_DEVICE, device);
    bool digits = true;
    for (int i = 0; i < common.GetLength(); ++i) digits = digits && common[i] >= '0' && common[i] <= '9';
    int ok = 0;
    // At most nine digits are let through, which keeps the number within a 32-bit int before atoi
    // sees it. An empty field passes the digit test as 0, and the NC then decides on it.
    if (!digits || common.GetLength() > 9 || kvtif.CheckInputCommonNo(std::atoi(common), &ok) != 0 || ok == 0) {
        AfxMessageBox(LoadText(IDS_BAD_COMMON_NO), MB_ICONSTOP);
        return false;
    }
    // Cleared again, so that the result for the common variable cannot pass for that of the
    // device.
    ok = 0;
    if (kvtif.CheckInputPlcDevice(device, &ok) != 0 || ok == 0) {
        AfxMessageBox(LoadText(IDS_BAD_DEVICE), MB_ICONSTOP);
        return false;
    }
    int spindles = 0, plc = 0;
    kvtif.IsNCSupportSP(&spindles);
    kvtif.IsNCSupportPLC(&plc);
    // Shows the message with the channel or axis name filled in and returns false, so a check can
    // report and leave in one statement.
    const auto refuse = [](UINT text, const CString& arg) {
        CString message;
        message.Format(LoadText(text).GetString(), arg.GetString());
        AfxMessageBox(message, MB_ICONSTOP);
        return false;
    };
    for (int c = 0; c < kMaxChannels; ++c) {
        if (IsDlgButtonChecked(CheckId(c)) == 0) continue;
        CString channel;
        channel.Format("CH%d", c + 1);
        const int axis = AxisOf(c);
        const UINT signal = SignalOf(c);
        const CString name = axis >= 0 ? m_pAxes->GetAt(axis).m_strName : CString();
        if (spindles == 0 && StartsWith(name, "SP-")) return refuse(IDS_NO_SPINDLE, channel);
        if (plc == 0 && StartsWith(name, "PLC")) return refuse(IDS_NO_PLC, channel);
        if ((spindles == 0 || plc == 0) && IsControlSignal(signal)) return refuse(IDS_NO_CONTROL, channel);
        // Comes after the more specific refusals so that those get their own message. Past this
        // loop each checked channel has an axis and a signal, and the loops below index the axis
        // list without testing again.
        if (axis < 0 || signal == 0) return refuse(IDS_BAD_CHANNEL, channel);
    }
    for (int c = 0; c < kMaxChannels; ++c) {
        if (IsDlgButtonChecked(CheckId(c)) == 0) continue;
        const int axis = AxisOf(c);
        char text[64] = {};
        if (kvtif.NcGetInformation("AMP_CONNECTION", text, axis) != 0) {
            AfxMessageBox(LoadText(framework::IDS_NC_LINK_FAILED), MB_ICONSTOP);
            return false;
        }
        // An answer of 1 refuses the axis as one without an amplifier.
        if (std::atoi(text) == 1) return refuse(framework::IDS_NO_AMPLIFIER, m_pAxes->GetAt(axis).m_strName);
    }
    // One axis cannot give its position command beside its speed or current command.
    for (int c = 0; c < kMaxChannels; ++c) {
        // The outer loop picks out the position commands and the inner one looks at all other
        // checked channels, so the conflict is found whichever channel comes first. X with its
        // position command on CH1 and its speed command on CH2 is refused; with position feedback
        // on CH2 it passes.
        if (IsDlgButtonChecked(CheckId(c)) == 0 || DataCodeOf(SignalOf(c)) != measure::kDataPositionCommand) continue;
        const CString name = m_pAxes->GetAt(AxisOf(c)).m_strName;
        for (int o = 0; o < kMaxChannels; ++o) {
            if (o == c || IsDlgButtonChecked(CheckId(o)) == 0) continue;
            if (m_pAxes->GetAt(AxisOf(o)).m_strName != name) continue;
            const int other = DataCodeOf(SignalOf(o));
            const bool spindle = StartsWith(name, "SP-");
            const bool commands = other == measure::kDataSpeedCommand || other == measure::kDataCurrentCommand;
            if (!spindle && commands) return refuse(IDS_SAME_AXIS_LINEAR, name);
            // For a spindle the current feedback is excluded as well, not only the commands.
            if (spindle && (commands || other == measure::kDataCurrentFeedback)) return refuse(IDS_SAME_AXIS_SPINDLE, name);
        }
    }
    return true;
}

// Replaces the stored items with the state of the dialog. Unchecked channels are stored too, with
// their check set to 0, so their axis and signal reappear next time. It does no checks itself and
// relies on Accepted having run before.
void CMesCondSetDlg::WriteBack() {
    CControlState& ctl = Controls();
    m_pConditions->m_aryItems.RemoveAll();
    for (int c = 0; c < kMaxChannels; ++c) {
        const UINT signal = SignalOf(c);
        // A channel left without a signal is kept as one, so that its check
        // box and axis are stored with the rest and come back as they were.
        const int code = signal == 0 ? measure::kDataNone : DataCodeOf(signal);
        if (code < 0) continue;
        measure::CSampItemInfo item;
        item.m_iCheck = IsDlgButtonChecked(CheckId(c)) != 0 ? 1 : 0;
        item.m_iAxis = AxisOf(c);
        item.m_iDataType = code;
        item.m_iChannel = c;
        m_pConditions->m_aryItems.Add(item);
        // Stored beside the code because several names share a code; OnInitDialog needs both to
        // find the same name again.
        m_pConditions->m_iUnitConv[c] = ConversionOf(code, signal, IsRotary(item.m_iAxis), m_iInch == 1);
    }
    m_pConditions->m_iStartTrigger = StartChoice();
    m_pConditions->m_iEndTrigger = EndChoice();
    CString common, device;
    GetDlgItemText(IDC_COMMON_NO, common);
    GetDlgItemText(IDC_PLC_DEVICE, device);
    m_pConditions->m_iCommonNo = std::atoi(common);
    m_pConditions->m_sPlcDevice = device;
    m_pConditions->m_iSmpCycle = ctl.GetCurSel(IDC_CYCLE) + 1;
    m_pConditions->m_iSmpTimeSelected = IsDlgButtonChecked(IDC_TIME_CHOSEN) != 0 ? 1 : 0;
    // Stores the line, not the seconds. It is used at the next opening only if the time was marked
    // as chosen.
    m_pConditions->m_iSmpBuff = ctl.GetCurSel(IDC_SAMPLING_TIME);
    m_pConditions->m_iFormProcess =
        IsDlgButtonChecked(IDC_RING_BUFFER) != 0 && IsDlgButtonChecked(IDC_ONE_SHOT) == 0 ? measure::kFormRingBuffer
                                                                                             : measure::kFormOneShot;
}

void CMesCondSetDlg::OnOK() {
    if (!Accepted()) return;
    WriteBack();
    EndDialog(IDOK);
}

}  // namespace ampsample
