// platform/qt/bindings.h
#pragma once
#include "platform/qt/export.h"

namespace platform::qt {

// Installs the Qt bindings of the platform layer for the rest of the
// process: window messages and timers through the event loop, message boxes
// as QMessageBox, memory DCs and text measurement through QPainter; and puts
// LC_NUMERIC back to "C", which QApplication changed to the user's locale.
// Called once on the UI thread after QApplication is made; later calls only
// reset LC_NUMERIC.
PLATFORMQT_API void install_qt_bindings();

}  // namespace platform::qt
