// host/shell/dialogs/plot_file_dlg.cpp
#include "host/shell/dialogs/plot_file_dlg.h"

#include "host/shell/dialogs/dialog_support.h"

using platform::uikit::Kind;

namespace dialogs {

// Adds a choice between two radios to a file dialog and keeps it as a mode number. The shared base
// places the controls, resets the choice on opening and follows clicks. The derived dialogs pass
// in their captions and ids, and the saving one also locks the choice when the file type changes.
ModeFileDialog::ModeFileDialog(BOOL openFileDialog, const char* defaultExt, const char* fileName, DWORD flags,
                               const char* filter, CDialogLogic* parent, UINT templateId, UINT groupId,
                               const CString& group, const CString& first, const CString& second)
    : FileDialog(openFileDialog, defaultExt, fileName, flags, filter, parent, templateId) {
    AddOption({groupId, Kind::Group, group, 3, 0, 3});
    AddOption({kFirst, Kind::Radio, first, 4, 0, 1, platform::uikit::kStyleGroup});
    AddOption({kSecond, Kind::Radio, second, 4, 1});
}

BOOL ModeFileDialog::OnInitDialog() {
    FileDialog::OnInitDialog();
    CheckRadioButton(kFirst, kSecond, kFirst);
    // Reset along with the radio, so that a dialog object opened again does not keep the mode of
    // its previous run.
    m_iMode = 0;
    return TRUE;
}

void ModeFileDialog::OnClicked(UINT id) {
    if (id == kFirst) m_iMode = 0;
    if (id == kSecond) m_iMode = 1;
}

}  // namespace dialogs

CReadPlotDlg::CReadPlotDlg(BOOL openFileDialog, const char* defaultExt, const char* fileName, DWORD flags,
                           const char* filter, CDialogLogic* parent)
    : ModeFileDialog(openFileDialog, defaultExt, fileName, flags, filter, parent, kTemplate,
                     dialogs::kStaticBase + 10, u8"読込み方法", u8"ﾌﾟﾛｯﾄ追加", u8"ﾌﾟﾛｯﾄ上書き") {}

CSaveMemoDlg::CSaveMemoDlg(BOOL openFileDialog, const char* defaultExt, const char* fileName, DWORD flags,
                           const char* filter, CDialogLogic* parent)
    : ModeFileDialog(openFileDialog, defaultExt, fileName, flags, filter, parent, kTemplate, kGroup,
                     u8"保存対象", u8"ｸﾞﾗﾌのみ", u8"ｸﾞﾗﾌ＋ﾒﾓ(最大100行)") {}

void CSaveMemoDlg::OnTypeChange() {
    // Plot data holds no memo: the choice is fixed to the graph alone.
    const bool plotData = Controls().GetText(kFileType) == "PlotData(*.csv)";
    if (plotData) {
        CheckRadioButton(kFirst, kSecond, kFirst);
        // A mode 1 chosen under another type would otherwise survive behind the disabled radios.
        m_iMode = 0;
    }
    // Going back to another type enables the controls again, but the mode stays 0 until the second
    // radio is clicked.
    for (UINT id : {kGroup, kFirst, kSecond}) EnableControl(id, !plotData);
    ModeFileDialog::OnTypeChange();
}
