// plugins/ramptune/select_info_dlg.cpp
#include "plugins/ramptune/select_info_dlg.h"

#include "platform/message_box.h"
#include "plugin_framework/nc_info.h"
#include "plugin_framework/strings.h"
#include "plugin_libs/position_loop_result/wizard_start.h"
#include "plugins/ramptune/strings.h"
#include "plugins/ramptune/target_fields.h"

namespace ramptune {

namespace {

// The modes in the order of the record's.
static_assert(kAccelModeCount == placegain::kTargetFeedModes);
// The four mode buttons must stay in the order of m_anFeedMode, because LoadEntry uses one index
// for both.
constexpr placegain::FeedModeTargetIds kTargetIds{
    IDC_TARGET_AXIS,
    IDC_TARGET_INTERP,
    {IDC_TARGET_AFTER_FAST, IDC_TARGET_AFTER_CUT, IDC_TARGET_BEFORE_FAST, IDC_TARGET_BEFORE_CUT},
    IDC_TARGET_DWELL_ON,
    IDC_TARGET_DWELL_OFF,
    IDC_TARGET_BASIS_FIXED,
    IDC_TARGET_BASIS_CURRENT,
    IDC_TARGET_DETAILS};

// The details carry their percentages as texts, so the numeric defaults pass through here.
CString Number(int value) {
    CString text;
    text.Format("%d", value);
    return text;
}

}  // namespace

CSelectInfoDlg::CSelectInfoDlg(CDialogLogic* pParentWnd)
    : CFeedModeTargetDlg(IDD_ACCEL_TARGET, pParentWnd, kTargetIds, u8"時定数固定", u8"目標電流固定") {}

// Returns 1 after storing the choices and 0 when the dialog gave no entry, in which case nothing
// is written here. The index that RunOnEntry returns names the entry to write, not the one passed
// in.
int CSelectInfoDlg::EditEntry(framework::CAdjustInfoAry& targets, int, int index) {
    const int chosen = RunOnEntry(targets, index);
    if (chosen < 0) return 0;
    framework::CAdjustInfo& e = targets[chosen];
    // Dwell is read straight from its radio button, while the five fields below come from
    // m_Details.
    Dwell(e) = IsDlgButtonChecked(IDC_TARGET_DWELL_ON) != 0 ? 1 : 0;
    AdjustBasis(e) = m_Details.basis;
    FixedPercent(e) = m_Details.fixedPercent;
    TargetPercent(e) = m_Details.targetPercent;
    SCurve(e) = m_Details.sCurve;
    SCurvePercent(e) = m_Details.sCurvePercent;
    return 1;
}

BOOL CSelectInfoDlg::OnInitDialog() {
    CDialogLogic::OnInitDialog();
    InitTargetControls(IDS_ADD, IDS_CHANGE);
    LoadEntry();
    UpdateControls();
    return TRUE;
}

// Fills the controls and m_Details but enables nothing, so callers follow it with UpdateControls.
// Without a chosen entry everything stays as it was.
void CSelectInfoDlg::LoadEntry() {
    const int chosen = ChosenEntry();
    if (chosen < 0) return;
    if (Adding()) {
        // A new target starts from the defaults, not from the choices an
        // earlier deletion kept.
        CheckDlgButton(IDC_TARGET_INTERP, 0);
        for (int m = 0; m < kAccelModeCount; ++m) CheckDlgButton(kTargetIds.modes[m], m == kAfterFast ? 1 : 0);
        CheckRadioButton(IDC_TARGET_DWELL_ON, IDC_TARGET_DWELL_OFF, IDC_TARGET_DWELL_ON);
        m_Details = AccelDetails{0, Number(kDefaultFixedPercent), Number(kDefaultTargetPercent), 0,
                                 Number(kDefaultSCurvePercent)};
    } else {
        const framework::CAdjustInfo& e = (*m_pTargets)[chosen];
        CheckDlgButton(IDC_TARGET_INTERP, e.m_nInterpolation != 0 ? 1 : 0);
        for (int m = 0; m < kAccelModeCount; ++m) CheckDlgButton(kTargetIds.modes[m], e.m_anFeedMode[m] != 0 ? 1 : 0);
        CheckRadioButton(IDC_TARGET_DWELL_ON, IDC_TARGET_DWELL_OFF,
                         Dwell(e) == 1 ? IDC_TARGET_DWELL_ON : IDC_TARGET_DWELL_OFF);
        // m_Details is a working copy; later edits reach the entry only through EditEntry.
        m_Details = AccelDetails{AdjustBasis(e), FixedPercent(e), TargetPercent(e), SCurve(e), SCurvePercent(e)};
    }
    // Serves both branches above. A basis other than 1 shows as time constant fixed.
    CheckRadioButton(IDC_TARGET_BASIS_FIXED, IDC_TARGET_BASIS_CURRENT,
                     m_Details.basis == 1 ? IDC_TARGET_BASIS_CURRENT : IDC_TARGET_BASIS_FIXED);
}

// Derives the enabled states from the mode check boxes. Dwell can be chosen only with the cutting
// feed after interpolation, and OK, the basis and the details need at least one mode.
void CSelectInfoDlg::UpdateControls() {
    const bool any = AnyFeedModeChecked();
    const bool afterCut = IsDlgButtonChecked(IDC_TARGET_AFTER_CUT) != 0;
    const bool cut = afterCut || IsDlgButtonChecked(IDC_TARGET_BEFORE_CUT) != 0;
    EnableControl(IDC_TARGET_DWELL_ON, afterCut ? TRUE : FALSE);
    EnableControl(IDC_TARGET_DWELL_OFF, afterCut ? TRUE : FALSE);
    for (UINT id : {IDC_TARGET_BASIS_FIXED, IDC_TARGET_BASIS_CURRENT, IDC_TARGET_DETAILS, static_cast<UINT>(IDOK)})
        EnableControl(id, any ? TRUE : FALSE);
    // Only cutting feeds interpolate with other axes.
    EnableControl(IDC_TARGET_INTERP, cut ? TRUE : FALSE);
    // Clears the tick as well as disabling the box, so a target with only fast feeds cannot keep
    // it. Ticking a cutting feed again does not bring it back.
    if (!cut) CheckDlgButton(IDC_TARGET_INTERP, 0);
}

void CSelectInfoDlg::OnSelChange(UINT id) {
    if (id != IDC_TARGET_AXIS) return;
    // Loading the entry of the newly selected axis replaces choices not yet stored for the
    // previous one.
    LoadEntry();
    UpdateControls();
}

void CSelectInfoDlg::OnClicked(UINT id) {
    if (id == IDC_TARGET_DETAILS) {
        // The detail dialog works on a copy, which replaces m_Details only on OK.
        AccelDetails edited = m_Details;
        CAccelDetailsDlg details(this);
        if (details.RunDetails(edited) == IDOK) m_Details = edited;
        return;
    }
    // The basis is recorded at the click because the detail dialog picks its active group from
    // m_Details.basis.
    if (id == IDC_TARGET_BASIS_FIXED) m_Details.basis = 0;
    if (id == IDC_TARGET_BASIS_CURRENT) m_Details.basis = 1;
    if (IsFeedMode(id)) UpdateControls();
    CDialogLogic::OnClicked(id);
}

}  // namespace ramptune
