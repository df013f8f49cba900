// host/shell/application.cpp
#include "host/shell/application.h"

#include <QApplication>
#include <cstdio>
#include <exception>

#include "host/shell/kvt_app.h"
#include "host/shell/shell_host_services.h"
#include "platform/qt/bindings.h"

namespace shell {

int run_application(int argc, char** argv) {
    try {
        QApplication qt(argc, argv);
        platform::qt::install_qt_bindings();
        register_shell_host_services();
        CKVTApp app;
        int code = 0;
        if (app.InitInstance()) code = QApplication::exec();
        app.ExitInstance();
        return code;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "axiotune: %s\n", error.what());
    } catch (...) {
        std::fprintf(stderr, "axiotune: unexpected failure\n");
    }
    return 1;
}

}  // namespace shell
