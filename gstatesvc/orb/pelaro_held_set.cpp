// gstatesvc/orb/pelaro_held_set.cpp
#include "gstatesvc/orb/pelaro_held_set.h"

#include "gstatesvc/orb/pelaro_connection.h"

#include <algorithm>
#include <cerrno>
#include <sys/epoll.h>
#include <unistd.h>

namespace pelaro {

namespace {

// The sets' own descriptors; slot indices stay below them.
constexpr std::uint64_t kQueueKey = ~std::uint64_t{0};
constexpr std::uint64_t kCancelKey = ~std::uint64_t{0} - 1;
// Slot numbers fill a key's upper 32 bits. This cap keeps them under 0xFFFF0000, so no connection
// key can equal the queue or cancel key, whose upper halves are all ones.
constexpr std::size_t kMaxCapacity = 0xFFFF0000u;

}  // namespace

// Closes just the epoll sets made by Open; the queue and cancel descriptors passed to it are not
// closed here.
HeldSet::~HeldSet() {
    for (auto& lane : m_lanes) {
        if (lane->epoll >= 0) {
            ::close(lane->epoll);
        }
    }
}

std::int64_t HeldSet::NowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

bool HeldSet::Open(std::size_t capacity, std::size_t workers, int queue_fd, int cancel_fd) {
    m_nCapacity = std::min(std::max<std::size_t>(capacity, 1), kMaxCapacity);
    m_slots = std::make_unique<Slot[]>(m_nCapacity);
    m_free.reserve(m_nCapacity);
    // Pushed from high to low because Hold pops from the back: a capacity of 3 stores 2, 1, 0, and
    // slot 0 is handed out first.
    for (std::size_t i = m_nCapacity; i > 0; --i) {
        m_free.push_back(static_cast<std::uint32_t>(i - 1));
    }
    // The queue's eventfd is edge-triggered and exclusive: each entry put
    // wakes one waiting worker. The cancel eventfd wakes every worker.
    epoll_event queue{};
    queue.events = EPOLLIN | EPOLLET | EPOLLEXCLUSIVE;
    queue.data.u64 = kQueueKey;
    epoll_event cancel{};
    // Level-triggered, unlike the queue: it stays reported in each set for as long as the
    // descriptor is readable.
    cancel.events = EPOLLIN;
    cancel.data.u64 = kCancelKey;
    for (std::size_t i = 0; i < std::max<std::size_t>(workers, 1); ++i) {
        m_lanes.push_back(std::make_unique<Lane>());
        Lane& lane = *m_lanes.back();
        // Stored in the lane before the check, so the destructor also closes sets made before a
        // failure.
        lane.epoll = ::epoll_create1(EPOLL_CLOEXEC);
        if (lane.epoll < 0 || ::epoll_ctl(lane.epoll, EPOLL_CTL_ADD, queue_fd, &queue) != 0 ||
            ::epoll_ctl(lane.epoll, EPOLL_CTL_ADD, cancel_fd, &cancel) != 0) {
            return false;
        }
    }
    return true;
}

// Overwrites the lane's key list, so the worker must first call Next until it returns false: an
// edge-triggered event lost here would not be reported again. An interrupted wait returns true
// with taken at 0.
bool HeldSet::Wait(std::size_t worker, int timeout_ms, int& taken) {
    Lane& lane = *m_lanes[worker];
    epoll_event events[kBatch];
    const int n = ::epoll_wait(lane.epoll, events, kBatch, timeout_ms);
    taken = std::max(n, 0);
    if (n < 0) {
        return errno == EINTR;
    }
    // The lock is for thieves, which shorten this same list from its other end.
    std::lock_guard<std::mutex> lock(lane.lock);
    for (int i = 0; i < n; ++i) {
        lane.keys[i] = events[i].data.u64;
    }
    lane.next = 0;
    lane.count = n;
    return true;
}

bool HeldSet::Next(std::size_t worker, Event& event) {
    Lane& lane = *m_lanes[worker];
    std::uint64_t key = 0;
    {
        std::lock_guard<std::mutex> lock(lane.lock);
        if (lane.next == lane.count) {
            return false;
        }
        key = lane.keys[lane.next++];
    }
    // Restarts the clock for each event, so Steal measures the time spent on one message and not
    // on the whole batch.
    lane.busy_since.store(NowNs(), std::memory_order_relaxed);
    event = Take(key);
    return true;
}

void HeldSet::MarkIdle(std::size_t worker) { m_lanes[worker]->busy_since.store(0, std::memory_order_relaxed); }

bool HeldSet::OtherBusy(std::size_t worker) const {
    for (std::size_t i = 0; i < m_lanes.size(); ++i) {
        if (i != worker && m_lanes[i]->busy_since.load(std::memory_order_relaxed) != 0) {
            return true;
        }
    }
    return false;
}

// Returns at most one event per call. True can still come with kNothing, when Take finds the key
// stale or its connection already claimed.
bool HeldSet::Steal(std::size_t thief, Event& event) {
    const std::int64_t now = NowNs();
    const std::int64_t after = std::int64_t{kStealAfterMs} * 1000000;
    for (std::size_t i = 0; i < m_lanes.size(); ++i) {
        if (i == thief) {
            continue;
        }
        Lane& lane = *m_lanes[i];
        const std::int64_t since = lane.busy_since.load(std::memory_order_relaxed);
        // With kStealAfterMs at 2 the threshold is 2,000,000 ns: a lane busy for 1.5 ms is passed
        // over, one busy for 2 ms is open to stealing.
        if (since == 0 || now - since < after) {
            continue;
        }
        std::uint64_t key = 0;
        bool found = false;
        {
            // What it took out of its set and has not begun: the last first,
            // its owner takes from the front.
            std::lock_guard<std::mutex> lock(lane.lock);
            if (lane.next < lane.count) {
                key = lane.keys[--lane.count];
                found = true;
            }
        }
        if (!found) {
            // What waits in its set: taken out here, it is this worker's.
            epoll_event ev{};
            found = ::epoll_wait(lane.epoll, &ev, 1, 0) == 1;
            key = ev.data.u64;
            if (found && key == kCancelKey) {
                continue;   // every worker sees that in its own set
            }
        }
        if (found) {
            // The thief's own lane is marked, so other workers see it as busy while it serves what
            // it took.
            m_lanes[thief]->busy_since.store(now, std::memory_order_relaxed);
            event = Take(key);
            return true;
        }
    }
    return false;
}

// Turns a key into an event and, for a connection, claims it under the slot's lock. As Next and
// Steal both come through here, two workers can't get the same connection at once.
HeldSet::Event HeldSet::Take(std::uint64_t key) {
    Event event;
    if (key == kQueueKey) {
        event.kind = Kind::kQueue;
        return event;
    }
    if (key == kCancelKey) {
        event.kind = Kind::kCancel;
        return event;
    }
    // Undoes KeyOf: key 0x0000000200000005 is slot 2, generation 5.
    const auto index = static_cast<std::size_t>(key >> 32);
    if (index >= m_nCapacity) {
        return event;
    }
    Slot& slot = m_slots[index];
    std::lock_guard<std::mutex> lock(slot.lock);
    if (slot.connection == nullptr || slot.generation != static_cast<std::uint32_t>(key)) {
        return event;   // let go since
    }
    if (slot.claimed) {
        // It spoke again while a worker serves it: its reader looks again
        // before it lets go.
        slot.spoke = true;
        return event;
    }
    slot.claimed = true;
    event.kind = Kind::kConnection;
    event.connection = slot.connection;
    return event;
}

// Needs a successful Open, since it indexes the first lane even when choosing a home.
bool HeldSet::Hold(PelaroConnection& connection) {
    std::uint32_t index = 0;
    std::size_t home = 0;
    {
        std::lock_guard<std::mutex> lock(m_freeLock);
        if (m_free.empty()) {
            return false;
        }
        index = m_free.back();
        m_free.pop_back();
        for (std::size_t i = 1; i < m_lanes.size(); ++i) {
            // Strictly fewer, so a tie goes to the lower lane: with homes of 2, 1, 1 lane 1 is
            // chosen.
            if (m_lanes[i]->homes < m_lanes[home]->homes) {
                home = i;
            }
        }
        ++m_lanes[home]->homes;
    }
    std::size_t high = m_nHighWater.load();
    // Raises the mark to index + 1 unless it is there already; a failed exchange reloads high, so
    // a larger value set by another thread is never lowered.
    while (index + std::size_t{1} > high && !m_nHighWater.compare_exchange_weak(high, index + std::size_t{1})) {
    }
    Slot& slot = m_slots[index];
    std::uint32_t generation = 0;
    {
        std::lock_guard<std::mutex> lock(slot.lock);
        slot.connection = &connection;
        // Claimed before the socket joins the epoll set: an event may reach the home worker at
        // once, and must then set spoke instead of starting a second reader.
        slot.claimed = true;
        slot.spoke = false;
        slot.home = home;
        generation = slot.generation;
    }
    connection.m_nHeldSlot = static_cast<std::int64_t>(index);
    epoll_event ev{};
    // Edge-triggered: bytes that come while the connection is claimed mark
    // the slot instead of waking its worker again and again until they are read.
    ev.events = EPOLLIN | EPOLLRDHUP | EPOLLET;
    ev.data.u64 = KeyOf(index, generation);
    if (::epoll_ctl(m_lanes[home]->epoll, EPOLL_CTL_ADD, connection.m_nSocket, &ev) != 0) {
        Vacate(index);
        connection.m_nHeldSlot = -1;
        return false;
    }
    m_nHeld.fetch_add(1, std::memory_order_relaxed);
    return true;
}

// Checking spoke and clearing the claim share one lock with Take; an event landing between the two
// would otherwise be lost. After true another worker may claim the connection, so the caller must
// leave it alone.
bool HeldSet::Release(PelaroConnection& connection) {
    Slot& slot = m_slots[static_cast<std::size_t>(connection.m_nHeldSlot)];
    std::lock_guard<std::mutex> lock(slot.lock);
    if (slot.spoke) {
        slot.spoke = false;
        return false;
    }
    slot.claimed = false;
    return true;
}

// Needs the socket still open, to remove it from its home set before the slot is emptied. A
// connection that isn't held is left as it is.
void HeldSet::Drop(PelaroConnection& connection) {
    if (connection.m_nHeldSlot < 0) {
        return;
    }
    const auto index = static_cast<std::uint32_t>(connection.m_nHeldSlot);
    ::epoll_ctl(m_lanes[m_slots[index].home]->epoll, EPOLL_CTL_DEL, connection.m_nSocket, nullptr);
    Vacate(index);
    connection.m_nHeldSlot = -1;
    m_nHeld.fetch_sub(1, std::memory_order_relaxed);
}

void HeldSet::Vacate(std::uint32_t index) {
    Slot& slot = m_slots[index];
    std::size_t home = 0;
    {
        // A new generation: events still on their way for this connection
        // name the old one and are dropped.
        std::lock_guard<std::mutex> lock(slot.lock);
        ++slot.generation;
        home = slot.home;
        slot.connection = nullptr;
        slot.claimed = false;
        slot.spoke = false;
    }
    // The index becomes free only after the slot is cleared, so Hold can't fill it while the old
    // state is being wiped. The slot lock is released first, so the two locks are never nested.
    std::lock_guard<std::mutex> lock(m_freeLock);
    m_free.push_back(index);
    --m_lanes[home]->homes;
}

// Adds to claimed without clearing it; each connection added must later be released or dropped.
// pick runs under the slot's lock, so it must not call Release or Drop on that connection.
void HeldSet::ClaimWhere(const std::function<bool(const PelaroConnection&)>& pick,
                         std::vector<PelaroConnection*>& claimed) {
    // Slots at or above this mark have never held a connection, which spares a walk over the full
    // capacity.
    const std::size_t high = m_nHighWater.load();
    for (std::size_t i = 0; i < high; ++i) {
        Slot& slot = m_slots[i];
        std::lock_guard<std::mutex> lock(slot.lock);
        if (slot.connection != nullptr && !slot.claimed && pick(*slot.connection)) {
            slot.claimed = true;
            claimed.push_back(slot.connection);
        }
    }
}

bool HeldSet::TurnDue(std::chrono::steady_clock::time_point now, std::chrono::milliseconds period) {
    const std::int64_t at = std::chrono::duration_cast<std::chrono::nanoseconds>(now.time_since_epoch()).count();
    std::int64_t next = m_nextTurn.load();
    if (at < next) {
        return false;
    }
    // If two callers both read a next turn of 5 s, with a period of 1 s, the first moves it to
    // about 6 s and the other's exchange fails, returning false. The strong form matters: without
    // a loop, a spurious failure would turn away the rightful caller.
    return m_nextTurn.compare_exchange_strong(
        next, at + std::chrono::duration_cast<std::chrono::nanoseconds>(period).count());
}

}  // namespace pelaro
