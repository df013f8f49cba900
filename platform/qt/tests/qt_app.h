// platform/qt/tests/qt_app.h
#pragma once

class QApplication;

namespace platform::qt::testing {
// The test process's QApplication (offscreen unless a platform is set),
// made on first use on the calling thread, which becomes the UI thread.
QApplication& app();
}  // namespace platform::qt::testing
