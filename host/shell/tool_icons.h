// host/shell/tool_icons.h
#pragma once
#include <QIcon>
#include <QImage>
#include <vector>

namespace shell::icons {

// The tool bar's images: one strip of 16 x 15 pixel cells, one cell per
// button in the tool bar's order (separators have none).
constexpr int kCellWidth = 16;
constexpr int kCellHeight = 15;
constexpr int kToolBarCells = 26;
QImage toolbar_bitmap();
// The strip's cells as icons, in its order.
std::vector<QIcon> toolbar_icons();

// The function bar's scroll icons: 131 back, 132 forward.
constexpr int kScrollBack = 131;
constexpr int kScrollForward = 132;
QIcon function_bar_icon(int id);

}  // namespace shell::icons
