// plugins/ramptune/select_info_dlg.cpp
#include "plugins/ramptune/select_info_dlg.h"

#include "platform/message_box.h"
#include "plugin_framework/nc_info.h"
#include "plugin_framework/strings.h"
#include "plugins/placegain/wizard_start.h"
#include "plugins/ramptune/strings.h"
#include "plugins/ramptune/target_fields.h"

namespace ramptune {

namespace {

using platform::uikit::Kind;
// In the order of the record's modes.
constexpr UINT kModeIds[kAccelModeCount] = {IDC_TARGET_AFTER_FAST, IDC_TARGET_AFTER_CUT, IDC_TARGET_BEFORE_FAST,
                                            IDC_TARGET_BEFORE_CUT};

CString Number(int value) {
    CString text;
    text.Format("%d", value);
    return text;
}

}  // namespace

CSelectInfoDlg::CSelectInfoDlg(CDialogLogic* pParentWnd) : CDialogLogic(IDD_ACCEL_TARGET, pParentWnd) {
    AddControls({{0, Kind::Label, u8"軸", 0, 0},
                 {IDC_TARGET_AXIS, Kind::Combo, "", 0, 1},
                 {IDC_TARGET_INTERP, Kind::Check, u8"軸補間処理実施", 1, 0, 2},
                 {IDC_TARGET_AFTER_FAST, Kind::Check, u8"補間後早送り", 2, 0},
                 {IDC_TARGET_AFTER_CUT, Kind::Check, u8"補間後切削送り", 3, 0},
                 {IDC_TARGET_DWELL_ON, Kind::Radio, u8"ﾄﾞｳｪﾙ有", 3, 1, 1, platform::uikit::kStyleGroup},
                 {IDC_TARGET_DWELL_OFF, Kind::Radio, u8"ﾄﾞｳｪﾙ無", 3, 2},
                 {IDC_TARGET_BEFORE_FAST, Kind::Check, u8"補間前早送り", 4, 0},
                 {IDC_TARGET_BEFORE_CUT, Kind::Check, u8"補間前切削送り", 5, 0},
                 {IDC_TARGET_BASIS_FIXED, Kind::Radio, u8"時定数固定", 6, 0, 1, platform::uikit::kStyleGroup},
                 {IDC_TARGET_BASIS_CURRENT, Kind::Radio, u8"目標電流固定", 6, 1},
                 {IDC_TARGET_DETAILS, Kind::Button, u8"詳細", 6, 2},
                 {IDOK, Kind::Button, "OK", 7, 1, 1, platform::uikit::kStyleDefault},
                 {IDCANCEL, Kind::Button, u8"ｷｬﾝｾﾙ", 7, 2}});
}

int CSelectInfoDlg::EditEntry(framework::CAdjustInfoAry& targets, int, int index) {
    m_pTargets = &targets;
    m_nIndex = index;
    if (DoModal() != IDOK) return 0;
    const int chosen = ChosenEntry();
    if (chosen < 0) return 0;
    framework::CAdjustInfo& e = targets[chosen];
    e.m_nSelected = 1;
    e.m_nInterpolation = IsDlgButtonChecked(IDC_TARGET_INTERP) != 0 ? 1 : 0;
    for (int m = 0; m < kAccelModeCount; ++m) e.m_anFeedMode[m] = IsDlgButtonChecked(kModeIds[m]) != 0 ? 1 : 0;
    Dwell(e) = IsDlgButtonChecked(IDC_TARGET_DWELL_ON) != 0 ? 1 : 0;
    AdjustBasis(e) = m_Details.basis;
    FixedPercent(e) = m_Details.fixedPercent;
    TargetPercent(e) = m_Details.targetPercent;
    SCurve(e) = m_Details.sCurve;
    SCurvePercent(e) = m_Details.sCurvePercent;
    return 1;
}

int CSelectInfoDlg::ChosenEntry() const {
    return m_pTargets != nullptr ? placegain::ChosenTarget(Controls(), IDC_TARGET_AXIS, *m_pTargets) : -1;
}

BOOL CSelectInfoDlg::OnInitDialog() {
    CDialogLogic::OnInitDialog();
    const bool adding = m_nIndex < 0;
    SetWindowText(framework::LoadText(adding ? IDS_ADD : IDS_CHANGE));
    if (m_pTargets != nullptr) placegain::FillTargetCombo(Controls(), IDC_TARGET_AXIS, *m_pTargets, m_nIndex);
    LoadEntry();
    UpdateControls();
    return TRUE;
}

void CSelectInfoDlg::LoadEntry() {
    const int chosen = ChosenEntry();
    if (chosen < 0) return;
    if (m_nIndex < 0) {
        // A new target starts from the defaults, not from the choices an
        // earlier deletion kept.
        CheckDlgButton(IDC_TARGET_INTERP, 0);
        for (int m = 0; m < kAccelModeCount; ++m) CheckDlgButton(kModeIds[m], m == kAfterFast ? 1 : 0);
        CheckRadioButton(IDC_TARGET_DWELL_ON, IDC_TARGET_DWELL_OFF, IDC_TARGET_DWELL_ON);
        m_Details = AccelDetails{0, Number(kDefaultFixedPercent), Number(kDefaultTargetPercent), 0,
                                 Number(kDefaultSCurvePercent)};
    } else {
        const framework::CAdjustInfo& e = (*m_pTargets)[chosen];
        CheckDlgButton(IDC_TARGET_INTERP, e.m_nInterpolation != 0 ? 1 : 0);
        for (int m = 0; m < kAccelModeCount; ++m) CheckDlgButton(kModeIds[m], e.m_anFeedMode[m] != 0 ? 1 : 0);
        CheckRadioButton(IDC_TARGET_DWELL_ON, IDC_TARGET_DWELL_OFF,
                         Dwell(e) == 1 ? IDC_TARGET_DWELL_ON : IDC_TARGET_DWELL_OFF);
        m_Details = AccelDetails{AdjustBasis(e), FixedPercent(e), TargetPercent(e), SCurve(e), SCurvePercent(e)};
    }
    CheckRadioButton(IDC_TARGET_BASIS_FIXED, IDC_TARGET_BASIS_CURRENT,
                     m_Details.basis == 1 ? IDC_TARGET_BASIS_CURRENT : IDC_TARGET_BASIS_FIXED);
}

void CSelectInfoDlg::UpdateControls() {
    bool any = false;
    for (UINT id : kModeIds) any = any || IsDlgButtonChecked(id) != 0;
    const bool afterCut = IsDlgButtonChecked(IDC_TARGET_AFTER_CUT) != 0;
    const bool cut = afterCut || IsDlgButtonChecked(IDC_TARGET_BEFORE_CUT) != 0;
    EnableControl(IDC_TARGET_DWELL_ON, afterCut ? TRUE : FALSE);
    EnableControl(IDC_TARGET_DWELL_OFF, afterCut ? TRUE : FALSE);
    for (UINT id : {IDC_TARGET_BASIS_FIXED, IDC_TARGET_BASIS_CURRENT, IDC_TARGET_DETAILS, static_cast<UINT>(IDOK)})
        EnableControl(id, any ? TRUE : FALSE);
    // Only cutting feeds interpolate with other axes.
    EnableControl(IDC_TARGET_INTERP, cut ? TRUE : FALSE);
    if (!cut) CheckDlgButton(IDC_TARGET_INTERP, 0);
}

void CSelectInfoDlg::OnSelChange(UINT id) {
    if (id != IDC_TARGET_AXIS) return;
    LoadEntry();
    UpdateControls();
}

void CSelectInfoDlg::OnClicked(UINT id) {
    if (id == IDC_TARGET_DETAILS) {
        AccelDetails edited = m_Details;
        CAccelDetailsDlg details(this);
        if (details.RunDetails(edited) == IDOK) m_Details = edited;
        return;
    }
    if (id == IDC_TARGET_BASIS_FIXED) m_Details.basis = 0;
    if (id == IDC_TARGET_BASIS_CURRENT) m_Details.basis = 1;
    for (UINT mode : kModeIds)
        if (id == mode) UpdateControls();
    CDialogLogic::OnClicked(id);
}

void CSelectInfoDlg::OnOK() {
    const int chosen = ChosenEntry();
    if (chosen < 0) return;
    if (placegain::CheckTargetAxis(*m_pTargets, chosen) == 0) return;
    EndDialog(IDOK);
}

}  // namespace ramptune
