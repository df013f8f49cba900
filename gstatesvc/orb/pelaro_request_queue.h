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
// 64 entries that leave in the order they came.
class GSTATEORB_API RequestQueue {
public:
    static constexpr int kSize = 64;
    RequestQueue();
    ~RequestQueue();
    RequestQueue(const RequestQueue&) = delete;
    RequestQueue& operator=(const RequestQueue&) = delete;
    // Waits while the ring is full; false once the queue is stopped.
    bool Put(PelaroConnection* connection);
    // Puts all of them under one lock, waiting for room as needed; false
    // once the queue is stopped.
    bool PutAll(const std::vector<PelaroConnection*>& connections);
    // Waits while it is empty; nullptr once the queue is stopped.
    PelaroConnection* Take();
    // True when no entry waits for a worker.
    bool Idle();
    void Stop();

    // A worker that watches a connection of its own instead of waiting in
    // Take: refused when limit workers watch already or an entry waits.
    bool BeginWatch(int limit);
    void EndWatch();
    // Readable while a watching worker is wanted for an entry that no
    // worker waiting in Take will get; -1 when it could not be made (then
    // watchers are not called back and one worker must stay in Take).
    int WorkFd() const { return m_nWorkFd; }

private:
    void PutLocked(PelaroConnection* connection);
    // Signals WorkFd when entries wait that no worker in Take will get.
    void CallBackLocked();
    void ClearWorkLocked();

    int m_nWorkFd = -1;     // eventfd behind WorkFd()
    bool m_bWorkSignalled = false;
    int m_nWatchers = 0;

    std::array<PelaroConnection*, kSize> m_ring{};
    int m_nCount = 0;
    int m_nPut = 0;
    int m_nTake = 0;
    int m_nTakers = 0;      // workers waiting for an entry
    bool m_bStopped = false;
    std::mutex m_lock;
    std::condition_variable m_notEmpty;
    std::condition_variable m_notFull;
};

}  // namespace pelaro
