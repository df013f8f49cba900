// host/shell/dialogs/select_droop_return_dlg.cpp
#include "host/shell/dialogs/select_droop_return_dlg.h"

#include <optional>

#include "host/shell/dialogs/dialog_support.h"
#include "platform/number_text.h"

using dialogs::cp932;
using dialogs::kStaticBase;
using platform::uikit::Kind;

namespace {
// Edits an on/off flag and a width that counts as valid from 0.001 to 100000. SetValues replaces a
// width outside that range by the default, OnInitDialog shows the values and OnClicked keeps the
// flag in step with the radios. OnOK parses the width and decides whether the dialog may close.
bool width_in_range(double width) { return width >= 0.001 && width <= 100000.0; }
}  // namespace

CSelectDroopReturnDlg::CSelectDroopReturnDlg(CDialogLogic* parent) : CDialogLogic(kTemplate, parent) {
    SetWindowText(CString(u8"位置ﾄﾞﾙｰﾌﾟ表示設定"));
    AddControls({
        {kStaticBase + 1, Kind::Label, u8"折り返し表示を設定してください", 0, 0, 3},
        {kStaticBase + 2, Kind::Group, u8"折り返し表示", 1, 0, 3},
        {kOn, Kind::Radio, u8"する", 2, 0, 1, platform::uikit::kStyleGroup},
        {kOff, Kind::Radio, u8"しない", 2, 1},
        {kStaticBase + 3, Kind::Label, u8"幅", 3, 0},
        {kWidth, Kind::Edit, "", 3, 1},
        {kStaticBase + 4, Kind::Label, "[um]", 3, 2},
        {kStaticBase + 5, Kind::Label, u8"(設定範囲：0.001～100000.000)", 4, 0, 3},
        {IDOK, Kind::Button, "OK", 5, 0, 1, platform::uikit::kStyleDefault},
        {IDCANCEL, Kind::Button, u8"ｷｬﾝｾﾙ", 5, 2},
    });
}

void CSelectDroopReturnDlg::SetValues(int flag, double width, double defaultWidth) {
    const bool inRange = width_in_range(width);
    m_dDefaultWidth = defaultWidth;
    m_dWidth = inRange ? width : defaultWidth;
    m_iFlag = flag;
    // With flag 1 a width of 0 is reported and replaced by the default; with flag 0 it is replaced
    // silently. Other flags are reported and become 0.
    if (flag == 1) {
        if (!inRange) dialogs::message(dialogs::kMsgInvalidValue);
    } else if (flag != 0) {
        dialogs::message(dialogs::kMsgInvalidValue);
        m_iFlag = 0;
    }
}

BOOL CSelectDroopReturnDlg::OnInitDialog() {
    CDialogLogic::OnInitDialog();
    // Three decimals are shown and OK reads them back, so 0.0014 appears as 0.001 and is stored
    // that way.
    SetDlgItemText(kWidth, platform::numtext::format("%.3f", m_dWidth).c_str());
    CheckRadioButton(kOn, kOff, m_iFlag == 1 ? kOn : kOff);
    EnableControl(kWidth, m_iFlag == 1);
    return TRUE;
}

void CSelectDroopReturnDlg::OnClicked(UINT id) {
    if (id != kOn && id != kOff) return;
    // The flag changes at once, while the width waits for OnOK.
    m_iFlag = id == kOn ? 1 : 0;
    EnableControl(kWidth, m_iFlag == 1);
}

void CSelectDroopReturnDlg::OnOK() {
    const std::optional<double> width = dialogs::number(Controls().GetText(kWidth).view());
    const bool valid = width && width_in_range(*width);
    if (m_iFlag == 1 && !valid) {
        dialogs::message(dialogs::kMsgInvalidValue);
        return;
    }
    // Reached with an invalid width only when the display is off; the default then takes its
    // place.
    m_dWidth = valid ? *width : m_dDefaultWidth;
    EndDialog(IDOK);
}
