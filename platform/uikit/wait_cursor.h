// platform/uikit/wait_cursor.h
#pragma once
#include <functional>

#include "platform/uikit/export.h"

namespace platform::uikit {

// Whether a wait cursor is shown now, and what shows and hides it on screen
// (the Qt binding installs it; headless nothing is shown).
UIKIT_API bool wait_cursor_shown();
UIKIT_API void set_wait_cursor_presenter(std::function<void(bool shown)> presenter);

}  // namespace platform::uikit

// The wait cursor for the lifetime of the object. Nested ones show one
// cursor, which goes when the last of them ends. A long step inside a
// handler shows it; Restore shows it again after a message box took it away.
class UIKIT_API CWaitCursor {
public:
    CWaitCursor();
    ~CWaitCursor();
    CWaitCursor(const CWaitCursor&) = delete;
    CWaitCursor& operator=(const CWaitCursor&) = delete;
    void Restore();
};
