// platform/qt/tests/qt_app.cpp
#include "qt_app.h"

#include <QApplication>

#include <cstdlib>

namespace platform::qt::testing {

// Builds the application once and never deletes it; argc and argv are static because QApplication
// keeps referring to them while it lives.
QApplication& app() {
    static QApplication* instance = [] {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
        static int argc = 1;
        static char name[] = "platform_qt_test";
        static char* argv[] = {name, nullptr};
        return new QApplication(argc, argv);
    }();
    return *instance;
}

}  // namespace platform::qt::testing
