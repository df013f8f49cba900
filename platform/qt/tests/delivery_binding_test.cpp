// platform/qt/tests/delivery_binding_test.cpp
// Window messages and timers through the Qt event loop.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/qt/delivery_binding.h"
#include "platform/window.h"
#include "qt_app.h"

namespace {

// Routes the window layer's messages and timers through a Qt binding that lives for one test. The
// thread running the test is the UI thread, and its event loop turns only while spin() or
// processEvents() is called, so each test decides when deliveries can happen. Worker threads post
// or send to windows made by the tests, and the handlers record what reaches them.
class QtDelivery : public ::testing::Test {
protected:
    void SetUp() override {
        platform::qt::testing::app();
        binding = std::make_unique<platform::qt::QtDeliveryBinding>();
        platform::window::set_binding(binding.get());
    }
    void TearDown() override {
        // The window layer holds a plain pointer to the binding, so it is unregistered before the
        // object is destroyed.
        platform::window::set_binding(nullptr);
        binding.reset();
    }
    // Runs the event loop until done() or the time is up.
    template <typename Done>
    bool spin(Done done, int milliseconds = 5000) {
        QElapsedTimer t;
        t.start();
        // The condition is tested before the clock, so one that already holds succeeds without
        // running the loop at all.
        while (!done()) {
            if (t.elapsed() > milliseconds) return false;
            QApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        return true;
    }
    std::unique_ptr<platform::qt::QtDeliveryBinding> binding;
};

TEST_F(QtDelivery, PostedMessagesArriveInOrderOnTheUiThread) {
    std::vector<WPARAM> seen;
    std::vector<std::thread::id> threads;
    HWND hwnd = platform::window::create_window([&](UINT message, WPARAM w, LPARAM) -> LRESULT {
        if (message == WM_USER) {
            seen.push_back(w);
            threads.push_back(std::this_thread::get_id());
        }
        return 0;
    });
    std::thread worker([hwnd] {
        for (WPARAM i = 0; i < 50; ++i) PostMessage(hwnd, WM_USER, i, 0);
    });
    // Joining before the loop runs means that all 50 messages are already posted, yet none may
    // have been handled.
    worker.join();
    EXPECT_TRUE(seen.empty());  // nothing runs before the loop does
    ASSERT_TRUE(spin([&] { return seen.size() == 50; }));
    for (WPARAM i = 0; i < 50; ++i) EXPECT_EQ(seen[i], i);
    for (const auto& id : threads) EXPECT_EQ(id, std::this_thread::get_id());
    // Messages for a window that has gone are dropped.
    PostMessage(hwnd, WM_USER, 99, 0);
    // The message posted above is still waiting when its window is destroyed, so the count has to
    // stay at 50 after the loop runs.
    DestroyWindow(hwnd);
    QApplication::processEvents();
    EXPECT_EQ(seen.size(), 50u);
}

TEST_F(QtDelivery, ASendFromAWorkerRunsOnTheUiThreadAndReturnsItsResult) {
    const auto ui = std::this_thread::get_id();
    HWND hwnd = platform::window::create_window([ui](UINT, WPARAM w, LPARAM) -> LRESULT {
        // One number checks both things: 21 comes back as 42 only if the handler ran on the UI
        // thread, and as -1 from any other.
        return std::this_thread::get_id() == ui ? static_cast<LRESULT>(w * 2) : -1;
    });
    std::atomic<LRESULT> result{0};
    std::atomic<bool> done{false};
    std::thread worker([&] {
        result = SendMessage(hwnd, WM_USER, 21, 0);
        done = true;
    });
    // The loop has to run before the join: the worker is blocked in SendMessage until this thread
    // handles the message, so joining first would hang both.
    EXPECT_TRUE(spin([&] { return done.load(); }));
    worker.join();
    EXPECT_EQ(result.load(), 42);
    DestroyWindow(hwnd);
}

TEST_F(QtDelivery, WindowTimersFireUntilKilled) {
    int ticks = 0;
    HWND hwnd = platform::window::create_window([&](UINT message, WPARAM w, LPARAM) -> LRESULT {
        if (message == WM_TIMER && w == 7) ++ticks;
        return 0;
    });
    ASSERT_EQ(SetTimer(hwnd, 7, 10), 7u);
    EXPECT_EQ(binding->timer_count(), 1u);
    ASSERT_TRUE(spin([&] { return ticks >= 3; }));
    KillTimer(hwnd, 7);
    EXPECT_EQ(binding->timer_count(), 0u);
    // The count is taken after the timer is killed, then the loop runs for 60 ms, time enough for
    // several 10 ms ticks if it were still alive.
    const int stopped_at = ticks;
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 60) QApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(ticks, stopped_at);
    // Destroying the window ends its timers too.
    SetTimer(hwnd, 8, 10);
    DestroyWindow(hwnd);
    EXPECT_EQ(binding->timer_count(), 0u);
}

TEST_F(QtDelivery, WindowsOfOtherThreadsKeepTheirThreadsQueue) {
    std::atomic<int> delivered{0};
    std::atomic<HWND> hwnd{nullptr};
    std::atomic<bool> posted{false};
    std::thread owner([&] {
        // A window belongs to the thread that creates it. The post from the main thread therefore
        // waits in this thread's queue until pump_pending() is called here.
        hwnd = platform::window::create_window([&](UINT message, WPARAM, LPARAM) -> LRESULT {
            if (message == WM_USER) ++delivered;
            return 0;
        });
        while (!posted) std::this_thread::yield();
        platform::window::pump_pending();
        DestroyWindow(hwnd);
    });
    while (hwnd.load() == nullptr) std::this_thread::yield();
    PostMessage(hwnd, WM_USER, 0, 0);
    QApplication::processEvents();
    // Running the Qt loop on the main thread must not deliver the message. The owner is held back
    // by the posted flag until this has been checked.
    EXPECT_EQ(delivered.load(), 0);
    posted = true;
    owner.join();
    EXPECT_EQ(delivered.load(), 1);
}

}  // namespace
