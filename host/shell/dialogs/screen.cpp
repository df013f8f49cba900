// host/shell/dialogs/screen.cpp
#include "host/shell/dialogs/screen.h"

#include <QApplication>
#include <QWidget>

#include "platform/qt/uikit/dialog_view.h"
#include "platform/qt/uikit/modal_runner.h"
#include "platform/uikit/modal.h"

namespace dialogs {

// Detects whether the Qt runner shows the dialogs, and runs a single dialog over the active window
// with its widgets adjusted first.
bool on_screen() {
    return dynamic_cast<platform::qt::uikit::QtModalRunner*>(platform::uikit::modal_runner()) != nullptr;
}

QWidget* screen_owner() {
    QWidget* owner = QApplication::activeModalWidget();
    return owner != nullptr ? owner : QApplication::activeWindow();
}

INT_PTR run_on_screen(CDialogLogic& dialog,
                      const std::function<void(platform::qt::uikit::ControlPanel&)>& decorate) {
    // A failed creation returns -1 without reaching Destroy.
    if (!dialog.Create()) return -1;
    if (!dialog.IsEnded()) {
        platform::qt::uikit::DialogView view(dialog, screen_owner());
        if (decorate) decorate(view.panel());
        // The dialog may have ended during creation or in decorate; the modal loop is then skipped
        // and its result still returned.
        if (!dialog.IsEnded()) view.exec();
    }
    const INT_PTR result = dialog.GetResult();
    dialog.Destroy();
    return result;
}

}  // namespace dialogs
