// platform/uikit/file_dialog.cpp
#include "platform/uikit/file_dialog.h"

#include <string_view>

#include "platform/codec.h"
#include "platform/uikit/file_filter.h"
#include "platform/uikit/modal.h"

using platform::uikit::Kind;

namespace {

// Runs the logic of the open and save file dialog. The constructor stores the caller's defaults,
// turns the filter into type names and declares the controls; OnInitDialog fills them, and OnOK
// turns the name field into the result path. A file and type picked in a browser come in through
// Answer, which ends in the same OnOK, so typed and browsed names are treated alike. Option
// controls are shown or hidden during OnInitDialog, so options must be added and m_ofn.Flags set
// before it runs.
bool has_extension(const CString& name) {
    const std::string_view text = name.view();
    const std::size_t slash = text.find_last_of("/\\");
    const std::size_t dot = text.rfind('.');
    // A dot in a folder name does not count: in "a.b/c" the dot at 1 lies before the slash at 3,
    // so the name has no extension.
    return dot != std::string_view::npos && (slash == std::string_view::npos || dot > slash);
}

}  // namespace

CFileDialog::CFileDialog(BOOL openFileDialog, const char* defaultExt, const char* fileName, DWORD flags,
                         const char* filter, CDialogLogic* parent, UINT templateId)
    : CDialogLogic(templateId, parent),
      m_bOpenFileDialog(openFileDialog),
      m_strDefExt(defaultExt),
      m_strFileName(fileName),
      m_strFilter(filter) {
    m_ofn.Flags = flags;
    SetWindowText(openFileDialog ? CString(u8"開く") : CString(u8"名前を付けて保存"));
    for (const auto& type : platform::uikit::parse_file_filter(m_strFilter.view())) {
        // The parser returns UTF-8 while the dialog's texts are CP932. Types it drops get no
        // entry, so combo indices count only the types kept.
        m_typeNames.emplace_back(platform::codec::to_cp932(type.text));
    }
    AddControls({
        {kFileNameLabel, Kind::Label, u8"ﾌｧｲﾙ名", 0, 0},
        {kFileName, Kind::Edit, "", 0, 1, 2},
        {kFileTypeLabel, Kind::Label, u8"ﾌｧｲﾙの種類", 1, 0},
        {kFileType, Kind::Combo, "", 1, 1, 2},
        {IDOK, Kind::Button, openFileDialog ? u8"開く" : u8"保存", 2, 0, 1, platform::uikit::kStyleDefault},
        {IDCANCEL, Kind::Button, u8"ｷｬﾝｾﾙ", 2, 2},
    });
}

void CFileDialog::AddOption(const platform::uikit::ControlSpec& spec) {
    AddControl(spec);
    m_options.push_back(spec.id);
}

BOOL CFileDialog::OnInitDialog() {
    CDialogLogic::OnInitDialog();
    SetDlgItemText(kFileName, m_strFileName);
    for (const CString& name : m_typeNames) Controls().AddString(kFileType, name);
    if (!m_typeNames.empty()) Controls().SetCurSel(kFileType, 0);
    const bool panel = (m_ofn.Flags & platform::uikit::kOfnEnableTemplate) != 0;
    for (UINT id : m_options) ShowControl(id, panel);
    return TRUE;
}

INT_PTR CFileDialog::DoModal() {
    platform::uikit::ModalRunner* runner = platform::uikit::modal_runner();
    return runner != nullptr ? runner->run_file_dialog(*this) : -1;
}

bool CFileDialog::HasOptionPanel() const {
    return (m_ofn.Flags & platform::uikit::kOfnEnableTemplate) != 0 && !m_options.empty();
}

void CFileDialog::HideBrowserFields() {
    for (UINT id : {kFileNameLabel, kFileName, kFileTypeLabel, kFileType, UINT(IDOK), UINT(IDCANCEL)}) {
        ShowControl(id, FALSE);
    }
}

void CFileDialog::ChooseType(int index) {
    Controls().SetCurSel(kFileType, index);
    // Goes through OnSelChange so that a derived OnTypeChange hears of a choice made in the
    // browser.
    OnSelChange(kFileType);
}

void CFileDialog::Answer(const CString& path, int filterIndex) {
    SetDlgItemText(kFileName, path);
    // filterIndex counts from 1 and the combo from 0, so type 1 selects entry 0.
    if (!m_typeNames.empty()) Controls().SetCurSel(kFileType, filterIndex - 1);
    OnOK();
}

void CFileDialog::OnOK() {
    CString name = Controls().GetText(kFileName);
    name.Trim();
    if (name.IsEmpty()) return;  // as the system's file dialog, nothing to open or save yet
    // With default extension "csv", "data" becomes "data.csv" and "data.txt" stays as typed.
    if (!has_extension(name) && !m_strDefExt.IsEmpty()) name += "." + m_strDefExt;
    m_strPathName = name;
    EndDialog(IDOK);
}

void CFileDialog::OnSelChange(UINT id) {
    if (id == kFileType) OnTypeChange();
}

void CFileDialog::OnTypeChange() {}
