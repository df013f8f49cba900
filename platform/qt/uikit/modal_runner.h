// platform/qt/uikit/modal_runner.h
#pragma once
#include <QWidget>

#include "platform/qt/uikit/export.h"
#include "platform/uikit/modal.h"

namespace platform::qt::uikit {

// Shows modal dialogs and wizard sheets on screen: DoModal builds the
// dialog's window (a SheetView for a sheet, else a DialogView), runs it with
// QDialog::exec over the window that is active, and returns the code the
// logic ended with. Waiting for a worker keeps the event loop running.
class UIKITQT_API QtModalRunner final : public platform::uikit::ModalRunner {
public:
    INT_PTR run(CDialogLogic& dialog) override;
    // The system's file browser, with the dialog's option panel beside it.
    INT_PTR run_file_dialog(CFileDialog& dialog) override;
    void wait_until(const std::function<bool()>& done) override;
};

// Installs a runner, the system clipboard and the wait cursor for the kit for the lifetime of
// the guard (the host does this once QApplication runs).
class UIKITQT_API ScopedQtUiKit {
public:
    ScopedQtUiKit();
    ~ScopedQtUiKit();
    ScopedQtUiKit(const ScopedQtUiKit&) = delete;
    ScopedQtUiKit& operator=(const ScopedQtUiKit&) = delete;

private:
    struct State;
    State* m_state;
};

}  // namespace platform::qt::uikit
