// gstatesvc/orb/pelaro_request_queue.cpp
#include "gstatesvc/orb/pelaro_request_queue.h"

#include <algorithm>
#include <cstdint>
#include <unistd.h>

namespace pelaro {

namespace {

void signal_fd(int fd) {
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = ::write(fd, &one, sizeof one);
}

void drain_fd(int fd) {
    std::uint64_t count = 0;
    [[maybe_unused]] const ssize_t n = ::read(fd, &count, sizeof count);
}

}  // namespace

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
        WakeLocked(added);
    }
    return true;
}

void RequestQueue::WakeLocked(int count) {
    for (int i = 0; i < count; ++i) {
        auto chosen = m_waiters.end();
        for (auto it = m_waiters.begin(); it != m_waiters.end(); ++it) {
            if (!it->woken && (chosen == m_waiters.end() || it->load < chosen->load)) {
                chosen = it;
            }
        }
        if (chosen == m_waiters.end()) {
            return;   // the busy workers look at the queue before they wait
        }
        chosen->woken = true;
        signal_fd(chosen->fd);
    }
}

PelaroConnection* RequestQueue::TryTake() {
    std::unique_lock<std::mutex> lock(m_lock);
    if (m_bStopped || m_nCount == 0) {
        return nullptr;
    }
    PelaroConnection* connection = m_ring[static_cast<std::size_t>(m_nTake)];
    m_nTake = m_nTake == 0 ? kSize - 1 : m_nTake - 1;
    const bool was_full = m_nCount-- == kSize;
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

bool RequestQueue::BeginWait(int wake_fd, int load) {
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_bStopped || m_nCount > 0) {
        return false;
    }
    m_waiters.push_back({wake_fd, load, false});
    return true;
}

void RequestQueue::EndWait(int wake_fd) {
    std::lock_guard<std::mutex> lock(m_lock);
    auto it = std::find_if(m_waiters.begin(), m_waiters.end(), [&](const Waiter& w) { return w.fd == wake_fd; });
    if (it == m_waiters.end()) {
        return;
    }
    if (it->woken) {
        drain_fd(wake_fd);
    }
    m_waiters.erase(it);
}

void RequestQueue::Stop() {
    std::lock_guard<std::mutex> lock(m_lock);
    m_bStopped = true;
    for (Waiter& waiter : m_waiters) {
        if (!waiter.woken) {
            waiter.woken = true;
            signal_fd(waiter.fd);
        }
    }
    m_notFull.notify_all();
}

}  // namespace pelaro
