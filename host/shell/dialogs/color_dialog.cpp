// host/shell/dialogs/color_dialog.cpp
#include "host/shell/dialogs/color_dialog.h"

#include "host/shell/dialogs/dialog_support.h"
#include "host/shell/dialogs/screen.h"
#include "platform/qt/color_dialog.h"
#include "platform/number_text.h"

using platform::uikit::Kind;

// The mask drops the top byte of the COLORREF, leaving red in bits 0 to 7, green in 8 to 15 and
// blue in 16 to 23; 0xFF0080FF is kept as 0x0080FF, which shows as 255, 128 and 0.
CColorDialog::CColorDialog(COLORREF initial, DWORD /*flags*/, CDialogLogic* parent)
    : CDialogLogic(kTemplate, parent), m_crColor(initial & 0xFFFFFF) {
    SetWindowText("Color");
    AddControls({
        {710, Kind::Label, "Red", 0, 0},      {kRed, Kind::Edit, "", 0, 1},
        {711, Kind::Label, "Green", 1, 0},    {kGreen, Kind::Edit, "", 1, 1},
        {712, Kind::Label, "Blue", 2, 0},     {kBlue, Kind::Edit, "", 2, 1},
        {kSwatch, Kind::Label, "", 3, 0, 2},
        {IDOK, Kind::Button, "OK", 4, 0},   {IDCANCEL, Kind::Button, u8"ｷｬﾝｾﾙ", 4, 1},
    });
}

// With a screen the platform chooser replaces the whole modal loop, so none of the edits below
// take part. Both paths leave m_crColor as it was on cancel, and GetColor then still returns the
// initial colour.
INT_PTR CColorDialog::DoModal() {
    if (!dialogs::on_screen()) return CDialogLogic::DoModal();
    const std::optional<COLORREF> chosen = platform::qt::choose_color(m_crColor, {}, dialogs::screen_owner());
    if (!chosen) return IDCANCEL;
    m_crColor = *chosen;
    return IDOK;
}

BOOL CColorDialog::OnInitDialog() {
    CDialogLogic::OnInitDialog();
    SetDlgItemInt(kRed, GetRValue(m_crColor));
    SetDlgItemInt(kGreen, GetGValue(m_crColor));
    SetDlgItemInt(kBlue, GetBValue(m_crColor));
    ShowSwatch(m_crColor);
    return TRUE;
}

bool CColorDialog::ReadColor(COLORREF& color) const {
    BYTE parts[3] = {};
    const UINT ids[3] = {kRed, kGreen, kBlue};
    for (int i = 0; i < 3; ++i) {
        const std::optional<int> part = platform::numtext::parse_int(Controls().GetText(ids[i]).view());
        // Text that is no number and values outside 0 to 255 both fail here, before the cast to
        // BYTE could wrap 256 to 0. The caller's colour is written only once all three parts have
        // passed.
        if (!part || *part < 0 || *part > 255) return false;
        parts[i] = static_cast<BYTE>(*part);
    }
    color = RGB(parts[0], parts[1], parts[2]);
    return true;
}

void CColorDialog::ShowSwatch(COLORREF color) { Controls().SetBackColour(kSwatch, color); }

void CColorDialog::OnKillFocus(UINT id) {
    if (id != kRed && id != kGreen && id != kBlue) return;
    COLORREF color = 0;
    // A bad part is passed over silently while editing, and the swatch keeps the last valid
    // colour; the warning waits for OnOK.
    if (ReadColor(color)) ShowSwatch(color);
}

void CColorDialog::OnOK() {
    COLORREF color = 0;
    if (!ReadColor(color)) {
        dialogs::message(dialogs::kMsgInvalidValue);
        // Returning without EndDialog keeps the dialog open with the typed text, and m_crColor
        // stays unchanged.
        return;
    }
    m_crColor = color;
    EndDialog(IDOK);
}
