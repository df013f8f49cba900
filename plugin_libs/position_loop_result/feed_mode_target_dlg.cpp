// plugin_libs/position_loop_result/feed_mode_target_dlg.cpp
#include "plugin_libs/position_loop_result/feed_mode_target_dlg.h"

#include "plugin_framework/strings.h"
#include "plugin_framework/wizard_start.h"

namespace placegain {

using platform::uikit::Kind;

// Holds the shared part of a feed-mode target dialog: its controls, its start on one entry and the
// storing of the user's choice. RunOnEntry keeps the list and index first, because the caption,
// the axis list and ChosenEntry all work from them while the dialog is open. OnOK lets the dialog
// close only on an axis that passes the target check, after which RunOnEntry copies the check
// boxes into that entry. The ids are kept by reference, so the object passed in must outlive the
// dialog.
CFeedModeTargetDlg::CFeedModeTargetDlg(UINT nIDTemplate, CDialogLogic* pParentWnd, const FeedModeTargetIds& ids,
                                       const CString& basisFirst, const CString& basisSecond)
    : CDialogLogic(nIDTemplate, pParentWnd), m_Ids(ids) {
    AddControls({{0, Kind::Label, u8"軸", 0, 0},
                 {ids.axis, Kind::Combo, "", 0, 1},
                 {ids.interpolation, Kind::Check, u8"軸補間処理実施", 1, 0, 2},
                 {ids.modes[0], Kind::Check, u8"補間後早送り", 2, 0},
                 {ids.modes[1], Kind::Check, u8"補間後切削送り", 3, 0},
                 {ids.dwellOn, Kind::Radio, u8"ﾄﾞｳｪﾙ有", 3, 1, 1, platform::uikit::kStyleGroup},
                 {ids.dwellOff, Kind::Radio, u8"ﾄﾞｳｪﾙ無", 3, 2},
                 {ids.modes[2], Kind::Check, u8"補間前早送り", 4, 0},
                 {ids.modes[3], Kind::Check, u8"補間前切削送り", 5, 0},
                 {ids.basisFirst, Kind::Radio, basisFirst, 6, 0, 1, platform::uikit::kStyleGroup},
                 {ids.basisSecond, Kind::Radio, basisSecond, 6, 1},
                 {ids.details, Kind::Button, u8"詳細", 6, 2},
                 {IDOK, Kind::Button, "OK", 7, 1, 1, platform::uikit::kStyleDefault},
                 {IDCANCEL, Kind::Button, u8"ｷｬﾝｾﾙ", 7, 2}});
}

int CFeedModeTargetDlg::RunOnEntry(framework::CAdjustInfoAry& targets, int index) {
    m_pTargets = &targets;
    m_nIndex = index;
    if (DoModal() != IDOK) return -1;
    // The result follows the axis chosen in the list, which need not be the entry the dialog was
    // opened on.
    const int chosen = ChosenEntry();
    if (chosen < 0) return -1;
    framework::CAdjustInfo& e = targets[chosen];
    e.m_nSelected = 1;
    e.m_nInterpolation = IsDlgButtonChecked(m_Ids.interpolation) != 0 ? 1 : 0;
    for (int m = 0; m < kTargetFeedModes; ++m) e.m_anFeedMode[m] = IsDlgButtonChecked(m_Ids.modes[m]) != 0 ? 1 : 0;
    return chosen;
}

void CFeedModeTargetDlg::InitTargetControls(UINT addCaption, UINT changeCaption) {
    // A negative index means a new target and takes the adding caption.
    SetWindowText(framework::LoadText(Adding() ? addCaption : changeCaption));
    if (m_pTargets != nullptr) framework::FillTargetCombo(Controls(), m_Ids.axis, *m_pTargets, m_nIndex);
}

int CFeedModeTargetDlg::ChosenEntry() const {
    return m_pTargets != nullptr ? framework::ChosenTarget(Controls(), m_Ids.axis, *m_pTargets) : -1;
}

bool CFeedModeTargetDlg::IsFeedMode(UINT id) const {
    // The dwell and interpolation ids are not among the modes and give false.
    for (UINT mode : m_Ids.modes)
        if (id == mode) return true;
    return false;
}

bool CFeedModeTargetDlg::AnyFeedModeChecked() const {
    for (UINT mode : m_Ids.modes)
        if (IsDlgButtonChecked(mode) != 0) return true;
    return false;
}

void CFeedModeTargetDlg::OnOK() {
    const int chosen = ChosenEntry();
    // Returning without EndDialog keeps the dialog open, so the user can choose another axis or
    // cancel.
    if (chosen < 0) return;
    if (framework::CheckTargetAxis(*m_pTargets, chosen) == 0) return;
    EndDialog(IDOK);
}

}  // namespace placegain
