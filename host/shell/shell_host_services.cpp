// host/shell/shell_host_services.cpp
#include "host/shell/shell_host_services.h"

#include <QCoreApplication>

#include "host/shell/wnd.h"

namespace shell {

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
    if (QCoreApplication::instance() != nullptr) QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void register_shell_host_services() {
    static ShellHostServices services;
    graph::set_host_services(&services);
}

}  // namespace shell
