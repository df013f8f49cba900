// plugins/framebode/select_page.cpp
#include <cctype>
#include <cstdlib>

#include "platform/message_box.h"
#include "plugin_framework/kvt_ini_accessor.h"
#include "plugin_framework/strings.h"
#include "plugins/framebode/frame_bode_sheet.h"
#include "plugins/framebode/strings.h"

namespace framebode {

namespace {

using platform::uikit::Kind;

// Keeps one entry per serial axis, so each axis gets back its own last amount.
constexpr const char* kAmountSection = "MsignalAmplitude_FrameBode";
// The page's fixed texts.
constexpr UINT IDC_AXIS_LABEL = 1001;
constexpr UINT IDC_AMOUNT_LABEL = 1002;
constexpr UINT IDC_RANGE_LABEL = 1003;
constexpr UINT IDC_NOTE = 1004;
// Three digits hold the largest amount, 150, but also let 999 be typed, so CheckAmount still has
// to test the range.
constexpr int kAmountChars = 3;
// Lies below kMinAmount on purpose of the check: an axis that has no stored amount shows 0, and
// CheckAmount refuses it until a real amount is typed.
constexpr int kNoAmount = 0;

CString AmountKey(int serialAxis) {
    CString key;
    key.Format("Axis%d", serialAxis);
    return key;
}

}  // namespace

CSelectPage::CSelectPage(CFrameBodeSheet& sheet) : CWizardBasePage(IDD_SELECT, 0, IDS_SELECT_TITLE, 0), m_Sheet(sheet) {
    m_strCaption = u8"FrameBode　設定画面";
    AddControls({{IDC_AXIS_LABEL, Kind::Label, u8"測定対象軸", 0, 0},
                 {IDC_AXIS_COMBO, Kind::Combo, "", 0, 1},
                 {IDC_AMOUNT_LABEL, Kind::Label, u8"加振量", 1, 0},
                 {IDC_AMOUNT, Kind::Edit, "", 1, 1},
                 {IDC_RANGE_LABEL, Kind::Label, u8"設定範囲：1～150(整数)\n単位　　　：ｽﾄｰﾙ定格電流%", 2, 1},
                 {IDC_NOTE, Kind::Label, u8"NCのﾊﾟﾗﾒｰﾀを変更した場合は､再度測定対象軸を選択して下さい｡", 3, 0, 2}});
}

BOOL CSelectPage::OnInitDialog() {
    const BOOL result = CWizardBasePage::OnInitDialog();
    Controls().SetLimitText(IDC_AMOUNT, kAmountChars);
    const framework::CKvtIniAccessor ini;
    int last = 0;
    if (ini.GetInt("Axis", "FrameBode_LastAxis", last) != 1) {
        ini.WriteInt("Axis", "FrameBode_LastAxis", 0);
        last = 0;
    }
    Controls().ResetContent(IDC_AXIS_COMBO);
    // Stays on the first item when the stored axis is not on this machine, for example 5 with
    // three axes.
    int selected = 0;
    for (int a = 0; a < m_Sheet.AxisCount(); ++a) {
        const int item = Controls().AddString(IDC_AXIS_COMBO, m_Sheet.m_aTarget[a].m_strName);
        // The item carries its serial axis, and ChosenAxis reads that rather than the item's
        // position in the list.
        Controls().SetItemData(IDC_AXIS_COMBO, item, static_cast<DWORD>(a));
        if (a == last) selected = item;
    }
    Controls().SetCurSel(IDC_AXIS_COMBO, selected);
    ShowStoredAmountOrFirst();
    return result;
}

// A new selection replaces whatever was typed with the amount stored for that axis. Selecting an
// axis again therefore discards an edit.
void CSelectPage::OnSelChange(UINT id) {
    if (id == IDC_AXIS_COMBO) ShowStoredAmountOrFirst();
    CWizardBasePage::OnSelChange(id);
}

int CSelectPage::ChosenAxis() const {
    const int item = Controls().GetCurSel(IDC_AXIS_COMBO);
    return item < 0 ? -1 : static_cast<int>(Controls().GetItemData(IDC_AXIS_COMBO, item));
}

CString CSelectPage::AmountText() const { return Controls().GetText(IDC_AMOUNT); }

// The digit test comes before the conversion because atoi would read "1a" as 1. A sign is no digit
// either, so "-5" is refused there, while "151" passes it and falls to the range test.
int CSelectPage::CheckAmount() const {
    const CString text = AmountText();
    if (text.IsEmpty()) return 0;
    for (const char c : std::string_view(text.GetString())) {
        // isdigit is undefined for negative values other than EOF, and a byte of a multibyte
        // character can be negative as a plain char.
        if (!std::isdigit(static_cast<unsigned char>(c))) return 0;
    }
    const int value = std::atoi(text.GetString());
    return value >= kMinAmount && value <= kMaxAmount ? 1 : 0;
}

int CSelectPage::ShowStoredAmount() {
    const int axis = ChosenAxis();
    if (axis < 0) return 0;
    const framework::CKvtIniAccessor ini;
    CString text;
    int amount = kNoAmount;
    if (ini.GetString(kAmountSection, AmountKey(axis), text) != 1) {
        ini.WriteInt(kAmountSection, AmountKey(axis), kNoAmount);
    } else {
        amount = std::atoi(text.GetString());
        // 0 is exempt because it only means that no amount is stored. A stored 200 brings the
        // message and shows 0; text that is not a number converts to 0 and shows without one.
        if (amount != kNoAmount && (amount < kMinAmount || amount > kMaxAmount)) {
            AfxMessageBox(framework::LoadText(IDS_STORED_AMOUNT_OUT_OF_RANGE), MB_OK | MB_ICONEXCLAMATION);
            amount = kNoAmount;
        }
    }
    SetDlgItemInt(IDC_AMOUNT, amount);
    return 1;
}

// ShowStoredAmount fails only without a selection, hence the second try after the first item is
// selected.
void CSelectPage::ShowStoredAmountOrFirst() {
    if (ShowStoredAmount() == 1) return;
    AfxMessageBox(framework::LoadText(framework::IDS_TARGET_AXES_RESET), MB_OK);
    Controls().SetCurSel(IDC_AXIS_COMBO, 0);
    ShowStoredAmount();
}

}  // namespace framebode
