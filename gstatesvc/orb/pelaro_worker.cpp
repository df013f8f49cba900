// gstatesvc/orb/pelaro_worker.cpp
#include "gstatesvc/orb/pelaro_worker.h"

#include "gstatesvc/orb/pelaro_env.h"
#include "gstatesvc/orb/pelaro_server.h"

#include <algorithm>
#include <cerrno>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace {

// A worker's own descriptors are told apart from connections by these tags.
char g_wakeTag;
char g_cancelTag;

constexpr int kEvents = 64;

}  // namespace

PelaroWorker::PelaroWorker(PelaroServer& server)
    : PelaroThread("tORB"), m_server(server), m_staging(kStagingSize) {
    m_nEpoll = ::epoll_create1(EPOLL_CLOEXEC);
    m_nWake = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    epoll_event wake{};
    wake.events = EPOLLIN;
    wake.data.ptr = &g_wakeTag;
    epoll_event cancel{};
    cancel.events = EPOLLIN;
    cancel.data.ptr = &g_cancelTag;
    if (m_nEpoll < 0 || m_nWake < 0 || ::epoll_ctl(m_nEpoll, EPOLL_CTL_ADD, m_nWake, &wake) != 0 ||
        ::epoll_ctl(m_nEpoll, EPOLL_CTL_ADD, server.m_nCancel, &cancel) != 0) {
        for (int* fd : {&m_nEpoll, &m_nWake}) {
            if (*fd >= 0) {
                ::close(*fd);
                *fd = -1;
            }
        }
    }
}

PelaroWorker::~PelaroWorker() {
    Join();
    for (int fd : {m_nEpoll, m_nWake}) {
        if (fd >= 0) {
            ::close(fd);
        }
    }
}

int PelaroWorker::Run() {
    epoll_event events[kEvents];
    pelaro::RequestQueue& queue = m_server.m_queue;
    for (;;) {
        if (m_server.Stopping()) {
            return 0;
        }
        // One entry of the queue at a time, so that waiting workers get the
        // others and this one's connections are not kept waiting.
        bool more = false;
        if (PelaroConnection* connection = queue.TryTake()) {
            Adopt(connection);
            more = true;
        }
        if (!m_again.empty()) {
            std::vector<PelaroConnection*> again;
            again.swap(m_again);
            for (PelaroConnection* connection : again) {
                Serve(connection, true);
            }
            more = true;
        }
        int timeout = 0;
        bool waiting = false;
        if (!more) {
            timeout = m_held.empty() ? -1 : kQuietMs;
            waiting = queue.BeginWait(m_nWake, static_cast<int>(m_held.size()));
            if (!waiting) {
                continue;   // an entry came meanwhile, or the queue stopped
            }
        }
        const int n = ::epoll_wait(m_nEpoll, events, kEvents, timeout);
        if (waiting) {
            queue.EndWait(m_nWake);
        }
        if (n < 0 && errno != EINTR) {
            return 0;
        }
        for (int i = 0; i < n; ++i) {
            void* tag = events[i].data.ptr;
            if (tag == &g_cancelTag) {
                return 0;
            }
            if (tag != &g_wakeTag) {
                Serve(static_cast<PelaroConnection*>(tag), true);
            }
        }
        if (!m_held.empty()) {
            const auto now = PelaroConnection::Clock::now();
            if (now >= m_nextRelease) {
                LetQuietOnesGo(now);
            }
        }
    }
}

void PelaroWorker::Adopt(PelaroConnection* connection) {
    m_held.push_back(connection);
    epoll_event ev{};
    ev.events = EPOLLIN | EPOLLRDHUP;
    ev.data.ptr = connection;
    if (::epoll_ctl(m_nEpoll, EPOLL_CTL_ADD, connection->m_nSocket, &ev) != 0) {
        m_server.RequestClose(*connection);   // Serve hands it back
    }
    Serve(connection, true);
}

void PelaroWorker::Serve(PelaroConnection* connection, bool read) {
    if (read) {
        m_server.ReadHeld(*connection, m_staging);
    }
    int run = 0;
    for (;;) {
        bool handle = false;
        bool again = false;
        bool give_back = false;
        {
            std::lock_guard<std::mutex> lock(connection->m_lock);
            const bool ending = connection->m_bCloseWanted || m_server.Stopping();
            if (!ending && !connection->m_pending.empty()) {
                // After a run of messages the others this worker holds get
                // their turn.
                handle = run < static_cast<int>(PelaroConnection::kMaxPending);
                again = !handle;
            } else if (ending || connection->m_bPeerClosed) {
                give_back = true;
            } else if (connection->m_bReadPaused || connection->m_bSignalled) {
                connection->m_bSignalled = false;
                again = true;   // bytes are left to read
            }
        }
        if (give_back) {
            GiveBack(connection);
            return;
        }
        if (again) {
            if (std::find(m_again.begin(), m_again.end(), connection) == m_again.end()) {
                m_again.push_back(connection);
            }
            return;
        }
        if (!handle) {
            return;   // its next bytes wake this worker
        }
        ++run;
        PelaroEnv env;
        env.m_sPeerAddress = connection->m_sPeerAddress;
        m_server.HandleMessage(*connection, env);
    }
}

void PelaroWorker::Forget(PelaroConnection* connection) {
    // Out of this worker's set before the loop may close the socket, whose
    // number could then name another connection.
    ::epoll_ctl(m_nEpoll, EPOLL_CTL_DEL, connection->m_nSocket, nullptr);
    m_held.erase(std::remove(m_held.begin(), m_held.end(), connection), m_held.end());
    m_again.erase(std::remove(m_again.begin(), m_again.end(), connection), m_again.end());
}

void PelaroWorker::GiveBack(PelaroConnection* connection) {
    Forget(connection);
    {
        // Handed back under the connection's lock: the loop frees a
        // connection only after seeing it idle under the same lock.
        std::lock_guard<std::mutex> lock(connection->m_lock);
        --connection->m_nBusy;
        std::lock_guard<std::mutex> done(m_server.m_doneLock);
        m_server.m_done.push_back(connection);
    }
    m_server.Signal(m_server.m_nWake);
}

void PelaroWorker::LetQuietOnesGo(PelaroConnection::Clock::time_point now) {
    m_nextRelease = now + std::chrono::milliseconds(kQuietMs);
    const auto quiet = std::chrono::milliseconds(kQuietMs);
    const int deadline_ms = m_server.m_settings.m_read.m_nMessageDeadlineMs;
    const std::vector<PelaroConnection*> held = m_held;
    for (PelaroConnection* connection : held) {
        if (now - connection->m_lastActivity < quiet ||
            std::find(m_again.begin(), m_again.end(), connection) != m_again.end()) {
            continue;
        }
        if (connection->InsideMessage()) {
            if (deadline_ms >= 0 && now - connection->MessageStart() >= std::chrono::milliseconds(deadline_ms)) {
                GiveBack(connection);   // its sender is too slow: no answer
                continue;
            }
        }
        // Armed in the loop before it is let go, so that nothing that comes
        // between is missed: an event meanwhile sets m_bSignalled.
        Forget(connection);
        if (!m_server.Arm(connection, EPOLL_CTL_MOD)) {
            m_server.RequestClose(*connection);
            GiveBack(connection);
            continue;
        }
        bool keep = false;
        {
            std::lock_guard<std::mutex> lock(connection->m_lock);
            if (connection->m_bSignalled) {
                connection->m_bSignalled = false;
                keep = true;   // it spoke just now: the event disarmed it again
            } else {
                --connection->m_nBusy;
            }
        }
        if (keep) {
            Adopt(connection);
        }
    }
}
