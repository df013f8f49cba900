// gstatesvc/orb/pelaro_held_set.h
#pragma once
#include "gstatesvc/orb/export.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class PelaroConnection;

namespace pelaro {

// The connections the workers hold between them. A held connection has a
// home worker (the connections are spread over the workers as they come) and
// is in that worker's epoll set, edge-triggered: its home worker answers it,
// so its socket and state stay warm on one processor, and a worker that
// finds several of its connections ready at once answers them in one round
// without sleeping in between.
//
// A worker that has been busy with one message for kStealAfterMs leaves the
// rest of its work to the others: an idle worker that saw another busy when
// it went to wait looks again after kLookMs (else at the latest after the
// held connections' quiet time) and takes what the busy one had taken out of
// its set and not begun, and what waits in that set. So a call that keeps a
// worker busy holds up another connection for milliseconds at most, while
// short requests never move between workers: moving them costs more than
// waiting microseconds for their home worker, whose socket and state are
// warm.
//
// An event names a slot and the slot's generation, never a connection's
// address: a connection may be let go (and freed by the loop) while another
// worker still has an old event for it, which then names a slot that has
// moved on. The worker holding a slot's claim is the only one reading and
// answering its connection until it releases or drops it.
class GSTATEORB_API HeldSet {
public:
    // How long a worker may be busy with one message before the others take
    // its waiting work, and how often an idle worker looks.
    static constexpr int kStealAfterMs = 2;
    static constexpr int kLookMs = 2;

    enum class Kind {
        kNothing,      // a time-out, or an event for a connection another worker serves or let go
        kConnection,   // the connection spoke: it comes claimed
        kQueue,        // the request queue has an entry
        kCancel,       // the server is shutting down
    };
    struct Event {
        Kind kind = Kind::kNothing;
        PelaroConnection* connection = nullptr;
    };

    HeldSet() = default;
    ~HeldSet();
    HeldSet(const HeldSet&) = delete;
    HeldSet& operator=(const HeldSet&) = delete;

    // capacity: connections held at once at most; workers: how many wait.
    // queue_fd (an eventfd written once per entry) wakes one worker;
    // cancel_fd, once readable, every worker. False when the sets cannot be
    // made.
    bool Open(std::size_t capacity, std::size_t workers, int queue_fd, int cancel_fd);
    // Worker number worker waits up to timeout_ms (-1: no limit) for events
    // of its set; false when the wait itself fails. The events, counted in
    // taken, are then taken one at a time with Next.
    bool Wait(std::size_t worker, int timeout_ms, int& taken);
    // The worker's next event, claimed; false when none is left. Marks the
    // worker busy from now on.
    bool Next(std::size_t worker, Event& event);
    // An event of a worker that has been busy too long, for the idle worker
    // thief; false when there is none.
    bool Steal(std::size_t thief, Event& event);
    // The worker is about to wait: it is idle.
    void MarkIdle(std::size_t worker);
    // True when a worker other than this one is busy now.
    bool OtherBusy(std::size_t worker) const;

    // Holds a connection the caller owns, claimed by the caller. False when
    // no slot is free or it cannot be watched: it stays the caller's, unheld.
    bool Hold(PelaroConnection& connection);
    // Ends the caller's claim. False when the connection spoke meanwhile: the
    // claim stays, and the caller reads it again.
    bool Release(PelaroConnection& connection);
    // Takes a claimed connection out of the set: the caller owns it again.
    void Drop(PelaroConnection& connection);
    // Claims every held connection that nobody serves and that pick chooses.
    void ClaimWhere(const std::function<bool(const PelaroConnection&)>& pick,
                    std::vector<PelaroConnection*>& claimed);
    std::size_t Count() const { return m_nHeld.load(std::memory_order_relaxed); }
    // True for one caller per period: the one that looks for quiet connections.
    bool TurnDue(std::chrono::steady_clock::time_point now, std::chrono::milliseconds period);

private:
    static constexpr int kBatch = 16;
    struct Slot {
        std::mutex lock;
        std::uint32_t generation = 0;
        PelaroConnection* connection = nullptr;
        bool claimed = false;
        bool spoke = false;   // an event came while claimed
        std::size_t home = 0;
    };
    // One worker's set and the events it took out of it and has not begun.
    struct Lane {
        int epoll = -1;
        std::mutex lock;
        std::uint64_t keys[kBatch];
        int next = 0;
        int count = 0;
        std::atomic<std::int64_t> busy_since{0};   // steady clock ns; 0: idle
        std::size_t homes = 0;                       // connections at home here (under m_freeLock)
    };
    static std::uint64_t KeyOf(std::uint32_t index, std::uint32_t generation) {
        return std::uint64_t{index} << 32 | generation;
    }
    static std::int64_t NowNs();
    Event Take(std::uint64_t key);
    void Vacate(std::uint32_t index);

    std::vector<std::unique_ptr<Lane>> m_lanes;  // one per worker
    std::unique_ptr<Slot[]> m_slots;
    std::size_t m_nCapacity = 0;
    std::atomic<std::size_t> m_nHighWater{0};   // slots above this were never used
    std::atomic<std::size_t> m_nHeld{0};
    std::mutex m_freeLock;
    std::vector<std::uint32_t> m_free;          // the lowest index last, so the used ones stay low
    std::atomic<std::int64_t> m_nextTurn{0};    // steady clock, nanoseconds
};

}  // namespace pelaro
