// plugins/probehub/program_data.h
#pragma once
#include "platform/string.h"
#include "platform/types.h"
#include "plugin_framework/program_files.h"

class CDialogLogic;

namespace probehub {

// The measurement program of one item: its text, lines separated by CR LF,
// from the sampling-time comment through the M-code line (the closing "%"
// lives in the file only), and whether the user edited it.
class CProgramData : public framework::CGetSmpTime {
public:
    virtual ~CProgramData() = default;

    const CString& GetText() const { return m_strText; }
    // Generated or stored text: not modified.
    void SetText(const CString& text) {
        m_strText = text;
        m_nModified = 0;
    }
    int IsModified() const { return m_nModified; }

    // Writes the program with CR LF line ends and a final "%" without a line
    // end, creating the folder when missing. 1 only when the whole file was
    // written: the NC must never run an older program of the same name.
    int Save(const char* path);
    // The text into the program edit, and back from it (then modified).
    void Show(CDialogLogic& dialog, UINT editId) const;
    void ReadFrom(const CDialogLogic& dialog, UINT editId);

private:
    CString m_strText;
    int m_nModified = 0;
};

}  // namespace probehub
