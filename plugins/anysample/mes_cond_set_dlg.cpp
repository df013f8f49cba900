// plugins/anysample/mes_cond_set_dlg.cpp
#include "plugins/anysample/mes_cond_set_dlg.h"

#include "platform/message_box.h"
#include "plugin_framework/adjust_info.h"
#include "plugin_framework/nc_info.h"
#include "plugin_framework/strings.h"
#include "plugin_libs/measurement/condition_lists.h"
#include "plugin_libs/measurement/mes_sampling_info.h"
#include "plugin_libs/measurement/samp_item_info.h"
#include "plugins/anysample/strings.h"

namespace anysample {

namespace {

using framework::LoadText;
using platform::uikit::Kind;

// Lets the operator choose two axes and a sampling cycle and writes them into the shared sampling
// conditions. The lists start from the items already there, a change of axis re-evaluates the OK
// button, and OnOK runs its checks before it touches the conditions. A refused OK therefore leaves
// the dialog open and the old conditions intact.
constexpr UINT kTargetGroup = 7000;
constexpr UINT kSamplingGroup = 7002;
// The dialog's static texts; each control needs an id of its own.
constexpr UINT kCh1Label = 7001;
constexpr UINT kCh2Label = 7003;
// Two axes with two items each make the four channels that the sheet's CreateMeasurement reads.
constexpr int kItemsPerAxis = 2;  // position command and feedback

}  // namespace

CMesCondSetDlg::CMesCondSetDlg(CDialogLogic* pParentWnd) : CConditionDialog(IDD_CONDITIONS, pParentWnd) {
    AddControls({{kTargetGroup, Kind::Group, u8"計測対象", 0, 0, 3},
                 {kCh1Label, Kind::Label, "CH1", 1, 0},
                 {IDC_CH1_AXIS, Kind::Combo, "", 1, 1},
                 {kCh2Label, Kind::Label, "CH2", 2, 0},
                 {IDC_CH2_AXIS, Kind::Combo, "", 2, 1},
                 {kSamplingGroup, Kind::Group, u8"ｻﾝﾌﾟﾘﾝｸﾞ条件", 3, 0, 3}});
    AddCycleRow(IDC_SAMPLING_CYCLE, 4);
    AddOkCancelRow(5);
}

CMesCondSetDlg::~CMesCondSetDlg() = default;

BOOL CMesCondSetDlg::OnInitDialog() {
    CDialogLogic::OnInitDialog();
    SetWindowText(LoadText(framework::IDS_PLUGIN_NAME));
    const measure::CSampItemInfoAry& items = m_pConditions->m_aryItems;
    // Expects the list as PrepareConditions leaves it, one item per axis, so index 1 is the second
    // axis. In the list OnOK writes, index 1 is the first axis's feedback. A missing item gives
    // -1.
    const int first = items.GetSize() > 0 ? items.GetAt(0).m_iAxis : -1;
    const int second = items.GetSize() > 1 ? items.GetAt(1).m_iAxis : -1;
    FillAxisList(IDC_CH1_AXIS, first);
    // Filled for the first axis as well, not for the second, so both lists offer the axes of the
    // same part system.
    FillAxisList(IDC_CH2_AXIS, first);
    SelectAxis(IDC_CH1_AXIS, first);
    SelectAxis(IDC_CH2_AXIS, second);
    FillCycleList(IDC_SAMPLING_CYCLE);
    // Has to follow the selections, since it reads the chosen texts.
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
    if (framework::CheckAmpConnection(SerialAxisOf(sel1), name1) != 0) return;
    if (framework::CheckAmpConnection(SerialAxisOf(sel2), name2) != 0) return;
    if (name1 == name2) {
        AfxMessageBox(LoadText(IDS_SAME_AXIS), MB_ICONSTOP);
        return;
    }
    if (measure::CheckReadyToMeasure(name1, sel1) != 0) return;
    measure::CSampItemInfoAry& items = m_pConditions->m_aryItems;
    // Cleared only now that no check can return early any more.
    items.RemoveAll();
    // Serial axes 0 and 1 become the items 0, 0, 1, 1: command and feedback of the first axis,
    // then of the second, the order in which the measurement fixes its data codes.
    for (const int serial : {SerialAxisOf(sel1), SerialAxisOf(sel2)}) {
        for (int k = 0; k < kItemsPerAxis; ++k) {
            measure::CSampItemInfo item;
            item.m_iAxis = serial;
            items.Add(item);
        }
    }
    m_pConditions->m_iSmpCycle = ChosenCycle(IDC_SAMPLING_CYCLE);
    EndDialog(IDOK);
}

}  // namespace anysample
