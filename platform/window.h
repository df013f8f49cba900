// platform/window.h
#pragma once
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <thread>

#include "platform/export.h"
#include "platform/types.h"

// Window handles and window messages. A window here is an entry in a
// process-wide registry: an opaque handle (never reused), the message handler
// that stands for its window procedure, the thread that owns it and an
// optional title. How posted messages, cross-thread sends and window timers
// reach the owner's thread is left to a delivery binding: the built-in one is
// a queue that a test drains with pump_pending(); the UI layer installs one
// over its event loop.

struct HWND__;
using HWND = HWND__*;

using WNDPROC_HANDLER = std::function<LRESULT(UINT message, WPARAM wParam, LPARAM lParam)>;

constexpr UINT WM_NULL = 0x0000;
constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_COPYDATA = 0x004A;
constexpr UINT WM_COMMAND = 0x0111;
constexpr UINT WM_TIMER = 0x0113;
constexpr UINT WM_USER = 0x0400;
constexpr UINT WM_APP = 0x8000;

// The payload of WM_COPYDATA: lParam points at it for the time of the send.
struct COPYDATASTRUCT {
    std::uintptr_t dwData = 0;
    DWORD cbData = 0;
    void* lpData = nullptr;
};

namespace platform::window {

struct Message {
    HWND hwnd = nullptr;
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
};

// Carries messages to the thread that owns a window. Every member may be
// called from any thread. Whatever the binding does, it hands the message back
// on the owner's thread through deliver() or deliver_timer(), which drop it
// when the window (or the timer) has gone since.
class PLATFORM_API DeliveryBinding {
public:
    virtual ~DeliveryBinding();
    // A posted message, delivered later in posting order.
    virtual void post(std::thread::id owner, const Message& message) = 0;
    // Runs call on the owner's thread (a send from another thread); the sender
    // waits until it has run.
    virtual void run_on(std::thread::id owner, std::function<void()> call) = 0;
    // Starts or restarts the window timer (hwnd, id) to fire every
    // milliseconds; stop_timer ends it.
    virtual void start_timer(std::thread::id owner, HWND hwnd, UINT_PTR id, UINT milliseconds) = 0;
    virtual void stop_timer(HWND hwnd, UINT_PTR id) = 0;
};

// Registers a window owned by the calling thread.
PLATFORM_API HWND create_window(WNDPROC_HANDLER handler, std::string_view title = {});
// The thread that owns a window (a default id when the handle is dead).
PLATFORM_API std::thread::id owner_of(HWND hwnd);
// The window's title, empty when it has none or is dead.
PLATFORM_API std::string title_of(HWND hwnd);

// Looks up windows that are not in this process's registry (another program's
// window reached over a channel of its own). Asked by FindWindow after the
// registry; returns a window of this registry that stands for the remote one,
// or nullptr.
using WindowFinder = std::function<HWND(std::string_view title)>;
PLATFORM_API void set_window_finder(WindowFinder finder);

// Installs the binding that carries messages (nullptr restores the built-in
// queue). The caller keeps it alive while installed. Windows that exist keep
// working: their later messages go through the new binding.
PLATFORM_API void set_binding(DeliveryBinding* binding);

// Called by a binding on the owner's thread. deliver runs the window's handler
// and returns its result (0 when the window has gone); deliver_timer runs it
// with WM_TIMER when the timer still exists.
PLATFORM_API LRESULT deliver(const Message& message);
PLATFORM_API void deliver_timer(HWND hwnd, UINT_PTR id);

// The built-in binding: one queue of posted messages and sends, and window
// timers on the current clock. pump_pending() on a thread delivers, in order,
// the messages for the windows that thread owns, the sends waiting for it and
// the timers due at the clock's now, until none is left; it returns how many
// it delivered. A timer fires at most once per pump, as WM_TIMER is coalesced.
class PLATFORM_API QueueBinding final : public DeliveryBinding {
public:
    QueueBinding();
    ~QueueBinding() override;
    void post(std::thread::id owner, const Message& message) override;
    void run_on(std::thread::id owner, std::function<void()> call) override;
    void start_timer(std::thread::id owner, HWND hwnd, UINT_PTR id, UINT milliseconds) override;
    void stop_timer(HWND hwnd, UINT_PTR id) override;
    int pump_pending();
    // Messages and sends waiting for any thread.
    std::size_t pending() const;

private:
    struct State;
    State* m_state;
};

// The process's built-in queue binding.
PLATFORM_API QueueBinding& queue_binding();
// queue_binding().pump_pending() for the calling thread.
PLATFORM_API int pump_pending();

}  // namespace platform::window

// Process-wide message ids from 0xC000 on; the same name (letter case aside)
// gives the same id. 0 for a null or empty name, or when the range is used up.
PLATFORM_API UINT RegisterWindowMessage(LPCSTR lpString);
// Thread-safe; FALSE (and nothing delivered) for a dead or null handle and for
// WM_COPYDATA, whose payload only lives for a send.
PLATFORM_API BOOL PostMessage(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
// On the owner's thread a direct call of the handler; from another thread the
// call runs on the owner's thread and the sender waits for its result. 0 for a
// dead handle.
PLATFORM_API LRESULT SendMessage(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
PLATFORM_API BOOL IsWindow(HWND hWnd);
// Ends the window: its timers stop, messages still queued for it are dropped.
PLATFORM_API BOOL DestroyWindow(HWND hWnd);
// Starts or restarts the window timer nIDEvent; WM_TIMER arrives with wParam =
// nIDEvent. Returns nIDEvent, or 0 for a dead or null handle or an id of 0.
PLATFORM_API UINT_PTR SetTimer(HWND hWnd, UINT_PTR nIDEvent, UINT uElapse, void* lpTimerFunc = nullptr);
PLATFORM_API BOOL KillTimer(HWND hWnd, UINT_PTR uIDEvent);
// The first live window with exactly this title. Windows have no class here,
// so the class name is not compared.
PLATFORM_API HWND FindWindow(LPCSTR lpClassName, LPCSTR lpWindowName);
