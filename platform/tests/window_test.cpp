/*
 * Checks window messaging without a screen: handles, posted and sent messages, title lookup,
 * timers and the pluggable delivery binding. The test thread owns the windows, so their handlers
 * run when it calls pump_pending, sends directly or delivers by hand. Worker threads play the
 * other side, posting or sending to a window they do not own. Such a send blocks until the owner
 * pumps, so those tests keep pumping until the worker reports back.
 */
#include "platform/window.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <map>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/clock.h"

using namespace std::chrono_literals;
using platform::window::create_window;
using platform::window::pump_pending;

namespace {

// One handled message, with the thread that ran the handler, so a test can tell owner from sender.
struct Received {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    std::thread::id thread;
};

// A window that records what it receives and answers wParam + lParam.
struct Recorder {
    std::vector<Received> got;
    // The handler captures this, so a Recorder has to stay where it was built. It is declared
    // after the vector, which therefore exists before a message can arrive.
    HWND hwnd = create_window([this](UINT m, WPARAM w, LPARAM l) -> LRESULT {
        got.push_back({m, w, l, std::this_thread::get_id()});
        return static_cast<LRESULT>(w) + l;
    });
    // A test may already have destroyed the window; a second DestroyWindow on a dead handle just
    // returns false.
    ~Recorder() { DestroyWindow(hwnd); }
};

}  // namespace

TEST(RegisteredMessage, OneIdPerNameFromC000) {
    const UINT a = RegisterWindowMessage("KVTIF_MSG_WAITCYCLE");
    const UINT b = RegisterWindowMessage("WM_TUNING");
    EXPECT_GE(a, 0xC000u);
    EXPECT_LE(a, 0xFFFFu);
    EXPECT_NE(a, b);
    EXPECT_EQ(RegisterWindowMessage("KVTIF_MSG_WAITCYCLE"), a);
    // Names are matched without regard to case, so this gets the id of WM_TUNING.
    EXPECT_EQ(RegisterWindowMessage("wm_tuning"), b);
    // 0 means no id was given, for an empty name as for a null one.
    EXPECT_EQ(RegisterWindowMessage(""), 0u);
    EXPECT_EQ(RegisterWindowMessage(nullptr), 0u);
}

TEST(PostMessage, DeliversInPostingOrderOnTheOwnersPump) {
    Recorder w;
    ASSERT_TRUE(PostMessage(w.hwnd, WM_USER + 1, 1, 10));
    ASSERT_TRUE(PostMessage(w.hwnd, WM_USER + 2, 2, 20));
    EXPECT_TRUE(w.got.empty());  // nothing runs before the pump
    EXPECT_EQ(pump_pending(), 2);
    ASSERT_EQ(w.got.size(), 2u);
    EXPECT_EQ(w.got[0].message, WM_USER + 1u);
    EXPECT_EQ(w.got[1].lParam, 20);
    EXPECT_EQ(w.got[1].thread, std::this_thread::get_id());
    EXPECT_EQ(pump_pending(), 0);
}

TEST(PostMessage, IsSafeFromManyThreadsAndKeepsEachThreadsOrder) {
    Recorder w;
    constexpr int kThreads = 4;
    constexpr int kEach = 500;
    std::vector<std::thread> posters;
    for (int t = 0; t < kThreads; ++t) {
        posters.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i) {
                PostMessage(w.hwnd, WM_USER, static_cast<WPARAM>(t), i);
            }
        });
    }
    for (auto& p : posters) {
        p.join();
    }
    // The posters are joined, so the queue holds all 4 * 500 = 2000 messages and one pump delivers
    // them.
    EXPECT_EQ(pump_pending(), kThreads * kEach);
    std::map<WPARAM, LPARAM> next;
    for (const auto& r : w.got) {
        // Each thread numbers its posts from 0, and a new map entry also starts at 0. The threads
        // may interleave freely, but a lost, doubled or swapped message within one thread breaks
        // its count.
        EXPECT_EQ(r.lParam, next[r.wParam]++);
    }
}

TEST(Window, DeadHandlesAreRefusedNeverReusedAndLoseTheirQueuedMessages) {
    int calls = 0;
    HWND first = create_window([&](UINT, WPARAM, LPARAM) -> LRESULT { return ++calls; });
    ASSERT_TRUE(IsWindow(first));
    ASSERT_TRUE(PostMessage(first, WM_USER, 0, 0));
    ASSERT_TRUE(DestroyWindow(first));
    EXPECT_FALSE(IsWindow(first));
    EXPECT_EQ(pump_pending(), 0);  // the queued message was dropped
    EXPECT_EQ(calls, 0);
    EXPECT_FALSE(PostMessage(first, WM_USER, 0, 0));
    // The answer is 0 and the handler is not called.
    EXPECT_EQ(SendMessage(first, WM_USER, 0, 0), 0);
    EXPECT_FALSE(DestroyWindow(first));
    EXPECT_FALSE(PostMessage(nullptr, WM_USER, 0, 0));

    HWND second = create_window([](UINT, WPARAM, LPARAM) -> LRESULT { return 0; });
    // A stale handle must not reach a window made later.
    EXPECT_NE(second, first);
    DestroyWindow(second);
}

TEST(SendMessage, CallsDirectlyOnTheOwnerThread) {
    Recorder w;
    // Answers 3 + 4 at once, with no pump in between.
    EXPECT_EQ(SendMessage(w.hwnd, WM_USER, 3, 4), 7);
    ASSERT_EQ(w.got.size(), 1u);
}

TEST(SendMessage, FromAnotherThreadRunsOnTheOwnerAndWaitsForTheAnswer) {
    Recorder w;
    std::atomic<bool> returned{false};
    LRESULT answer = 0;
    std::thread worker([&] {
        answer = SendMessage(w.hwnd, WM_USER, 40, 2);
        returned = true;
    });
    std::this_thread::sleep_for(50ms);
    // The owner has not pumped yet, so the sender stays blocked however long this sleep is.
    EXPECT_FALSE(returned);  // waiting for the owner's thread
    while (!returned) {
        // The pending send runs inside this call, on the owner's thread.
        pump_pending();
        std::this_thread::sleep_for(1ms);
    }
    worker.join();
    EXPECT_EQ(answer, 42);
    ASSERT_EQ(w.got.size(), 1u);
    EXPECT_EQ(w.got[0].thread, std::this_thread::get_id());
}

TEST(SendMessage, ASenderIsReleasedWhenTheOwnersHandlerThrows) {
    HWND hwnd = create_window([](UINT, WPARAM, LPARAM) -> LRESULT {
        throw std::runtime_error("handler failed");
    });
    std::atomic<bool> returned{false};
    LRESULT answer = -1;
    std::thread worker([&] {
        answer = SendMessage(hwnd, WM_USER, 1, 2);
        returned = true;
    });
    bool thrown = false;
    // At most 5000 rounds of about 1 ms, so a sender that is never released cannot keep the test
    // looping.
    for (int i = 0; i < 5000 && !returned; ++i) {
        try {
            // The exception leaves through the pump; it is caught here so that the loop goes on
            // until the worker has returned.
            pump_pending();
        } catch (const std::runtime_error&) {
            thrown = true;  // the owner's loop sees the exception
        }
        std::this_thread::sleep_for(1ms);
    }
    ASSERT_TRUE(returned);
    worker.join();
    EXPECT_TRUE(thrown);
    // The sender gets 0 in place of the handler's answer, overwriting the initial -1.
    EXPECT_EQ(answer, 0);
    DestroyWindow(hwnd);
}

TEST(CopyData, ABytePayloadTravelsWithASendButNotAPost) {
    std::string seen;
    std::uintptr_t kind = 0;
    HWND viewer = create_window([&](UINT m, WPARAM, LPARAM l) -> LRESULT {
        if (m != WM_COPYDATA) {
            return 0;
        }
        const auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(l);
        kind = cds->dwData;
        // Copied during the call, because the bytes are on the sender's stack and are only sure to
        // last until its send returns.
        seen.assign(static_cast<const char*>(cds->lpData), cds->cbData);
        return TRUE;
    }, "Axiotune log viewer");
    ASSERT_EQ(FindWindow(nullptr, "Axiotune log viewer"), viewer);

    std::thread worker([&] {
        char record[] = "\x00\x01line";
        // The size counts the terminator: two control bytes, four letters and a final zero make 7.
        COPYDATASTRUCT cds{5, sizeof record, record};
        EXPECT_EQ(SendMessage(viewer, WM_COPYDATA, 1, reinterpret_cast<LPARAM>(&cds)), TRUE);
        // A post returns before delivery, when the pointed-to bytes may be gone, so it is refused.
        EXPECT_FALSE(PostMessage(viewer, WM_COPYDATA, 1, reinterpret_cast<LPARAM>(&cds)));
    });
    // The handler fills the string inside the pump on this same thread, so the loop can read it
    // without a lock.
    while (seen.empty()) {
        pump_pending();
        std::this_thread::sleep_for(1ms);
    }
    worker.join();
    EXPECT_EQ(kind, 5u);
    // The explicit length keeps the zero bytes, which would otherwise end the string at its start.
    EXPECT_EQ(seen, std::string("\x00\x01line\x00", 7));
    DestroyWindow(viewer);
    EXPECT_EQ(FindWindow(nullptr, "Axiotune log viewer"), nullptr);
}

TEST(FindWindow, AsksTheOutsideFinderForTitlesNotRegisteredHere) {
    // Made without a title, so a lookup of "remote" can only find it through the finder.
    HWND stand_in = create_window([](UINT, WPARAM, LPARAM) -> LRESULT { return 0; });
    std::string asked;
    platform::window::set_window_finder([&](std::string_view title) -> HWND {
        asked = std::string(title);
        return title == "remote" ? stand_in : nullptr;
    });
    EXPECT_EQ(FindWindow(nullptr, "remote"), stand_in);
    EXPECT_EQ(FindWindow(nullptr, "nobody"), nullptr);
    EXPECT_EQ(asked, "nobody");
    // The finder refers to local variables, so it is removed before they go out of scope.
    platform::window::set_window_finder(nullptr);
    EXPECT_EQ(FindWindow(nullptr, "remote"), nullptr);
    DestroyWindow(stand_in);
}

TEST(WindowTimer, FiresOnTheClockCoalescedAndStopsWhenKilledOrDestroyed) {
    platform::clock::VirtualClock clock;
    // In place before the timer is set, so that Sleep advances the time the timer runs on.
    platform::clock::ScopedClock installed(clock);
    Recorder w;
    ASSERT_EQ(SetTimer(w.hwnd, 2, 500), 2u);
    EXPECT_EQ(pump_pending(), 0);
    Sleep(499);
    EXPECT_EQ(pump_pending(), 0);
    // Completes the 500 ms period, and the timer becomes due.
    Sleep(1);
    EXPECT_EQ(pump_pending(), 1);
    ASSERT_EQ(w.got.size(), 1u);
    EXPECT_EQ(w.got[0].message, WM_TIMER);
    EXPECT_EQ(w.got[0].wParam, 2u);
    Sleep(2000);  // four periods: one WM_TIMER
    EXPECT_EQ(pump_pending(), 1);
    EXPECT_EQ(pump_pending(), 0);

    ASSERT_TRUE(KillTimer(w.hwnd, 2));
    EXPECT_FALSE(KillTimer(w.hwnd, 2));
    Sleep(1000);
    EXPECT_EQ(pump_pending(), 0);

    ASSERT_EQ(SetTimer(w.hwnd, 3, 100), 3u);
    HWND gone = w.hwnd;
    DestroyWindow(gone);
    // Ten periods pass, but destroying the window has ended its timer.
    Sleep(1000);
    EXPECT_EQ(pump_pending(), 0);
    EXPECT_EQ(SetTimer(gone, 3, 100), 0u);
    EXPECT_FALSE(KillTimer(gone, 3));
}

namespace {

// Takes the place of real delivery: posts and timers are only noted down, and cross-thread calls
// run at once on the caller. Nothing reaches a window until the test hands it back with deliver or
// deliver_timer.
struct RecordingBinding final : platform::window::DeliveryBinding {
    std::vector<platform::window::Message> posted;
    std::vector<std::pair<HWND, UINT_PTR>> timers;
    void post(std::thread::id, const platform::window::Message& m) override { posted.push_back(m); }
    void run_on(std::thread::id, std::function<void()> call) override { call(); }
    void start_timer(std::thread::id, HWND h, UINT_PTR id, UINT) override { timers.emplace_back(h, id); }
    void stop_timer(HWND h, UINT_PTR id) override {
        // Handle and id must both match, since timer ids belong to their window.
        std::erase(timers, std::make_pair(h, id));
    }
};

}  // namespace

TEST(DeliveryBinding, APluggedBindingCarriesPostsAndTimersAndDeliversBack) {
    RecordingBinding binding;
    platform::window::set_binding(&binding);
    Recorder w;
    ASSERT_TRUE(PostMessage(w.hwnd, WM_USER, 5, 6));
    ASSERT_EQ(SetTimer(w.hwnd, 9, 100), 9u);
    ASSERT_EQ(binding.posted.size(), 1u);
    ASSERT_EQ(binding.timers.size(), 1u);
    // Returns the handler's answer, 5 + 6.
    EXPECT_EQ(platform::window::deliver(binding.posted[0]), 11);
    platform::window::deliver_timer(w.hwnd, 9);
    platform::window::deliver_timer(w.hwnd, 8);  // no such timer: dropped
    // The post and timer 9; timer 8 added nothing.
    ASSERT_EQ(w.got.size(), 2u);
    EXPECT_EQ(w.got[1].message, WM_TIMER);
    DestroyWindow(w.hwnd);
    // Destroying the window stopped its timer through the binding.
    EXPECT_TRUE(binding.timers.empty());
    // The window is gone, so the kept message gets 0 and no handler.
    EXPECT_EQ(platform::window::deliver(binding.posted[0]), 0);
    // The binding is a local object, so it is unplugged before it goes out of scope.
    platform::window::set_binding(nullptr);
}
