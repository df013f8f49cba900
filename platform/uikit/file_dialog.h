// platform/uikit/file_dialog.h
#pragma once
#include <vector>

#include "platform/string.h"
#include "platform/uikit/dialog_logic.h"
#include "platform/uikit/export.h"

namespace platform::uikit {

// Flags of a file dialog that its openers set.
constexpr DWORD kOfnReadOnly = 0x00000001;
constexpr DWORD kOfnOverwritePrompt = 0x00000002;
constexpr DWORD kOfnHideReadOnly = 0x00000004;
constexpr DWORD kOfnEnableTemplate = 0x00000040;

}  // namespace platform::uikit

// The open and save file dialog: the file name, the file-type choice of its
// filter ("text|pattern|text|pattern||") and, with kOfnEnableTemplate, the
// option panel that a derived dialog declares (AddOption). DoModal hands it
// to the installed modal runner's run_file_dialog: on screen the system's
// file browser shows the name and type with the option panel beside it;
// under the headless driver it runs as any dialog, from the test's script.
class UIKIT_API CFileDialog : public CDialogLogic {
public:
    static constexpr UINT kFileName = 1152;
    static constexpr UINT kFileType = 1136;
    static constexpr UINT kFileNameLabel = 0xF001;
    static constexpr UINT kFileTypeLabel = 0xF002;
    static constexpr UINT kTemplate = 1536;  // a file dialog without option panel

    struct Options {
        DWORD Flags = 0;
        UINT lpTemplateName = 0;  // the option panel's template id
        CString lpstrInitialDir;  // the folder it opens in (empty: the file name's)
    };

    // templateId names the dialog for modal runs: the option panel's template when it has one.
    CFileDialog(BOOL openFileDialog, const char* defaultExt = nullptr, const char* fileName = nullptr,
                DWORD flags = 0, const char* filter = nullptr, CDialogLogic* parent = nullptr,
                UINT templateId = kTemplate);

    INT_PTR DoModal() override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnSelChange(UINT id) override;
    // The user picked another file type.
    virtual void OnTypeChange();

    // The chosen file, with the default extension when it was typed without one.
    CString GetPathName() const { return m_strPathName; }
    BOOL IsOpenDialog() const { return m_bOpenFileDialog; }
    // The index (from 1) of the chosen file type.
    int GetFilterIndex() const { return Controls().GetCurSel(kFileType) + 1; }

    // What a presenter on screen shows (CP932).
    const CString& GetFilter() const { return m_strFilter; }
    const CString& GetDefExt() const { return m_strDefExt; }
    const CString& GetFileName() const { return m_strFileName; }
    // Whether the option panel is shown beside the browser.
    bool HasOptionPanel() const;
    // The browser takes the name and type: the dialog's own fields and
    // buttons are hidden, the option panel stays.
    void HideBrowserFields();
    // The file type chosen in the browser (index from 0).
    void ChooseType(int index);
    // The browser's answer: the file and its type (from 1), then OK.
    void Answer(const CString& path, int filterIndex);

    Options m_ofn;

protected:
    // Declares an option panel control, shown only when the template is enabled.
    void AddOption(const platform::uikit::ControlSpec& spec);

private:
    BOOL m_bOpenFileDialog;
    CString m_strDefExt;
    CString m_strFileName;
    CString m_strFilter;
    std::vector<CString> m_typeNames;
    std::vector<UINT> m_options;
    CString m_strPathName;
};
