// host/shell/dialogs/plot_file_dlg.h
#pragma once
#include "host/model/export.h"
#include "platform/string.h"
#include "platform/uikit/file_dialog.h"

namespace dialogs {

// The file dialog of the UI kit, under the name the host's code uses.
using FileDialog = CFileDialog;
using platform::uikit::kOfnEnableTemplate;
using platform::uikit::kOfnHideReadOnly;
using platform::uikit::kOfnOverwritePrompt;
using platform::uikit::kOfnReadOnly;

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
