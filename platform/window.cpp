// platform/window.cpp
#include "platform/window.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <utility>

#include "platform/clock.h"
#include "platform/mbcs.h"

namespace platform::window {

// Keeps a process-wide table of windows and carries messages to their handlers. Posts and
// cross-thread sends go to the installed binding with the owner's thread id; the binding later
// comes back through deliver or deliver_timer, which look the handle up again, so work for a
// window destroyed meanwhile is dropped. The built-in queue holds messages and calls in one list
// and timers in a map, and each thread pumps its own share. Handlers, finders and bindings are
// called with the registry lock released, because they may call back into these functions.
DeliveryBinding::~DeliveryBinding() = default;

namespace {

// handler, owner and title are set before the window enters the registry and stay unchanged, so a
// holder of the shared_ptr reads them without the lock. timers changes only under the registry
// mutex.
struct Window {
    WNDPROC_HANDLER handler;
    std::thread::id owner;
    std::string title;
    std::map<UINT_PTR, DeliveryBinding*> timers;  // the binding each timer runs on
};

struct Registry {
    std::mutex mutex;
    std::map<std::uintptr_t, std::shared_ptr<Window>> windows;
    // Starting above zero keeps every handle distinct from a null HWND. The map is ordered by
    // handle, so walking it visits windows in order of creation.
    std::uintptr_t next = 0x10000;  // handles are never reused
    std::map<std::string, UINT> messages;
    UINT next_message = 0xC000;
    WindowFinder finder;
};

Registry& registry() {
    static auto* r = new Registry;  // outlives every static that may post at exit
    return *r;
}

std::atomic<DeliveryBinding*> g_binding{nullptr};

// A null pointer stands for the built-in queue. The acquire load pairs with the release store in
// set_binding, so a thread that sees a new binding also sees it fully constructed.
DeliveryBinding& binding() {
    DeliveryBinding* b = g_binding.load(std::memory_order_acquire);
    return b != nullptr ? *b : queue_binding();
}

std::uintptr_t key(HWND hwnd) { return reinterpret_cast<std::uintptr_t>(hwnd); }

// Returns shared ownership, so the handler object outlives the call even when the handler destroys
// its own window or another thread does so.
std::shared_ptr<Window> find(HWND hwnd) {
    Registry& r = registry();
    std::lock_guard<std::mutex> guard(r.mutex);
    auto it = r.windows.find(key(hwnd));
    return it == r.windows.end() ? nullptr : it->second;
}

// Returns whether the window was still there; for a dead handle result is left untouched, which is
// why deliver starts it at 0.
bool deliver_if_alive(const Message& m, LRESULT* result) {
    auto w = find(m.hwnd);
    if (!w) {
        return false;
    }
    const LRESULT r = w->handler(m.message, m.wParam, m.lParam);
    if (result != nullptr) {
        *result = r;
    }
    return true;
}

// Asks the registry, not the binding: once KillTimer has removed the id, a firing already under
// way is dropped here.
bool timer_alive(HWND hwnd, UINT_PTR id) {
    Registry& r = registry();
    std::lock_guard<std::mutex> guard(r.mutex);
    auto it = r.windows.find(key(hwnd));
    return it != r.windows.end() && it->second->timers.count(id) != 0;
}

// Registered names compare without regard to the letter case of single-byte
// characters; the second byte of a double-byte character is left as it is.
std::string fold_name(std::string_view name) {
    std::string folded(name);
    platform::mbcs::make_lower(folded);
    return folded;
}

}  // namespace

HWND create_window(WNDPROC_HANDLER handler, std::string_view title) {
    auto w = std::make_shared<Window>();
    w->handler = std::move(handler);
    w->owner = std::this_thread::get_id();
    w->title = std::string(title);
    Registry& r = registry();
    std::lock_guard<std::mutex> guard(r.mutex);
    const std::uintptr_t id = r.next++;
    r.windows.emplace(id, std::move(w));
    return reinterpret_cast<HWND>(id);
}

std::thread::id owner_of(HWND hwnd) {
    auto w = find(hwnd);
    return w ? w->owner : std::thread::id{};
}

std::string title_of(HWND hwnd) {
    auto w = find(hwnd);
    return w ? w->title : std::string{};
}

void set_window_finder(WindowFinder finder) {
    Registry& r = registry();
    std::lock_guard<std::mutex> guard(r.mutex);
    r.finder = std::move(finder);
}

void set_binding(DeliveryBinding* b) { g_binding.store(b, std::memory_order_release); }

LRESULT deliver(const Message& message) {
    LRESULT result = 0;
    deliver_if_alive(message, &result);
    return result;
}

void deliver_timer(HWND hwnd, UINT_PTR id) {
    if (timer_alive(hwnd, id)) {
        deliver_if_alive(Message{hwnd, WM_TIMER, id, 0}, nullptr);
    }
}

// ---- the built-in queue ----

namespace {

struct Item {
    std::thread::id owner;
    Message message;
    std::function<void()> call;  // a send from another thread when set
};

struct QueueTimer {
    std::thread::id owner;
    clock::Duration period;
    clock::TimePoint due;
};

}  // namespace

struct QueueBinding::State {
    mutable std::mutex mutex;
    std::deque<Item> items;
    std::map<std::pair<HWND, UINT_PTR>, QueueTimer> timers;

    // Takes the oldest item of this thread and leaves the others in place. With A1, B1, A2 queued,
    // thread A gets A1, then A2, while B1 keeps waiting. The item is moved out so that it runs
    // after the lock is released and may post again.
    bool take(std::thread::id self, Item& out) {
        std::lock_guard<std::mutex> guard(mutex);
        auto it = std::find_if(items.begin(), items.end(), [self](const Item& i) { return i.owner == self; });
        if (it == items.end()) {
            return false;
        }
        out = std::move(*it);
        items.erase(it);
        return true;
    }

    // The earliest due timer of this thread not yet fired in this pump.
    bool due_timer(std::thread::id self, const std::set<std::pair<HWND, UINT_PTR>>& fired,
                   std::pair<HWND, UINT_PTR>& out) {
        std::lock_guard<std::mutex> guard(mutex);
        const auto now = clock::current().now();
        auto best = timers.end();
        for (auto it = timers.begin(); it != timers.end(); ++it) {
            // fired keeps a timer whose handler runs longer than its period from coming due again
            // and again and holding the pump forever.
            if (it->second.owner != self || it->second.due > now || fired.count(it->first) != 0) {
                continue;
            }
            if (best == timers.end() || it->second.due < best->second.due) {
                best = it;
            }
        }
        if (best == timers.end()) {
            return false;
        }
        // The next firing counts from now, not from the missed due time, so a backlog collapses
        // into one. A 10 ms timer due at 100 and pumped at 135 fires once and is next due at 145.
        best->second.due = now + best->second.period;
        out = best->first;
        return true;
    }
};

QueueBinding::QueueBinding() : m_state(new State) {}
QueueBinding::~QueueBinding() { delete m_state; }

void QueueBinding::post(std::thread::id owner, const Message& message) {
    std::lock_guard<std::mutex> guard(m_state->mutex);
    m_state->items.push_back(Item{owner, message, nullptr});
}

void QueueBinding::run_on(std::thread::id owner, std::function<void()> call) {
    std::lock_guard<std::mutex> guard(m_state->mutex);
    m_state->items.push_back(Item{owner, Message{}, std::move(call)});
}

void QueueBinding::start_timer(std::thread::id owner, HWND hwnd, UINT_PTR id, UINT milliseconds) {
    const clock::Duration period = std::chrono::milliseconds(milliseconds);
    std::lock_guard<std::mutex> guard(m_state->mutex);
    // Restarting an existing timer overwrites its entry, so its wait begins anew with the new
    // period.
    m_state->timers[{hwnd, id}] = QueueTimer{owner, period, clock::current().now() + period};
}

void QueueBinding::stop_timer(HWND hwnd, UINT_PTR id) {
    std::lock_guard<std::mutex> guard(m_state->mutex);
    m_state->timers.erase({hwnd, id});
}

int QueueBinding::pump_pending() {
    const auto self = std::this_thread::get_id();
    int delivered = 0;
    std::set<std::pair<HWND, UINT_PTR>> fired;
    // Queued items go before timers, and the queue is looked at again after each timer, so a
    // message posted by a timer's handler is delivered before the next timer fires.
    for (;;) {
        Item item;
        if (m_state->take(self, item)) {
            if (item.call) {
                item.call();
                // A call counts as delivered even if its window has gone; the deliver inside it
                // then yields 0 and the waiting sender is still released.
                ++delivered;
            } else if (deliver_if_alive(item.message, nullptr)) {
                ++delivered;
            }
            continue;
        }
        std::pair<HWND, UINT_PTR> timer;
        if (!m_state->due_timer(self, fired, timer)) {
            return delivered;
        }
        fired.insert(timer);
        if (timer_alive(timer.first, timer.second)) {
            deliver_timer(timer.first, timer.second);
            ++delivered;
        }
    }
}

std::size_t QueueBinding::pending() const {
    std::lock_guard<std::mutex> guard(m_state->mutex);
    return m_state->items.size();
}

QueueBinding& queue_binding() {
    // Never deleted, like the registry, so it remains usable while statics are destroyed at exit.
    static auto* q = new QueueBinding;
    return *q;
}

int pump_pending() { return queue_binding().pump_pending(); }

}  // namespace platform::window

using platform::window::Message;

UINT RegisterWindowMessage(LPCSTR lpString) {
    if (lpString == nullptr || *lpString == '\0') {
        return 0;
    }
    auto& r = platform::window::registry();
    const std::string name = platform::window::fold_name(lpString);
    // Lookup and insertion share one lock, so two threads registering the same new name get the
    // same id.
    std::lock_guard<std::mutex> guard(r.mutex);
    auto it = r.messages.find(name);
    if (it != r.messages.end()) {
        return it->second;
    }
    // The lookup comes first, so names registered earlier still resolve after the range is used
    // up.
    if (r.next_message > 0xFFFF) {
        return 0;
    }
    const UINT id = r.next_message++;
    r.messages.emplace(name, id);
    return id;
}

BOOL PostMessage(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
    if (Msg == WM_COPYDATA) {
        return FALSE;
    }
    auto w = platform::window::find(hWnd);
    if (!w) {
        return FALSE;
    }
    // TRUE means only that the message was handed to the binding; it is still dropped if the
    // window is destroyed before delivery.
    platform::window::binding().post(w->owner, Message{hWnd, Msg, wParam, lParam});
    return TRUE;
}

LRESULT SendMessage(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
    auto w = platform::window::find(hWnd);
    if (!w) {
        return 0;
    }
    // Queueing to the own thread and then waiting would never end, so this case calls the handler
    // directly, ahead of messages already posted.
    if (w->owner == std::this_thread::get_id()) {
        return w->handler(Msg, wParam, lParam);
    }
    struct Reply {
        std::mutex mutex;
        std::condition_variable done_cv;
        bool done = false;
        LRESULT result = 0;
    };
    // Shared by both sides: the owner's thread may still be leaving the mutex when the sender
    // wakes and returns.
    auto reply = std::make_shared<Reply>();
    const Message m{hWnd, Msg, wParam, lParam};
    platform::window::binding().run_on(w->owner, [reply, m] {
        // The sender is released even when the handler throws: it then gets 0,
        // and the exception goes on to the owner's message loop.
        struct Release {
            Reply& reply;
            LRESULT result = 0;
            ~Release() {
                std::lock_guard<std::mutex> guard(reply.mutex);
                reply.result = result;
                reply.done = true;
                reply.done_cv.notify_all();
            }
        } release{*reply};
        release.result = platform::window::deliver(m);
    });
    std::unique_lock<std::mutex> lock(reply->mutex);
    // The owner's thread must run its loop or pump for this wait to end. The predicate covers a
    // reply that arrives before the wait begins, as well as spurious wake-ups.
    reply->done_cv.wait(lock, [&] { return reply->done; });
    return reply->result;
}

BOOL IsWindow(HWND hWnd) { return platform::window::find(hWnd) ? TRUE : FALSE; }

BOOL DestroyWindow(HWND hWnd) {
    auto& r = platform::window::registry();
    std::shared_ptr<platform::window::Window> w;
    {
        std::lock_guard<std::mutex> guard(r.mutex);
        auto it = r.windows.find(platform::window::key(hWnd));
        if (it == r.windows.end()) {
            return FALSE;
        }
        w = std::move(it->second);
        // Removed before the timers are stopped, so from here on no lookup finds the window and
        // SetTimer cannot add to its timers.
        r.windows.erase(it);
    }
    // Each timer is stopped at the binding that was recorded for it, which may differ from the one
    // installed now.
    for (const auto& [id, b] : w->timers) {
        b->stop_timer(hWnd, id);
    }
    return TRUE;
}

UINT_PTR SetTimer(HWND hWnd, UINT_PTR nIDEvent, UINT uElapse, void* lpTimerFunc) {
    // Timer procedures are not offered: every timer here arrives as WM_TIMER.
    if (nIDEvent == 0 || lpTimerFunc != nullptr) {
        return 0;
    }
    constexpr UINT kMinimumElapse = 10;  // shorter periods are raised to this, as USER does
    auto& b = platform::window::binding();
    auto& r = platform::window::registry();
    std::thread::id owner;
    {
        std::lock_guard<std::mutex> guard(r.mutex);
        auto it = r.windows.find(platform::window::key(hWnd));
        if (it == r.windows.end()) {
            return 0;
        }
        // Recorded before the timer starts, since a firing that finds no entry here would be
        // dropped.
        it->second->timers[nIDEvent] = &b;
        owner = it->second->owner;
    }
    // A period of 0 or 1 becomes 10; 25 stays 25.
    b.start_timer(owner, hWnd, nIDEvent, std::max(uElapse, kMinimumElapse));
    return nIDEvent;
}

BOOL KillTimer(HWND hWnd, UINT_PTR uIDEvent) {
    auto& r = platform::window::registry();
    platform::window::DeliveryBinding* b = nullptr;
    {
        std::lock_guard<std::mutex> guard(r.mutex);
        auto it = r.windows.find(platform::window::key(hWnd));
        if (it == r.windows.end()) {
            return FALSE;
        }
        auto t = it->second->timers.find(uIDEvent);
        if (t == it->second->timers.end()) {
            return FALSE;
        }
        b = t->second;
        it->second->timers.erase(t);
    }
    b->stop_timer(hWnd, uIDEvent);
    return TRUE;
}

HWND FindWindow(LPCSTR, LPCSTR lpWindowName) {
    if (lpWindowName == nullptr) {
        return nullptr;
    }
    auto& r = platform::window::registry();
    platform::window::WindowFinder finder;
    {
        std::lock_guard<std::mutex> guard(r.mutex);
        for (const auto& [id, w] : r.windows) {
            // An empty name matches the oldest window without a title.
            if (w->title == lpWindowName) {
                return reinterpret_cast<HWND>(id);
            }
        }
        // Copied so that it runs outside the lock: a finder may call create_window, which takes
        // the same mutex.
        finder = r.finder;
    }
    return finder ? finder(lpWindowName) : nullptr;
}
