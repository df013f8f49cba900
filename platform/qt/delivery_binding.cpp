// platform/qt/delivery_binding.cpp
#include "platform/qt/delivery_binding.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <exception>

namespace platform::qt {

namespace {

// Routes window messages, calls and timers by comparing the owner thread with m_ui: other owners
// go to the built-in queue, the UI thread's go through Qt. There a closure travels inside a
// CallEvent to the Receiver, which runs it under guarded. Changes to m_timers pass through on_ui,
// so starting or stopping a timer from another thread is itself queued as an event.
const QEvent::Type kCallEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

// A handler's exception must not unwind through the event loop.
void guarded(const std::function<void()>& call) {
    try {
        call();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "window message handler failed: %s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "window message handler failed\n");
    }
}

class CallEvent final : public QEvent {
public:
    explicit CallEvent(std::function<void()> call) : QEvent(kCallEvent), m_call(std::move(call)) {}
    void run() { guarded(m_call); }

private:
    std::function<void()> m_call;
};

class Receiver final : public QObject {
public:
    bool event(QEvent* e) override {
        if (e->type() == kCallEvent) {
            static_cast<CallEvent*>(e)->run();
            return true;
        }
        return QObject::event(e);
    }
};

}  // namespace

QtDeliveryBinding::QtDeliveryBinding() : m_receiver(new Receiver), m_ui(std::this_thread::get_id()) {}

QtDeliveryBinding::~QtDeliveryBinding() {
    // The timers are children of the receiver, so they go first; deleting the receiver first would
    // leave the map with dangling pointers.
    for (auto& [key, timer] : m_timers) {
        delete timer;
    }
    // Events still queued for the receiver are dropped with it.
    delete m_receiver;
}

void QtDeliveryBinding::on_ui(std::function<void()> call) {
    // On the UI thread the call runs at once, so a timer change is in effect when the caller gets
    // control back.
    if (std::this_thread::get_id() == m_ui) {
        call();
        return;
    }
    QCoreApplication::postEvent(m_receiver, new CallEvent(std::move(call)));
}

void QtDeliveryBinding::post(std::thread::id owner, const platform::window::Message& message) {
    if (owner != m_ui) {
        platform::window::queue_binding().post(owner, message);
        return;
    }
    QCoreApplication::postEvent(m_receiver, new CallEvent([message] { platform::window::deliver(message); }));
}

void QtDeliveryBinding::run_on(std::thread::id owner, std::function<void()> call) {
    if (owner != m_ui) {
        platform::window::queue_binding().run_on(owner, std::move(call));
        return;
    }
    // Queued even when the caller is on the UI thread, unlike on_ui, so it keeps its place behind
    // messages already posted.
    QCoreApplication::postEvent(m_receiver, new CallEvent(std::move(call)));
}

void QtDeliveryBinding::start_timer(std::thread::id owner, HWND hwnd, UINT_PTR id, UINT milliseconds) {
    if (owner != m_ui) {
        platform::window::queue_binding().start_timer(owner, hwnd, id, milliseconds);
        return;
    }
    on_ui([this, hwnd, id, milliseconds] {
        // A new key inserts a null pointer, filled in below; an existing key keeps its timer,
        // which is restarted with the new interval.
        QTimer*& timer = m_timers[{hwnd, id}];
        if (timer == nullptr) {
            timer = new QTimer(m_receiver);
            timer->setTimerType(Qt::PreciseTimer);
            QObject::connect(timer, &QTimer::timeout, [hwnd, id] { guarded([hwnd, id] { platform::window::deliver_timer(hwnd, id); }); });
        }
        // QTimer takes an int: without the cap, 0xFFFFFFFF would turn into -1.
        timer->start(static_cast<int>(std::min<UINT>(milliseconds, 0x7FFFFFFF)));
    });
}

void QtDeliveryBinding::stop_timer(HWND hwnd, UINT_PTR id) {
    // No owner is passed here, so both the built-in queue and the Qt timers are told; an id
    // missing from m_timers is ignored.
    platform::window::queue_binding().stop_timer(hwnd, id);
    on_ui([this, hwnd, id] {
        const auto it = m_timers.find({hwnd, id});
        if (it != m_timers.end()) {
            delete it->second;
            m_timers.erase(it);
        }
    });
}

std::size_t QtDeliveryBinding::timer_count() const { return m_timers.size(); }

}  // namespace platform::qt
