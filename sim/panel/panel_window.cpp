// sim/panel/panel_window.cpp
#include "sim/panel/panel_window.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGuiApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include "sim/nc.h"

namespace sim::panel {

namespace {

// Builds a Qt window whose controls send commands through a PanelLink and whose lamps are redrawn
// from the status read back. The constructor creates the widgets, ties the keys to a link call
// followed by refresh(), and starts a timer that calls refresh() as well, so the NC's answer and
// not the click decides what is shown. refresh() also keeps the list of part systems in step and
// turns the keys off when the NC can't be read. Placement is separate: placeInView() takes its
// position and its stay-on-top flag from placement().
constexpr int kPollMs = 250;
// Lamp colours: off, a mode or a run, a held run, an alarm.
constexpr const char* kLampOff = "#5a5a5a";
constexpr const char* kLampGreen = "#2fb344";
constexpr const char* kLampAmber = "#e0a100";
constexpr const char* kLampRed = "#d63939";

QString utf8(const char8_t* text) { return QString::fromUtf8(text); }

// Cuts after the last slash or backslash, so M01:\PRG\MDI\MDI.PRG gives MDI.PRG. A path with no
// separator comes back whole.
QString programName(const std::string& path) {
    const auto at = path.find_last_of("\\/");
    return QString::fromStdString(at == std::string::npos ? path : path.substr(at + 1));
}

}  // namespace

// The link is kept by reference, so it must outlive the window. Widgets made here without a parent
// get one through the layouts, and the window then deletes them.
PanelWindow::PanelWindow(PanelLink& link, const QString& machine, QWidget* parent) : QWidget(parent), m_link(link) {
    setObjectName("operatorsPanel");
    const QString title = utf8(u8"模擬NC 操作盤");
    setWindowTitle(machine.isEmpty() ? title : title + " - " + machine);

    auto* layout = new QVBoxLayout(this);

    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(utf8(u8"系統")));
    m_system = new QComboBox;
    m_system->setObjectName("system");
    // Stands in until the first good status gives the real count. The item data holds the 1-based
    // number that system() returns.
    m_system->addItem("$1", 1);
    top->addWidget(m_system);
    top->addStretch();
    layout->addLayout(top);

    auto* lamps = new QGroupBox(utf8(u8"表示"));
    auto* lampGrid = new QGridLayout(lamps);
    lampGrid->addWidget(new QLabel(utf8(u8"モード")), 0, 0);
    m_modeLamp = makeLamp("modeLamp");
    lampGrid->addWidget(m_modeLamp, 0, 1);
    lampGrid->addWidget(new QLabel(utf8(u8"運転")), 1, 0);
    m_runLamp = makeLamp("runLamp");
    lampGrid->addWidget(m_runLamp, 1, 1);
    lampGrid->addWidget(new QLabel(utf8(u8"アラーム")), 2, 0);
    m_alarmLamp = makeLamp("alarmLamp");
    lampGrid->addWidget(m_alarmLamp, 2, 1);
    lampGrid->setColumnStretch(1, 1);
    layout->addWidget(lamps);

    // The keys share one container so that refresh() can switch them off together. The system list
    // and the lamps stay outside it.
    m_keys = new QWidget;
    auto* keys = new QVBoxLayout(m_keys);
    keys->setContentsMargins(0, 0, 0, 0);
    auto* modeBox = new QGroupBox(utf8(u8"モード選択"));
    auto* modeRow = new QHBoxLayout(modeBox);
    m_modes = new QButtonGroup(this);
    for (const ModeName& m : kModes) {
        auto* radio = new QRadioButton(QString::fromLatin1(m.name).toUpper());
        radio->setObjectName(QString("mode_") + m.name);
        // The button's id is the mode code, so a click passes it straight to set_mode() and
        // refresh() can look the button up by the mode it read.
        m_modes->addButton(radio, m.code);
        modeRow->addWidget(radio);
    }
    keys->addWidget(modeBox);

    auto* run = new QHBoxLayout;
    auto* start = new QPushButton(utf8(u8"サイクルスタート"));
    start->setObjectName("cycleStart");
    auto* hold = new QPushButton(utf8(u8"フィードホールド"));
    hold->setObjectName("feedHold");
    auto* reset = new QPushButton(utf8(u8"リセット"));
    reset->setObjectName("reset");
    run->addWidget(start);
    run->addWidget(hold);
    run->addWidget(reset);
    keys->addLayout(run);

    auto* safety = new QHBoxLayout;
    m_emergency = new QPushButton(utf8(u8"非常停止"));
    m_emergency->setObjectName("emergencyStop");
    m_emergency->setCheckable(true);
    m_emergency->setStyleSheet("QPushButton { color: white; background: #b02020; font-weight: bold; padding: 6px; }"
                               "QPushButton:checked { background: #ff3030; border: 3px solid #600000; }");
    m_autoOperator = new QCheckBox(utf8(u8"自動オペレータ (サイクルスタートを自動で押す)"));
    m_autoOperator->setObjectName("autoOperator");
    safety->addWidget(m_emergency);
    safety->addWidget(m_autoOperator, 1);
    keys->addLayout(safety);
    layout->addWidget(m_keys);

    m_linkState = new QLabel;
    m_linkState->setObjectName("linkState");
    m_linkState->setWordWrap(true);
    layout->addWidget(m_linkState);

    // Each key acts, then the lamps show what the NC made of it (or that it did not answer).
    connect(m_modes, &QButtonGroup::idClicked, this, [this](int mode) {
        // idClicked comes from a click and not from setChecked(), so refresh() can move the switch
        // without sending the mode back to the NC.
        m_link.set_mode(system(), mode);
        refresh();
    });
    connect(start, &QPushButton::clicked, this, [this] {
        m_link.cycle_start(system());
        refresh();
    });
    connect(hold, &QPushButton::clicked, this, [this] {
        m_link.feed_hold(system());
        refresh();
    });
    connect(reset, &QPushButton::clicked, this, [this] {
        m_link.reset();
        refresh();
    });
    connect(m_emergency, &QPushButton::clicked, this, [this](bool pressed) {
        // Qt flips a checkable button before it emits clicked, so `pressed` is the new state. The
        // refresh() after it sets the button from the NC again, which undoes the flip if the stop
        // did not take effect.
        m_link.emergency_stop(pressed);
        refresh();
    });
    connect(m_autoOperator, &QCheckBox::clicked, this, [this](bool on) {
        m_link.auto_operator(on);
        refresh();
    });
    // This signal also fires when code changes the list, which is why refresh() blocks it while
    // rebuilding the entries.
    connect(m_system, &QComboBox::currentIndexChanged, this, [this] { refresh(); });

    m_poll = new QTimer(this);
    connect(m_poll, &QTimer::timeout, this, [this] { refresh(); });
    m_poll->start(kPollMs);
    refresh();
}

Placement PanelWindow::placement() {
    const QScreen* screen = this->screen() != nullptr ? this->screen() : QGuiApplication::primaryScreen();
    if (!isVisible()) {
        // The size it will open at: its style's, once polished.
        ensurePolished();
        adjustSize();
    }
    // With no screen to measure, the window keeps its position, and the empty main window
    // rectangle makes placeInView() keep it on top.
    if (screen == nullptr) return Placement{QRect(pos(), frameGeometry().size()), QRect()};
    return place_beside_main_window(screen->availableGeometry(), frameGeometry().size());
}

void PanelWindow::placeInView() {
    // The panel is used while a tuning's wizard runs in the main window: it
    // opens in a column of its own at the right, where tools/run leaves it
    // room, rather than above the main window's results, prompts and pages.
    // On a screen too narrow for the two side by side the main window takes
    // the screen, and the panel stays above it so that it is not lost there.
    const Placement place = placement();
    // Changing a window flag hides a visible window, so this belongs before show().
    setWindowFlag(Qt::WindowStaysOnTopHint, place.mainWindow.isEmpty());
    move(place.panel.topLeft());
}

QLabel* PanelWindow::makeLamp(const char* name) {
    auto* lamp = new QLabel;
    lamp->setObjectName(name);
    lamp->setMinimumWidth(220);
    light(lamp, "-", kLampOff);
    return lamp;
}

void PanelWindow::light(QLabel* lamp, const QString& text, const char* colour) {
    lamp->setText(text);
    // Keeps the state readable without parsing the style sheet. Any colour but the off one counts
    // as lit, amber and red included.
    lamp->setProperty("lit", QString(colour) != kLampOff);
    lamp->setStyleSheet(QString("QLabel { color: white; background: %1; padding: 3px 8px; border-radius: 4px; }")
                            .arg(colour));
}

int PanelWindow::system() const { return m_system->currentData().toInt(); }

// Safe to call from any handler without a loop: the keys listen to clicked, which setChecked()
// does not emit, and the list's signal is blocked while it changes.
void PanelWindow::refresh() {
    PanelStatus s;
    const bool reached = m_link.status(system(), s);
    m_keys->setEnabled(reached);
    if (!reached) {
        m_linkState->setText(m_link.fault() == PanelLink::Fault::refused
                                 ? utf8(u8"模擬NCが要求を受け付けませんでした｡")
                                 : utf8(u8"模擬NCから応答がありません: ") + QString::fromStdString(m_link.socket()));
        light(m_modeLamp, "-", kLampOff);
        light(m_runLamp, "-", kLampOff);
        light(m_alarmLamp, "-", kLampOff);
        // The mode switch, the emergency button and the check box keep their last known state,
        // greyed out.
        return;
    }
    m_linkState->setText(utf8(u8"接続中: ") + QString::fromStdString(m_link.socket()));
    // Rebuilds on a changed count alone, so a poll does not disturb the list. A count of zero is
    // ignored, which keeps the list from becoming empty.
    if (m_system->count() != s.systems && s.systems > 0) {
        const int chosen = system();
        m_system->blockSignals(true);
        m_system->clear();
        for (int n = 1; n <= s.systems; ++n) m_system->addItem(QString("$%1").arg(n), n);
        // Keeps the choice where it still exists: of two systems, $2 stays at index 1, while $3
        // falls back to index 0.
        m_system->setCurrentIndex(chosen >= 1 && chosen <= s.systems ? chosen - 1 : 0);
        m_system->blockSignals(false);
        // The status in hand belongs to the system first asked for, so a fallback needs a new
        // read. That read starts from $1, which a rebuilt list still contains, so it does not
        // recurse again.
        if (system() != chosen) return refresh();
    }

    QAbstractButton* mode = m_modes->button(s.mode);
    if (mode != nullptr) {
        mode->setChecked(true);
    } else if (QAbstractButton* checked = m_modes->checkedButton()) {
        // A mode the switch does not offer: no position of the switch is lit.
        m_modes->setExclusive(false);
        // An exclusive group refuses to uncheck its checked button, hence the switch to
        // non-exclusive around this call.
        checked->setChecked(false);
        m_modes->setExclusive(true);
    }
    light(m_modeLamp, QString::fromStdString(mode_text(s.mode)), kLampGreen);

    const QString program = s.program.empty() ? utf8(u8"(プログラムなし)") : programName(s.program);
    // Feed hold counts only together with running, so a stopped program shows as stopped even if
    // the hold flag is set.
    if (s.running && s.feed_hold) {
        light(m_runLamp, utf8(u8"フィードホールド ") + program, kLampAmber);
    } else if (s.running) {
        light(m_runLamp, utf8(u8"運転中 ") + program, kLampGreen);
    } else {
        light(m_runLamp, utf8(u8"停止 ") + program, kLampOff);
    }

    // One lamp serves three conditions, so the order is their priority: an emergency stop hides an
    // alarm's text, and an alarm hides a reset.
    if (s.emergency_stop) {
        light(m_alarmLamp, utf8(u8"非常停止中"), kLampRed);
    } else if (!s.alarm.empty()) {
        light(m_alarmLamp, QString::fromStdString(s.alarm), kLampRed);
    } else if (s.condition == kCondReset) {
        light(m_alarmLamp, utf8(u8"リセット中"), kLampAmber);
    } else {
        light(m_alarmLamp, utf8(u8"なし"), kLampOff);
    }
    m_emergency->setChecked(s.emergency_stop);
    m_autoOperator->setChecked(s.auto_operator);
}

}  // namespace sim::panel
