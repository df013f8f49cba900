// plugin_libs/test_program_model/program_data.cpp
#include "plugin_libs/test_program_model/program_data.h"

#include <string>
#include <string_view>
#include <system_error>

#include "platform/files.h"
#include "plugin_framework/program_files.h"
#include "plugin_libs/test_program_model/program_files.h"

namespace pathwriter {

// Carries a program's text between memory and its file. Save first reduces CR LF pairs to LF and
// then puts CR before each LF, so text with either line end gives the same bytes; the modified
// flag is cleared after a successful write alone, so a failed one leaves the edit marked. Load
// resets the state before it reads.
BOOL CProgramData::Save(const char* path) {
    // Every line, the last included, ends with CR LF; "%" closes the file.
    std::string lf;
    const std::string_view text = m_strText.view();
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Drops the CR of a pair only; a CR with no LF behind it stays in the text.
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        lf += text[i];
    }
    // Puts "%" on a line of its own; an empty text also gets this one line end.
    if (lf.empty() || lf.back() != '\n') lf += '\n';
    lf += '%';
    std::string bytes;
    bytes.reserve(lf.size() + lf.size() / 8);
    for (char c : lf) {
        if (c == '\n') bytes += '\r';
        bytes += c;
    }
    std::error_code error;
    if (!platform::fs::write_file_atomic(files::resolve(path), bytes, error)) return FALSE;
    m_nModified = 0;
    return TRUE;
}

BOOL CProgramData::Load(const char* path, const char* title) {
    m_strTitle = title;
    m_strText.Empty();
    m_nModified = 0;
    // Read into a local, so that a failed read cannot leave part of a text in the member.
    CString text;
    if (!framework::ReadProgramText(path, text)) return FALSE;
    m_strText = text;
    return TRUE;
}

}  // namespace pathwriter
