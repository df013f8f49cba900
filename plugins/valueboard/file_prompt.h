// plugins/valueboard/file_prompt.h
#pragma once
#include "platform/string.h"

namespace valueboard {

// The open or save dialog for a parameter CSV file on screen, proposing
// path; false when the user cancels, else path is the chosen file.
bool AskCsvFileName(bool open, CString& path);

}  // namespace valueboard
