// sim/panel/panel_placement.cpp
#include "sim/panel/panel_placement.h"

#include <algorithm>

namespace sim::panel {

Placement place_beside_main_window(const QRect& available, const QSize& panelFrame) {
    Placement placement;
    // QRect::right() is left + width - 1, hence the + 1. With a free area 1920 wide from x = 0 and
    // a 400 wide panel, left is 1504 and the main window gets 1488. At 1280 it would get 848,
    // below the minimum, so mainWindow stays empty.
    const int left = std::max(available.left(), available.right() - kScreenMargin - panelFrame.width() + 1);
    placement.panel = QRect(QPoint(left, available.top() + kScreenMargin), panelFrame);
    const int mainWidth = left - kScreenMargin - available.left();
    if (mainWidth >= kMinimumMainWindowWidth) {
        placement.mainWindow = QRect(available.topLeft(), QSize(mainWidth, available.height()));
    }
    return placement;
}

QString geometry_text(const QRect& rect) {
    return QString("%1x%2+%3+%4").arg(rect.width()).arg(rect.height()).arg(rect.x()).arg(rect.y());
}

}  // namespace sim::panel
