// gstatesvc/liveness.h
#pragma once
#include <cstdint>
#include <map>
#include <mutex>
#include <string>

#include "platform/clock.h"

namespace gstatesvc {

class ModalAreaManager;

// When each sender last sent, and how long it may stay silent before its
// area's event is withdrawn from the readers.
class LivenessTable {
public:
    static constexpr std::uint32_t kInitialWaitMs = 5000;

    explicit LivenessTable(ModalAreaManager& areas) : m_areas(areas) {}

    void Arm(const std::string& name, std::int16_t alive_count);
    void Refresh(const std::string& name);
    void Sweep();
    // The watch thread's wait time-out, in milliseconds.
    std::uint32_t WaitTimeout();

    // A time of day in UTC, as the records keep it.
    struct Stamp {
        int day = 0;              // of the month
        std::int64_t ms = 0;      // since midnight
    };
    static Stamp StampOf(platform::clock::WallTime time);
    // Elapsed milliseconds by the time of day, plus a day when the day of the
    // month differs.
    static std::int64_t Elapsed(const Stamp& now, const Stamp& then);

private:
    struct Record {
        Stamp m_time;
        std::int32_t m_nTimeoutMs = 0;
    };
    void SignalArea(const std::string& name, bool set);

    ModalAreaManager& m_areas;
    std::mutex m_lock;
    // Visited in the order of a tree whose first subtree holds the larger names.
    std::map<std::string, Record, std::greater<>> m_records;
    std::uint32_t m_nWaitTimeoutMs = kInitialWaitMs;
};

}  // namespace gstatesvc
