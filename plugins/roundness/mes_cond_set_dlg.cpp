// plugins/roundness/mes_cond_set_dlg.cpp
#include "plugins/roundness/mes_cond_set_dlg.h"

#include <cmath>

#include "platform/message_box.h"
#include "plugin_framework/adjust_info.h"
#include "plugin_framework/kvtif.h"
#include "plugin_framework/nc_info.h"
#include "plugin_framework/strings.h"
#include "plugins/measure/mes_sampling_info.h"
#include "plugins/measure/samp_item_info.h"

namespace roundness {

namespace {

using framework::LoadText;
using platform::uikit::Kind;

constexpr UINT IDS_CAPTION = 1;
constexpr UINT IDS_POSITION_COMMAND = 200;
constexpr UINT IDS_POSITION_FEEDBACK = 201;
constexpr UINT IDS_NC_LINK_FAILED = 800;
constexpr UINT IDS_MEMORY_MODE = 833;
constexpr UINT IDS_SAME_AXIS = 1015;
constexpr UINT kTargetGroup = 7000;
constexpr UINT kSamplingGroup = 7004;
// The dialog's static texts; each control needs an id of its own.
constexpr UINT kCh1Label = 7001;
constexpr UINT kCh2Label = 7002;
constexpr UINT kCycleLabel = 7005;
constexpr UINT kCycleUnit = 7006;
constexpr int kMostCycles = 255;
constexpr double kSamplingPeriodMs = 1.7777777777777777;
constexpr int kCommandEntry = 1;   // the data combos: empty, command, feedback
constexpr int kFeedbackEntry = 2;

// The part system of an axis name ("$1-X"): the digit after the "$"; 0 for
// a name without one.
int PartSystemOf(const CString& name) {
    const char c = name.GetLength() > 1 ? name[1] : '\0';
    return c >= '0' && c <= '9' ? c - '0' : 0;
}

}  // namespace

CMesCondSetDlg::CMesCondSetDlg(CDialogLogic* pParentWnd) : CDialogLogic(IDD_CONDITIONS, pParentWnd) {
    AddControls({{kTargetGroup, Kind::Group, u8"計測対象", 0, 0, 3},
                 {kCh1Label, Kind::Label, "CH1", 1, 0},
                 {IDC_CH1_AXIS, Kind::Combo, "", 1, 1},
                 {IDC_CH1_DATA, Kind::Combo, "", 1, 2},
                 {kCh2Label, Kind::Label, "CH2", 2, 0},
                 {IDC_CH2_AXIS, Kind::Combo, "", 2, 1},
                 {IDC_CH2_DATA, Kind::Combo, "", 2, 2, 1, platform::uikit::kStyleDisabled},
                 {kSamplingGroup, Kind::Group, u8"ｻﾝﾌﾟﾘﾝｸﾞ条件", 3, 0, 3},
                 {kCycleLabel, Kind::Label, u8"ｻﾝﾌﾟﾘﾝｸﾞ周期", 4, 0},
                 {IDC_SAMPLING_CYCLE, Kind::Combo, "", 4, 1},
                 {kCycleUnit, Kind::Label, "[ms]", 4, 2},
                 {IDC_MEASURED_RADIUS, Kind::Check, u8"実測値半径補正", 5, 0, 3},
                 {IDOK, Kind::Button, "OK", 6, 1, 1, platform::uikit::kStyleDefault},
                 {IDCANCEL, Kind::Button, u8"ｷｬﾝｾﾙ", 6, 2}});
}

CMesCondSetDlg::~CMesCondSetDlg() = default;

int CMesCondSetDlg::SetData(framework::CAdjustInfoAry* axes, measure::CMesSamplingInfo* conditions) {
    if (axes == nullptr || conditions == nullptr) return 0;
    m_pAxes = axes;
    m_pConditions = conditions;
    return 1;
}

void CMesCondSetDlg::FillAxisCombo(UINT id, int serialAxis) {
    CControlState& c = Controls();
    c.ResetContent(id);
    c.AddString(id, "");
    const int first = serialAxis < m_pAxes->GetSize() && serialAxis >= 0 ? serialAxis : 0;
    const int system = m_pAxes->GetSize() > 0 ? PartSystemOf(m_pAxes->GetAt(first).m_strName) : 0;
    for (int a = 0; a < m_pAxes->GetSize(); ++a) {
        if (PartSystemOf(m_pAxes->GetAt(a).m_strName) == system) c.AddString(id, m_pAxes->GetAt(a).m_strName);
    }
}

BOOL CMesCondSetDlg::OnInitDialog() {
    CDialogLogic::OnInitDialog();
    SetWindowText(LoadText(IDS_CAPTION));
    CControlState& c = Controls();
    const measure::CSampItemInfo first = m_pConditions->m_aryItems.GetAt(0);
    const measure::CSampItemInfo second = m_pConditions->m_aryItems.GetAt(1);
    // Only the axes of the first channel's part system are offered.
    const int anchor = first.m_iAxis >= 0 && first.m_iAxis < m_pAxes->GetSize() ? first.m_iAxis : 0;
    const int system = m_pAxes->GetSize() > 0 ? PartSystemOf(m_pAxes->GetAt(anchor).m_strName) : 0;
    m_iAxisOffset = 0;
    for (int a = 0; a < anchor; ++a) {
        if (PartSystemOf(m_pAxes->GetAt(a).m_strName) != system) ++m_iAxisOffset;
    }
    FillAxisCombo(IDC_CH1_AXIS, anchor);
    FillAxisCombo(IDC_CH2_AXIS, anchor);
    const auto select_axis = [&](UINT id, int serialAxis) {
        const int entry = serialAxis - m_iAxisOffset + 1;
        c.SetCurSel(id, entry >= 0 && entry < c.GetCount(id) ? entry : 0);
    };
    select_axis(IDC_CH1_AXIS, first.m_iAxis);
    select_axis(IDC_CH2_AXIS, second.m_iAxis);

    for (const UINT id : {IDC_CH1_DATA, IDC_CH2_DATA}) {
        c.ResetContent(id);
        c.AddString(id, "");
        c.AddString(id, LoadText(IDS_POSITION_COMMAND));
        c.AddString(id, LoadText(IDS_POSITION_FEEDBACK));
    }
    c.ResetContent(IDC_SAMPLING_CYCLE);
    for (int n = 1; n <= kMostCycles; ++n) {
        CString text;
        text.Format("%.1f", std::floor(n * kSamplingPeriodMs * 10.0) / 10.0);
        c.AddString(IDC_SAMPLING_CYCLE, text);
    }
    c.SetCurSel(IDC_SAMPLING_CYCLE, m_pConditions->m_iSmpCycle - 1);
    const int data = first.m_iDataType == measure::kDataPositionCommand    ? kCommandEntry
                     : first.m_iDataType == measure::kDataPositionFeedback ? kFeedbackEntry
                                                                           : 0;
    c.SetCurSel(IDC_CH1_DATA, data);
    c.SetCurSel(IDC_CH2_DATA, data);
    CheckDlgButton(IDC_MEASURED_RADIUS, m_pConditions->m_iAutoRadius);
    UpdateOkButton();
    return TRUE;
}

void CMesCondSetDlg::UpdateOkButton() {
    const CControlState& c = Controls();
    bool filled = true;
    for (const UINT id : {IDC_CH1_AXIS, IDC_CH2_AXIS, IDC_CH1_DATA, IDC_CH2_DATA}) {
        const int sel = c.GetCurSel(id);
        if (sel < 0 || c.GetItemText(id, sel).IsEmpty()) filled = false;
    }
    EnableControl(IDOK, filled ? TRUE : FALSE);
    EnableControl(IDC_CH2_DATA, FALSE);
}

void CMesCondSetDlg::OnSelChange(UINT id) {
    if (id == IDC_CH1_DATA) Controls().SetCurSel(IDC_CH2_DATA, Controls().GetCurSel(IDC_CH1_DATA));
    if (id == IDC_CH1_AXIS || id == IDC_CH2_AXIS || id == IDC_CH1_DATA) UpdateOkButton();
}

int CMesCondSetDlg::DataCodeOf(UINT id) const {
    const CString text = Controls().GetItemText(id, Controls().GetCurSel(id));
    if (text == LoadText(IDS_POSITION_COMMAND)) return measure::kDataPositionCommand;
    if (text == LoadText(IDS_POSITION_FEEDBACK)) return measure::kDataPositionFeedback;
    return -1;
}

void CMesCondSetDlg::OnOK() {
    const CControlState& c = Controls();
    const int sel1 = c.GetCurSel(IDC_CH1_AXIS);
    const int sel2 = c.GetCurSel(IDC_CH2_AXIS);
    const CString name1 = c.GetItemText(IDC_CH1_AXIS, sel1);
    const CString name2 = c.GetItemText(IDC_CH2_AXIS, sel2);
    if (framework::CheckAmpConnection(m_iAxisOffset + sel1 - 1, name1) != 0) return;
    if (framework::CheckAmpConnection(m_iAxisOffset + sel2 - 1, name2) != 0) return;
    if (name1 == name2) {
        AfxMessageBox(LoadText(IDS_SAME_AXIS), MB_ICONSTOP);
        return;
    }
    const int system = PartSystemOf(name1);
    int state = 0;
    if (framework::Kvtif().CheckTuningExecReady(system - 1, sel1 - 1, &state) != 0) {
        AfxMessageBox(LoadText(IDS_NC_LINK_FAILED), MB_ICONSTOP);
        return;
    }
    if (state != 0) {
        CString text;
        text.Format(LoadText(IDS_MEMORY_MODE).GetString(), system);
        AfxMessageBox(text, MB_ICONSTOP);
        return;
    }
    measure::CSampItemInfo first = m_pConditions->m_aryItems.GetAt(0);
    measure::CSampItemInfo second = m_pConditions->m_aryItems.GetAt(1);
    first.m_iAxis = m_iAxisOffset + sel1 - 1;
    first.m_iDataType = DataCodeOf(IDC_CH1_DATA);
    second.m_iAxis = m_iAxisOffset + sel2 - 1;
    second.m_iDataType = DataCodeOf(IDC_CH2_DATA);
    m_pConditions->m_aryItems.SetAt(0, first);
    m_pConditions->m_aryItems.SetAt(1, second);
    m_pConditions->m_iSmpCycle = c.GetCurSel(IDC_SAMPLING_CYCLE) + 1;
    m_pConditions->m_iAutoRadius = IsDlgButtonChecked(IDC_MEASURED_RADIUS) != 0 ? 1 : 0;
    EndDialog(IDOK);
}

}  // namespace roundness
