// plugins/probehub/program_data.cpp
#include "plugins/probehub/program_data.h"

#include <string>
#include <string_view>
#include <system_error>

#include "platform/files.h"
#include "platform/paths.h"
#include "platform/uikit/dialog_logic.h"
#include "plugin_framework/user_folder.h"

namespace probehub {

namespace {

// The file's bytes: every line, the last included, ends with CR LF; "%" closes
// it.
std::string file_bytes(std::string_view text) {
    // Room for the closing CR LF and "%" plus an eighth more for added carriage returns; a text
    // needing more still grows the string.
    std::string bytes;
    bytes.reserve(text.size() + text.size() / 8 + 3);
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        // The CR of a CR LF pair was skipped above and is put back here, so a lone LF and a CR LF
        // give the same bytes.
        if (text[i] == '\n') bytes += '\r';
        bytes += text[i];
    }
    if (bytes.empty() || bytes.back() != '\n') bytes += "\r\n";
    return bytes + "%";
}

}  // namespace

int CProgramData::Save(const char* path) {
    const std::filesystem::path file = framework::ResolveProgramPath(path);
    const std::string folder = platform::fs::to_system_path(file.parent_path());
    // The folder must exist before the write; a bare file name has no parent and skips this step.
    if (!folder.empty() && framework::CreateDirectoryTree(folder.c_str()) == 0) return 0;
    std::error_code error;
    if (!platform::fs::write_file_atomic(file, file_bytes(m_strText.view()), error)) return 0;
    // Cleared only after the write succeeded, so a failed save keeps the edited mark.
    m_nModified = 0;
    return 1;
}

void CProgramData::Show(CDialogLogic& dialog, UINT editId) const { dialog.SetDlgItemText(editId, m_strText); }

void CProgramData::ReadFrom(const CDialogLogic& dialog, UINT editId) {
    dialog.GetDlgItemText(editId, m_strText);
    // Set even when the edit holds the same text, as nothing is compared.
    m_nModified = 1;
}

}  // namespace probehub
