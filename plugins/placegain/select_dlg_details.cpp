// plugins/placegain/select_dlg_details.cpp
#include "plugins/placegain/select_dlg_details.h"

#include <cstdlib>

#include "platform/message_box.h"
#include "plugin_framework/nc_info.h"
#include "plugin_libs/position_loop_result/range_message.h"
#include "plugins/placegain/strings.h"

namespace placegain {

namespace {

using platform::uikit::Kind;
// Edits the S-curve time constants of four feed modes, or the gain limit, in a record the caller
// owns. RunDetails stores a pointer to the record, OnInitDialog fills the controls from it, and
// UpdateControls enables them by the record's basis and by the switches. The record is changed in
// OnOK alone, after its checks have passed, so a cancelled dialog leaves it as it was. The arrays
// of ids, names and modes share one group index, so their order must stay the same.
constexpr int kMinMs = 0;
constexpr int kMaxMs = 200;
constexpr int kSpinStep = 5;
constexpr UINT kRangeIds[4] = {IDS_RANGE_AFTER_FAST, IDS_RANGE_AFTER_CUT, IDS_RANGE_BEFORE_FAST, IDS_RANGE_BEFORE_CUT};
constexpr const char8_t* kGroupNames[4] = {u8"補間後早送り", u8"補間後切削送り", u8"補間前早送り", u8"補間前切削送り"};

}  // namespace

CSelectDlgDetails::CSelectDlgDetails(CDialogLogic* pParentWnd) : CDialogLogic(IDD_SELECT_DETAILS, pParentWnd) {
    AddControl({IDC_SCURVE_FRAME, Kind::Group, u8"S字ﾌｨﾙﾀ（第2時定数）の設定", 0, 0, 4});
    AddControl({IDC_LABEL_FIXED, Kind::Label, u8"位置ｹﾞｲﾝ固定", 1, 0});
    // The groups take rows 2 to 5, and the notes below continue at row 6, so a fifth group would
    // need those rows moved.
    for (int g = 0; g < 4; ++g) {
        AddControl({kSwitchIds[g], Kind::Check, kGroupNames[g], 2 + g, 0});
        AddControl({kValueIds[g], Kind::Edit, "", 2 + g, 1});
        AddControl({kSpinIds[g], Kind::Spin, "", 2 + g, 2});
        AddControl({kUnitIds[g], Kind::Label, "ms", 2 + g, 3});
    }
    AddControls({{IDC_NOTE_FIXED1, Kind::Label, u8"位置ｹﾞｲﾝを固定し、S字ﾌｨﾙﾀで調整します｡", 6, 0, 4},
                 {IDC_NOTE_FIXED2, Kind::Label, u8"S字ﾌｨﾙﾀの値は0～200msです｡", 7, 0, 4},
                 {IDC_LABEL_LIMIT, Kind::Label, u8"限界調整", 8, 0},
                 {IDC_LABEL_UPPER, Kind::Label, u8"位置ｹﾞｲﾝの上限：", 9, 0},
                 {IDC_LIMIT_COMBO, Kind::Combo, "", 9, 1},
                 {IDC_NOTE_LIMIT, Kind::Label, u8"上限までの範囲で位置ｹﾞｲﾝを調整します｡", 10, 0, 4},
                 {IDOK, Kind::Button, "OK", 11, 2, 1, platform::uikit::kStyleDefault},
                 {IDCANCEL, Kind::Button, u8"ｷｬﾝｾﾙ", 11, 3}});
}

CString CSelectDlgDetails::FormatRangeMessage(UINT id, const char* low, const char* high) {
    // The namespace must be named here: without it the call would find this member again and
    // recurse without end.
    return placegain::FormatRangeMessage(id, low, high);
}

INT_PTR CSelectDlgDetails::RunDetails(DetailsRecord& record) {
    // Set before DoModal because OnInitDialog already reads the record, which must live until the
    // dialog ends.
    m_pRecord = &record;
    return DoModal();
}

BOOL CSelectDlgDetails::OnInitDialog() {
    CDialogLogic::OnInitDialog();
    SetWindowText(u8"詳細設定");
    DetailsRecord& r = *m_pRecord;
    for (int g = 0; g < 4; ++g) {
        CheckDlgButton(kSwitchIds[g], r.modes[g].sw != 0 ? 1 : 0);
        SetDlgItemText(kValueIds[g], r.modes[g].value);
        Controls().SetRange(kSpinIds[g], kMinMs, kMaxMs);
        // Text that does not start with a number, or is empty, puts the spin at 0.
        Controls().SetPos(kSpinIds[g], std::atoi(r.modes[g].value));
    }
    int selected = 0;
    for (int i = 0; i < r.choiceCount; ++i) {
        CString text;
        text.Format("%d", static_cast<int>(r.choices[i]));
        Controls().AddString(IDC_LIMIT_COMBO, text);
        // The limit is matched as text against the choice cut to an integer: "47" finds 47.0.
        // Without a match the first choice is selected.
        if (text == r.limit) selected = i;
    }
    // With no choices nothing is selected, and OnOK then keeps the old limit.
    Controls().SetCurSel(IDC_LIMIT_COMBO, r.choiceCount > 0 ? selected : -1);
    // Passing false leaves the state of OK alone while the dialog opens, even if a switched-on
    // value is empty.
    UpdateControls(false);
    return TRUE;
}

// Basis 1 enables the limit controls and disables the S-curve ones; other values do the reverse. A
// group's value, spin and unit also need its mode to be tuned and its switch to be checked.
void CSelectDlgDetails::UpdateControls(bool applyOk) {
    const DetailsRecord& r = *m_pRecord;
    const bool limit = r.basis == 1;
    for (UINT id : {IDC_SCURVE_FRAME, IDC_NOTE_FIXED1, IDC_NOTE_FIXED2, IDC_LABEL_FIXED})
        EnableControl(id, limit ? FALSE : TRUE);
    for (UINT id : {IDC_LABEL_LIMIT, IDC_LABEL_UPPER, IDC_LIMIT_COMBO, IDC_NOTE_LIMIT})
        EnableControl(id, limit ? TRUE : FALSE);
    bool ok = true;
    for (int g = 0; g < 4; ++g) {
        const bool enabled = !limit && r.modes[g].enabled != 0;
        const bool on = enabled && IsDlgButtonChecked(kSwitchIds[g]) != 0;
        EnableControl(kSwitchIds[g], enabled ? TRUE : FALSE);
        for (UINT id : {kValueIds[g], kSpinIds[g], kUnitIds[g]}) EnableControl(id, on ? TRUE : FALSE);
        // Only an empty value blocks OK here; range and format wait for OnOK.
        if (on && Controls().GetText(kValueIds[g]).IsEmpty()) ok = false;
    }
    // Under the limit basis no group counts as on, so OK depends on the combo's selection alone.
    if (limit) ok = Controls().GetCurSel(IDC_LIMIT_COMBO) >= 0;
    if (applyOk) EnableControl(IDOK, ok ? TRUE : FALSE);
}

void CSelectDlgDetails::OnClicked(UINT id) {
    for (UINT sw : kSwitchIds)
        if (id == sw) UpdateControls();
    CDialogLogic::OnClicked(id);
}

void CSelectDlgDetails::OnKillFocus(UINT id) {
    for (UINT edit : kValueIds)
        if (id == edit) UpdateControls();
}

// Typing runs the enable rule too, so that OK comes back as soon as a
// valid value is typed, not only once the edit has lost the focus.
void CSelectDlgDetails::OnChange(UINT id) {
    for (UINT edit : kValueIds)
        if (id == edit) UpdateControls();
}

BOOL CSelectDlgDetails::OnDeltaPos(UINT id, int, int delta) {
    for (int g = 0; g < 4; ++g) {
        if (id != kSpinIds[g]) continue;
        // The typed value is brought into 0 to 200 before stepping, so 250 steps from 200 and an
        // empty edit from 0. The result is clamped again before it is shown.
        const int value = std::atoi(Controls().GetText(kValueIds[g]));
        const int clamped = value < kMinMs ? kMinMs : (value > kMaxMs ? kMaxMs : value);
        const int next = clamped + framework::SnapSpinDelta(delta, clamped, kSpinStep, kMinMs, kMaxMs);
        SetDlgItemInt(kValueIds[g], next < kMinMs ? kMinMs : (next > kMaxMs ? kMaxMs : next));
        return FALSE;
    }
    return TRUE;
}

void CSelectDlgDetails::OnOK() {
    DetailsRecord& r = *m_pRecord;
    if (r.basis != 1) {
        for (int g = 0; g < 4; ++g) {
            // Groups that are not tuned or are switched off are not checked, though their text is
            // still stored below.
            if (r.modes[g].enabled == 0 || IsDlgButtonChecked(kSwitchIds[g]) == 0) continue;
            const CString text = Controls().GetText(kValueIds[g]);
            int points = 0;
            const int value = std::atoi(text);
            // The range check alone is not enough: atoi stops at the first non-digit, so "12x"
            // would pass as 12.
            if (framework::IsValidNumberText(text, 0, points, 0) == 0 || points != 0 || value < kMinMs ||
                value > kMaxMs) {
                // The limits are written out as text here and must follow kMinMs and kMaxMs.
                // Returning keeps the dialog open with the record unchanged.
                AfxMessageBox(FormatRangeMessage(kRangeIds[g], "0", "200").GetString(), MB_OK | MB_ICONWARNING);
                return;
            }
        }
    }
    for (int g = 0; g < 4; ++g) {
        r.modes[g].sw = IsDlgButtonChecked(kSwitchIds[g]) != 0 ? 1 : 0;
        r.modes[g].value = Controls().GetText(kValueIds[g]);
    }
    const int sel = Controls().GetCurSel(IDC_LIMIT_COMBO);
    if (sel >= 0) r.limit = Controls().GetItemText(IDC_LIMIT_COMBO, sel);
    EndDialog(IDOK);
}

}  // namespace placegain
