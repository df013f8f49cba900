// platform/qt/delivery_binding.h
#pragma once
#include <map>
#include <thread>
#include <utility>

#include "platform/qt/export.h"
#include "platform/window.h"

class QObject;
class QTimer;

namespace platform::qt {

// Carries window messages, cross-thread sends and window timers of the
// windows the UI thread owns through the Qt event loop: posted messages and
// sends become events posted to a receiver on the UI thread (delivered in
// posting order), each window timer is a QTimer. Windows owned by other
// threads keep the built-in queue, which their threads pump. Made on the UI
// thread (the thread of the QCoreApplication), which it is bound to.
class PLATFORMQT_API QtDeliveryBinding final : public platform::window::DeliveryBinding {
public:
    QtDeliveryBinding();
    ~QtDeliveryBinding() override;
    QtDeliveryBinding(const QtDeliveryBinding&) = delete;
    QtDeliveryBinding& operator=(const QtDeliveryBinding&) = delete;

    void post(std::thread::id owner, const platform::window::Message& message) override;
    void run_on(std::thread::id owner, std::function<void()> call) override;
    void start_timer(std::thread::id owner, HWND hwnd, UINT_PTR id, UINT milliseconds) override;
    void stop_timer(HWND hwnd, UINT_PTR id) override;

    // Window timers running on the event loop.
    std::size_t timer_count() const;

private:
    void on_ui(std::function<void()> call);

    QObject* m_receiver;
    std::thread::id m_ui;
    std::map<std::pair<HWND, UINT_PTR>, QTimer*> m_timers;  // touched on the UI thread only
};

}  // namespace platform::qt
