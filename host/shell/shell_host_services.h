// host/shell/shell_host_services.h
#pragma once
#include "host/model/export.h"
#include "host/model/host_services_impl.h"

namespace shell {

// Graph's host services: the common data's answers, and the host's windows
// (client areas, device contexts on their bitmaps, repaints).
class AXIOTUNE_API ShellHostServices : public model::CommonDataHostServices {
public:
    CRect GetClientRect(const CWnd* window) override;
    CDC* GetDC(CWnd* window) override;
    void ReleaseDC(CWnd* window, CDC* dc) override;
    void InvalidateWindow(CWnd* window) override;
    void DispatchPaintMessages() override;
};

// Registers the services with Graph for the rest of the process.
AXIOTUNE_API void register_shell_host_services();

}  // namespace shell
