// plugins/valueboard/file_prompt.cpp
#include "plugins/valueboard/file_prompt.h"

#include <optional>

#include "platform/qt/file_dialog.h"
#include "plugin_framework/strings.h"
#include "plugins/valueboard/strings.h"

namespace valueboard {

// Asks for a CSV file name through the Qt file dialog, to open or to save as the first argument
// says. A cancelled dialog gives no answer, and path then keeps the name that was proposed.
bool AskCsvFileName(bool open, CString& path) {
    platform::qt::FileDialogRequest request;
    request.open = open;
    request.filter = framework::LoadText(IDS_CSV_FILTER).GetString();
    request.defaultExtension = framework::LoadText(IDS_CSV_EXTENSION).GetString();
    request.fileName = path.GetString();
    request.overwritePrompt = true;
    const std::optional<platform::qt::FileDialogAnswer> answer = platform::qt::run_file_dialog(request);
    if (!answer) return false;
    path = answer->path.c_str();
    return true;
}

}  // namespace valueboard
