// plugin_framework/main_window.h
#pragma once
#include "platform/window.h"

namespace framework {

// The title the host's main window keeps on its handle, also while it shows
// a running plug-in's name.
constexpr char kMainWindowTitle[] = "Axiotune";

// The host's main window, to which measurement plug-ins post their
// registered messages and set their hand-over timers; null when no host
// window is there (a plug-in run outside the host).
HWND GetMainWindow();

}  // namespace framework
