// platform/uikit/modal.cpp
#include "platform/uikit/modal.h"

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/uikit/file_dialog.h"
#include "platform/window.h"

namespace platform::uikit {

// Holds the one installed modal runner in an atomic pointer, without owning it, and sends waits to
// that runner or pumps messages itself when there is none.
ModalRunner::~ModalRunner() = default;

INT_PTR ModalRunner::run_file_dialog(CFileDialog& dialog) { return run(dialog); }

namespace {
std::atomic<ModalRunner*> g_runner{nullptr};
}

// The exchange hands back the old runner in the same step, so the caller can reinstall it later.
ModalRunner* set_modal_runner(ModalRunner* runner) { return g_runner.exchange(runner); }

ModalRunner* modal_runner() { return g_runner.load(); }

void wait_until(const std::function<bool()>& done) {
    if (ModalRunner* runner = modal_runner()) {
        runner->wait_until(done);
        return;
    }
    while (!done()) {
        // Sleeps only when no message was pending, so a full queue is worked off without delay.
        if (platform::window::pump_pending() == 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
}

}  // namespace platform::uikit
