// platform/uikit/modal.h
#pragma once
#include <functional>

#include "platform/types.h"
#include "platform/uikit/export.h"

class CDialogLogic;
class CFileDialog;

// Who shows modal dialogs: the Qt binding on screen, the headless driver in
// tests. DoModal hands the dialog to the installed runner, which creates it,
// runs it until it ends and destroys it.
namespace platform::uikit {

class UIKIT_API ModalRunner {
public:
    virtual ~ModalRunner();
    // Returns the code the dialog ended with (-1 when it could not be shown).
    virtual INT_PTR run(CDialogLogic& dialog) = 0;
    // A file dialog: as any dialog unless the runner has a file browser.
    virtual INT_PTR run_file_dialog(CFileDialog& dialog);
    // Keeps the user interface going (posted messages, timers, painting) on
    // the calling UI thread until done() holds: how the UI thread waits for a
    // worker without blocking on it.
    virtual void wait_until(const std::function<bool()>& done) = 0;
};

// Installs a runner (nullptr for none) and returns the previous one; the
// caller keeps it alive while installed.
UIKIT_API ModalRunner* set_modal_runner(ModalRunner* runner);
UIKIT_API ModalRunner* modal_runner();
// The installed runner's wait; with none, delivers the built-in message
// queue's messages for this thread until done() holds.
UIKIT_API void wait_until(const std::function<bool()>& done);

}  // namespace platform::uikit
