// graph/drawing_lock.h
#pragma once
#include <mutex>

#include "graph/export.h"

namespace graph {

// The lock under which graph containers are changed and drawn, and under
// which the host remakes, paints and names the bitmaps they draw into. A
// plug-in's worker thread draws its graphs while the host's user-interface
// thread resizes, paints and redraws the same views: with both under this
// lock, a drawing never meets a bitmap being freed or a container being
// changed. It is recursive, as the host's redraw of a container reaches the
// container's own drawing on the same thread.
GRAPH_API std::recursive_mutex& drawing_mutex();

// Holds the drawing lock for the scope.
class DrawingLock {
public:
    DrawingLock() : m_Lock(drawing_mutex()) {}
    DrawingLock(const DrawingLock&) = delete;
    DrawingLock& operator=(const DrawingLock&) = delete;

private:
    std::lock_guard<std::recursive_mutex> m_Lock;
};

}  // namespace graph
