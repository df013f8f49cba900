// plugins/ramptune/details_dlg.cpp
#include "plugins/ramptune/details_dlg.h"

#include <cstdlib>

#include "platform/message_box.h"
#include "plugin_framework/nc_info.h"
#include "plugin_libs/position_loop_result/range_message.h"
#include "plugins/ramptune/strings.h"

namespace ramptune {

namespace {

using platform::uikit::Kind;
// These limits govern the spin ranges, the arrow steps and IsPercent. The range messages in OnOK
// repeat them as the texts "1" and "100", so both places have to change together.
constexpr int kLeastPercent = 1;
constexpr int kMostPercent = 100;
constexpr int kSpinStep = 5;

// Ties a spin to the edit whose number it steps.
struct SpinEdit {
    UINT spin;
    UINT edit;
};
// OnInitDialog and OnDeltaPos both walk this table, so a further percentage needs a row here to
// get its range and its arrow steps.
constexpr SpinEdit kSpins[] = {{IDC_FIXED_SPIN, IDC_FIXED_EDIT},
                               {IDC_TARGET_SPIN, IDC_TARGET_EDIT},
                               {IDC_SCURVE_SPIN, IDC_SCURVE_EDIT}};

}  // namespace

CAccelDetailsDlg::CAccelDetailsDlg(CDialogLogic* pParentWnd) : CDialogLogic(IDD_ACCEL_DETAILS, pParentWnd) {
    AddControls({{IDC_FIXED_GROUP, Kind::Group, u8"時定数固定", 0, 0, 3},
                 {IDC_FIXED_LABEL, Kind::Label, u8"電流の上限値 ％ ：", 1, 0},
                 {IDC_FIXED_EDIT, Kind::Edit, "", 1, 1},
                 {IDC_FIXED_SPIN, Kind::Spin, "", 1, 2},
                 {IDC_FIXED_NOTE, Kind::Label, u8"測定の結果｢電流の上限値％｣を超えた場合に限り\n時定数調整を行います｡", 2, 0, 3},
                 {IDC_TARGET_GROUP, Kind::Group, u8"目標電流固定", 3, 0, 3},
                 {IDC_TARGET_LABEL, Kind::Label, u8"電流の上限値 ％ ：", 4, 0},
                 {IDC_TARGET_EDIT, Kind::Edit, "", 4, 1},
                 {IDC_TARGET_SPIN, Kind::Spin, "", 4, 2},
                 {IDC_TARGET_NOTE, Kind::Label,
                  u8"調整目標とする電流をｱﾝﾌﾟの最大電流に対する\n％表示で設定してください｡（推奨値：70％）", 5, 0, 3},
                 {IDC_COMMON_GROUP, Kind::Group, u8"共通", 6, 0, 3},
                 {IDC_SCURVE_CHECK, Kind::Check, u8"S字ﾌｨﾙﾀ（第2時定数）の設定", 7, 0, 3},
                 {IDC_SCURVE_LABEL, Kind::Label, u8"第1時定数に対する比％ ：", 8, 0},
                 {IDC_SCURVE_EDIT, Kind::Edit, "", 8, 1},
                 {IDC_SCURVE_SPIN, Kind::Spin, "", 8, 2},
                 {IDOK, Kind::Button, "OK", 9, 1, 1, platform::uikit::kStyleDefault},
                 {IDCANCEL, Kind::Button, u8"ｷｬﾝｾﾙ", 9, 2}});
}

// Keeps only a pointer to the caller's record, which the handlers use without a null check. The
// dialog therefore has to be opened through here, not by a bare DoModal.
INT_PTR CAccelDetailsDlg::RunDetails(AccelDetails& details) {
    m_pDetails = &details;
    return DoModal();
}

BOOL CAccelDetailsDlg::OnInitDialog() {
    CDialogLogic::OnInitDialog();
    SetWindowText(u8"時定数調整詳細");
    const AccelDetails& d = *m_pDetails;
    SetDlgItemText(IDC_FIXED_EDIT, d.fixedPercent);
    SetDlgItemText(IDC_TARGET_EDIT, d.targetPercent);
    SetDlgItemText(IDC_SCURVE_EDIT, d.sCurvePercent);
    // Runs after the edits are filled, because each spin takes its starting position from the text
    // of its edit.
    for (const SpinEdit& s : kSpins) {
        Controls().SetRange(s.spin, kLeastPercent, kMostPercent);
        Controls().SetPos(s.spin, std::atoi(Controls().GetText(s.edit)));
    }
    CheckDlgButton(IDC_SCURVE_CHECK, d.sCurve != 0 ? 1 : 0);
    // Comes last, since it reads the S-curve check box and the texts set above.
    UpdateControls();
    return TRUE;
}

// Enables just the group that belongs to the basis, which cannot change while this dialog is open.
// OK is held back only by an empty field that counts; the range is left to OnOK, so a half-typed
// number raises no message.
void CAccelDetailsDlg::UpdateControls() {
    const BOOL fixed = m_pDetails->basis == 0 ? TRUE : FALSE;
    const BOOL target = m_pDetails->basis == 1 ? TRUE : FALSE;
    for (UINT id : {IDC_FIXED_EDIT, IDC_FIXED_GROUP, IDC_FIXED_LABEL, IDC_FIXED_SPIN, IDC_FIXED_NOTE})
        EnableControl(id, fixed);
    for (UINT id : {IDC_TARGET_EDIT, IDC_TARGET_GROUP, IDC_TARGET_LABEL, IDC_TARGET_SPIN, IDC_TARGET_NOTE})
        EnableControl(id, target);
    const bool sCurve = IsDlgButtonChecked(IDC_SCURVE_CHECK) != 0;
    for (UINT id : {IDC_SCURVE_EDIT, IDC_SCURVE_SPIN, IDC_SCURVE_LABEL}) EnableControl(id, sCurve ? TRUE : FALSE);
    // A basis other than 1 counts as time constant fixed, the same choice OnOK makes.
    const UINT basisEdit = m_pDetails->basis == 1 ? IDC_TARGET_EDIT : IDC_FIXED_EDIT;
    const bool ok = !Controls().GetText(basisEdit).IsEmpty() &&
                    (!sCurve || !Controls().GetText(IDC_SCURVE_EDIT).IsEmpty());
    EnableControl(IDOK, ok ? TRUE : FALSE);
}

void CAccelDetailsDlg::OnClicked(UINT id) {
    if (id == IDC_SCURVE_CHECK) UpdateControls();
    CDialogLogic::OnClicked(id);
}

void CAccelDetailsDlg::OnChange(UINT id) {
    if (id == IDC_FIXED_EDIT || id == IDC_TARGET_EDIT || id == IDC_SCURVE_EDIT) UpdateControls();
}

// Returns FALSE once the new number is written to the edit here, and TRUE for a spin that is not
// in the table.
BOOL CAccelDetailsDlg::OnDeltaPos(UINT id, int, int delta) {
    for (const SpinEdit& s : kSpins) {
        if (id != s.spin) continue;
        const int value = std::atoi(Controls().GetText(s.edit));
        // The typed text may be empty or out of range, so it is brought into 1 to 100 before the
        // step is worked out: an empty edit reads as 0 and becomes 1, while 250 becomes 100.
        const int clamped = value < kLeastPercent ? kLeastPercent : (value > kMostPercent ? kMostPercent : value);
        const int next = clamped + framework::SnapSpinDelta(delta, clamped, kSpinStep, kLeastPercent, kMostPercent);
        // Limits the sum once more, so the edit receives 1 to 100 whatever step came back.
        SetDlgItemInt(s.edit, next < kLeastPercent ? kLeastPercent : (next > kMostPercent ? kMostPercent : next));
        return FALSE;
    }
    return TRUE;
}

int CAccelDetailsDlg::IsPercent(UINT edit) const {
    const CString text = Controls().GetText(edit);
    int points = 0;
    // The text is tested before the conversion because atoi stops at the first character that is
    // not a digit and would take "12x" as 12. A nonzero points count is refused as well.
    if (framework::IsValidNumberText(text, 0, points, 0) == 0 || points != 0) return 0;
    const int value = std::atoi(text);
    return value >= kLeastPercent && value <= kMostPercent ? 1 : 0;
}

// Both checks come before the first write to the record, so a refused value leaves it untouched
// and the dialog open.
void CAccelDetailsDlg::OnOK() {
    AccelDetails& d = *m_pDetails;
    // Only the edit of the current basis is checked. The other one is disabled and still holds the
    // text it was handed.
    if (IsPercent(d.basis == 1 ? IDC_TARGET_EDIT : IDC_FIXED_EDIT) == 0) {
        AfxMessageBox(placegain::FormatRangeMessage(IDS_CURRENT_RANGE, "1", "100").GetString(), MB_OK | MB_ICONWARNING);
        return;
    }
    const int sCurve = IsDlgButtonChecked(IDC_SCURVE_CHECK) != 0 ? 1 : 0;
    // The ratio is checked only while its switch is on; with the switch off its text is stored as
    // it stands.
    if (sCurve != 0 && IsPercent(IDC_SCURVE_EDIT) == 0) {
        AfxMessageBox(placegain::FormatRangeMessage(IDS_SCURVE_RANGE, "1", "100").GetString(), MB_OK | MB_ICONWARNING);
        return;
    }
    d.fixedPercent = Controls().GetText(IDC_FIXED_EDIT);
    d.targetPercent = Controls().GetText(IDC_TARGET_EDIT);
    d.sCurvePercent = Controls().GetText(IDC_SCURVE_EDIT);
    d.sCurve = sCurve;
    EndDialog(IDOK);
}

}  // namespace ramptune
