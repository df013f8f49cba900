// gstatesvc/orb/pelaro_server.cpp
#include "gstatesvc/orb/pelaro_server.h"

#include "gstatesvc/orb/pelaro_adapter.h"
#include "gstatesvc/orb/pelaro_buffer.h"
#include "gstatesvc/orb/pelaro_env.h"
#include "gstatesvc/orb/pelaro_socket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

using pelaro::net::Deadline;

namespace {

// Serves GIOP messages over TCP with one event loop and a set of worker threads. Open binds the
// listener and starts the workers; RunEventLoop accepts connections and queues each one that
// becomes readable. A worker takes it, reads and answers one message, and hands it back through
// m_done and the wake eventfd. The loop then re-arms or removes it, so the connection map and the
// peer counts are changed by the loop thread alone while it runs. On destruction the workers are
// joined before any connection is freed.
enum ReplyStatus : std::uint32_t { NO_EXCEPTION = 0, USER_EXCEPTION = 1, SYSTEM_EXCEPTION = 2 };
// These values go onto the wire as they stand in a locate reply, so they must keep the numbers
// GIOP gives them.
enum LocateStatus : std::uint32_t { UNKNOWN_OBJECT = 0, OBJECT_HERE = 1, OBJECT_FORWARD = 2 };

constexpr char kNameServiceKey[] = "NameService";

// The loop's own descriptors are told apart from connections by these tags.
char g_wakeTag;

}  // namespace

// ---- request queue --------------------------------------------------------

namespace pelaro {

// The event loop stands still here while all 64 entries are taken. Workers need nothing from the
// loop to drain the ring, so room appears as soon as one of them takes an entry.
bool RequestQueue::Put(PelaroConnection* connection) {
    std::unique_lock<std::mutex> lock(m_lock);
    m_changed.wait(lock, [this] { return m_bStopped || m_nCount < kSize; });
    if (m_bStopped) {
        return false;
    }
    m_ring[static_cast<std::size_t>(m_nPut)] = connection;
    // Indexes run downwards and wrap from 0 to 63: three puts fill places 0, 63 and 62, and Take
    // reads them in that same order. Equal indexes can mean full or empty, which is why m_nCount
    // is kept.
    m_nPut = m_nPut == 0 ? kSize - 1 : m_nPut - 1;
    ++m_nCount;
    // Putters and takers wait on the same condition, so waking just one thread could pick the
    // wrong kind and leave the right one asleep.
    m_changed.notify_all();
    return true;
}

PelaroConnection* RequestQueue::Take() {
    std::unique_lock<std::mutex> lock(m_lock);
    m_changed.wait(lock, [this] { return m_bStopped || m_nCount > 0; });
    // Stopping wins over waiting entries: what is still in the ring is not handed out any more.
    if (m_bStopped) {
        return nullptr;
    }
    PelaroConnection* connection = m_ring[static_cast<std::size_t>(m_nTake)];
    m_nTake = m_nTake == 0 ? kSize - 1 : m_nTake - 1;
    --m_nCount;
    m_changed.notify_all();
    return connection;
}

void RequestQueue::Stop() {
    std::lock_guard<std::mutex> lock(m_lock);
    m_bStopped = true;
    m_changed.notify_all();
}

}  // namespace pelaro

// ---- workers --------------------------------------------------------------

PelaroWorker::PelaroWorker(PelaroServer& server) : PelaroThread("tORB"), m_server(server) {}

// Joined in this destructor, not a base one, so that the thread has left Run before the worker's
// own members go away.
PelaroWorker::~PelaroWorker() { Join(); }

int PelaroWorker::Run() {
    for (;;) {
        PelaroConnection* connection = m_server.m_queue.Take();
        // A connection taken just as the server stops is dropped without FinishMessage; it stays
        // in m_connections and is freed from there.
        if (connection == nullptr || m_server.Stopping()) {
            return 0;
        }
        // A fresh environment for each message keeps an exception from one request out of the
        // next.
        PelaroEnv env;
        env.m_sPeerAddress = connection->m_sPeerAddress;
        m_server.HandleMessage(*connection, env);
        // Once this call has queued the connection as done, the loop may destroy it, so it must
        // not be touched afterwards.
        m_server.FinishMessage(connection);
    }
}

// ---- server ---------------------------------------------------------------

PelaroServerSettings& PelaroServer::Defaults() {
    static PelaroServerSettings settings;
    return settings;
}

PelaroServer::PelaroServer(PelaroAdapter& adapter) : m_adapter(adapter) {}

PelaroServer::~PelaroServer() {
    // The workers stay in the vector after an explicit Shutdown, so it then runs a second time
    // here, and Join must accept being repeated.
    if (!m_workers.empty()) {
        PelaroEnv env;
        Shutdown(env);
    }
    CloseAll();
}

// The order matters: the workers use the connections and the descriptors, so they go first.
// Descriptors are set back to -1, so a second call closes nothing twice.
void PelaroServer::CloseAll() {
    m_workers.clear();
    m_connections.clear();
    m_peerCounts.clear();
    m_nConnections = 0;
    m_pListener.reset();
    for (int* fd : {&m_nEpoll, &m_nWake, &m_nCancel}) {
        if (*fd >= 0) {
            ::close(*fd);
            *fd = -1;
        }
    }
}

// The configured limits are copied and given the cancel eventfd, which lets Shutdown end a read
// that is waiting for a slow peer.
PelaroReadLimits PelaroServer::ReadLimits() const {
    PelaroReadLimits limits = m_settings.m_read;
    limits.m_nCancelFd = m_nCancel;
    return limits;
}

void PelaroServer::Signal(int fd) {
    if (fd >= 0) {
        // An eventfd takes exactly eight bytes and adds them to its counter. It stays readable
        // until somebody reads it, so several workers can notice the same cancel, and several
        // signals may merge into one wake-up.
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = ::write(fd, &one, sizeof one);
    }
}

int PelaroServer::Open(int port, const char* host, unsigned worker_count, PelaroEnv& env) {
    // Zero-filled and passed one byte short, because gethostname need not terminate a name it had
    // to cut.
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0) {
        env.RaiseSystem(PelaroSystemKind::INITIALIZE, pelaro::kMinorStartup, COMPLETED_NO);
        return 0;
    }
    // This is the name the server goes by, cut to 511 characters; it has no influence on the
    // address bound below.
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
    // From here on the listener object owns fd, so the failure returns below do not close it
    // themselves.
    m_pListener = std::make_unique<PelaroConnection>(fd, std::string(), true);
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<std::uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_ANY);
    // A configured address that does not parse fails the start instead of falling back to all
    // interfaces.
    if (!m_settings.m_sListenAddress.empty() &&
        ::inet_pton(AF_INET, m_settings.m_sListenAddress.c_str(), &addr.sin_addr) != 1) {
        env.RaiseSystem(PelaroSystemKind::INITIALIZE, pelaro::kMinorBind, COMPLETED_NO);
        return 0;
    }
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        env.RaiseSystem(PelaroSystemKind::INITIALIZE, pelaro::kMinorBind, COMPLETED_NO);
        return 0;
    }
    if (::listen(fd, 5) != 0) {
        env.RaiseSystem(PelaroSystemKind::INITIALIZE, pelaro::kMinorListen, COMPLETED_NO);
        return 0;
    }
    // Asked of the bound socket and not copied from the argument, since binding to port 0 lets the
    // kernel choose.
    m_nPort = pelaro::net::local_port(fd);

    // Linux: one epoll set and two eventfds stand in for the per-socket
    // event objects and the wake event.
    m_nEpoll = ::epoll_create1(EPOLL_CLOEXEC);
    // Both are non-blocking: the loop must not hang when it reads a wake count that is already
    // gone.
    m_nWake = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    m_nCancel = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    epoll_event wake{};
    wake.events = EPOLLIN;
    wake.data.ptr = &g_wakeTag;
    if (m_nEpoll < 0 || m_nWake < 0 || m_nCancel < 0 ||
        ::epoll_ctl(m_nEpoll, EPOLL_CTL_ADD, m_nWake, &wake) != 0) {
        env.RaiseSystem(PelaroSystemKind::INITIALIZE, pelaro::kMinorWakeCreate, COMPLETED_NO);
        return 0;
    }

    const unsigned count = worker_count == 0 ? 3 : worker_count;
    // All workers are built before the first is started, so running out of memory here discards
    // only objects without a running thread.
    try {
        m_workers.reserve(count);
        for (unsigned i = 0; i < count; ++i) {
            m_workers.push_back(std::make_unique<PelaroWorker>(*this));
        }
    } catch (const std::bad_alloc&) {
        m_workers.clear();
        env.RaiseSystem(PelaroSystemKind::NO_MEMORY, pelaro::kMinorWorkerArray, COMPLETED_NO);
        return 0;
    }
    for (auto& worker : m_workers) {
        if (worker->Start() != 0) {
            // Workers already started are blocked in Take; stopping the queue releases them so
            // that they can be joined before the error is reported.
            Shutdown(env);
            env.RaiseSystem(PelaroSystemKind::INITIALIZE, pelaro::kMinorThreadStart, COMPLETED_NO);
            return 0;
        }
    }
    return 1;
}

// op is EPOLL_CTL_ADD for a new descriptor and EPOLL_CTL_MOD to re-arm one: a one-shot entry that
// has fired stays in the set, only disabled. The listener is not one-shot, because the loop
// handles it itself.
bool PelaroServer::Arm(PelaroConnection* connection, int op) {
    epoll_event ev{};
    ev.data.ptr = connection;
    if (connection->m_bListening) {
        ev.events = EPOLLIN;
    } else {
        // One-shot: the connection is disarmed the moment it is handed to a
        // worker, so one connection's messages are handled one at a time.
        ev.events = EPOLLIN | EPOLLRDHUP | EPOLLONESHOT;
    }
    return ::epoll_ctl(m_nEpoll, op, connection->m_nSocket, &ev) == 0;
}

// Loop thread only. The erase near the end destroys the connection, so its socket and peer address
// must be used before that. An unknown pointer is ignored.
void PelaroServer::RemoveConnection(PelaroConnection* connection) {
    auto it = m_connections.find(connection);
    if (it == m_connections.end()) {
        return;
    }
    if (connection->m_nSocket >= 0) {
        ::epoll_ctl(m_nEpoll, EPOLL_CTL_DEL, connection->m_nSocket, nullptr);
    }
    // A peer's entry goes when its last connection does, so the map does not keep growing with
    // addresses that have left.
    auto peer = m_peerCounts.find(connection->m_sPeerAddress);
    if (peer != m_peerCounts.end() && --peer->second <= 0) {
        m_peerCounts.erase(peer);
    }
    m_connections.erase(it);
    --m_nConnections;
}

void PelaroServer::Accept(PelaroEnv& env, bool& failed) {
    // Accepts until nothing is waiting; the listener is non-blocking, so the last call returns
    // instead of hanging the loop.
    for (;;) {
        const int fd = ::accept4(m_pListener->m_nSocket, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            return;   // nothing more waiting, or a failed accept: no entry
        }
        const int on = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        std::string peer = pelaro::net::peer_address(fd);
        // A flood of connections, from one peer or many, must not use up
        // the descriptors the service needs.
        if (m_nConnections.load() >= m_settings.m_nMaxConnections ||
            m_peerCounts[peer] >= m_settings.m_nMaxConnectionsPerPeer) {
            // Looking up the count creates an entry of zero for a new peer; it is taken out again
            // when the connection is refused.
            if (m_peerCounts[peer] == 0) {
                m_peerCounts.erase(peer);
            }
            ::close(fd);
            continue;
        }
        std::unique_ptr<PelaroConnection> entry;
        try {
            entry = std::make_unique<PelaroConnection>(fd, peer, false);
        } catch (const std::bad_alloc&) {
            ::close(fd);
            env.RaiseSystem(PelaroSystemKind::NO_MEMORY, pelaro::kMinorServerConnection, COMPLETED_NO);
            failed = true;
            return;
        }
        PelaroConnection* raw = entry.get();
        if (!Arm(raw, EPOLL_CTL_ADD)) {
            continue;   // entry closes its socket
        }
        ++m_peerCounts[peer];
        m_connections.emplace(raw, std::move(entry));
        ++m_nConnections;
    }
}

int PelaroServer::RunEventLoop(PelaroEnv& env) {
    if (m_pListener == nullptr || m_nEpoll < 0) {
        env.RaiseSystem(PelaroSystemKind::UNKNOWN, pelaro::kMinorArmListener, COMPLETED_MAYBE);
        return 0;
    }
    // EEXIST is accepted so that the loop can be entered again after it has returned, with the
    // listener still in the set.
    if (!Arm(m_pListener.get(), EPOLL_CTL_ADD) && errno != EEXIST) {
        env.RaiseSystem(PelaroSystemKind::UNKNOWN, pelaro::kMinorArmListener, COMPLETED_MAYBE);
        return 0;
    }
    constexpr int kEvents = 64;
    epoll_event events[kEvents];
    for (;;) {
        if (m_bStop) {
            return 1;
        }
        std::vector<PelaroConnection*> done;
        {
            std::lock_guard<std::mutex> lock(m_doneLock);
            // Swapped out under the lock and worked through without it, so workers can report
            // finished messages meanwhile.
            done.swap(m_done);
        }
        for (PelaroConnection* connection : done) {
            bool close = false;
            bool busy = false;
            {
                std::lock_guard<std::mutex> lock(connection->m_lock);
                close = connection->m_bCloseWanted;
                busy = connection->m_nBusy > 0;
            }
            // Still in use by a worker: it comes back through m_done when that worker finishes.
            if (busy && !close) {
                continue;
            }
            // Data that arrived while the connection was disarmed is not lost: re-arming reports a
            // socket that is already readable.
            if (close || !Arm(connection, EPOLL_CTL_MOD)) {
                RemoveConnection(connection);
            }
        }

        // Waits without a timeout, so whatever needs the loop's attention has to signal m_nWake. A
        // signal sent after the swap above leaves the eventfd readable and this returns at once.
        const int n = ::epoll_wait(m_nEpoll, events, kEvents, -1);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            env.RaiseSystem(PelaroSystemKind::INITIALIZE, pelaro::kMinorLoopWait, COMPLETED_NO);
            return 0;
        }
        for (int i = 0; i < n; ++i) {
            void* tag = events[i].data.ptr;
            if (tag == &g_wakeTag) {
                std::uint64_t count = 0;
                if (::read(m_nWake, &count, sizeof count) < 0 && errno != EAGAIN) {
                    env.RaiseSystem(PelaroSystemKind::INTERNAL, pelaro::kMinorWakeReset, COMPLETED_NO);
                    return 0;
                }
                if (m_bStop) {
                    return 1;
                }
                // The wake only ends the wait; the finished connections are picked up at the top
                // of the next round.
                continue;
            }
            auto* connection = static_cast<PelaroConnection*>(tag);
            if (connection == m_pListener.get()) {
                bool failed = false;
                Accept(env, failed);
                if (failed) {
                    return 0;
                }
                continue;
            }
            // When the peer has closed but EPOLLIN is set as well, the connection still goes to a
            // worker, so data sent before the close gets read.
            if ((events[i].events & EPOLLIN) == 0) {
                RemoveConnection(connection);   // closed by the peer, or an error
                continue;
            }
            {
                std::lock_guard<std::mutex> lock(connection->m_lock);
                // Counted before the hand-over; after Put the worker may finish and count down at
                // any moment.
                ++connection->m_nBusy;
            }
            if (!m_queue.Put(connection)) {
                if (m_bStop) {
                    return 1;
                }
                env.RaiseSystem(PelaroSystemKind::INTERNAL, pelaro::kMinorQueue, COMPLETED_NO);
                return 0;
            }
        }
    }
}

// The count drops before the connection enters m_done, otherwise the loop could find it busy, pass
// over it and never re-arm it. The signal comes last, so the entry is there when the loop wakes.
void PelaroServer::FinishMessage(PelaroConnection* connection) {
    {
        std::lock_guard<std::mutex> lock(connection->m_lock);
        --connection->m_nBusy;
    }
    {
        std::lock_guard<std::mutex> lock(m_doneLock);
        m_done.push_back(connection);
    }
    Signal(m_nWake);
}

// The flag is set before anything is woken, so each thread that wakes sees it. Joining relies on
// both the queue stop, for idle workers, and the cancel signal, for those waiting on a socket. The
// last signal gets the event loop out of epoll_wait.
void PelaroServer::Shutdown(PelaroEnv& /*env*/) {
    m_bStop = true;
    m_queue.Stop();
    Signal(m_nCancel);   // cuts short any read or send a worker is in
    for (auto& worker : m_workers) {
        worker->Join();
    }
    Signal(m_nWake);
}

// Only marks the connection. The loop does the removal when the worker hands it back, because the
// worker is still using the object.
void PelaroServer::RequestClose(PelaroConnection& connection) {
    std::lock_guard<std::mutex> lock(connection.m_lock);
    connection.m_bCloseWanted = true;
}

bool PelaroServer::SendReply(PelaroConnection& connection, PelaroBuffer& reply) {
    return reply.Send(connection.m_nSocket, Deadline::after_ms(m_settings.m_nSendTimeoutMs), m_nCancel);
}

void PelaroServer::SendMessageErrorAndClose(PelaroConnection& connection) {
    PelaroConnection::SendMessageError(connection.m_nSocket, m_settings.m_nSendTimeoutMs, m_nCancel);
    RequestClose(connection);
}

// Always built in a new buffer, so a reply the skeleton had half written is left behind. The body
// is the repository id, the minor code and the completion status, in the order GIOP lays down.
void PelaroServer::SendSystemExceptionReply(PelaroConnection& connection, std::uint32_t request_id,
                                            const PelaroSystemException& exception) {
    PelaroBuffer reply(357);
    reply.BeginMessage(GIOP_Reply);
    reply.WriteULong(0);   // no service contexts
    reply.WriteULong(request_id);
    reply.WriteULong(SYSTEM_EXCEPTION);
    reply.WriteString(exception.RepositoryId());
    reply.WriteULong(exception.m_nMinor);
    reply.WriteULong(exception.m_nCompleted);
    SendReply(connection, reply);
}

void PelaroServer::HandleMessage(PelaroConnection& connection, PelaroEnv& env) {
    PelaroBuffer buffer(1430);
    const int type = PelaroConnection::ReadMessage(connection.m_nSocket, buffer, env, ReadLimits());
    if (type == GIOP_MessageError) {
        // A message too big to take is refused; other failures just close.
        if (env.Holds(PelaroSystemKind::NO_MEMORY, pelaro::kMinorMessageTooLarge, COMPLETED_MAYBE)) {
            SendMessageErrorAndClose(connection);
        }
        RequestClose(connection);
        // The failure has been dealt with by closing, so it is not passed on to the worker.
        env.Clear();
        return;
    }
    DispatchMessage(connection, type, buffer, env);
    env.Clear();
}

void PelaroServer::DispatchMessage(PelaroConnection& connection, int type, PelaroBuffer& buffer, PelaroEnv& env) {
    switch (type) {
    case GIOP_Request:
        HandleRequest(connection, buffer, env);
        break;
    case GIOP_CancelRequest:
        // Messages of one connection are handled in turn, so a request sent ahead of its cancel
        // has already been finished when the cancel is read.
        break;
    case GIOP_LocateRequest:
        HandleLocateRequest(connection, buffer, env);
        break;
    default:
        SendMessageErrorAndClose(connection);
        break;
    }
}

void PelaroServer::HandleRequest(PelaroConnection& connection, PelaroBuffer& buffer, PelaroEnv& env) {
    std::uint32_t contexts = 0;
    bool header_ok = buffer.ReadSequenceLength(contexts, 8);
    // Service contexts are not used, but each has to be stepped over by its id, length and body to
    // reach the request id. header_ok ends the loop at the first failed read.
    for (std::uint32_t i = 0; header_ok && i < contexts; ++i) {
        std::uint32_t id = 0;
        header_ok = buffer.ReadULong(id);
        std::uint32_t length = 0;
        header_ok = header_ok && buffer.ReadSequenceLength(length, 1) && buffer.Skip(length);
    }
    std::uint32_t request_id = 0;
    bool response_expected = false;
    if (!header_ok || !buffer.ReadULong(request_id) || !buffer.ReadBoolean(response_expected)) {
        return;   // nothing to answer to
    }
    std::vector<std::uint8_t> key;
    std::string operation;
    // The principal is skipped unused: the arguments start after it, and Dispatch reads on from
    // wherever buffer stands.
    std::uint32_t principal = 0;
    if (!buffer.ReadOctetSeq(key) || !buffer.ReadString(operation) || !buffer.ReadSequenceLength(principal, 1) ||
        !buffer.Skip(principal)) {
        buffer.RaiseReadError(env);
        if (const PelaroSystemException* e = env.SystemException()) {
            SendSystemExceptionReply(connection, request_id, *e);
        }
        return;
    }

    PelaroBuffer reply(357);
    if (response_expected) {
        reply.BeginMessage(GIOP_Reply);
        reply.WriteULong(0);
        reply.WriteULong(request_id);
    }
    // Remembers where the header ends, so that it can be seen later whether the skeleton wrote
    // anything.
    const std::size_t body_start = reply.Length();
    PelaroServant* servant = m_adapter.FindObject(pelaro::key_slot(key));
    if (servant == nullptr) {
        env.RaiseSystem(PelaroSystemKind::OBJECT_NOT_EXIST, pelaro::kMinorNoObject, COMPLETED_NO);
    } else {
        servant->Dispatch(operation, buffer, response_expected ? &reply : nullptr, env);
    }
    if (!response_expected) {
        return;
    }
    // An exception already raised is kept, since it tells the caller more than the failed write
    // would.
    if (reply.WriteFailed() && env.SystemException() == nullptr) {
        reply.RaiseWriteError(env);
    }
    if (env.SystemException() != nullptr) {
        // Taking the exception keeps it alive while the reply is sent. The cast holds because
        // SystemException() was just found non-null.
        PelaroExceptionPtr e = env.Take();
        SendSystemExceptionReply(connection, request_id, static_cast<const PelaroSystemException&>(*e));
        return;
    }
    if (reply.Length() == body_start) {
        // A oneway operation called with a response expected: the caller is
        // waiting, so it gets an empty successful reply - unless the call failed.
        if (env.HasException()) {
            SendSystemExceptionReply(connection, request_id, Pelaro_UNKNOWN(0, COMPLETED_MAYBE));
            return;
        }
        reply.WriteULong(NO_EXCEPTION);
    }
    SendReply(connection, reply);
}

void PelaroServer::HandleLocateRequest(PelaroConnection& connection, PelaroBuffer& buffer, PelaroEnv& /*env*/) {
    std::uint32_t request_id = 0;
    std::vector<std::uint8_t> key;
    if (!buffer.ReadULong(request_id) || !buffer.ReadOctetSeq(key)) {
        SendMessageErrorAndClose(connection);
        return;
    }
    PelaroBuffer reply(357);
    reply.BeginMessage(GIOP_LocateReply);
    reply.WriteULong(request_id);
    // The length is compared first, so memcmp stays inside the key; sizeof - 1 leaves out the
    // terminating zero, which makes 11 bytes.
    const bool name_service = key.size() == sizeof kNameServiceKey - 1 &&
                              std::memcmp(key.data(), kNameServiceKey, key.size()) == 0;
    // The well-known name is no slot key: its first four letters read as a number far above 4999.
    // The caller is therefore forwarded to the real reference of slot 0, and if that slot is empty
    // the answer is UNKNOWN_OBJECT.
    if (name_service && m_adapter.FindObject(0) != nullptr) {
        reply.WriteULong(OBJECT_FORWARD);
        m_adapter.ReferenceOf(0).Write(reply);
    } else if (!name_service && m_adapter.FindObject(pelaro::key_slot(key)) != nullptr) {
        // The object is served here: saying otherwise would make a caller
        // that locates first give up on a live object.
        reply.WriteULong(OBJECT_HERE);
    } else {
        reply.WriteULong(UNKNOWN_OBJECT);
    }
    SendReply(connection, reply);
}
