// platform/qt/file_dialog.h
#pragma once
#include <QFileDialog>
#include <QStringList>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/qt/export.h"
#include "platform/uikit/file_filter.h"

// The open and save file dialogs on screen. Callers speak CP932 (the bytes
// every CString holds); names and texts are converted to UTF-8 here, at the
// edge to Qt and the file system.
namespace platform::qt {

using platform::uikit::FileType;
using platform::uikit::parse_file_filter;
// The name filters QFileDialog shows: the text when it ends in its own
// patterns, "PlotData(*.csv)", else "text (patterns)".
PLATFORMQT_API QStringList name_filters(const std::vector<FileType>& types);

// Where a dialog opens when its request names no folder: the folder of the
// file last chosen through run_file_dialog in this process, else the user's
// documents folder, else the home folder.
PLATFORMQT_API QString default_start_folder();
// Makes file's folder (or file itself, a folder) the one dialogs start in;
// an empty name forgets it.
PLATFORMQT_API void remember_chosen_file(const QString& file);

struct FileDialogRequest {
    bool open = true;
    std::string caption;           // CP932; empty for Qt's own
    std::string filter;            // CP932 filter string
    int filterIndex = 1;           // from 1
    std::string defaultExtension;  // CP932, without the dot
    std::string folder;            // CP932; empty: the file name's folder, else default_start_folder()
    std::string fileName;          // CP932; may hold a folder
    bool overwritePrompt = false;  // save: ask before replacing a file
    // Controls of the caller shown beside the file browser (taken over by the
    // dialog), and what to do when the user picks another file type (index from 0).
    QWidget* options = nullptr;
    std::function<void(int)> onTypeChange;
};

struct FileDialogAnswer {
    std::string path;     // CP932
    int filterIndex = 1;  // from 1
};

// The dialog a request describes, not yet shown. It accepts only a file
// whose name has a CP932 form: the callers could not name any other.
class PLATFORMQT_API FileDialog final : public QFileDialog {
public:
    FileDialog(const FileDialogRequest& request, QWidget* parent = nullptr);
    void accept() override;
    // The chosen file and type once accepted.
    FileDialogAnswer answer() const;

private:
    // Room for whole names and dates in the file list.
    void show_names_whole();

    std::vector<platform::qt::FileType> m_types;
};

// Shows the dialog modally over parent; nothing when the user cancels.
PLATFORMQT_API std::optional<FileDialogAnswer> run_file_dialog(const FileDialogRequest& request,
                                                               QWidget* parent = nullptr);

}  // namespace platform::qt
