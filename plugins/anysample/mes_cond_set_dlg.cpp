// plugins/anysample/mes_cond_set_dlg.cpp
#include "plugins/anysample/mes_cond_set_dlg.h"

#include "platform/message_box.h"
#include "plugin_framework/adjust_info.h"
#include "plugin_framework/nc_info.h"
#include "plugin_framework/strings.h"
#include "plugins/measure/condition_lists.h"
#include "plugins/measure/mes_sampling_info.h"
#include "plugins/measure/samp_item_info.h"

namespace anysample {

namespace {

using framework::LoadText;
using platform::uikit::Kind;

constexpr UINT IDS_CAPTION = 1;
constexpr UINT IDS_SAME_AXIS = 216;
constexpr UINT kTargetGroup = 7000;
constexpr UINT kSamplingGroup = 7002;
// The dialog's static texts; each control needs an id of its own.
constexpr UINT kCh1Label = 7001;
constexpr UINT kCh2Label = 7003;
constexpr UINT kCycleLabel = 7005;
constexpr UINT kCycleUnit = 7006;
constexpr int kItemsPerAxis = 2;  // position command and feedback

}  // namespace

CMesCondSetDlg::CMesCondSetDlg(CDialogLogic* pParentWnd) : CDialogLogic(IDD_CONDITIONS, pParentWnd) {
    AddControls({{kTargetGroup, Kind::Group, u8"計測対象", 0, 0, 3},
                 {kCh1Label, Kind::Label, "CH1", 1, 0},
                 {IDC_CH1_AXIS, Kind::Combo, "", 1, 1},
                 {kCh2Label, Kind::Label, "CH2", 2, 0},
                 {IDC_CH2_AXIS, Kind::Combo, "", 2, 1},
                 {kSamplingGroup, Kind::Group, u8"ｻﾝﾌﾟﾘﾝｸﾞ条件", 3, 0, 3},
                 {kCycleLabel, Kind::Label, u8"ｻﾝﾌﾟﾘﾝｸﾞ周期", 4, 0},
                 {IDC_SAMPLING_CYCLE, Kind::Combo, "", 4, 1},
                 {kCycleUnit, Kind::Label, "[ms]", 4, 2},
                 {IDOK, Kind::Button, "OK", 5, 1, 1, platform::uikit::kStyleDefault},
                 {IDCANCEL, Kind::Button, u8"ｷｬﾝｾﾙ", 5, 2}});
}

CMesCondSetDlg::~CMesCondSetDlg() = default;

int CMesCondSetDlg::SetData(framework::CAdjustInfoAry* axes, measure::CMesSamplingInfo* conditions) {
    if (axes == nullptr || conditions == nullptr) return 0;
    m_pAxes = axes;
    m_pConditions = conditions;
    return 1;
}

BOOL CMesCondSetDlg::OnInitDialog() {
    CDialogLogic::OnInitDialog();
    SetWindowText(LoadText(IDS_CAPTION));
    CControlState& c = Controls();
    const measure::CSampItemInfoAry& items = m_pConditions->m_aryItems;
    const int first = items.GetSize() > 0 ? items.GetAt(0).m_iAxis : -1;
    const int second = items.GetSize() > 1 ? items.GetAt(1).m_iAxis : -1;
    m_iAxisOffset = measure::FillAxisList(c, IDC_CH1_AXIS, *m_pAxes, first);
    measure::FillAxisList(c, IDC_CH2_AXIS, *m_pAxes, first);
    const auto select_axis = [&](UINT id, int serialAxis) {
        const int entry = serialAxis - m_iAxisOffset + 1;
        c.SetCurSel(id, entry >= 1 && entry < c.GetCount(id) ? entry : 0);
    };
    select_axis(IDC_CH1_AXIS, first);
    select_axis(IDC_CH2_AXIS, second);
    measure::FillCycleList(c, IDC_SAMPLING_CYCLE);
    c.SetCurSel(IDC_SAMPLING_CYCLE, m_pConditions->m_iSmpCycle - 1);
    UpdateOkButton();
    return TRUE;
}

// Both axes must be chosen: with one the trajectory has no second coordinate.
void CMesCondSetDlg::UpdateOkButton() {
    const bool both = !measure::SelectedText(Controls(), IDC_CH1_AXIS).IsEmpty() &&
                      !measure::SelectedText(Controls(), IDC_CH2_AXIS).IsEmpty();
    EnableControl(IDOK, both ? TRUE : FALSE);
}

void CMesCondSetDlg::OnSelChange(UINT id) {
    if (id == IDC_CH1_AXIS || id == IDC_CH2_AXIS) UpdateOkButton();
}

void CMesCondSetDlg::OnOK() {
    const CControlState& c = Controls();
    const int sel1 = c.GetCurSel(IDC_CH1_AXIS);
    const int sel2 = c.GetCurSel(IDC_CH2_AXIS);
    const CString name1 = measure::SelectedText(c, IDC_CH1_AXIS);
    const CString name2 = measure::SelectedText(c, IDC_CH2_AXIS);
    if (name1.IsEmpty() || name2.IsEmpty()) return;
    if (framework::CheckAmpConnection(m_iAxisOffset + sel1 - 1, name1) != 0) return;
    if (framework::CheckAmpConnection(m_iAxisOffset + sel2 - 1, name2) != 0) return;
    if (name1 == name2) {
        AfxMessageBox(LoadText(IDS_SAME_AXIS), MB_ICONSTOP);
        return;
    }
    if (measure::CheckReadyToMeasure(name1, sel1) != 0) return;
    measure::CSampItemInfoAry& items = m_pConditions->m_aryItems;
    items.RemoveAll();
    for (const int serial : {m_iAxisOffset + sel1 - 1, m_iAxisOffset + sel2 - 1}) {
        for (int k = 0; k < kItemsPerAxis; ++k) {
            measure::CSampItemInfo item;
            item.m_iAxis = serial;
            items.Add(item);
        }
    }
    m_pConditions->m_iSmpCycle = c.GetCurSel(IDC_SAMPLING_CYCLE) + 1;
    EndDialog(IDOK);
}

}  // namespace anysample
