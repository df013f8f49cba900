// plugin_libs/lost_motion_pages/lostmotion_select_info_dlg.cpp
#include "plugin_libs/lost_motion_pages/lostmotion_select_info_dlg.h"

#include "plugin_framework/strings.h"
#include "plugin_framework/wizard_start.h"

namespace backlash {

namespace {

using platform::uikit::Kind;

}  // namespace

// Lets the user pick an axis and its two items, and writes them to the target table only after OK.
// EditEntry keeps the table and index and runs the dialog, OnInitDialog fills the combo from them,
// and LoadItems shows the chosen entry's items in the check boxes. A new axis reloads the boxes,
// and a click on a box decides again whether OK is enabled. The variant is held by reference and
// must outlive the dialog.
CLostMotionSelectInfoDlg::CLostMotionSelectInfoDlg(const LostMotionVariant& variant, CDialogLogic* pParentWnd)
    : CDialogLogic(IDD_LOSTMOTION_SELECT_INFO, pParentWnd), m_Variant(variant) {
    AddControls({{0, Kind::Label, u8"軸", 0, 0},
                 {IDC_TARGET_COMBO, Kind::Combo, "", 0, 1},
                 {variant.lostMotionCheck, Kind::Check, u8"ﾛｽﾄﾓｰｼｮﾝ補正", 1, 0, 2},
                 {variant.torqueOffsetCheck, Kind::Check, u8"ﾄﾙｸｵﾌｾｯﾄ", 2, 0, 2},
                 {IDOK, Kind::Button, "OK", 3, 0, 1, platform::uikit::kStyleDefault},
                 {IDCANCEL, Kind::Button, u8"ｷｬﾝｾﾙ", 3, 1}});
}

int CLostMotionSelectInfoDlg::EditEntry(framework::CAdjustInfoAry& targets, int index) {
    // Both are set before DoModal because OnInitDialog takes the title and the combo's content
    // from them.
    m_pTargets = &targets;
    m_nIndex = index;
    if (DoModal() != IDOK) return 0;
    // Read after the dialog has closed, so the controls must still hold the user's choice here.
    const int chosen = ChosenEntry();
    if (chosen < 0) return 0;
    framework::CAdjustInfo& e = targets[chosen];
    e.m_nSelected = 1;
    LostMotionItem(e) = IsDlgButtonChecked(m_Variant.lostMotionCheck) != 0 ? 1 : 0;
    TorqueOffsetItem(e) = IsDlgButtonChecked(m_Variant.torqueOffsetCheck) != 0 ? 1 : 0;
    // Confirming drops the third item even if nothing else changed: {1, 1, 1} becomes {1, 1, 0},
    // so AxisState 4 is saved as 1.
    ThirdItem(e) = 0;
    return 1;
}

int CLostMotionSelectInfoDlg::ChosenEntry() const {
    return m_pTargets != nullptr ? framework::ChosenTarget(Controls(), IDC_TARGET_COMBO, *m_pTargets) : -1;
}

BOOL CLostMotionSelectInfoDlg::OnInitDialog() {
    CDialogLogic::OnInitDialog();
    SetWindowText(framework::LoadText(m_nIndex < 0 ? IDS_ADD_TARGET : IDS_CHANGE_TARGET));
    if (m_pTargets != nullptr) framework::FillTargetCombo(Controls(), IDC_TARGET_COMBO, *m_pTargets, m_nIndex);
    EnableControl(IDC_TARGET_COMBO, m_nIndex < 0 ? TRUE : FALSE);
    LoadItems();
    return TRUE;
}

void CLostMotionSelectInfoDlg::LoadItems() {
    // An unselected axis may still carry items, since the page's delete clears only m_nSelected;
    // the boxes then show its earlier choice.
    const int chosen = ChosenEntry();
    if (chosen >= 0) {
        const framework::CAdjustInfo& e = (*m_pTargets)[chosen];
        CheckDlgButton(m_Variant.lostMotionCheck, LostMotionItem(e) != 0 ? 1 : 0);
        CheckDlgButton(m_Variant.torqueOffsetCheck, TorqueOffsetItem(e) != 0 ? 1 : 0);
    }
    UpdateOk();
}

void CLostMotionSelectInfoDlg::UpdateOk() {
    const bool any = ChosenEntry() >= 0 && (IsDlgButtonChecked(m_Variant.lostMotionCheck) != 0 ||
                                            IsDlgButtonChecked(m_Variant.torqueOffsetCheck) != 0);
    EnableControl(IDOK, any ? TRUE : FALSE);
}

void CLostMotionSelectInfoDlg::OnSelChange(UINT id) {
    if (id == IDC_TARGET_COMBO) LoadItems();
}

void CLostMotionSelectInfoDlg::OnClicked(UINT id) {
    if (id == m_Variant.lostMotionCheck || id == m_Variant.torqueOffsetCheck) UpdateOk();
    CDialogLogic::OnClicked(id);
}

void CLostMotionSelectInfoDlg::OnOK() {
    const int chosen = ChosenEntry();
    if (chosen < 0) return;
    // Returning without EndDialog keeps the dialog open for another choice.
    if (framework::CheckTargetAxis(*m_pTargets, chosen) == 0) return;
    EndDialog(IDOK);
}

}  // namespace backlash
