// The operator's panel on a simulated NC served in this process: its
// commands as scripts use them and its window as a user clicks it,
// each checked against what the NC itself then reports.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>

#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "ncwire/codes.h"
#include "sim/machine.h"
#include "sim/nc.h"
#include "sim/panel/panel_commands.h"
#include "sim/panel/panel_link.h"
#include "sim/panel/panel_placement.h"
#include "sim/panel/panel_window.h"
#include "sim/server.h"
#include "sim/tests/sim_test_util.h"

namespace {

using sim::panel::PanelLink;

// Serves a simulated NC from inside the test process and drives it over a socket, first through
// run_command() and then through the Qt window. The fixture builds an Nc, a Server on it and a
// PanelLink to the same path, so a test can act through the link and check the result on the Nc
// object itself. Window tests call app() before they make a widget, because Qt needs its
// application object first. The last test is mostly about geometry and checks how the screen is
// divided between the panel and the main window.
const std::string kProgram = simtest::program({"G91G01X50.F3000.", "M30"});

// One application object for all the window tests, made on first use. The arguments are static
// because QApplication keeps referring to argc and argv for as long as it lives.
QApplication& app() {
    static int argc = 1;
    static char name[] = "panel_test";
    static char* argv[] = {name, nullptr};
    static QApplication instance(argc, argv);
    return instance;
}

class PanelOnNc : public ::testing::Test {
protected:
    void SetUp() override { Serve(simtest::machine()); }
    // Also runs after tests that have stopped the server themselves, so stop() is then called a
    // second time.
    void TearDown() override { server->stop(); }
    // Replaces the NC and the server but keeps the path, so the link needs no change. SetUp() has
    // already served the default machine; a test that needs another one calls this again. It
    // returns void because ASSERT_TRUE requires that.
    void Serve(sim::MachineSpec spec) {
        if (server) server->stop();
        // The tests press cycle start themselves, and the first one expects to read that the
        // automatic operator is off.
        spec.auto_operator = false;
        // The server was built on the present NC, so it goes before that NC is replaced.
        server.reset();
        nc = std::make_unique<sim::Nc>(std::move(spec));
        server = std::make_unique<sim::Server>(*nc);
        std::string error;
        ASSERT_TRUE(server->start(path, error)) << error;
    }
    // Empties both streams first, so that out and err hold the text of the latest command alone.
    // The result is the command's exit code.
    int Run(const std::vector<std::string>& words) {
        out.str({});
        err.str({});
        return sim::panel::run_command(words, link, out, err);
    }

    // AXIOTUNE_SCRATCH_DIR must be set in the environment: getenv returns null otherwise, and a
    // std::string can't be built from null.
    const std::string path = std::string(std::getenv("AXIOTUNE_SCRATCH_DIR")) + "/panel.sock";
    // Members are destroyed in reverse order, so the server declared below goes before the NC it
    // was built on.
    std::unique_ptr<sim::Nc> nc;
    std::unique_ptr<sim::Server> server;
    PanelLink link{path};
    std::ostringstream out, err;
};

// One continuous session: the steps depend on the state left by those before them, so their order
// matters.
TEST_F(PanelOnNc, EachCommandReachesTheNcAndPrintsTheLampsAfterIt) {
    // The file has to be there before the mode changes, since the output after `mode mdi` is
    // expected to name it.
    ASSERT_EQ(nc->put_file("M01:\\PRG\\MDI\\MDI.PRG", kProgram), sim::kOk);
    EXPECT_EQ(Run({"status"}), sim::panel::kCommandDone) << err.str();
    EXPECT_EQ(out.str(), "$1 MEM RDY program -\nemergency stop released, automatic operator off\n");

    EXPECT_EQ(Run({"mode", "mdi"}), sim::panel::kCommandDone) << err.str();
    EXPECT_EQ(nc->mode(1), sim::kModeMdi);
    // Compares the first line alone; the emergency stop and the automatic operator are on the line
    // after it.
    EXPECT_EQ(out.str().substr(0, out.str().find('\n')), "$1 MDI RDY program MDI.PRG");

    EXPECT_EQ(Run({"start"}), sim::panel::kCommandDone);
    EXPECT_TRUE(nc->running(1));
    EXPECT_NE(out.str().find("$1 MDI AUT program MDI.PRG running\n"), std::string::npos) << out.str();
    // X50. at F3000. takes at least 50 / 3000 min = 1 s, so the program is still moving when the
    // hold arrives.
    nc->advance(simtest::ticks(0.3));
    EXPECT_EQ(Run({"hold", "1"}), sim::panel::kCommandDone);
    EXPECT_TRUE(nc->feed_hold(1));
    EXPECT_NE(out.str().find("HLD program MDI.PRG running feed hold"), std::string::npos) << out.str();
    EXPECT_EQ(Run({"reset"}), sim::panel::kCommandDone);
    EXPECT_FALSE(nc->running(1));

    EXPECT_EQ(Run({"emergency", "on"}), sim::panel::kCommandDone);
    EXPECT_TRUE(nc->emergency_stop());
    EXPECT_NE(out.str().find("$1 MDI EMG"), std::string::npos) << out.str();
    EXPECT_NE(out.str().find("emergency stop pressed"), std::string::npos);
    EXPECT_EQ(Run({"emergency", "off"}), sim::panel::kCommandDone);
    EXPECT_FALSE(nc->emergency_stop());

    EXPECT_EQ(Run({"auto", "on"}), sim::panel::kCommandDone);
    EXPECT_TRUE(nc->auto_operator());
    EXPECT_NE(out.str().find("automatic operator on"), std::string::npos);
    EXPECT_EQ(Run({"mode", "jog", "1"}), sim::panel::kCommandDone);
    EXPECT_EQ(nc->mode(1), sim::kModeJog);
}

TEST_F(PanelOnNc, AModeWithoutASystemSetsEveryPartSystemAndOneWithASystemOnlyThatOne) {
    sim::MachineSpec spec;
    std::string error;
    ASSERT_TRUE(sim::load_machine(std::string(NCSIM_MACHINES_DIR) + "/two_systems.ini", spec, error)) << error;
    Serve(spec);
    // Without a number the mode goes to both systems. The next command names system 2, and system
    // 1 staying in MDI shows that it was left alone.
    EXPECT_EQ(Run({"mode", "mdi"}), sim::panel::kCommandDone) << err.str();
    EXPECT_EQ(nc->mode(1), sim::kModeMdi);
    EXPECT_EQ(nc->mode(2), sim::kModeMdi);
    EXPECT_EQ(Run({"mode", "mem", "2"}), sim::panel::kCommandDone);
    EXPECT_EQ(nc->mode(1), sim::kModeMdi);
    EXPECT_EQ(nc->mode(2), sim::kModeMem);
    EXPECT_NE(out.str().find("$1 MDI RDY"), std::string::npos) << out.str();
    EXPECT_NE(out.str().find("$2 MEM RDY"), std::string::npos) << out.str();
}

TEST_F(PanelOnNc, AWrongCommandChangesNothingAndAnNcThatIsGoneIsSaidSo) {
    // The entries cover no words at all, a missing or unknown argument, a system number that is
    // below 1 or no number, too many words, and an unknown command. "auto" is a command but not a
    // mode, so `mode auto` is wrong too.
    const std::vector<std::vector<std::string>> wrong = {
        {}, {"mode"}, {"mode", "auto"}, {"mode", "mdi", "0"}, {"mode", "mdi", "x"}, {"mode", "mdi", "1", "2"},
        {"start", "-1"}, {"emergency"}, {"emergency", "yes"}, {"auto", "on", "off"}, {"reset", "1"}, {"status", "1"},
        {"stop"}};
    for (const auto& words : wrong) {
        std::string line;
        for (const auto& w : words) line += w + " ";
        EXPECT_EQ(Run(words), sim::panel::kBadCommand) << line;
        EXPECT_FALSE(err.str().empty()) << line;
        EXPECT_TRUE(out.str().empty()) << line;
    }
    // These are the values a fresh NC starts with, so none of the wrong commands took effect in
    // part.
    EXPECT_EQ(nc->mode(1), sim::kModeMem);
    EXPECT_FALSE(nc->emergency_stop());

    // The Nc object stays alive; only its server goes. The command is well formed, so the code
    // must now tell of the connection and not of the words.
    server->stop();
    EXPECT_EQ(Run({"mode", "mdi"}), sim::panel::kNcUnreachable);
    EXPECT_NE(err.str().find("does not answer on " + path), std::string::npos) << err.str();
    EXPECT_EQ(Run({"status"}), sim::panel::kNcUnreachable);
}

// --- the window ----------------------------------------------------------------

template <class T>
T* Child(QWidget& window, const char* name) {
    // Searches the whole widget tree by class and object name, so the names given in PanelWindow's
    // constructor are relied on here.
    T* child = window.findChild<T*>(name);
    EXPECT_NE(child, nullptr) << name;
    return child;
}

QString Lamp(QWidget& window, const char* name) { return Child<QLabel>(window, name)->text(); }
// Reads the property that light() sets, which spares the tests from comparing colours.
bool Lit(QWidget& window, const char* name) { return Child<QLabel>(window, name)->property("lit").toBool(); }

TEST_F(PanelOnNc, TheWindowsKeysActOnTheNcAndItsLampsFollowTheNc) {
    app();
    ASSERT_EQ(nc->put_file("M01:\\PRG\\MDI\\MDI.PRG", kProgram), sim::kOk);
    sim::panel::PanelWindow window(link, "default");
    EXPECT_TRUE(window.windowTitle().endsWith(" - default"));
    // The constructor has already refreshed once. The test runs no event loop and so does not rely
    // on the poll timer: what it sees comes from that first read, from clicks and from its own
    // calls of refresh().
    EXPECT_EQ(Lamp(window, "modeLamp"), "MEM");
    EXPECT_TRUE(Child<QRadioButton>(window, "mode_mem")->isChecked());
    EXPECT_FALSE(Lit(window, "alarmLamp"));

    Child<QRadioButton>(window, "mode_mdi")->click();
    EXPECT_EQ(nc->mode(1), sim::kModeMdi);
    EXPECT_EQ(Lamp(window, "modeLamp"), "MDI");
    // A stopped program is named on the lamp but leaves it dark.
    EXPECT_FALSE(Lit(window, "runLamp"));
    EXPECT_TRUE(Lamp(window, "runLamp").endsWith("MDI.PRG")) << Lamp(window, "runLamp").toStdString();

    Child<QPushButton>(window, "cycleStart")->click();
    EXPECT_TRUE(nc->running(1));
    EXPECT_TRUE(Lit(window, "runLamp"));
    EXPECT_EQ(Lamp(window, "runLamp"), QString::fromUtf8(u8"運転中 MDI.PRG"));
    nc->advance(simtest::ticks(0.3));
    Child<QPushButton>(window, "feedHold")->click();
    EXPECT_TRUE(nc->feed_hold(1));
    EXPECT_TRUE(Lamp(window, "runLamp").startsWith(QString::fromUtf8(u8"フィードホールド")));
    // Cycle start also ends a feed hold: afterwards the hold is off and the program is running.
    Child<QPushButton>(window, "cycleStart")->click();
    EXPECT_FALSE(nc->feed_hold(1));
    EXPECT_TRUE(nc->running(1));

    // The button is checkable, so this click presses the stop and the next one releases it.
    Child<QPushButton>(window, "emergencyStop")->click();
    EXPECT_TRUE(nc->emergency_stop());
    EXPECT_FALSE(nc->running(1));
    EXPECT_TRUE(Lit(window, "alarmLamp"));
    EXPECT_TRUE(Child<QPushButton>(window, "emergencyStop")->isChecked());
    Child<QPushButton>(window, "emergencyStop")->click();
    EXPECT_FALSE(nc->emergency_stop());
    EXPECT_FALSE(Lit(window, "alarmLamp"));

    // What another client does to the NC shows at the next look.
    nc->set_auto_operator(true);
    nc->set_mode(1, sim::kModeJog);
    window.refresh();
    EXPECT_TRUE(Child<QCheckBox>(window, "autoOperator")->isChecked());
    EXPECT_TRUE(Child<QRadioButton>(window, "mode_jog")->isChecked());
    // refresh() has just checked the box, so this click clears it and sends "off". Had the box not
    // followed the NC, the click would have sent "on".
    Child<QCheckBox>(window, "autoOperator")->click();
    EXPECT_FALSE(nc->auto_operator());

    // An NC that has gone: the keys are off and the panel says why.
    server->stop();
    window.refresh();
    // The window disables the container and not the key itself; isEnabled() is false because a
    // parent is disabled.
    EXPECT_FALSE(Child<QPushButton>(window, "cycleStart")->isEnabled());
    EXPECT_FALSE(Lit(window, "modeLamp"));
    // In the system's words, with the socket it looked at.
    EXPECT_EQ(Lamp(window, "linkState"), QString::fromUtf8(u8"模擬NCから応答がありません: ") + QString::fromStdString(path));
}

TEST_F(PanelOnNc, TheWindowOffersEveryPartSystemAndActsOnTheOneChosen) {
    app();
    sim::MachineSpec spec;
    std::string error;
    ASSERT_TRUE(sim::load_machine(std::string(NCSIM_MACHINES_DIR) + "/two_systems.ini", spec, error)) << error;
    Serve(spec);
    sim::panel::PanelWindow window(link, "");
    QComboBox* system = Child<QComboBox>(window, "system");
    // The first refresh in the constructor has replaced the single starting entry by the machine's
    // two.
    ASSERT_EQ(system->count(), 2);
    // Changing the index makes the window read system 2, so the click below goes to that system.
    system->setCurrentIndex(1);
    EXPECT_EQ(window.system(), 2);
    Child<QRadioButton>(window, "mode_mdi")->click();
    EXPECT_EQ(nc->mode(2), sim::kModeMdi);
    EXPECT_EQ(nc->mode(1), sim::kModeMem);
    // System 1 was left in MEM, so the switch has to move back from MDI when the window reads it
    // again.
    system->setCurrentIndex(0);
    EXPECT_TRUE(Child<QRadioButton>(window, "mode_mem")->isChecked());
}

}  // namespace

// The panel is needed while the main window runs a wizard: it takes a
// column at the right of the screen's free area and leaves the rest to the
// main window, so that neither covers the other; where the rest is too
// narrow for the main window's pages, the main window takes the screen and
// the panel stays above it.
TEST_F(PanelOnNc, ThePanelAndTheMainWindowShareTheScreenWithoutCoveringEachOther) {
    app();
    sim::panel::PanelWindow window(link, "default");
    // placement() polishes and sizes the hidden window, which gives a real size without showing
    // it.
    const QSize panel = window.placement().panel.size();
    ASSERT_GT(panel.width(), 0);
    // `room` is the expected answer to whether the main window fits beside the panel.
    struct Screen {
        QRect available;
        bool room;
    };
    // A screen's free area, some with a bar at the top or at the left.
    for (const Screen& s : {Screen{QRect(0, 0, 1600, 1000), true}, Screen{QRect(0, 28, 1920, 1052), true},
                            Screen{QRect(64, 0, 1856, 1200), true}, Screen{QRect(1920, 0, 2560, 1440), true},
                            Screen{QRect(0, 0, 1024, 768), false}, Screen{QRect(0, 0, 800, 600), false}}) {
        const QRect& area = s.available;
        SCOPED_TRACE(std::to_string(area.x()) + "," + std::to_string(area.y()) + " " + std::to_string(area.width()) +
                     "x" + std::to_string(area.height()));
        const sim::panel::Placement place = sim::panel::place_beside_main_window(area, panel);
        EXPECT_TRUE(area.contains(place.panel));
        EXPECT_EQ(place.panel.size(), panel);
        // The panel may stand up to two margins in from the right and the top edge.
        EXPECT_GE(place.panel.right(), area.right() - 2 * sim::panel::kScreenMargin);
        EXPECT_LE(place.panel.top(), area.top() + 2 * sim::panel::kScreenMargin);
        // An empty rectangle is how a lack of room is reported, and placeInView() decides by the
        // same test.
        ASSERT_EQ(!place.mainWindow.isEmpty(), s.room);
        if (!s.room) continue;
        EXPECT_TRUE(area.contains(place.mainWindow));
        EXPECT_FALSE(place.mainWindow.intersects(place.panel));
        EXPECT_EQ(place.mainWindow.topLeft(), area.topLeft());
        EXPECT_EQ(place.mainWindow.height(), area.height());
        EXPECT_GE(place.mainWindow.width(), sim::panel::kMinimumMainWindowWidth);
        // All the width the panel leaves, but for the gap between the two.
        EXPECT_EQ(place.panel.left() - place.mainWindow.right() - 1, sim::panel::kScreenMargin);
    }
    // The text puts the size first and the offset after it, the reverse of the QRect constructor's
    // order.
    EXPECT_EQ(sim::panel::geometry_text(QRect(0, 28, 1190, 1000)), "1190x1000+0+28");

    // On the test's screen the panel opens at its place, as an ordinary window.
    const sim::panel::Placement onScreen = window.placement();
    // The checks below need a test screen wide enough for both windows.
    ASSERT_FALSE(onScreen.mainWindow.isEmpty());
    window.placeInView();
    window.show();
    // Its frame, known once shown, stays on the screen and out of the main window's place.
    EXPECT_TRUE(window.screen()->availableGeometry().contains(window.frameGeometry()));
    EXPECT_FALSE(window.frameGeometry().intersects(onScreen.mainWindow));
    // With room beside the main window, placeInView() must leave the flag off.
    EXPECT_FALSE(window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
}
