// platform/qt/uikit/modal_runner.cpp
#include "platform/qt/uikit/modal_runner.h"

#include <QApplication>
#include <QClipboard>
#include <QEventLoop>
#include <QThread>
#include <memory>

#include "platform/qt/file_dialog.h"
#include "platform/qt/uikit/control_panel.h"
#include "platform/qt/uikit/dialog_view.h"
#include "platform/qt/uikit/sheet_view.h"
#include "platform/qt/uikit/text.h"
#include "platform/uikit/clipboard.h"
#include "platform/uikit/file_dialog.h"
#include "platform/uikit/property_sheet.h"
#include "platform/uikit/wait_cursor.h"
#include "platform/window.h"

namespace platform::qt::uikit {

namespace {

// Puts Qt behind the kit's modal dialogs, clipboard and wait cursor. ScopedQtUiKit hands a
// QtModalRunner and this clipboard provider to the kit's setters and puts the former ones back
// when it goes. Both run methods keep one order: Create, show unless the logic has already ended,
// GetResult, Destroy. The code they return is read from the logic, not from the window.
class SystemClipboard final : public platform::uikit::clipboard::Provider {
public:
    std::optional<std::string> text() override {
        const QString text = QGuiApplication::clipboard()->text();
        // A null text becomes no value, while an empty text that is not null still goes through as
        // text.
        if (text.isNull()) return std::nullopt;
        return from_qt(text);
    }
    void set_text(std::string_view cp932) override {
        QGuiApplication::clipboard()->setText(to_qt(cp932));
    }
};

// The window a dialog shown now goes over.
QWidget* owner_window() {
    // A modal dialog comes first, so one opened from another stacks over it. With neither window
    // the view gets no parent.
    QWidget* owner = QApplication::activeModalWidget();
    return owner != nullptr ? owner : QApplication::activeWindow();
}

}  // namespace

INT_PTR QtModalRunner::run(CDialogLogic& dialog) {
    if (!dialog.Create()) return -1;
    if (!dialog.IsEnded()) {
        QWidget* owner = owner_window();
        std::unique_ptr<QDialog> view;
        if (auto* sheet = dynamic_cast<CPropertySheetLogic*>(&dialog)) {
            view = std::make_unique<SheetView>(*sheet, owner);
        } else {
            view = std::make_unique<DialogView>(dialog, owner);
        }
        // Asked again because the logic may end while its view is built; exec would then wait for
        // an end that has already passed.
        if (!dialog.IsEnded()) view->exec();
    }
    // The view's block has closed, so the window is gone before Destroy takes down the logic it
    // refers to.
    const INT_PTR result = dialog.GetResult();
    dialog.Destroy();
    return result;
}

INT_PTR QtModalRunner::run_file_dialog(CFileDialog& dialog) {
    if (!dialog.Create()) return -1;
    if (!dialog.IsEnded()) {
        dialog.HideBrowserFields();
        platform::qt::FileDialogRequest request;
        request.open = dialog.IsOpenDialog() != FALSE;
        request.caption = dialog.GetWindowText().view();
        request.filter = dialog.GetFilter().view();
        request.filterIndex = dialog.GetFilterIndex();
        request.defaultExtension = dialog.GetDefExt().view();
        request.folder = dialog.m_ofn.lpstrInitialDir.view();
        request.fileName = dialog.GetFileName().view();
        request.overwritePrompt = (dialog.m_ofn.Flags & platform::uikit::kOfnOverwritePrompt) != 0;
        if (dialog.HasOptionPanel()) request.options = new ControlPanel(dialog);
        request.onTypeChange = [&dialog](int index) { dialog.ChooseType(index); };
        const std::optional<platform::qt::FileDialogAnswer> answer =
            platform::qt::run_file_dialog(request, owner_window());
        if (answer) dialog.Answer(CString(answer->path.c_str()), answer->filterIndex);
        // A cancelled browser, or an answer that did not end the logic, leaves it open; IDCANCEL
        // then gives GetResult a code.
        if (!dialog.IsEnded()) dialog.EndDialog(IDCANCEL);
    }
    const INT_PTR result = dialog.GetResult();
    dialog.Destroy();
    return result;
}

void QtModalRunner::wait_until(const std::function<bool()>& done) {
    while (!done()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // Sleeps when no message was pending, so waiting for a worker does not keep a core busy.
        if (platform::window::pump_pending() == 0) QThread::msleep(1);
    }
}

struct ScopedQtUiKit::State {
    QtModalRunner runner;
    SystemClipboard clipboard;
    platform::uikit::ModalRunner* previousRunner = nullptr;
    platform::uikit::clipboard::Provider* previousClipboard = nullptr;
};

ScopedQtUiKit::ScopedQtUiKit() : m_state(new State) {
    m_state->previousRunner = platform::uikit::set_modal_runner(&m_state->runner);
    m_state->previousClipboard = platform::uikit::clipboard::set_provider(&m_state->clipboard);
    // Qt stacks override cursors, so repeats are dropped: show, show, hide would otherwise leave
    // one wait cursor on the stack.
    platform::uikit::set_wait_cursor_presenter([shown = false](bool show) mutable {
        if (show == shown) return;
        shown = show;
        if (show) {
            QApplication::setOverrideCursor(Qt::WaitCursor);
        } else {
            QApplication::restoreOverrideCursor();
        }
    });
}

ScopedQtUiKit::~ScopedQtUiKit() {
    platform::uikit::set_wait_cursor_presenter(nullptr);
    // The kit points into m_state until these two calls, so the delete must come last.
    platform::uikit::set_modal_runner(m_state->previousRunner);
    platform::uikit::clipboard::set_provider(m_state->previousClipboard);
    delete m_state;
}

}  // namespace platform::qt::uikit
