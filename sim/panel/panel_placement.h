// sim/panel/panel_placement.h
#pragma once
#include <QRect>
#include <QSize>
#include <QString>

// Where the operator's panel and the main window go on one screen so that
// neither covers the other: the panel in a column at the right of the
// screen's free area, the main window in the rest.
namespace sim::panel {

// Pixels kept free at the screen's edges and between the two windows.
inline constexpr int kScreenMargin = 16;
// Below this the main window's pages and wizards no longer fit beside the
// panel: it then takes the whole free area.
inline constexpr int kMinimumMainWindowWidth = 1000;

struct Placement {
    QRect panel;       // the panel's frame
    QRect mainWindow;  // the main window's; empty when there is no room beside the panel
};

Placement place_beside_main_window(const QRect& available, const QSize& panelFrame);

// "WxH+X+Y", as the toolkit's -qwindowgeometry option takes it.
QString geometry_text(const QRect& rect);

}  // namespace sim::panel
