// gstatesvc/orb/pelaro_request_queue.cpp
#include "gstatesvc/orb/pelaro_request_queue.h"

#include <cstdint>
#include <unistd.h>

namespace pelaro {

void RequestQueue::PutLocked(PelaroConnection* connection) {
    m_ring[static_cast<std::size_t>(m_nPut)] = connection;
    m_nPut = m_nPut == 0 ? kSize - 1 : m_nPut - 1;
    ++m_nCount;
}

void RequestQueue::Wake(int count) {
    // One write per entry: with an edge-triggered watch each write is one
    // wake-up, while a single write of count would be one as well.
    const std::uint64_t one = 1;
    for (int i = 0; i < count && m_nWakeFd >= 0; ++i) {
        [[maybe_unused]] const ssize_t n = ::write(m_nWakeFd, &one, sizeof one);
    }
}

bool RequestQueue::Put(PelaroConnection* connection) {
    return PutAll(std::vector<PelaroConnection*>{connection});
}

bool RequestQueue::PutAll(const std::vector<PelaroConnection*>& connections) {
    std::unique_lock<std::mutex> lock(m_lock);
    std::size_t next = 0;
    while (next < connections.size()) {
        if (m_nCount == kSize) {
            m_notFull.wait(lock, [this] { return m_bStopped || m_nCount < kSize; });
        }
        if (m_bStopped) {
            return false;
        }
        int added = 0;
        while (next < connections.size() && m_nCount < kSize) {
            PutLocked(connections[next++]);
            ++added;
        }
        Wake(added);
    }
    return true;
}

PelaroConnection* RequestQueue::TryTake() {
    std::unique_lock<std::mutex> lock(m_lock);
    if (m_bStopped || m_nCount == 0) {
        return nullptr;
    }
    PelaroConnection* connection = m_ring[static_cast<std::size_t>(m_nTake)];
    m_nTake = m_nTake == 0 ? kSize - 1 : m_nTake - 1;
    const bool was_full = m_nCount-- == kSize;
    if (m_nCount > 0) {
        // Another worker's wake-up may have gone to this one: nothing is
        // left waiting without a wake-up of its own.
        Wake(1);
    }
    lock.unlock();
    if (was_full) {
        m_notFull.notify_one();
    }
    return connection;
}

bool RequestQueue::Idle() {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_nCount == 0;
}

void RequestQueue::Stop() {
    std::lock_guard<std::mutex> lock(m_lock);
    m_bStopped = true;
    m_notFull.notify_all();
}

}  // namespace pelaro
