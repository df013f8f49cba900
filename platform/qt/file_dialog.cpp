// platform/qt/file_dialog.cpp
#include "platform/qt/file_dialog.h"

#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHeaderView>
#include <QMessageBox>
#include <QScreen>
#include <QStandardPaths>
#include <QTreeView>
#include <mutex>

#include "platform/codec.h"

namespace platform::qt {

namespace {

// The file dialog's size when it opens, screen permitting.
constexpr int kStartWidth = 960;
constexpr int kStartHeight = 600;

QString from_cp932(std::string_view cp932) { return QString::fromStdString(codec::to_utf8(cp932)); }

std::mutex g_last_folder_lock;
QString g_last_folder;  // of the file last chosen in this process

}  // namespace

QString default_start_folder() {
    {
        std::lock_guard lock(g_last_folder_lock);
        if (!g_last_folder.isEmpty() && QFileInfo(g_last_folder).isDir()) return g_last_folder;
    }
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty() && QFileInfo(documents).isDir()) return documents;
    return QDir::homePath();
}

void remember_chosen_file(const QString& file) {
    if (file.isEmpty()) {
        std::lock_guard lock(g_last_folder_lock);
        g_last_folder.clear();
        return;
    }
    const QFileInfo info(file);
    const QString folder = info.isDir() ? info.absoluteFilePath() : info.absolutePath();
    std::lock_guard lock(g_last_folder_lock);
    g_last_folder = folder;
}

QStringList name_filters(const std::vector<FileType>& types) {
    QStringList filters;
    for (const FileType& type : types) {
        QStringList patterns;
        for (const std::string& p : type.patterns) patterns << QString::fromStdString(p);
        const QString text = QString::fromStdString(type.text);
        // Qt takes the patterns from the text's last parentheses. A text that
        // already ends in its own patterns, "PlotData(*.csv)", is shown as it
        // stands; any other gets them appended, so that a text naming them in
        // another way, "All(*.kvt/*.csv)" or "(*.a;*.b)", still filters by
        // the real ones.
        if (text.endsWith(QStringLiteral("(%1)").arg(patterns.join(' ')))) {
            filters << text;
        } else {
            filters << QStringLiteral("%1 (%2)").arg(text, patterns.join(' '));
        }
    }
    return filters;
}

FileDialog::FileDialog(const FileDialogRequest& request, QWidget* parent)
    : QFileDialog(parent), m_types(parse_file_filter(request.filter)) {
    // Our own widget dialog: the option panel goes into its layout.
    setOption(QFileDialog::DontUseNativeDialog, true);
    setAcceptMode(request.open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    setFileMode(request.open ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    if (!request.open) setOption(QFileDialog::DontConfirmOverwrite, !request.overwritePrompt);
    if (!request.caption.empty()) setWindowTitle(from_cp932(request.caption));
    if (!request.defaultExtension.empty()) setDefaultSuffix(from_cp932(request.defaultExtension));

    const QStringList filters = name_filters(m_types);
    if (!filters.isEmpty()) {
        setNameFilters(filters);
        const int index = request.filterIndex >= 1 && request.filterIndex <= filters.size()
                              ? request.filterIndex - 1
                              : 0;
        selectNameFilter(filters[index]);
    }

    const QFileInfo file(from_cp932(request.fileName));
    QString folder = from_cp932(request.folder);
    if (folder.isEmpty() && !request.fileName.empty() && file.path() != QStringLiteral(".")) folder = file.path();
    // Never the process's working folder: the program moves it to its own
    // folder after each dialog, which is no place for the user's files.
    setDirectory(folder.isEmpty() ? default_start_folder() : folder);
    if (!request.fileName.empty()) selectFile(file.fileName());

    show_names_whole();

    if (request.options != nullptr) {
        if (auto* grid = qobject_cast<QGridLayout*>(layout())) {
            grid->addWidget(request.options, 0, grid->columnCount(), grid->rowCount(), 1);
        } else {
            layout()->addWidget(request.options);
        }
        request.options->show();
    }
    if (request.onTypeChange) {
        connect(this, &QFileDialog::filterSelected, this,
                [this, handler = request.onTypeChange](const QString& filter) {
                    const int index = static_cast<int>(nameFilters().indexOf(filter));
                    if (index >= 0) handler(index);
                });
    }
}

void FileDialog::show_names_whole() {
    // Qt's own start size shows little more than a dozen characters of a
    // name and cuts the dates; the window opens larger, as far as the screen
    // has room, and the names take what the other columns leave them.
    QSize size(kStartWidth, kStartHeight);
    if (const QScreen* shown = screen()) size = size.boundedTo(shown->availableSize() * 9 / 10);
    resize(size.expandedTo(sizeHint()));
    if (auto* details = findChild<QTreeView*>(QStringLiteral("treeView"))) {
        QHeaderView* header = details->header();
        header->setStretchLastSection(false);
        header->setSectionResizeMode(0, QHeaderView::Stretch);
        for (int column = 1; column < header->count(); ++column) {
            header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
        }
    }
}

void FileDialog::accept() {
    const QStringList files = selectedFiles();
    std::string cp932;
    if (!files.isEmpty() && !QFileInfo(files.front()).isDir() &&
        !codec::utf8_to_cp932(files.front().toStdString(), cp932)) {
        QMessageBox::warning(this, windowTitle(), QStringLiteral("このファイル名は使用できません: %1").arg(files.front()));
        return;
    }
    QFileDialog::accept();
}

FileDialogAnswer FileDialog::answer() const {
    FileDialogAnswer answer;
    const QStringList files = selectedFiles();
    if (!files.isEmpty()) codec::utf8_to_cp932(QDir::toNativeSeparators(files.front()).toStdString(), answer.path);
    const int index = static_cast<int>(nameFilters().indexOf(selectedNameFilter()));
    answer.filterIndex = index >= 0 ? index + 1 : 1;
    return answer;
}

std::optional<FileDialogAnswer> run_file_dialog(const FileDialogRequest& request, QWidget* parent) {
    FileDialog dialog(request, parent);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    const QStringList files = dialog.selectedFiles();
    if (!files.isEmpty()) remember_chosen_file(files.front());
    return dialog.answer();
}

}  // namespace platform::qt
