// host/shell/shell_host_services.cpp
#include "host/shell/shell_host_services.h"

#include <QCoreApplication>
#include <QThread>

#include "host/shell/wnd.h"

namespace shell {

// Answers the graph code's window requests by forwarding them to the window given, with a null
// window yielding an empty result or no action, and runs pending paints on request.
CRect ShellHostServices::GetClientRect(const CWnd* window) {
    return window != nullptr ? window->GetClientRectangle() : CRect();
}

CDC* ShellHostServices::GetDC(CWnd* window) { return window != nullptr ? window->GetDC() : nullptr; }

void ShellHostServices::ReleaseDC(CWnd* window, CDC* dc) {
    if (window != nullptr) window->ReleaseDC(dc);
}

void ShellHostServices::InvalidateWindow(CWnd* window) {
    if (window != nullptr) window->InvalidateWindow();
}

void ShellHostServices::DispatchPaintMessages() {
    // Only the user-interface thread delivers paints; a worker's drawing has
    // posted its repaint there.
    QCoreApplication* app = QCoreApplication::instance();
    if (app != nullptr && QThread::currentThread() == app->thread()) {
        // User input stays queued, so no click or key press is handled in the middle of a drawing.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
}

void register_shell_host_services() {
    // Static because the registered pointer must stay valid after this function returns.
    static ShellHostServices services;
    graph::set_host_services(&services);
}

}  // namespace shell
