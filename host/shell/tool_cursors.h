// host/shell/tool_cursors.h
#pragma once
#include <QCursor>

namespace shell::cursors {

// The graph view's tool cursors by their resource ids.
constexpr int kZoomIn = 158;
constexpr int kZoomOut = 159;
constexpr int kDraggable = 163;
constexpr int kDragging = 171;

// The cursor of a tool id; the arrow for 0 or an id the view does not know.
QCursor tool_cursor(int id);
// Whether the id names one of the tool cursors above.
bool is_tool_cursor(int id);

}  // namespace shell::cursors
