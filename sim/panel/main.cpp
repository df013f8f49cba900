// sim/panel/main.cpp
// ncpanel: the simulated NC's operator's panel. Without a command it opens
// the panel's window; with one ("mode mdi", "start", "status", ...) it acts
// on the NC at once and prints what the lamps show, for scripts.
#include <QApplication>

#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "ncwire/wire.h"
#include "sim/panel/panel_commands.h"
#include "sim/panel/panel_link.h"
#include "sim/panel/panel_placement.h"
#include "sim/panel/panel_window.h"

namespace {

std::string usage() {
    return sim::panel::usage_text("ncpanel [--socket PATH] [--machine NAME]") +
           "Without a COMMAND ncpanel opens the panel's window.\n"
           "  --socket PATH   the simulated NC's socket (default: the one ncsim of this installation serves)\n"
           "  --machine NAME  the machine's name for the window's title\n"
           "  --main-window-geometry\n"
           "                  prints the geometry (WxH+X+Y) that leaves the window's place at the right of\n"
           "                  the screen free, for the main window; exits with 1 when no room is left\n"
           "  --help, --version\n";
}

}  // namespace

int main(int argc, char** argv) {
    std::string socket;
    std::string machine;
    std::vector<std::string> words;
    bool mainWindowGeometry = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Once the first command word is taken, the rest belongs to the command, even words that
        // start with a dash. Options must therefore come first: in "status --machine X" all three
        // words reach run_command, which rejects them.
        if (!words.empty()) {
            words.push_back(a);
        } else if (a == "--help") {
            std::cout << usage();
            return 0;
        } else if (a == "--version") {
            std::cout << "ncpanel " << NCPANEL_VERSION << "\n";
            return 0;
        } else if (a == "--main-window-geometry") {
            mainWindowGeometry = true;
        } else if ((a == "--socket" || a == "--machine") && i + 1 < argc) {
            (a == "--socket" ? socket : machine) = argv[++i];
        } else if (a.rfind("-", 0) == 0) {
            // An option that needs a value also ends here when it is the last argument, because
            // the branch above requires a word after it.
            std::cerr << "ncpanel: unknown option " << a << "\n" << usage();
            return sim::panel::kBadCommand;
        } else {
            words.push_back(a);
        }
    }
    sim::panel::PanelLink link(socket.empty() ? sim::wire::socket_path("") : socket);
    // Commands run before QApplication is created, so scripts need no display. A command also
    // takes precedence over --main-window-geometry, which is then ignored.
    if (!words.empty()) {
        const int result = sim::panel::run_command(words, link, std::cout, std::cerr);
        if (result == sim::panel::kBadCommand) std::cerr << usage();
        return result;
    }
    QApplication app(argc, argv);
    // The link is declared before the window, so it is destroyed after it.
    sim::panel::PanelWindow window(link, QString::fromStdString(machine));
    // The window is built even for this query because the placement is asked of it, but it is
    // never shown and no event loop starts.
    if (mainWindowGeometry) {
        const QRect rest = window.placement().mainWindow;
        // An empty rectangle means the panel leaves too little width for the main window. Nothing
        // is printed, so a script has to check the exit code before using the output.
        if (rest.isEmpty()) return 1;
        std::cout << sim::panel::geometry_text(rest).toStdString() << "\n";
        return 0;
    }
    window.placeInView();
    window.show();
    return QApplication::exec();
}
