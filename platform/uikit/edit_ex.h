// platform/uikit/edit_ex.h
#pragma once
#include <string>
#include <string_view>

#include "platform/string.h"
#include "platform/types.h"
#include "platform/uikit/control_state.h"
#include "platform/uikit/export.h"

class CDialogLogic;

// What an edit control does with typed characters and pasted text by itself,
// on a control's state: text and selection in CP932 bytes, a double-byte
// character typed as its lead byte and then its trail byte.
namespace platform::uikit::edit {

// The text with the selected bytes removed.
UIKIT_API std::string text_without_selection(const Control& control);
// Replaces the selection with text, cut so that the control's own limit
// holds (never splitting a double-byte character); the caret ends after it.
UIKIT_API void replace_selection(Control& control, std::string_view text);
// The edit's handling of one typed byte. Ctrl+V (0x16) asks the dialog to
// paste, Ctrl+C / Ctrl+X copy and cut, Ctrl+A selects all.
UIKIT_API void default_char(CDialogLogic& dialog, Control& control, unsigned char c);
// The edit's own paste: the clipboard's text up to its first zero byte.
UIKIT_API void default_paste(Control& control);

}  // namespace platform::uikit::edit

// The character rules of the filtering edit, as pure functions.
namespace platform::uikit::editex {

// The text cut to at most n bytes without leaving half a double-byte
// character at its end; empty for n < 1.
UIKIT_API std::string cut_to_bytes(std::string_view text, int n);
// Whether a typed byte passes the filter: always with the filter off;
// with it on, a digit or a byte whose upper-case form is in the list.
UIKIT_API bool accepts_typed(bool filter, std::string_view accepted, unsigned char c);
// Whether pasted text passes: with the filter on, every byte a digit or one
// of the listed bytes exactly.
UIKIT_API bool accepts_pasted(bool filter, std::string_view accepted, std::string_view pasted);

}  // namespace platform::uikit::editex

// An edit control with a byte limit and, once a list of accepted characters
// is set, a filter that lets only digits and the listed characters through,
// for typed characters and pasted text alike.
class UIKIT_API CEditEx {
public:
    CEditEx();
    virtual ~CEditEx();
    CEditEx(const CEditEx&) = delete;
    CEditEx& operator=(const CEditEx&) = delete;

    void SetMaxLength(int bytes);
    // Copies at most 32 bytes of the list and turns the filter on.
    void SetAcceptedChars(const char* list);
    int GetMaxLength() const { return m_nMaxLength; }
    bool IsFilterOn() const { return m_nFilter != 0; }
    std::string_view GetAcceptedChars() const;
    bool IsPasteBlocked() const { return m_nNoPaste != 0; }

    // Takes over the dialog's edit control id.
    BOOL SubclassDlgItem(UINT id, CDialogLogic* parent);
    UINT GetDlgCtrlID() const { return m_nID; }
    CDialogLogic* GetParent() const { return m_pParent; }

    // A typed character (one byte of CP932) and a paste request.
    virtual void OnChar(UINT nChar);
    virtual void OnPaste();

protected:
    int m_nNoPaste = 0;  // set by a derived edit that refuses pasting
    int m_nMaxLength = 16;
    int m_nFilter = 0;
    char m_szAccepted[32] = {};

private:
    platform::uikit::Control* Bound() const;
    // Puts the rebuilt text in place with the caret at `caret`, scrolled into view.
    void ReplaceText(platform::uikit::Control& control, std::string text, int caret);

    CDialogLogic* m_pParent = nullptr;
    UINT m_nID = 0;
};

// CEditEx preset for numbers: 17 bytes, digits, minus, point and Ctrl+V.
class UIKIT_API CEditEx2 : public CEditEx {
public:
    CEditEx2();
};
