// gstatesvc/liveness.cpp
#include "gstatesvc/liveness.h"

#include <ctime>

#include "gstatesvc/modal_area.h"

namespace gstatesvc {

// Tracks when each sender was last heard and resets its area's event once the silence outlasts its
// time-out. Arm starts or renews a record, Refresh moves only its time, and Sweep compares the
// records with the clock. m_lock stays held while SignalArea enters the area manager, so code
// holding the manager's locks must not call back in here.
LivenessTable::Stamp LivenessTable::StampOf(platform::clock::WallTime time) {
    using namespace std::chrono;
    const auto since_epoch = duration_cast<milliseconds>(time.time_since_epoch()).count();
    const std::time_t seconds = static_cast<std::time_t>(since_epoch / 1000);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    Stamp stamp;
    stamp.day = utc.tm_mday;
    stamp.ms = utc.tm_hour * 3600000LL + utc.tm_min * 60000LL + utc.tm_sec * 1000LL + since_epoch % 1000;
    return stamp;
}

std::int64_t LivenessTable::Elapsed(const Stamp& now, const Stamp& then) {
    // From 23:59:59 (86399000) to 00:00:01 (1000) the difference is -86398000, and the added day
    // makes it 2000 ms.
    std::int64_t elapsed = now.ms - then.ms;
    if (now.day != then.day) elapsed += 86400000;
    return elapsed;
}

void LivenessTable::SignalArea(const std::string& name, bool set) {
    ModalArea* area = nullptr;
    // This may make a missing area, not just look it up; if that fails, no event is touched.
    if (m_areas.RegisterArea(name, 0, area) != 0 || area == nullptr) return;
    if (set) ::SetEvent(area->m_event);
    else ::ResetEvent(area->m_event);
}

void LivenessTable::Arm(const std::string& name, std::int16_t alive_count) {
    const std::int32_t timeout = static_cast<std::int32_t>(alive_count) * 500;
    const Stamp now = StampOf(platform::clock::current().wall_now());
    std::lock_guard<std::mutex> lock(m_lock);
    auto found = m_records.find(name);
    if (found != m_records.end()) {
        found->second.m_time = now;
        found->second.m_nTimeoutMs = timeout;
        SignalArea(name, true);
    } else {
        // A first Arm leaves the event as it is; a renewal sets it.
        m_records.emplace(name, Record{now, timeout});
    }
    // The wait only shrinks: a count of 4 gives 2000 ms and lowers the initial 5000, and a later
    // count of 20 leaves it at 2000. A count of 0 is kept out, as it would make the wait 0.
    if (alive_count > 0 && static_cast<std::uint32_t>(timeout) < m_nWaitTimeoutMs)
        m_nWaitTimeoutMs = static_cast<std::uint32_t>(timeout);
}

void LivenessTable::Refresh(const std::string& name) {
    const Stamp now = StampOf(platform::clock::current().wall_now());
    std::lock_guard<std::mutex> lock(m_lock);
    auto found = m_records.find(name);
    if (found != m_records.end()) found->second.m_time = now;
}

void LivenessTable::Sweep() {
    const Stamp now = StampOf(platform::clock::current().wall_now());
    std::lock_guard<std::mutex> lock(m_lock);
    for (const auto& [name, record] : m_records) {
        if (Elapsed(now, record.m_time) > record.m_nTimeoutMs) SignalArea(name, false);
    }
}

std::uint32_t LivenessTable::WaitTimeout() {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_nWaitTimeoutMs;
}

}  // namespace gstatesvc
