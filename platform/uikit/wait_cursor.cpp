// platform/uikit/wait_cursor.cpp
#include "platform/uikit/wait_cursor.h"

#include <mutex>

namespace platform::uikit {

namespace {

// The cursor belongs to the user-interface thread; the lock only keeps a
// worker's stray use from corrupting the count.
struct WaitCursorState {
    std::mutex mutex;
    int depth = 0;
    std::function<void(bool)> presenter;
};

WaitCursorState& state() {
    static WaitCursorState s;
    return s;
}

void show(bool shown) {
    if (state().presenter) state().presenter(shown);
}

}  // namespace

bool wait_cursor_shown() {
    std::lock_guard lock(state().mutex);
    return state().depth > 0;
}

void set_wait_cursor_presenter(std::function<void(bool shown)> presenter) {
    std::lock_guard lock(state().mutex);
    state().presenter = std::move(presenter);
}

}  // namespace platform::uikit

CWaitCursor::CWaitCursor() {
    auto& s = platform::uikit::state();
    std::lock_guard lock(s.mutex);
    if (s.depth++ == 0) platform::uikit::show(true);
}

CWaitCursor::~CWaitCursor() {
    auto& s = platform::uikit::state();
    std::lock_guard lock(s.mutex);
    if (--s.depth == 0) platform::uikit::show(false);
}

void CWaitCursor::Restore() {
    auto& s = platform::uikit::state();
    std::lock_guard lock(s.mutex);
    platform::uikit::show(true);
}
