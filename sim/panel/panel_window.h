// sim/panel/panel_window.h
#pragma once
#include <QString>
#include <QWidget>

#include "sim/panel/panel_link.h"
#include "sim/panel/panel_placement.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QTimer;

// The simulated NC's operator's panel: the mode switch, cycle start, feed
// hold, reset, emergency stop and the automatic operator, with lamps for
// the mode, the running program and the alarm. It acts on the part system
// chosen at its top and reads the NC again a few times a second, so it
// also shows what the tuning tools make the NC do.
namespace sim::panel {

class PanelWindow : public QWidget {
public:
    // `machine` names the machine ncsim runs, for the title; may be empty.
    PanelWindow(PanelLink& link, const QString& machine, QWidget* parent = nullptr);

    // Where the window goes on its screen and where that leaves the main
    // window (see place_beside_main_window), at the size it opens at.
    Placement placement();
    // Moves the window (before it is shown) to its place at the top right of
    // its screen; it stays above other windows only where the screen leaves
    // the main window no room beside it.
    void placeInView();
    // Reads the NC and shows what it reads; the timer calls it too.
    void refresh();
    // The part system the keys act on (1-based).
    int system() const;

private:
    QLabel* makeLamp(const char* name);
    static void light(QLabel* lamp, const QString& text, const char* colour);

    PanelLink& m_link;
    QComboBox* m_system = nullptr;
    QButtonGroup* m_modes = nullptr;
    QPushButton* m_emergency = nullptr;
    QCheckBox* m_autoOperator = nullptr;
    QLabel* m_modeLamp = nullptr;
    QLabel* m_runLamp = nullptr;
    QLabel* m_alarmLamp = nullptr;
    QLabel* m_linkState = nullptr;
    QTimer* m_poll = nullptr;
    QWidget* m_keys = nullptr;
};

}  // namespace sim::panel
