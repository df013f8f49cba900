// gstatesvc/testpeers/call_log.h
#pragma once
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

namespace gstatetest {

// What a test servant was asked to do, one line per call, in arrival order.
class CallLog {
public:
    void Add(std::string line) {
        std::lock_guard<std::mutex> lock(m_lock);
        m_lines.push_back(std::move(line));
        m_changed.notify_all();
    }
    // Waits (bounded) until at least count lines are there.
    bool WaitFor(std::size_t count, std::chrono::milliseconds limit = std::chrono::seconds(5)) {
        std::unique_lock<std::mutex> lock(m_lock);
        return m_changed.wait_for(lock, limit, [&] { return m_lines.size() >= count; });
    }
    std::vector<std::string> Lines() {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_lines;
    }
    void Clear() {
        std::lock_guard<std::mutex> lock(m_lock);
        m_lines.clear();
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<std::string> m_lines;
};

// pcShutdown's mode tells a test servant how to answer.
constexpr int kModeRefuse = 10;         // ncModalException with code 10
constexpr int kModeSystemFailure = 99;  // NO_PERMISSION minor 7, COMPLETED_NO
constexpr int kModeSlowFrom = 100;      // sleeps mode ms, then returns mode

}  // namespace gstatetest
