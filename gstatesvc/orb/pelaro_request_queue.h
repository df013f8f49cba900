// gstatesvc/orb/pelaro_request_queue.h
#pragma once
#include "gstatesvc/orb/export.h"

#include <array>
#include <condition_variable>
#include <mutex>
#include <vector>

class PelaroConnection;

namespace pelaro {

// The hand-over point between the network loop and the workers: a ring of
// 64 entries that leave in the order they came. A worker waits for work on
// descriptors of its own (the connections it holds and an eventfd); an entry
// put wakes one waiting worker through its eventfd, the one that holds the
// fewest connections, so nobody else wakes for it.
class GSTATEORB_API RequestQueue {
public:
    static constexpr int kSize = 64;
    RequestQueue() = default;
    RequestQueue(const RequestQueue&) = delete;
    RequestQueue& operator=(const RequestQueue&) = delete;
    // Waits while the ring is full; false once the queue is stopped.
    bool Put(PelaroConnection* connection);
    // Puts all of them under one lock, waiting for room as needed; false
    // once the queue is stopped.
    bool PutAll(const std::vector<PelaroConnection*>& connections);
    // The oldest entry, or nullptr when none waits or the queue is stopped.
    PelaroConnection* TryTake();
    // True when no entry waits for a worker.
    bool Idle();
    void Stop();

    // A worker about to wait: wake_fd (its eventfd) is written once an entry
    // comes for it; load is how many connections it holds. False when an
    // entry waits already (take it instead) or the queue is stopped.
    bool BeginWait(int wake_fd, int load);
    // The wait is over; wake_fd is read empty when it was written.
    void EndWait(int wake_fd);

private:
    struct Waiter {
        int fd;
        int load;
        bool woken;
    };
    void PutLocked(PelaroConnection* connection);
    // Wakes one waiting worker for each of count new entries, as far as
    // there are waiting workers not yet woken.
    void WakeLocked(int count);

    std::array<PelaroConnection*, kSize> m_ring{};
    int m_nCount = 0;
    int m_nPut = 0;
    int m_nTake = 0;
    bool m_bStopped = false;
    std::vector<Waiter> m_waiters;
    std::mutex m_lock;
    std::condition_variable m_notFull;
};

}  // namespace pelaro
