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
// 64 entries that leave in the order they came. Each entry put writes the
// wake eventfd once; the workers wait on it edge-triggered in their common
// set (pelaro_held_set.h), so each write wakes one free worker.
class GSTATEORB_API RequestQueue {
public:
    static constexpr int kSize = 64;
    RequestQueue() = default;
    RequestQueue(const RequestQueue&) = delete;
    RequestQueue& operator=(const RequestQueue&) = delete;
    // The eventfd written for each entry put (before the first put).
    void SetWakeFd(int fd) { m_nWakeFd = fd; }
    // Waits while the ring is full; false once the queue is stopped.
    bool Put(PelaroConnection* connection);
    // Puts all of them under one lock, waiting for room as needed; false
    // once the queue is stopped.
    bool PutAll(const std::vector<PelaroConnection*>& connections);
    // The oldest entry, or nullptr when none waits or the queue is stopped.
    // When more wait, the wake eventfd is written again for another worker.
    PelaroConnection* TryTake();
    // True when no entry waits for a worker.
    bool Idle();
    void Stop();

private:
    void PutLocked(PelaroConnection* connection);
    void Wake(int count);

    std::array<PelaroConnection*, kSize> m_ring{};
    int m_nCount = 0;
    int m_nPut = 0;
    int m_nTake = 0;
    bool m_bStopped = false;
    int m_nWakeFd = -1;
    std::mutex m_lock;
    std::condition_variable m_notFull;
};

}  // namespace pelaro
