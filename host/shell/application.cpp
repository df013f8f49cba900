// host/shell/application.cpp
#include "host/shell/application.h"

#include <QApplication>
#include <QRegularExpression>
#include <cstdio>
#include <cstring>
#include <optional>
#include <exception>
#include <vector>

#include "host/shell/icon/app_icon.h"
#include "host/shell/kvt_app.h"
#include "host/shell/shell_host_services.h"
#include "platform/codec.h"
#include "platform/qt/bindings.h"
#include "platform/qt/translations.h"
#include "platform/qt/uikit/modal_runner.h"

namespace shell {

namespace {

// An exception must not unwind through Qt's event loop: a handler that
// throws ends its event, the program goes on.
class Application : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* event) override {
        try {
            return QApplication::notify(receiver, event);
        } catch (const std::exception& error) {
            std::fprintf(stderr, "axiotune: %s\n", error.what());
        } catch (...) {
            std::fprintf(stderr, "axiotune: unexpected failure in an event handler\n");
        }
        return false;
    }
};

// The toolkit takes -qwindowgeometry WxH+X+Y out of the arguments and gives
// it to the first window it shows; the program reads it first, so that its
// main window opens there instead of maximised.
std::optional<QRect> window_geometry_argument(int argc, char** argv) {
    static const QRegularExpression kGeometry(QStringLiteral("^(\\d+)x(\\d+)([+-]\\d+)([+-]\\d+)$"));
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "-qwindowgeometry") != 0) continue;
        const QRegularExpressionMatch match = kGeometry.match(QString::fromLocal8Bit(argv[i + 1]));
        if (!match.hasMatch()) return std::nullopt;
        return QRect(match.captured(3).toInt(), match.captured(4).toInt(), match.captured(1).toInt(),
                     match.captured(2).toInt());
    }
    return std::nullopt;
}

}  // namespace

int run_application(int argc, char** argv) {
    try {
        const std::optional<QRect> geometry = window_geometry_argument(argc, argv);
        Application qt(argc, argv);
        // The window shows the icon the menu entry names; the desktop file
        // name lets a window manager match the two.
        QApplication::setWindowIcon(app_icon());
        QGuiApplication::setDesktopFileName(QStringLiteral("axiotune"));
        platform::qt::install_qt_bindings();
        if (!platform::qt::install_qt_translations()) {
            std::fprintf(stderr, "axiotune: Qt's Japanese texts are not installed; its dialogs speak English\n");
        }
        // Dialogs and sheets run on screen for the program's whole life.
        platform::qt::uikit::ScopedQtUiKit ui_kit;
        register_shell_host_services();
        CKVTApp app;
        // The toolkit has taken its own options out of argv.
        std::vector<CString> arguments;
        for (int i = 1; i < argc; ++i) arguments.emplace_back(platform::codec::to_cp932(argv[i]));
        app.SetCommandLine(std::move(arguments));
        app.SetOpeningGeometry(geometry);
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
