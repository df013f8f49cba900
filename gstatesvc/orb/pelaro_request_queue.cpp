// gstatesvc/orb/pelaro_request_queue.cpp
#include "gstatesvc/orb/pelaro_request_queue.h"

#include <algorithm>
#include <sys/eventfd.h>
#include <unistd.h>

namespace pelaro {

RequestQueue::RequestQueue() : m_nWorkFd(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

RequestQueue::~RequestQueue() {
    if (m_nWorkFd >= 0) {
        ::close(m_nWorkFd);
    }
}

void RequestQueue::PutLocked(PelaroConnection* connection) {
    m_ring[static_cast<std::size_t>(m_nPut)] = connection;
    m_nPut = m_nPut == 0 ? kSize - 1 : m_nPut - 1;
    ++m_nCount;
}

bool RequestQueue::Put(PelaroConnection* connection) {
    return PutAll(std::vector<PelaroConnection*>{connection});
}

bool RequestQueue::PutAll(const std::vector<PelaroConnection*>& connections) {
    std::unique_lock<std::mutex> lock(m_lock);
    std::size_t next = 0;
    int added = 0;
    while (next < connections.size()) {
        if (m_nCount == kSize) {
            m_notEmpty.notify_all();   // let the workers make room
            CallBackLocked();
            m_notFull.wait(lock, [this] { return m_bStopped || m_nCount < kSize; });
        }
        if (m_bStopped) {
            return false;
        }
        while (next < connections.size() && m_nCount < kSize) {
            PutLocked(connections[next++]);
            ++added;
        }
    }
    // Wake only as many waiting workers as there are new entries; the rest
    // call back a worker that watches a connection.
    const int wake = std::min(added, m_nTakers);
    CallBackLocked();
    lock.unlock();
    for (int i = 0; i < wake; ++i) {
        m_notEmpty.notify_one();
    }
    return true;
}

PelaroConnection* RequestQueue::Take() {
    std::unique_lock<std::mutex> lock(m_lock);
    ++m_nTakers;
    m_notEmpty.wait(lock, [this] { return m_bStopped || m_nCount > 0; });
    --m_nTakers;
    if (m_bStopped) {
        return nullptr;
    }
    PelaroConnection* connection = m_ring[static_cast<std::size_t>(m_nTake)];
    m_nTake = m_nTake == 0 ? kSize - 1 : m_nTake - 1;
    const bool was_full = m_nCount-- == kSize;
    if (m_nCount == 0) {
        ClearWorkLocked();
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

void RequestQueue::CallBackLocked() {
    if (m_nCount > m_nTakers && m_nWatchers > 0 && !m_bWorkSignalled && m_nWorkFd >= 0) {
        const std::uint64_t one = 1;
        m_bWorkSignalled = ::write(m_nWorkFd, &one, sizeof one) == sizeof one;
    }
}

void RequestQueue::ClearWorkLocked() {
    if (m_bWorkSignalled) {
        std::uint64_t count = 0;
        [[maybe_unused]] const ssize_t n = ::read(m_nWorkFd, &count, sizeof count);
        m_bWorkSignalled = false;
    }
}

bool RequestQueue::BeginWatch(int limit) {
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_bStopped || m_nWatchers >= limit || m_nCount > 0) {
        return false;
    }
    ++m_nWatchers;
    return true;
}

void RequestQueue::EndWatch() {
    std::lock_guard<std::mutex> lock(m_lock);
    if (--m_nWatchers == 0) {
        ClearWorkLocked();   // nobody left to call back
    }
}

void RequestQueue::Stop() {
    std::lock_guard<std::mutex> lock(m_lock);
    m_bStopped = true;
    m_notEmpty.notify_all();
    m_notFull.notify_all();
}

}  // namespace pelaro
