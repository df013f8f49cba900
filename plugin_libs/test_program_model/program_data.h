// plugin_libs/test_program_model/program_data.h
#pragma once
#include "platform/string.h"
#include "platform/types.h"

namespace pathwriter {

// One test program: its title and its text, lines ended by CR LF, from the
// sampling-time comment through "M30" (the closing "%" lives in the file
// only).
class CProgramData {
public:
    const CString& GetTitle() const { return m_strTitle; }
    void SetTitle(const CString& title) { m_strTitle = title; }
    const CString& GetText() const { return m_strText; }
    // Generated or loaded text: not modified.
    void SetText(const CString& text) {
        m_strText = text;
        m_nModified = 0;
    }
    // The text as the user left it in the edit window.
    void TakeEditedText(const CString& text) {
        m_strText = text;
        m_nModified = 1;
    }
    int IsModified() const { return m_nModified; }

    // Writes the text with CR LF line ends and a final "%" without a line
    // end, replacing the file whole. FALSE only when the file cannot be
    // created.
    BOOL Save(const char* path);
    // Sets the title, then takes every line of the file that is neither
    // empty nor begins with "%". FALSE when the file cannot be read (the
    // text is then empty).
    BOOL Load(const char* path, const char* title);

private:
    CString m_strTitle;
    CString m_strText;
    int m_nModified = 0;
};

}  // namespace pathwriter
