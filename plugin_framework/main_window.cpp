// plugin_framework/main_window.cpp
#include "plugin_framework/main_window.h"

namespace framework {

// Searches by title at every call, so no handle goes stale.
HWND GetMainWindow() { return FindWindow(nullptr, kMainWindowTitle); }

}  // namespace framework
