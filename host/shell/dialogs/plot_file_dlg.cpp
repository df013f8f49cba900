// host/shell/dialogs/plot_file_dlg.cpp
#include "host/shell/dialogs/plot_file_dlg.h"

#include <memory>
#include <string_view>

#include "host/shell/dialogs/dialog_support.h"
#include "host/shell/dialogs/screen.h"
#include "platform/codec.h"
#include "platform/qt/file_dialog.h"
#include "platform/qt/uikit/control_panel.h"

using dialogs::cp932;
using platform::uikit::Kind;

namespace dialogs {

namespace {

bool has_extension(const CString& name) {
    const std::string_view text = name.view();
    const std::size_t slash = text.find_last_of("/\\");
    const std::size_t dot = text.rfind('.');
    return dot != std::string_view::npos && (slash == std::string_view::npos || dot > slash);
}

}  // namespace

FileDialog::FileDialog(BOOL openFileDialog, const char* defaultExt, const char* fileName, DWORD flags,
                       const char* filter, CDialogLogic* parent, UINT templateId)
    : CDialogLogic(templateId, parent),
      m_bOpenFileDialog(openFileDialog),
      m_strDefExt(defaultExt),
      m_strFileName(fileName),
      m_strFilter(filter) {
    m_ofn.Flags = flags;
    SetWindowText(openFileDialog ? CString(u8"開く") : CString(u8"名前を付けて保存"));
    for (const auto& type : platform::qt::parse_file_filter(m_strFilter.view())) {
        m_typeNames.emplace_back(platform::codec::to_cp932(type.text).c_str());
    }
    AddControls({
        {kStaticBase + 1, Kind::Label, u8"ﾌｧｲﾙ名", 0, 0},
        {kFileName, Kind::Edit, "", 0, 1, 2},
        {kStaticBase + 2, Kind::Label, u8"ﾌｧｲﾙの種類", 1, 0},
        {kFileType, Kind::Combo, "", 1, 1, 2},
        {IDOK, Kind::Button, openFileDialog ? u8"開く" : u8"保存", 2, 0, 1,
         platform::uikit::kStyleDefault},
        {IDCANCEL, Kind::Button, u8"ｷｬﾝｾﾙ", 2, 2},
    });
}

void FileDialog::AddOption(const platform::uikit::ControlSpec& spec) {
    AddControl(spec);
    m_options.push_back(spec.id);
}

BOOL FileDialog::OnInitDialog() {
    CDialogLogic::OnInitDialog();
    SetDlgItemText(kFileName, m_strFileName);
    for (const CString& name : m_typeNames) Controls().AddString(kFileType, name);
    if (!m_typeNames.empty()) Controls().SetCurSel(kFileType, 0);
    const bool panel = (m_ofn.Flags & kOfnEnableTemplate) != 0;
    for (UINT id : m_options) ShowControl(id, panel);
    return TRUE;
}

INT_PTR FileDialog::DoModal() {
    if (!dialogs::on_screen()) return CDialogLogic::DoModal();
    if (!Create()) return -1;
    if (!IsEnded()) {
        // The browser takes the file name and type; the panel keeps only the options.
        for (UINT id : {kStaticBase + 1, kFileName, kStaticBase + 2, kFileType, UINT(IDOK), UINT(IDCANCEL)}) {
            ShowControl(id, FALSE);
        }
        platform::qt::FileDialogRequest request;
        request.open = m_bOpenFileDialog != FALSE;
        request.caption = GetWindowText().view();
        request.filter = m_strFilter.view();
        request.filterIndex = GetFilterIndex();
        request.defaultExtension = m_strDefExt.view();
        request.folder = m_ofn.lpstrInitialDir.view();
        request.fileName = m_strFileName.view();
        request.overwritePrompt = (m_ofn.Flags & kOfnOverwritePrompt) != 0;
        if ((m_ofn.Flags & kOfnEnableTemplate) != 0 && !m_options.empty()) {
            request.options = new platform::qt::uikit::ControlPanel(*this);
        }
        request.onTypeChange = [this](int index) {
            Controls().SetCurSel(kFileType, index);
            OnSelChange(kFileType);
        };
        const std::optional<platform::qt::FileDialogAnswer> answer =
            platform::qt::run_file_dialog(request, dialogs::screen_owner());
        if (answer) {
            SetDlgItemText(kFileName, answer->path.c_str());
            if (!m_typeNames.empty()) Controls().SetCurSel(kFileType, answer->filterIndex - 1);
            OnOK();
        }
        if (!IsEnded()) EndDialog(IDCANCEL);
    }
    const INT_PTR result = GetResult();
    Destroy();
    return result;
}

void FileDialog::OnSelChange(UINT id) {
    if (id == kFileType) OnTypeChange();
}

void FileDialog::OnTypeChange() {}

void FileDialog::OnOK() {
    CString name = Controls().GetText(kFileName);
    name.Trim();
    if (name.IsEmpty()) return;  // as the system's file dialog, nothing to open or save yet
    if (!has_extension(name) && !m_strDefExt.IsEmpty()) name += "." + m_strDefExt;
    m_strPathName = name;
    EndDialog(IDOK);
}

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
        m_iMode = 0;
    }
    for (UINT id : {kGroup, kFirst, kSecond}) EnableControl(id, !plotData);
    ModeFileDialog::OnTypeChange();
}
