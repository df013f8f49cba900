// gstatesvc/orb/pelaro_listener.cpp
// The listening socket and the network loop on the service's main thread:
// accepting, handing ready connections to the workers, closing, sweeping.
#include "gstatesvc/orb/pelaro_server.h"

#include "gstatesvc/orb/pelaro_buffer.h"
#include "gstatesvc/orb/pelaro_env.h"
#include "gstatesvc/orb/pelaro_socket.h"
#include "gstatesvc/orb/pelaro_worker.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <malloc.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The orderly close of an idle connection: GIOP 1.0, little-endian, no body.
constexpr std::uint8_t kCloseConnection[kGiopHeaderSize] = {'G', 'I', 'O', 'P', 1, 0, 1, GIOP_CloseConnection,
                                                            0, 0, 0, 0};
// Room for a burst of connections while the loop is busy, so a flood does not
// make new clients wait for their connect to be tried again.
constexpr int kListenBacklog = SOMAXCONN;

// The loop's own descriptors are told apart from connections by these tags.
char g_wakeTag;

// True when the peer's next bytes wait unread in the socket.
bool bytes_waiting(int socket) {
    int count = 0;
    return socket >= 0 && ::ioctl(socket, FIONREAD, &count) == 0 && count > 0;
}

}  // namespace

// ---- server ---------------------------------------------------------------

PelaroServerSettings& PelaroServer::Defaults() {
    static PelaroServerSettings settings;
    return settings;
}

PelaroServer::PelaroServer(PelaroObjectTable& objects) : m_objects(objects) {}

PelaroServer::~PelaroServer() {
    if (!m_workers.empty()) {
        PelaroEnv env;
        Shutdown(env);
    }
    CloseAll();
}

void PelaroServer::CloseAll() {
    m_workers.clear();
    m_graveyard.clear();
    m_connections.clear();
    m_peerCounts.clear();
    m_nConnections = 0;
    m_pListener.reset();
    for (int* fd : {&m_nEpoll, &m_nWake, &m_nCancel, &m_nQueueWake}) {
        if (*fd >= 0) {
            ::close(*fd);
            *fd = -1;
        }
    }
}

PelaroReadLimits PelaroServer::ReadLimits() {
    PelaroReadLimits limits = m_settings.m_read;
    limits.m_nCancelFd = m_nCancel;
    limits.m_pBudget = &m_budget;
    return limits;
}

bool PelaroServer::EvictPartial(PelaroConnection& connection) {
    std::lock_guard<std::mutex> lock(connection.m_lock);
    if (connection.m_nBusy > 0 || connection.m_bCloseWanted) {
        return false;
    }
    // Nobody reads it while it is idle: its room goes now, the socket at
    // the loop's next sweep (or as soon as a worker meets it).
    connection.m_bCloseWanted = true;
    connection.DropPartial();
    return true;
}

void PelaroServer::Signal(int fd) {
    if (fd >= 0) {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = ::write(fd, &one, sizeof one);
    }
}

int PelaroServer::Open(int port, const char* host, unsigned worker_count, PelaroEnv& env) {
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0) {
        env.RaiseSystem(PelaroSystemKind::INITIALIZE, pelaro::kMinorStartup, COMPLETED_NO);
        return 0;
    }
    m_sHost = host != nullptr && *host != '\0' ? std::string(host).substr(0, 511) : std::string(name);

    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    int size = 0;
    socklen_t len = sizeof size;
    if (fd < 0 || ::getsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, &len) != 0) {
        if (fd >= 0) {
            ::close(fd);
        }
        env.RaiseSystem(PelaroSystemKind::NO_RESOURCES, pelaro::kMinorBufferSize, COMPLETED_NO);
        return 0;
    }
    m_pListener = std::make_unique<PelaroConnection>(fd, std::string(), true);
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<std::uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_ANY);
    if (!m_settings.m_sListenAddress.empty() &&
        ::inet_pton(AF_INET, m_settings.m_sListenAddress.c_str(), &addr.sin_addr) != 1) {
        env.RaiseSystem(PelaroSystemKind::INITIALIZE, pelaro::kMinorBind, COMPLETED_NO);
        return 0;
    }
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        env.RaiseSystem(PelaroSystemKind::INITIALIZE, pelaro::kMinorBind, COMPLETED_NO);
        return 0;
    }
    if (::listen(fd, kListenBacklog) != 0) {
        env.RaiseSystem(PelaroSystemKind::INITIALIZE, pelaro::kMinorListen, COMPLETED_NO);
        return 0;
    }
    m_nPort = pelaro::net::local_port(fd);
    m_budget.SetLimit(m_settings.m_nPartialBudget);
    m_budget.SetEvict([this](PelaroConnection& connection) { return EvictPartial(connection); });

    // Linux: one epoll set and eventfds stand in for the per-socket event
    // objects and the wake event; the workers wait in a set of their own
    // for the connections they hold, the queue's entries and the shutdown.
    m_nEpoll = ::epoll_create1(EPOLL_CLOEXEC);
    m_nWake = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    m_nCancel = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    m_nQueueWake = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    epoll_event wake{};
    wake.events = EPOLLIN;
    wake.data.ptr = &g_wakeTag;
    m_queue.SetWakeFd(m_nQueueWake);
    if (m_nEpoll < 0 || m_nWake < 0 || m_nCancel < 0 || m_nQueueWake < 0 ||
        ::epoll_ctl(m_nEpoll, EPOLL_CTL_ADD, m_nWake, &wake) != 0 ||
        !m_held.Open(static_cast<std::size_t>(std::max(m_settings.m_nMaxConnections, 1)),
                     worker_count == 0 ? 3 : worker_count, m_nQueueWake, m_nCancel)) {
        env.RaiseSystem(PelaroSystemKind::INITIALIZE, pelaro::kMinorWakeCreate, COMPLETED_NO);
        return 0;
    }

    const unsigned count = worker_count == 0 ? 3 : worker_count;
    try {
        m_workers.reserve(count);
        for (unsigned i = 0; i < count; ++i) {
            m_workers.push_back(std::make_unique<PelaroWorker>(*this, i));
        }
    } catch (const std::bad_alloc&) {
        m_workers.clear();
        env.RaiseSystem(PelaroSystemKind::NO_MEMORY, pelaro::kMinorWorkerArray, COMPLETED_NO);
        return 0;
    }
    for (auto& worker : m_workers) {
        if (worker->Start() != 0) {
            Shutdown(env);
            env.RaiseSystem(PelaroSystemKind::INITIALIZE, pelaro::kMinorThreadStart, COMPLETED_NO);
            return 0;
        }
    }
    return 1;
}

bool PelaroServer::Arm(PelaroConnection* connection, int op) {
    epoll_event ev{};
    ev.data.ptr = connection;
    // One-shot: a connection is disarmed the moment the loop hands it to a
    // worker, so it wakes nobody while held; its worker arms it again just
    // before letting it go.
    ev.events = connection->m_bListening ? EPOLLIN : EPOLLIN | EPOLLRDHUP | EPOLLONESHOT;
    return ::epoll_ctl(m_nEpoll, op, connection->m_nSocket, &ev) == 0;
}

void PelaroServer::RemoveConnection(PelaroConnection* connection) {
    auto it = m_connections.find(connection);
    if (it == m_connections.end()) {
        return;
    }
    if (connection->m_nSocket >= 0) {
        ::epoll_ctl(m_nEpoll, EPOLL_CTL_DEL, connection->m_nSocket, nullptr);
    }
    auto peer = m_peerCounts.find(connection->m_sPeerAddress);
    if (peer != m_peerCounts.end() && --peer->second <= 0) {
        m_peerCounts.erase(peer);
    }
    // Closed now, freed at the end of the pass: events of this pass may
    // still name it.
    connection->Close();
    connection->m_bRemoved = true;
    m_graveyard.push_back(std::move(it->second));
    m_connections.erase(it);
    --m_nConnections;
}

void PelaroServer::CloseIdle(PelaroConnection* connection) {
    // CloseConnection first, so that the client knows to connect again
    // rather than take it for a failure.
    ::send(connection->m_nSocket, kCloseConnection, sizeof kCloseConnection, MSG_DONTWAIT | MSG_NOSIGNAL);
    RemoveConnection(connection);
}

bool PelaroServer::MakeRoom(const std::string& peer) {
    // Who gives way first: connections already marked to close, then those
    // that have never sent a whole message (a flood's, not a client's), then
    // idle clients, then clients inside a message that is not a request in
    // flight.
    enum Rank { kClosing, kStranger, kIdle, kInsideMessage };
    struct Candidate {
        PelaroConnection* connection;
        Rank rank;
        PelaroConnection::Clock::time_point last;
    };
    std::vector<Candidate> candidates;
    for (;;) {
        const bool all_full = m_nConnections.load() >= m_settings.m_nMaxConnections;
        auto count = m_peerCounts.find(peer);
        const bool peer_full = count != m_peerCounts.end() && count->second >= m_settings.m_nMaxConnectionsPerPeer;
        if (!all_full && !peer_full) {
            return true;
        }
        // Within a rank the longest-idle connection that no worker is serving
        // gives way, from the peer's own when that peer's cap is the one
        // reached. A request in flight on a connection that has been a client
        // before (its bytes still coming in) never does.
        const auto now = PelaroConnection::Clock::now();
        candidates.clear();
        for (const auto& [raw, entry] : m_connections) {
            if (!all_full && raw->m_sPeerAddress != peer) {
                continue;
            }
            std::lock_guard<std::mutex> lock(raw->m_lock);
            if (raw->m_nBusy > 0) {
                continue;
            }
            if (raw->m_bCloseWanted) {
                candidates.push_back({raw, kClosing, raw->m_lastActivity});
            } else if (!raw->SentWholeMessage()) {
                candidates.push_back({raw, kStranger, raw->m_lastActivity});
            } else if (!raw->InsideMessage()) {
                candidates.push_back({raw, kIdle, raw->m_lastActivity});
            } else if (now - raw->m_lastActivity >= std::chrono::milliseconds(kInFlightMs)) {
                candidates.push_back({raw, kInsideMessage, raw->m_lastActivity});
            }
        }
        std::sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
            return a.rank != b.rank ? a.rank < b.rank : a.last < b.last;
        });
        // A connection between messages whose next request (or a newcomer's
        // first) waits unread is busy in all but name.
        auto chosen = std::find_if(candidates.begin(), candidates.end(), [](const Candidate& c) {
            return c.rank == kClosing || c.connection->InsideMessage() || !bytes_waiting(c.connection->m_nSocket);
        });
        if (chosen == candidates.end()) {
            return false;
        }
        if (chosen->rank != kClosing && !chosen->connection->InsideMessage()) {
            CloseIdle(chosen->connection);
        } else {
            RemoveConnection(chosen->connection);
        }
    }
}

bool PelaroServer::Accept(PelaroEnv& env, bool& failed) {
    const int fd = ::accept4(m_pListener->m_nSocket, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        if (error != EMFILE && error != ENFILE) {
            return false;  // nothing waiting, or a failed accept: no entry
        }
        if (!m_connections.empty()) {
            // Out of descriptors: the longest-idle connection gives way, and
            // the next pass takes the newcomer.
            const int caps = m_settings.m_nMaxConnections;
            m_settings.m_nMaxConnections = m_nConnections.load();
            const bool made = MakeRoom(std::string());
            m_settings.m_nMaxConnections = caps;
            if (made) {
                return false;
            }
        }
        // Nothing to give way: listen again at the next sweep instead of
        // spinning on a connection that cannot be taken.
        ::epoll_ctl(m_nEpoll, EPOLL_CTL_DEL, m_pListener->m_nSocket, nullptr);
        m_bListenerPaused = true;
        return false;
    }
    const int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    std::string peer = pelaro::net::peer_address(fd);
    if (m_settings.m_acceptPeer && !m_settings.m_acceptPeer(peer)) {
        ::close(fd);
        return true;
    }
    // A flood of connections, from one peer or many, must neither use up
    // the descriptors the service needs nor lock new clients out.
    if (!MakeRoom(peer)) {
        ::close(fd);
        return true;
    }
    std::unique_ptr<PelaroConnection> entry;
    try {
        entry = std::make_unique<PelaroConnection>(fd, peer, false);
    } catch (const std::bad_alloc&) {
        ::close(fd);
        env.RaiseSystem(PelaroSystemKind::NO_MEMORY, pelaro::kMinorServerConnection, COMPLETED_NO);
        failed = true;
        return true;
    }
    PelaroConnection* raw = entry.get();
    if (!Arm(raw, EPOLL_CTL_ADD)) {
        return true;  // entry closes its socket
    }
    ++m_peerCounts[peer];
    m_connections.emplace(raw, std::move(entry));
    ++m_nConnections;
    return true;
}

void PelaroServer::ReceiveFrom(PelaroConnection* connection, std::vector<PelaroConnection*>& ready) {
    // The loop only hands a connection with bytes waiting to a worker, which
    // reads them itself: receiving is spread over the workers.
    std::lock_guard<std::mutex> lock(connection->m_lock);
    if (connection->m_nBusy > 0) {
        connection->m_bSignalled = true;   // its worker reads these too
        return;
    }
    ++connection->m_nBusy;
    ready.push_back(connection);
}

void PelaroServer::ReadHeld(PelaroConnection& connection, std::vector<std::uint8_t>& staging) {
    PelaroEnv env;
    if (connection.Receive(staging.data(), staging.size(), ReadLimits(), env) == PelaroReceive::kFailed) {
        // A message too big to take is refused; other failures just close.
        if (env.Holds(PelaroSystemKind::NO_MEMORY, pelaro::kMinorMessageTooLarge, COMPLETED_MAYBE)) {
            SendMessageErrorAndClose(connection);
        }
        RequestClose(connection);
    }
}

int PelaroServer::SweepWaitMs(PelaroConnection::Clock::time_point now) const {
    const bool watched = !m_connections.empty() &&
                         (m_settings.m_read.m_nMessageDeadlineMs >= 0 || m_settings.m_nIdleTimeoutMs > 0);
    if (!watched && !m_bListenerPaused) {
        return -1;
    }
    if (now >= m_nextSweep) {
        return 0;
    }
    return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(m_nextSweep - now).count());
}

void PelaroServer::Sweep(PelaroConnection::Clock::time_point now) {
    m_nextSweep = now + std::chrono::milliseconds(kSweepPeriodMs);
    if (m_bListenerPaused && Arm(m_pListener.get(), EPOLL_CTL_ADD)) {
        m_bListenerPaused = false;
    }
    const auto deadline = std::chrono::milliseconds(m_settings.m_read.m_nMessageDeadlineMs);
    const auto idle = std::chrono::milliseconds(m_settings.m_nIdleTimeoutMs);
    std::vector<PelaroConnection*> late;
    std::vector<PelaroConnection*> idle_ones;
    for (const auto& [raw, entry] : m_connections) {
        std::lock_guard<std::mutex> lock(raw->m_lock);
        if (raw->m_nBusy > 0) {
            continue;
        }
        if (raw->m_bCloseWanted) {
            late.push_back(raw);   // its partial message gave way to another's
        } else if (raw->InsideMessage()) {
            if (m_settings.m_read.m_nMessageDeadlineMs >= 0 && now - raw->MessageStart() >= deadline) {
                late.push_back(raw);   // its sender is too slow: no answer
            }
        } else if (m_settings.m_nIdleTimeoutMs > 0 && now - raw->m_lastActivity >= idle) {
            idle_ones.push_back(raw);
        }
    }
    for (PelaroConnection* connection : late) {
        RemoveConnection(connection);
    }
    for (PelaroConnection* connection : idle_ones) {
        CloseIdle(connection);
    }
    // Big partial messages that went leave their pages in the heap, where
    // they would stay: give them back to the system.
    m_nFreedSinceTrim += m_budget.TakeReleased();
    if (m_nFreedSinceTrim >= kTrimAfterBytes || (m_nFreedSinceTrim > 0 && m_budget.Used() == 0)) {
        FreeClosed();
        ::malloc_trim(0);
        m_nFreedSinceTrim = 0;
    }
}

int PelaroServer::RunEventLoop(PelaroEnv& env) {
    if (m_pListener == nullptr || m_nEpoll < 0) {
        env.RaiseSystem(PelaroSystemKind::UNKNOWN, pelaro::kMinorArmListener, COMPLETED_MAYBE);
        return 0;
    }
    if (!Arm(m_pListener.get(), EPOLL_CTL_ADD) && errno != EEXIST) {
        env.RaiseSystem(PelaroSystemKind::UNKNOWN, pelaro::kMinorArmListener, COMPLETED_MAYBE);
        return 0;
    }
    constexpr int kEvents = 64;
    epoll_event events[kEvents];
    std::vector<PelaroConnection*> ready;
    m_nextSweep = PelaroConnection::Clock::now() + std::chrono::milliseconds(kSweepPeriodMs);
    for (;;) {
        if (m_bEnded) {
            return 1;
        }
        const int n = ::epoll_wait(m_nEpoll, events, kEvents, SweepWaitMs(PelaroConnection::Clock::now()));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            env.RaiseSystem(PelaroSystemKind::INITIALIZE, pelaro::kMinorLoopWait, COMPLETED_NO);
            return 0;
        }
        ready.clear();
        for (int i = 0; i < n; ++i) {
            void* tag = events[i].data.ptr;
            if (tag == &g_wakeTag) {
                std::uint64_t count = 0;
                if (::read(m_nWake, &count, sizeof count) < 0 && errno != EAGAIN) {
                    env.RaiseSystem(PelaroSystemKind::INTERNAL, pelaro::kMinorWakeReset, COMPLETED_NO);
                    return 0;
                }
                if (m_bEnded) {
                    return 1;
                }
                TakeHandedBack();
                continue;
            }
            auto* connection = static_cast<PelaroConnection*>(tag);
            if (connection == m_pListener.get()) {
                // A bounded run of connections a pass: one at a time, a flood
                // on a busy machine outpaces the loop, and the listen queue
                // it fills drops a newcomer's connect, tried again only a
                // second later; the bound keeps a peer that connects over
                // and over from holding up the others' requests and the end.
                for (int taken = 0; taken < kAcceptsPerPass; ++taken) {
                    bool failed = false;
                    const bool took = Accept(env, failed);
                    if (failed) {
                        return 0;
                    }
                    if (!took) {
                        break;
                    }
                }
                continue;
            }
            if (!connection->m_bRemoved) {
                ReceiveFrom(connection, ready);
            }
        }
        // Every connection made ready in this pass goes to the workers at
        // once. Once the end has begun the queue takes none: the workers are
        // ending, and the loop goes on until they have.
        if (!ready.empty() && !m_queue.PutAll(ready) && !m_bStop) {
            env.RaiseSystem(PelaroSystemKind::INTERNAL, pelaro::kMinorQueue, COMPLETED_NO);
            return 0;
        }
        const auto now = PelaroConnection::Clock::now();
        if (now >= m_nextSweep) {
            Sweep(now);
        }
        FreeClosed();
    }
}

void PelaroServer::TakeHandedBack() {
    std::vector<PelaroConnection*> done;
    {
        std::lock_guard<std::mutex> lock(m_doneLock);
        done.swap(m_done);
    }
    for (PelaroConnection* connection : done) {
        HandBack(connection);
    }
}

void PelaroServer::FreeClosed() {
    // A worker may hand a connection back the moment before this pass closes
    // it (seen idle by MakeRoom or Sweep): its hand-back is read while the
    // connection still exists, never from freed memory in a later pass.
    TakeHandedBack();
    m_graveyard.clear();
}

void PelaroServer::HandBack(PelaroConnection* connection) {
    if (connection->m_bRemoved) {
        return;
    }
    {
        std::lock_guard<std::mutex> lock(connection->m_lock);
        if (connection->m_nBusy > 0) {
            return;   // queued again meanwhile; its worker hands it back later
        }
    }
    RemoveConnection(connection);   // its worker asked for it to be closed
}

void PelaroServer::Shutdown(PelaroEnv& /*env*/) {
    // One end, however many ask for it: a second caller (the destructor
    // after the watch thread's call) waits until the first has finished
    // instead of joining the same workers again.
    std::call_once(m_shutdownOnce, [this] {
        m_bStop = true;
        m_queue.Stop();
        Signal(m_nCancel);   // cuts short any read or send a worker is in
        for (auto& worker : m_workers) {
            worker->Join();
        }
        // Only now may the loop end: whoever runs it destroys the server
        // next, which must not happen while the workers are being joined.
        m_bEnded = true;
        Signal(m_nWake);
    });
}

void PelaroServer::RequestClose(PelaroConnection& connection) {
    std::lock_guard<std::mutex> lock(connection.m_lock);
    connection.m_bCloseWanted = true;
}
