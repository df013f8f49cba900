// platform/uikit/edit_ex.cpp
#include "platform/uikit/edit_ex.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "platform/mbcs.h"
#include "platform/uikit/clipboard.h"
#include "platform/uikit/dialog_logic.h"

namespace platform::uikit::edit {

namespace {

// Edits a control's text, selection and pending lead byte directly, first as a plain edit does and
// then with the filter and byte limit of CEditEx on top. CEditEx looks its control up by id,
// decides whether input may pass, lets default_char() or default_paste() apply it, and trims or
// rebuilds text that would exceed its limit. A typed Ctrl+V leads from default_char() to the
// dialog's SendPaste() and may run handlers, so the control has to be looked up again after it.
// Positions are byte offsets, and the code relies on selStart not exceeding selEnd or the text
// length.
constexpr unsigned char kCtrlA = 0x01;
constexpr unsigned char kCtrlC = 0x03;
constexpr unsigned char kBackspace = 0x08;
constexpr unsigned char kCtrlV = 0x16;
constexpr unsigned char kCtrlX = 0x18;
constexpr unsigned char kReturn = 0x0D;

// selStart must lie within the text, or substr throws. A selEnd below selStart would become a huge
// count and take everything up to the end.
std::string selected_text(const Control& control) {
    const std::string& text = control.text.str();
    return text.substr(static_cast<std::size_t>(control.selStart),
                       static_cast<std::size_t>(control.selEnd - control.selStart));
}

void erase_selection(Control& control) {
    std::string text = control.text.str();
    text.erase(static_cast<std::size_t>(control.selStart),
               static_cast<std::size_t>(control.selEnd - control.selStart));
    control.text = CString(std::move(text));
    control.selEnd = control.selStart;
}

}  // namespace

std::string text_without_selection(const Control& control) {
    std::string text = control.text.str();
    text.erase(static_cast<std::size_t>(control.selStart),
               static_cast<std::size_t>(control.selEnd - control.selStart));
    return text;
}

void replace_selection(Control& control, std::string_view insert) {
    std::string text = text_without_selection(control);
    // A limit of zero or less means no limit.
    if (control.limit > 0) {
        // Selected bytes don't count, as they are being replaced: with limit 10 and 8 bytes of
        // which 3 are selected, 5 remain and there is room for 5. With no room the selection is
        // still removed and nothing goes in.
        const int room = control.limit - static_cast<int>(text.size());
        insert = platform::mbcs::cut(insert, static_cast<std::size_t>(std::max(room, 0)));
    }
    text.insert(static_cast<std::size_t>(control.selStart), insert);
    control.text = CString(std::move(text));
    control.selStart += static_cast<int>(insert.size());
    control.selEnd = control.selStart;
}

void default_paste(Control& control) {
    if (control.readOnly) return;
    std::optional<std::string> pasted = clipboard::text();
    // Without clipboard text the selection stays, whereas an empty text would delete it.
    if (!pasted) return;
    const std::string_view text(pasted->c_str());  // up to the first zero byte
    replace_selection(control, text);
}

void default_char(CDialogLogic& dialog, Control& control, unsigned char c) {
    // These three come before the read-only test: copying and selecting change no text, and
    // default_paste() makes that test itself.
    switch (c) {
    case kCtrlC:
        if (control.selEnd > control.selStart) clipboard::set_text(selected_text(control));
        return;
    case kCtrlV:
        // Returns without touching control again, because a handler run by the paste may have
        // removed it.
        dialog.SendPaste(control.spec.id);
        return;
    case kCtrlA:
        control.selStart = 0;
        control.selEnd = control.text.GetLength();
        return;
    default:
        break;
    }
    if (control.readOnly) return;
    if (c == kCtrlX) {
        if (control.selEnd > control.selStart) {
            clipboard::set_text(selected_text(control));
            erase_selection(control);
        }
        return;
    }
    if (c == kBackspace) {
        // Drops a lead byte still waiting, so that the next typed byte isn't taken for its trail
        // byte.
        control.pendingLead = -1;
        if (control.selEnd > control.selStart) {
            erase_selection(control);
        } else if (control.selStart > 0) {
            // Extends the empty selection back over one whole character and erases that: with the
            // caret at 4 behind a double-byte character, selStart becomes 2 and bytes 2 and 3 go.
            const std::size_t start = platform::mbcs::prev_char(
                control.text.view(), static_cast<std::size_t>(control.selStart));
            control.selStart = static_cast<int>(start);
            erase_selection(control);
        }
        return;
    }
    // In a single-line edit the return falls through to the control character test below and is
    // ignored.
    if (c == kReturn && (control.spec.style & kStyleMultiLine) != 0) {
        replace_selection(control, "\r\n");
        return;
    }
    if (c < 0x20 || c == 0x7F) return;  // other control characters do nothing in an edit
    // Must come before the lead byte test, since a trail byte can have a lead byte's value: in
    // CP932 the bytes 0x83 0x83 are one character. Both bytes go in with one call, so the limit
    // takes the pair or neither.
    if (control.pendingLead >= 0) {
        const char pair[2] = {static_cast<char>(control.pendingLead), static_cast<char>(c)};
        control.pendingLead = -1;
        replace_selection(control, std::string_view(pair, 2));
        return;
    }
    if (platform::mbcs::is_lead_byte(c)) {
        control.pendingLead = c;  // the character appears with its trail byte
        return;
    }
    const char single = static_cast<char>(c);
    replace_selection(control, std::string_view(&single, 1));
}

}  // namespace platform::uikit::edit

namespace platform::uikit::editex {

namespace {
bool is_digit(unsigned char c) { return c >= '0' && c <= '9'; }
unsigned char upper(unsigned char c) {
    return c >= 'a' && c <= 'z' ? static_cast<unsigned char>(c - 'a' + 'A') : c;
}
bool listed(std::string_view accepted, unsigned char c) {
    return accepted.find(static_cast<char>(c)) != std::string_view::npos;
}
}  // namespace

std::string cut_to_bytes(std::string_view text, int n) {
    // Tested before the cast, which would turn a negative n into a huge length.
    if (n < 1) return {};
    return std::string(platform::mbcs::cut(text, static_cast<std::size_t>(n)));
}

bool accepts_typed(bool filter, std::string_view accepted, unsigned char c) {
    // Only the typed byte is folded, not the list, so letters must be listed in upper case to
    // match. With "A" listed, both 'a' and 'A' pass, and each is inserted as typed.
    return !filter || is_digit(c) || listed(accepted, upper(c));
}

bool accepts_pasted(bool filter, std::string_view accepted, std::string_view pasted) {
    if (!filter) return true;
    // There is no case folding here: with "A" listed, a pasted 'a' is rejected although a typed
    // one passes. Empty text passes.
    return std::all_of(pasted.begin(), pasted.end(), [&](char ch) {
        const auto c = static_cast<unsigned char>(ch);
        return is_digit(c) || listed(accepted, c);
    });
}

}  // namespace platform::uikit::editex

namespace {
constexpr UINT kBackspace = 8;
constexpr UINT kCtrlV = 0x16;
}  // namespace

using platform::uikit::Control;
namespace editex = platform::uikit::editex;
namespace edit = platform::uikit::edit;

CEditEx::CEditEx() = default;
CEditEx::~CEditEx() = default;

// Affects later input only; text already in the control is not trimmed.
void CEditEx::SetMaxLength(int bytes) { m_nMaxLength = bytes; }

void CEditEx::SetAcceptedChars(const char* list) {
    // Clearing the whole array first keeps a shorter list from leaving bytes of the former one. A
    // null list leaves it empty, and then only digits pass.
    std::memset(m_szAccepted, 0, sizeof m_szAccepted);
    // At most 32 bytes, without a terminating zero when the list fills them.
    if (list != nullptr) std::memcpy(m_szAccepted, list, strnlen(list, sizeof m_szAccepted));
    m_nFilter = 1;
}

std::string_view CEditEx::GetAcceptedChars() const {
    return std::string_view(m_szAccepted, strnlen(m_szAccepted, sizeof m_szAccepted));
}

// On failure an earlier binding stays as it was. On success the control and this object point at
// each other's side without owning it, so this object must live as long as the control may use it.
BOOL CEditEx::SubclassDlgItem(UINT id, CDialogLogic* parent) {
    if (parent == nullptr) return FALSE;
    Control* control = parent->Controls().Find(id);
    if (control == nullptr || control->spec.kind != platform::uikit::Kind::Edit) return FALSE;
    m_pParent = parent;
    m_nID = id;
    control->editor = this;
    return TRUE;
}

Control* CEditEx::Bound() const {
    // Looked up afresh on each call instead of keeping a pointer, because the dialog's control can
    // disappear while a handler runs.
    return m_pParent != nullptr ? m_pParent->Controls().Find(m_nID) : nullptr;
}

void CEditEx::ReplaceText(Control& control, std::string text, int caret) {
    control.text = CString(std::move(text));
    control.selStart = control.selEnd = std::min(caret, control.text.GetLength());
    control.pendingLead = -1;
}

void CEditEx::OnChar(UINT nChar) {
    Control* control = Bound();
    if (control == nullptr) return;
    const auto c = static_cast<unsigned char>(nChar);
    // Backspace skips the filter and the length test, so text can be shortened even when it is at
    // the limit.
    if (nChar == kBackspace) {
        edit::default_char(*m_pParent, *control, c);
        return;
    }
    if (nChar == kCtrlV && IsPasteBlocked()) return;
    // Control characters are filtered too: with the filter on, Ctrl+V gets through only if 0x16 is
    // in the list.
    if (!editex::accepts_typed(IsFilterOn(), GetAcceptedChars(), c)) return;
    const int without = static_cast<int>(edit::text_without_selection(*control).size());
    // The selection doesn't count, since typing replaces it: 16 bytes with one selected still take
    // a character at limit 16.
    if (without >= m_nMaxLength) return;

    // Saved now because default_char() moves the selection, and the trimming below needs the place
    // of insertion.
    const int selStart = control->selStart;
    edit::default_char(*m_pParent, *control, c);
    // The control may be gone when the character was a paste that ran a handler.
    control = Bound();
    if (control == nullptr || control->text.GetLength() <= m_nMaxLength) return;

    const std::string& now = control->text.str();
    // The insertion was at the end, so the whole text can be cut. At limit 16, a double-byte
    // character typed after 15 bytes gives 17, which is cut back to 15 because 16 would split it.
    if (selStart == without) {
        std::string cut = editex::cut_to_bytes(now, m_nMaxLength);
        const int caret = static_cast<int>(cut.size());
        ReplaceText(*control, std::move(cut), caret);
        return;
    }
    // A double-byte character completed in the middle: cut the inserted part.
    const std::size_t insertedLength = now.size() - static_cast<std::size_t>(without);
    // Only the inserted bytes are shortened, and the text behind them survives. At limit 16 with
    // 15 bytes and the caret at 4, one byte of room can't hold a double-byte character, so the
    // text and caret return to what they were.
    const std::string before = now.substr(0, static_cast<std::size_t>(selStart));
    const std::string inserted = editex::cut_to_bytes(
        std::string_view(now).substr(static_cast<std::size_t>(selStart), insertedLength),
        m_nMaxLength - without);
    const std::string after = now.substr(static_cast<std::size_t>(selStart) + insertedLength);
    ReplaceText(*control, before + inserted + after, selStart + static_cast<int>(inserted.size()));
}

void CEditEx::OnPaste() {
    Control* control = Bound();
    if (control == nullptr || IsPasteBlocked() || control->readOnly) return;
    std::optional<std::string> clip = platform::uikit::clipboard::text();
    if (!clip) return;
    const std::string pasted(clip->c_str());  // up to its terminating zero
    const std::string text = edit::text_without_selection(*control);
    // One rejected byte refuses the whole paste, and the selection stays.
    if (!editex::accepts_pasted(IsFilterOn(), GetAcceptedChars(), pasted)) return;
    const int total = static_cast<int>(text.size() + pasted.size());
    if (m_nMaxLength >= total) {
        // default_paste() reads the clipboard again and also applies the control's own limit.
        edit::default_paste(*control);
        return;
    }
    const int s = control->selStart;
    if (s == static_cast<int>(text.size())) {
        std::string cut = editex::cut_to_bytes(text + pasted, m_nMaxLength);
        const int caret = static_cast<int>(cut.size());
        ReplaceText(*control, std::move(cut), caret);
        return;
    }
    // Pasting in the middle shortens the pasted part, not the tail: at limit 16 with 12 bytes and
    // the caret at 3, a paste of 6 single-byte characters inserts 4 and puts the caret at 7.
    const std::string part =
        editex::cut_to_bytes(pasted, m_nMaxLength - static_cast<int>(text.size()));
    ReplaceText(*control,
                text.substr(0, static_cast<std::size_t>(s)) + part +
                    text.substr(static_cast<std::size_t>(s)),
                s + static_cast<int>(part.size()));
}

CEditEx2::CEditEx2() {
    m_nMaxLength = 17;
    // Digits need no entry, as they pass the filter anyway. The \x16 lets a typed Ctrl+V reach
    // default_char(); without it the filter would swallow the key.
    SetAcceptedChars("-.\x16");
}
