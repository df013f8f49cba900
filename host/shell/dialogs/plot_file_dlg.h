// host/shell/dialogs/plot_file_dlg.h
#pragma once
#include <vector>

#include "host/model/export.h"
#include "platform/string.h"
#include "platform/uikit/dialog_logic.h"

namespace dialogs {

// Flags of a file dialog that its openers set.
constexpr DWORD kOfnReadOnly = 0x00000001;
constexpr DWORD kOfnOverwritePrompt = 0x00000002;
constexpr DWORD kOfnHideReadOnly = 0x00000004;
constexpr DWORD kOfnEnableTemplate = 0x00000040;

// A file dialog: the file name, the file-type choice of its filter
// ("text|pattern|text|pattern||") and, with kOfnEnableTemplate, the option
// panel of the template its opener names. On screen the file browser of the
// system shows the file name and type, with the option panel beside it.
class AXIOTUNE_API FileDialog : public CDialogLogic {
public:
    static constexpr UINT kFileName = 1152;
    static constexpr UINT kFileType = 1136;
    static constexpr UINT kTemplate = 1536;  // a file dialog without option panel

    struct Options {
        DWORD Flags = 0;
        UINT lpTemplateName = 0;  // the option panel's template id
        CString lpstrInitialDir;  // the folder it opens in (empty: the file name's)
    };

    // templateId names the dialog for modal runs: the option panel's template when it has one.
    FileDialog(BOOL openFileDialog, const char* defaultExt, const char* fileName, DWORD flags,
               const char* filter, CDialogLogic* parent, UINT templateId = kTemplate);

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

// A file dialog whose option panel is a group of two radios: mode 0 for the
// first, 1 for the second; the first is checked on opening.
class AXIOTUNE_API ModeFileDialog : public FileDialog {
public:
    static constexpr UINT kFirst = 1314;
    static constexpr UINT kSecond = 1315;

    ModeFileDialog(BOOL openFileDialog, const char* defaultExt, const char* fileName, DWORD flags,
                   const char* filter, CDialogLogic* parent, UINT templateId, UINT groupId,
                   const CString& group, const CString& first, const CString& second);
    BOOL OnInitDialog() override;
    void OnClicked(UINT id) override;

    int m_iMode = 0;
};

}  // namespace dialogs

// Opening CSV plot data: plots added (mode 0) or overwritten (mode 1).
class AXIOTUNE_API CReadPlotDlg : public dialogs::ModeFileDialog {
public:
    static constexpr UINT kTemplate = 164;

    CReadPlotDlg(BOOL openFileDialog, const char* defaultExt = nullptr, const char* fileName = nullptr,
                 DWORD flags = 0, const char* filter = nullptr, CDialogLogic* parent = nullptr);
};

// Saving a document: the graph only (mode 0) or the graph with the memo (mode 1).
class AXIOTUNE_API CSaveMemoDlg : public dialogs::ModeFileDialog {
public:
    static constexpr UINT kTemplate = 175;
    static constexpr UINT kGroup = 1110;

    CSaveMemoDlg(BOOL openFileDialog, const char* defaultExt = nullptr, const char* fileName = nullptr,
                 DWORD flags = 0, const char* filter = nullptr, CDialogLogic* parent = nullptr);
    void OnTypeChange() override;
};
