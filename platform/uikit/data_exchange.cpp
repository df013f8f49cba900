// platform/uikit/data_exchange.cpp
#include "platform/uikit/data_exchange.h"

#include <charconv>
#include <optional>
#include <string>

#include "platform/codec.h"
#include "platform/mbcs.h"
#include "platform/message_box.h"
#include "platform/number_text.h"
#include "platform/uikit/dialog_logic.h"
#include "platform/uikit/edit_ex.h"

namespace {

// The warnings of a field that does not hold a number of its type.
constexpr const char8_t* kEnterInteger = u8"整数を入力してください。";
constexpr const char8_t* kEnterNumber = u8"数値を入力してください。";

// Blanks are trimmed first because from_chars skips none. It takes no sign for an unsigned type,
// and the end check refuses trailing characters, as in "12a". Reading into 64 bits lets 4294967296
// be seen as too large instead of wrapping to 0.
std::optional<UINT> parse_uint(std::string_view text) {
    while (!text.empty() && platform::mbcs::is_space(static_cast<unsigned char>(text.front()))) {
        text.remove_prefix(1);
    }
    while (!text.empty() && platform::mbcs::is_space(static_cast<unsigned char>(text.back()))) {
        text.remove_suffix(1);
    }
    unsigned long long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() ||
        value > 0xFFFFFFFFull) {
        return std::nullopt;
    }
    return static_cast<UINT>(value);
}

// The warning comes first and the focus moves to the field afterwards.
void fail_with(CDataExchange* pDX, UINT id, const CString& text) {
    AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
    pDX->Fail(id);
}

// Shared by the numeric DDX_Text overloads: formats value into the control, or parses the
// control's text into value when saving. The format has to suit T, and parse returns an empty
// optional for bad text.
template <typename T, typename Parse>
void exchange_number(CDataExchange* pDX, UINT id, T& value, const char* format, Parse parse,
                     const CString& warning) {
    if (!pDX->Active()) return;
    CControlState& controls = pDX->m_pDlgWnd->Controls();
    if (!pDX->m_bSaveAndValidate) {
        controls.SetText(id, platform::numtext::format(format, value).c_str());
        return;
    }
    const std::optional<T> parsed = parse(controls.GetText(id).view());
    if (!parsed) {
        // value is left untouched, so the dialog's variable keeps its last good number.
        fail_with(pDX, id, warning);
        return;
    }
    value = *parsed;
}

}  // namespace

// Records the failure without throwing, so the calling exchange routine runs on; the
// value-transferring functions below ask Active() before they do anything.
void CDataExchange::Fail(UINT id) {
    m_bFailed = true;
    m_pDlgWnd->GotoDlgCtrl(id);
}

void DDX_Text(CDataExchange* pDX, UINT id, CString& value) {
    if (!pDX->Active()) return;
    if (pDX->m_bSaveAndValidate) {
        value = pDX->m_pDlgWnd->Controls().GetText(id);
    } else {
        pDX->m_pDlgWnd->Controls().SetText(id, value);
    }
}

void DDX_Text(CDataExchange* pDX, UINT id, int& value) {
    exchange_number(pDX, id, value, "%d",
                    [](std::string_view t) { return platform::numtext::parse_int(t); },
                    kEnterInteger);
}

void DDX_Text(CDataExchange* pDX, UINT id, UINT& value) {
    exchange_number(pDX, id, value, "%u", parse_uint, kEnterInteger);
}

void DDX_Text(CDataExchange* pDX, UINT id, long& value) {
    exchange_number(pDX, id, value, "%ld",
                    [](std::string_view t) -> std::optional<long> {
                        // LONG is 32 bits while long has 64 on 64-bit Linux, so the parsed number
                        // is widened here and input stays limited to the LONG range.
                        const std::optional<LONG> v = platform::numtext::parse_long(t);
                        if (!v) return std::nullopt;
                        return static_cast<long>(*v);
                    },
                    kEnterInteger);
}

void DDX_Text(CDataExchange* pDX, UINT id, double& value) {
    // Fifteen significant digits show 0.1 as 0.1. A value with more digits comes back rounded
    // after a load and a save.
    exchange_number(pDX, id, value, "%.15g",
                    [](std::string_view t) { return platform::numtext::parse_double(t); },
                    kEnterNumber);
}

void DDX_Check(CDataExchange* pDX, UINT id, int& value) {
    if (!pDX->Active()) return;
    CControlState& controls = pDX->m_pDlgWnd->Controls();
    if (pDX->m_bSaveAndValidate) {
        value = controls.GetCheck(id);
    } else {
        controls.SetCheck(id, value);
    }
}

// value is the position within the group, not an id: with radios 10, 11, 12 and 11 checked it
// becomes 1. When none is checked it is -1, and loading -1 clears the whole group.
void DDX_Radio(CDataExchange* pDX, UINT firstId, int& value) {
    if (!pDX->Active()) return;
    CControlState& controls = pDX->m_pDlgWnd->Controls();
    const std::vector<UINT> group = controls.RadioGroup(firstId);
    if (pDX->m_bSaveAndValidate) {
        value = -1;
        for (std::size_t i = 0; i < group.size(); ++i) {
            if (controls.GetCheck(group[i]) == BST_CHECKED) value = static_cast<int>(i);
        }
        return;
    }
    for (std::size_t i = 0; i < group.size(); ++i) {
        controls.SetCheck(group[i], static_cast<int>(i) == value ? BST_CHECKED : BST_UNCHECKED);
    }
}

// -1 stands for no selection in both directions.
void DDX_CBIndex(CDataExchange* pDX, UINT id, int& index) {
    if (!pDX->Active()) return;
    CControlState& controls = pDX->m_pDlgWnd->Controls();
    if (pDX->m_bSaveAndValidate) {
        index = controls.GetCurSel(id);
    } else {
        controls.SetCurSel(id, index);
    }
}

void DDX_CBString(CDataExchange* pDX, UINT id, CString& value) {
    DDX_Text(pDX, id, value);
}

void DDX_LBIndex(CDataExchange* pDX, UINT id, int& index) { DDX_CBIndex(pDX, id, index); }

// Attaches the edit object instead of moving a value, so neither the direction nor Active() is
// consulted.
void DDX_Control(CDataExchange* pDX, UINT id, CEditEx& control) {
    control.SubclassDlgItem(id, pDX->m_pDlgWnd);
}
