// plugins/roundness/mes_cond_set_dlg.cpp
#include "plugins/roundness/mes_cond_set_dlg.h"

#include "platform/message_box.h"
#include "plugin_framework/adjust_info.h"
#include "plugin_framework/nc_info.h"
#include "plugin_framework/strings.h"
#include "plugin_libs/measurement/condition_lists.h"
#include "plugin_libs/measurement/mes_sampling_info.h"
#include "plugin_libs/measurement/samp_item_info.h"
#include "plugins/roundness/strings.h"

namespace roundness {

namespace {

using framework::LoadText;
using platform::uikit::Kind;

constexpr UINT kTargetGroup = 7000;
constexpr UINT kSamplingGroup = 7004;
// The dialog's static texts; each control needs an id of its own.
constexpr UINT kCh1Label = 7001;
constexpr UINT kCh2Label = 7002;

}  // namespace

// Rows are numbered by hand from 0 to 6, and the numbers passed to AddCycleRow and AddOkCancelRow
// continue the same grid, so inserting a row means renumbering every row below it. The CH2 data
// combo starts disabled because it mirrors the CH1 choice.
CMesCondSetDlg::CMesCondSetDlg(CDialogLogic* pParentWnd) : CConditionDialog(IDD_CONDITIONS, pParentWnd) {
    AddControls({{kTargetGroup, Kind::Group, u8"計測対象", 0, 0, 3},
                 {kCh1Label, Kind::Label, "CH1", 1, 0},
                 {IDC_CH1_AXIS, Kind::Combo, "", 1, 1},
                 {IDC_CH1_DATA, Kind::Combo, "", 1, 2},
                 {kCh2Label, Kind::Label, "CH2", 2, 0},
                 {IDC_CH2_AXIS, Kind::Combo, "", 2, 1},
                 {IDC_CH2_DATA, Kind::Combo, "", 2, 2, 1, platform::uikit::kStyleDisabled},
                 {kSamplingGroup, Kind::Group, u8"ｻﾝﾌﾟﾘﾝｸﾞ条件", 3, 0, 3}});
    AddCycleRow(IDC_SAMPLING_CYCLE, 4);
    AddControls({{IDC_MEASURED_RADIUS, Kind::Check, u8"実測値半径補正", 5, 0, 3}});
    AddOkCancelRow(6);
}

CMesCondSetDlg::~CMesCondSetDlg() = default;

// Needs m_pConditions to be set and to hold items 0 and 1 before the dialog opens. Each combo is
// filled before its entry is selected, since a selection needs a list to point into.
BOOL CMesCondSetDlg::OnInitDialog() {
    CDialogLogic::OnInitDialog();
    SetWindowText(LoadText(framework::IDS_PLUGIN_NAME));
    CControlState& c = Controls();
    // Both items are local copies, so choices made in the dialog do not touch the sheet's
    // conditions until OnOK writes them back.
    const measure::CSampItemInfo first = m_pConditions->m_aryItems.GetAt(0);
    const measure::CSampItemInfo second = m_pConditions->m_aryItems.GetAt(1);
    // Only the axes of the first channel's part system are offered.
    FillAxisList(IDC_CH1_AXIS, first.m_iAxis);
    FillAxisList(IDC_CH2_AXIS, first.m_iAxis);
    SelectAxis(IDC_CH1_AXIS, first.m_iAxis);
    SelectAxis(IDC_CH2_AXIS, second.m_iAxis);
    FillPositionDataList(IDC_CH1_DATA);
    FillPositionDataList(IDC_CH2_DATA);
    FillCycleList(IDC_SAMPLING_CYCLE);
    // Both data combos take the first channel's signal, whatever type the second item has stored.
    const int data = PositionDataEntry(first.m_iDataType);
    c.SetCurSel(IDC_CH1_DATA, data);
    c.SetCurSel(IDC_CH2_DATA, data);
    CheckDlgButton(IDC_MEASURED_RADIUS, m_pConditions->m_iAutoRadius);
    // Comes after the selections, because it judges the texts they leave in the combos.
    UpdateOkButton();
    return TRUE;
}

// OK is enabled only while both axis combos and both data combos show a text; one empty selection
// is enough to disable it.
void CMesCondSetDlg::UpdateOkButton() {
    bool filled = true;
    for (const UINT id : {IDC_CH1_AXIS, IDC_CH2_AXIS, IDC_CH1_DATA, IDC_CH2_DATA}) {
        if (measure::SelectedText(Controls(), id).IsEmpty()) filled = false;
    }
    EnableControl(IDOK, filled ? TRUE : FALSE);
    // Applied on every update, so the CH2 data combo stays locked to the CH1 choice.
    EnableControl(IDC_CH2_DATA, FALSE);
}

void CMesCondSetDlg::OnSelChange(UINT id) {
    // The mirroring has to come before UpdateOkButton, which also reads the CH2 data text. Copying
    // the index works because both lists are filled by the same call.
    if (id == IDC_CH1_DATA) Controls().SetCurSel(IDC_CH2_DATA, Controls().GetCurSel(IDC_CH1_DATA));
    if (id == IDC_CH1_AXIS || id == IDC_CH2_AXIS || id == IDC_CH1_DATA) UpdateOkButton();
}

// Each failed check returns early with the dialog still open and the conditions unchanged; writing
// starts only after the last check has passed.
void CMesCondSetDlg::OnOK() {
    const CControlState& c = Controls();
    const int sel1 = c.GetCurSel(IDC_CH1_AXIS);
    const int sel2 = c.GetCurSel(IDC_CH2_AXIS);
    const CString name1 = measure::SelectedText(c, IDC_CH1_AXIS);
    const CString name2 = measure::SelectedText(c, IDC_CH2_AXIS);
    if (framework::CheckAmpConnection(SerialAxisOf(sel1), name1) != 0) return;
    if (framework::CheckAmpConnection(SerialAxisOf(sel2), name2) != 0) return;
    // Two channels on one axis cannot trace a circle, so equal names are refused with a message.
    if (name1 == name2) {
        AfxMessageBox(LoadText(IDS_SAME_AXIS), MB_ICONSTOP);
        return;
    }
    if (measure::CheckReadyToMeasure(name1, sel1) != 0) return;
    // The items are read again, changed and set back whole, so the fields this dialog does not
    // edit keep their values.
    measure::CSampItemInfo first = m_pConditions->m_aryItems.GetAt(0);
    measure::CSampItemInfo second = m_pConditions->m_aryItems.GetAt(1);
    first.m_iAxis = SerialAxisOf(sel1);
    first.m_iDataType = PositionDataCode(IDC_CH1_DATA, measure::kDataPositionCommand, measure::kDataPositionFeedback);
    second.m_iAxis = SerialAxisOf(sel2);
    second.m_iDataType = PositionDataCode(IDC_CH2_DATA, measure::kDataPositionCommand, measure::kDataPositionFeedback);
    m_pConditions->m_aryItems.SetAt(0, first);
    m_pConditions->m_aryItems.SetAt(1, second);
    m_pConditions->m_iSmpCycle = ChosenCycle(IDC_SAMPLING_CYCLE);
    m_pConditions->m_iAutoRadius = IsDlgButtonChecked(IDC_MEASURED_RADIUS) != 0 ? 1 : 0;
    EndDialog(IDOK);
}

}  // namespace roundness
