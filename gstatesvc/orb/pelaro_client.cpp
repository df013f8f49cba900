// gstatesvc/orb/pelaro_client.cpp
#include "gstatesvc/orb/pelaro_client.h"

#include "gstatesvc/orb/pelaro_connection.h"
#include "gstatesvc/orb/pelaro_env.h"
#include "gstatesvc/orb/pelaro_socket.h"

#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <ifaddrs.h>
#include <list>
#include <memory>
#include <mutex>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using pelaro::net::Clock;
using pelaro::net::Deadline;

namespace {

// Makes outgoing GIOP calls over a process-wide pool of TCP connections. PelaroRequest::Begin
// takes a connection and writes the request header, the caller appends its arguments, Invoke sends
// the message and waits for the matching reply, and the request's destructor returns the
// connection as idle. After a transport or protocol failure the connection is closed and marked
// broken instead, and a later GetConnection scan erases it. On kInvokeForward the request has
// already given its connection up, so the caller has to start again from Begin. One mutex guards
// the pool and its state changes, but it is not held while sending, receiving or connecting.
constexpr int kSendTimeoutMs = 10000;
constexpr std::uint32_t kStatusLocationForward = 3;

// Guards g_connections and the handover of m_nState. The other fields of a connection in use are
// touched without it, by the one request that holds the connection.
std::mutex g_listLock;
// Owns the connections. Each object keeps its address while others are inserted or erased, so the
// raw pointers held by requests stay valid.
std::list<std::unique_ptr<PelaroClientConnection>> g_connections;
// Source of the low 31 bits of probe ids; atomic because calls on several threads draw from it
// without the list lock.
std::atomic<std::uint32_t> g_nextProbeId{0};

long long elapsed_ms(Clock::time_point since) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since).count();
}

// Setting the descriptor to -1 makes a second call do nothing. That matters because release closes
// a broken socket and GetConnection calls this again before it erases the entry.
void close_socket(PelaroClientConnection& c) {
    if (c.m_nSocket >= 0) {
        ::close(c.m_nSocket);
        c.m_nSocket = -1;
    }
}

// Hands the connection back to the pool in the given state; the request no
// longer touches it afterwards.
void release(PelaroRequest& request, int state) {
    if (request.m_pConnection == nullptr) {
        return;
    }
    std::lock_guard<std::mutex> lock(g_listLock);
    request.m_pConnection->m_nState = state;
    // A broken entry stays in the list without a socket until a GetConnection scan reaches it;
    // only the descriptor is given up here.
    if (state == PelaroClientConnection::kBroken) {
        close_socket(*request.m_pConnection);
    }
    // Keeps the request's destructor away from a connection that another thread may already have
    // taken from the pool.
    request.m_pConnection = nullptr;
}

// Dotted text of the host's IPv4 address; false with the exception in env.
bool resolve(const std::string& host, std::string& address, PelaroEnv& env) {
    in_addr probe{};
    // Dotted text is accepted as it is, without a lookup; any other text goes to the resolver.
    if (::inet_pton(AF_INET, host.c_str(), &probe) == 1) {
        address = host;
        return true;
    }
    addrinfo hints{};
    // IPv4 only, because the result is read as a sockaddr_in below.
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    // Starting with EAI_AGAIN lets the first pass into the loop. Only this temporary failure is
    // tried again, up to 1000 lookups with a 1 ms pause after each one that fails this way.
    int rc = EAI_AGAIN;
    for (int attempt = 0; attempt < 1000 && rc == EAI_AGAIN; ++attempt) {
        rc = ::getaddrinfo(host.c_str(), nullptr, &hints, &found);
        if (rc == EAI_AGAIN) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    if (rc != 0 || found == nullptr) {
        // A name without an address becomes OBJECT_NOT_EXIST; other failures, including retries
        // that ran out, become TRANSIENT so the caller can tell that a later try may work.
        const bool missing = rc == EAI_NONAME || rc == EAI_NODATA;
        env.RaiseSystem(missing ? PelaroSystemKind::OBJECT_NOT_EXIST : PelaroSystemKind::TRANSIENT,
                        pelaro::kMinorHostLookup, COMPLETED_NO);
        return false;
    }
    // Only the first address found is used. The pool is searched by this text, so two host names
    // with the same address share connections.
    char text[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr, text, sizeof text);
    ::freeaddrinfo(found);
    address = text;
    return true;
}

sockaddr_in make_address(const std::string& dotted, std::uint16_t port) {
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    ::inet_pton(AF_INET, dotted.c_str(), &addr.sin_addr);
    return addr;
}

// Linux: the interface list of getifaddrs stands in for the adapter list.
bool matching_local_address(const sockaddr_in& target, in_addr& local) {
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) {
        return false;
    }
    bool found = false;
    for (ifaddrs* i = list; i != nullptr && !found; i = i->ifa_next) {
        // An interface may have no address or netmask, and an entry of another family cannot be
        // read as a sockaddr_in.
        if (i->ifa_addr == nullptr || i->ifa_netmask == nullptr || i->ifa_addr->sa_family != AF_INET) {
            continue;
        }
        const auto* a = reinterpret_cast<const sockaddr_in*>(i->ifa_addr);
        const auto* m = reinterpret_cast<const sockaddr_in*>(i->ifa_netmask);
        if ((a->sin_addr.s_addr & m->sin_addr.s_addr) == (target.sin_addr.s_addr & m->sin_addr.s_addr)) {
            local = a->sin_addr;
            found = true;
        }
    }
    ::freeifaddrs(list);
    return found;
}

// Waits until a non-blocking connect has finished; true when it succeeded.
bool finish_connect(int fd, int timeout_ms) {
    pollfd p{fd, POLLOUT, 0};
    int n = 0;
    do {
        n = ::poll(&p, 1, timeout_ms);
    } while (n < 0 && errno == EINTR);
    if (n <= 0) {
        return false;
    }
    // POLLOUT only says that the connect has ended, and a refused one ends too; SO_ERROR tells how
    // it ended.
    int error = 0;
    socklen_t len = sizeof error;
    return ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &len) == 0 && error == 0;
}

// Reads the reply header; the caller has checked the message type.
bool read_reply_header(PelaroBuffer& reply, std::uint32_t& id, std::uint32_t& status) {
    std::uint32_t contexts = 0;
    // A service context takes at least 8 bytes, a 4-byte tag and a 4-byte length, so a count that
    // the remaining bytes cannot hold fails before the loop starts.
    if (!reply.ReadSequenceLength(contexts, 8)) {
        return false;
    }
    for (std::uint32_t i = 0; i < contexts; ++i) {
        std::uint32_t tag = 0;
        std::uint32_t length = 0;
        if (!reply.ReadULong(tag) || !reply.ReadSequenceLength(length, 1) || !reply.Skip(length)) {
            return false;
        }
    }
    // Leaves the buffer at the reply body, which is where the caller goes on reading through
    // Reply().
    return reply.ReadULong(id) && reply.ReadULong(status);
}

}  // namespace

// ---- connections ----------------------------------------------------------

int PelaroClient::OpenSocket(const std::string& address, std::uint16_t port, PelaroEnv& env) {
    // Gives a connected descriptor, or -1 with the exception in env. Once the socket exists, each
    // failure path closes it before returning. SOCK_CLOEXEC keeps the descriptor out of programs
    // started with exec.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int on = 1;
    if (fd < 0 || ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on) != 0) {
        if (fd >= 0) {
            ::close(fd);
        }
        env.RaiseSystem(PelaroSystemKind::NO_RESOURCES, pelaro::kMinorSocketOptions, COMPLETED_NO);
        return -1;
    }
    int size = 0;
    socklen_t len = sizeof size;
    if (::getsockopt(fd, SOL_SOCKET, SO_SNDBUF, &size, &len) != 0) {
        ::close(fd);
        env.RaiseSystem(PelaroSystemKind::NO_RESOURCES, pelaro::kMinorBufferSize, COMPLETED_NO);
        return -1;
    }
    // The environment variable wins even when it asks for less than the current size. Without it,
    // a buffer below 8192 is raised to that and a larger one is left alone. The results are
    // ignored, so a size the system rejects does not stop the connection.
    if (const char* wanted = std::getenv("ORB_CLIENT_SENDBUF_SIZE")) {
        const int value = std::atoi(wanted);
        ::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &value, sizeof value);
    } else if (size < 8192) {
        const int value = 8192;
        ::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &value, sizeof value);
    }

    const sockaddr_in target = make_address(address, port);
    // In this mode the target must lie in the subnet of a local interface; one that is reachable
    // only through a router is refused as NO_RESOURCES.
    if (env.m_nBindToMatchingAdapter == 1) {
        sockaddr_in local{};
        local.sin_family = AF_INET;
        if (!matching_local_address(target, local.sin_addr)) {
            ::close(fd);
            env.RaiseSystem(PelaroSystemKind::NO_RESOURCES, pelaro::kMinorUnreachable, COMPLETED_NO);
            return -1;
        }
        if (::bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
            ::close(fd);
            env.RaiseSystem(PelaroSystemKind::NO_RESOURCES, pelaro::kMinorBind, COMPLETED_NO);
            return -1;
        }
        sockaddr_in bound{};
        len = sizeof bound;
        // The socket still blocks here, so m_nConnectTimeoutMs has no effect on this branch. The
        // getsockname check then confirms that the connection really leaves from the chosen
        // interface.
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&target), sizeof target) != 0 ||
            ::getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &len) != 0 ||
            bound.sin_addr.s_addr != local.sin_addr.s_addr) {
            ::close(fd);
            env.RaiseSystem(PelaroSystemKind::TRANSIENT, pelaro::kMinorUnreachable, COMPLETED_NO);
            return -1;
        }
        pelaro::net::set_non_blocking(fd, true);
        return fd;
    }

    // The socket stays non-blocking: every transfer waits with poll and a
    // deadline instead of blocking.
    const int timeout = env.m_nConnectTimeoutMs > 0 ? env.m_nConnectTimeoutMs : 50;
    // Has to come before connect: a blocking connect would wait for as long as the system likes
    // and ignore the time-out.
    pelaro::net::set_non_blocking(fd, true);
    const int rc = ::connect(fd, reinterpret_cast<const sockaddr*>(&target), sizeof target);
    // Connect either succeeds at once or reports EINPROGRESS and is waited for; any other errno
    // fails immediately. An empty peer address counts as a failed connect too.
    if ((rc != 0 && errno != EINPROGRESS) || (rc != 0 && !finish_connect(fd, timeout)) ||
        pelaro::net::peer_address(fd).empty()) {
        ::close(fd);
        env.RaiseSystem(PelaroSystemKind::TRANSIENT, pelaro::kMinorUnreachable, COMPLETED_NO);
        return -1;
    }
    return fd;
}

// Hands out an idle connection to the resolved address and port, or opens a new one, marked as in
// use either way; nullptr means the exception is in env. The lock is dropped before connecting so
// that a slow server does not hold up other threads. Two callers at once may therefore each open a
// connection to the same server.
PelaroClientConnection* PelaroClient::GetConnection(const std::string& host, std::uint16_t port, PelaroEnv& env) {
    std::string address;
    if (!resolve(host, address, env)) {
        return nullptr;
    }
    {
        std::lock_guard<std::mutex> lock(g_listLock);
        // The scan also cleans up: broken entries it passes are erased, whatever server they
        // belong to. Since erase already yields the next iterator, the loop header does not
        // advance it.
        for (auto it = g_connections.begin(); it != g_connections.end();) {
            PelaroClientConnection& c = **it;
            // The zero time-out matters because the list lock is held. Connections with probes
            // outstanding are left out: what is readable there may be a late probe answer, which
            // the next call recognises and drops.
            if (c.m_nState == PelaroClientConnection::kIdle && c.m_probeIds.empty() && c.m_nSocket >= 0 &&
                pelaro::net::wait_readable(c.m_nSocket, 0, -1) != 0) {
                // An idle connection with something to read has been closed
                // by the server (CloseConnection or end of stream).
                c.m_nState = PelaroClientConnection::kBroken;
            }
            if (c.m_nState == PelaroClientConnection::kBroken) {
                close_socket(c);
                it = g_connections.erase(it);
                continue;
            }
            if (c.m_nState == PelaroClientConnection::kIdle && c.m_sAddress == address && c.m_nPort == port) {
                // Set while the lock is held, so no other thread can pick the same connection.
                c.m_nState = PelaroClientConnection::kInUse;
                return &c;
            }
            ++it;
        }
    }
    std::unique_ptr<PelaroClientConnection> made;
    try {
        made = std::make_unique<PelaroClientConnection>();
        made->m_sAddress = address;
    } catch (const std::bad_alloc&) {
        env.RaiseSystem(PelaroSystemKind::NO_MEMORY, pelaro::kMinorClientConnection, COMPLETED_NO);
        return nullptr;
    }
    made->m_nPort = port;
    made->m_nSocket = OpenSocket(address, port, env);
    if (made->m_nSocket < 0) {
        return nullptr;
    }
    made->m_nState = PelaroClientConnection::kInUse;
    std::lock_guard<std::mutex> lock(g_listLock);
    // front() is sure to be the new entry only because the lock is still held.
    g_connections.push_front(std::move(made));
    return g_connections.front().get();
}

// Finds out whether the server accepts TCP connections at all, using sockets of its own that it
// closes again at once. The exception from a failed lookup stays in the local env, so the caller
// sees just 0.
int PelaroClient::Connect(const std::string& host, std::uint16_t port, int budget_ms) {
    PelaroEnv env;
    std::string address;
    if (!resolve(host, address, env)) {
        return 0;
    }
    const sockaddr_in target = make_address(address, port);
    const auto start = Clock::now();
    const long long total = budget_ms > 2000 ? budget_ms : 2000;
    for (;;) {
        // A budget of 500 gives one attempt of at most 500 ms, since budgets under 2000 leave the
        // loop after the first time-out. A budget of 5000 gives waits of about 2000, 2000 and 1000
        // ms, each on a fresh socket. Zero or less counts as a single wait of 2000 ms.
        const long long left = (budget_ms > 0 ? budget_ms : 2000) - elapsed_ms(start);
        const int slice = static_cast<int>(left > 2000 ? 2000 : (left < 0 ? 0 : left));
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd < 0) {
            return 0;
        }
        const int rc = ::connect(fd, reinterpret_cast<const sockaddr*>(&target), sizeof target);
        pollfd p{fd, POLLOUT, 0};
        const int n = rc == 0 ? 1 : (errno == EINPROGRESS ? ::poll(&p, 1, slice) : -1);
        // After a pending connect, -1 stands until getsockopt overwrites it, so a getsockopt that
        // fails counts as no connection.
        int error = rc == 0 ? 0 : -1;
        if (n > 0) {
            socklen_t len = sizeof error;
            ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &len);
        }
        ::close(fd);
        if (n > 0) {
            return error == 0 ? 1 : 0;   // a refused connection is no way in
        }
        if (n < 0 || budget_ms < 2000 || elapsed_ms(start) >= total) {
            return 0;
        }
    }
}

// Destroys the connections whatever their state, so no PelaroRequest may still be holding one.
void PelaroClient::CloseAll() {
    std::lock_guard<std::mutex> lock(g_listLock);
    for (auto& c : g_connections) {
        close_socket(*c);
    }
    g_connections.clear();
}

int PelaroClient::ConnectionCount() {
    std::lock_guard<std::mutex> lock(g_listLock);
    int n = 0;
    for (auto& c : g_connections) {
        // Broken entries are skipped because they can stay in the list for some time after their
        // socket was closed.
        n += c->m_nState != PelaroClientConnection::kBroken ? 1 : 0;
    }
    return n;
}

// ---- requests -------------------------------------------------------------

PelaroRequest::PelaroRequest(PelaroObjectRef& target, const char* operation, bool response_expected)
    : m_target(target), m_sOperation(operation != nullptr ? operation : ""),
      m_bResponseExpected(response_expected), m_nRequestId(static_cast<std::uint32_t>(::gettid())),
      m_buffer(1430), m_reply(128) {}

// The normal way back into the pool: after a reply with status 0 to 2 or a oneway send the request
// still holds its connection. The next call can reuse it only once this object is gone.
PelaroRequest::~PelaroRequest() {
    if (m_pConnection != nullptr) {
        std::lock_guard<std::mutex> lock(g_listLock);
        if (m_pConnection->m_nState == PelaroClientConnection::kInUse) {
            m_pConnection->m_nState = PelaroClientConnection::kIdle;
        }
    }
}

PelaroBuffer* PelaroRequest::Begin(PelaroEnv& env) {
    if (m_target.IsNil()) {
        env.RaiseSystem(PelaroSystemKind::INV_OBJREF, 0, COMPLETED_NO);
        return nullptr;
    }
    // A connection still held is kept. After a forward the pointer is null, so a new Begin
    // connects to wherever m_target now points.
    if (m_pConnection == nullptr) {
        m_pConnection = PelaroClient::GetConnection(m_target.m_sHost, m_target.m_nPort, env);
        if (m_pConnection == nullptr) {
            return nullptr;
        }
    }
    m_buffer.BeginMessage(GIOP_Request);
    m_buffer.WriteULong(0);   // no service contexts
    m_buffer.WriteULong(m_nRequestId);
    m_buffer.WriteBoolean(m_bResponseExpected);
    // Checked here so that a failure in the fixed fields is reported as INTERNAL, while one in the
    // object key or operation is raised from the buffer's own error below.
    if (m_buffer.WriteFailed()) {
        env.RaiseSystem(PelaroSystemKind::INTERNAL, pelaro::kMinorRequestHeader, COMPLETED_NO);
        return nullptr;
    }
    m_buffer.WriteOctetSeq(m_target.m_key);
    m_buffer.WriteString(m_sOperation);
    m_buffer.WriteOctetSeq(nullptr, 0);   // principal
    if (m_buffer.WriteFailed()) {
        m_buffer.RaiseWriteError(env, COMPLETED_NO);
        return nullptr;
    }
    return &m_buffer;
}

// Limits how often one call may be sent on. The count lives in env because each round goes through
// Begin again, so the caller has to pass the same env for the limit to work; any other result sets
// it back to 0.
int PelaroClient::Invoke(PelaroRequest& request, PelaroEnv& env) {
    const int result = InvokeOnce(request, env);
    if (result != kInvokeForward) {
        env.m_nForwardCount = 0;
        return result;
    }
    // A server that keeps forwarding or closing must not keep us for ever.
    if (++env.m_nForwardCount > kMaxForwards) {
        // With kMaxForwards at 8, eight forwards in a row are passed on to the caller and the
        // ninth ends the call here.
        env.m_nForwardCount = 0;
        env.RaiseSystem(PelaroSystemKind::TRANSIENT, pelaro::kMinorTooManyForwards, COMPLETED_NO);
        return kInvokeSystemException;
    }
    return kInvokeForward;
}

// Sends the request, then loops: wait for a slice of time, check on the server if nothing came,
// otherwise read one message and act on it. A reply with status 0 to 2 leaves the connection with
// the request.
int PelaroClient::InvokeOnce(PelaroRequest& request, PelaroEnv& env) {
    PelaroClientConnection* c = request.m_pConnection;
    if (c == nullptr || request.m_buffer.Length() < kGiopHeaderSize) {
        env.RaiseSystem(PelaroSystemKind::INTERNAL, pelaro::kMinorRequestHeader, COMPLETED_NO);
        return kInvokeSystemException;
    }
    bool sent = false;
    // m_nSendRetries counts the extra tries, so 2 allows three sends and 0 allows one. The pause
    // comes before each try except the first.
    for (int attempt = 0; attempt <= env.m_nSendRetries && !sent; ++attempt) {
        if (attempt > 0 && env.m_nRetryPauseMs > 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(env.m_nRetryPauseMs));
        }
        sent = request.m_buffer.Send(c->m_nSocket, Deadline::after_ms(kSendTimeoutMs));
    }
    if (!sent) {
        release(request, PelaroClientConnection::kBroken);
        env.RaiseSystem(PelaroSystemKind::COMM_FAILURE, pelaro::kMinorSendRequest, COMPLETED_NO);
        return kInvokeSystemException;
    }
    // A oneway call ends once its bytes are sent; success says nothing about whether the server
    // carried it out.
    if (!request.m_bResponseExpected) {
        return kInvokeNoException;
    }

    const auto start = Clock::now();
    const int timeout = env.m_nReplyTimeoutMs;
    // A negative time-out waits without limit and never checks on the server. Zero sets no overall
    // limit either, but still checks after each silent slice. The slice is 133 ms or twice the
    // smoothed round trip, whichever is longer.
    int slice = timeout < 0 ? -1 : (c->m_nWaitSliceMs > 133 ? c->m_nWaitSliceMs : 133);
    bool probed = false;
    PelaroReadLimits limits;
    PelaroBuffer& reply = request.m_reply;
    for (;;) {
        int wait = slice;
        if (timeout > 0) {
            // A slice never runs past the reply time-out.
            const long long left = timeout - elapsed_ms(start);
            wait = static_cast<int>(left <= 0 ? 0 : (left < slice ? left : slice));
        }
        const int ready = pelaro::net::wait_readable(c->m_nSocket, wait, -1);
        if (ready < 0) {
            release(request, PelaroClientConnection::kBroken);
            env.RaiseSystem(PelaroSystemKind::COMM_FAILURE, pelaro::kMinorReceive, COMPLETED_MAYBE);
            return kInvokeSystemException;
        }
        if (ready == 0) {
            const long long elapsed = elapsed_ms(start);
            if (timeout > 0 && elapsed >= timeout) {
                // Broken, not idle: the late reply must never be read as the
                // reply of the next call on this connection.
                release(request, PelaroClientConnection::kBroken);
                env.RaiseSystem(PelaroSystemKind::COMM_FAILURE, pelaro::kMinorReplyTimeout, COMPLETED_MAYBE);
                return kInvokeSystemException;
            }
            // A separate connection tests the server without disturbing the stream in use. If none
            // can be made within 500 ms, the call is given up before its reply time-out.
            if (Connect(c->m_sAddress, c->m_nPort, 500) == 0) {
                release(request, PelaroClientConnection::kBroken);
                env.RaiseSystem(PelaroSystemKind::COMM_FAILURE, pelaro::kMinorUnreachable, COMPLETED_MAYBE);
                return kInvokeSystemException;
            }
            // After half a second no more probes are sent and the checks grow rarer. With a
            // time-out of 5000 and 600 ms gone, 4400 are left and the slice becomes 2000; near the
            // end it is at least 100, though the wait itself is still cut to the time left.
            if (elapsed > 500) {
                const long long left = timeout > 0 ? timeout - elapsed : 2000;
                slice = static_cast<int>(left < 100 ? 100 : (left > 2000 ? 2000 : left));
                continue;
            }
            // A probe of our own id: its reply tells a live server from a dead one.
            const std::uint32_t probe_id = 0x80000000u | (g_nextProbeId++ & 0x7FFFFFFFu);
            // The top bit set in probe_id keeps it apart from request ids, which are thread ids
            // and so positive 32-bit numbers. A counter value of 5, for example, gives 0x80000005.
            PelaroBuffer probe(64);
            probe.BeginMessage(GIOP_Request);
            probe.WriteULong(0);
            probe.WriteULong(probe_id);
            probe.WriteBoolean(true);
            probe.WriteOctetSeq(request.m_target.m_key);
            probe.WriteString("@@@" + std::to_string(elapsed));
            probe.WriteOctetSeq(nullptr, 0);
            if (probe.Send(c->m_nSocket, Deadline::after_ms(kSendTimeoutMs))) {
                // Kept in the connection, not the request, because the answer may come after this
                // call's own reply and then be read by a later call.
                c->m_probeIds.insert(probe_id);
                probed = true;
            }
            continue;
        }

        const int type = PelaroConnection::ReadMessage(c->m_nSocket, reply, env, limits);
        // ReadMessage returns GIOP_MessageError both for a failure and for such a message from the
        // server. Only the exception in env tells them apart, so env must be clear on entry; the
        // real message goes on to the branch for unexpected types.
        if (type == GIOP_MessageError && env.HasException()) {
            release(request, PelaroClientConnection::kBroken);
            return kInvokeSystemException;
        }
        // In GIOP this message means that the server will not process the outstanding request, so
        // it can be made again on another connection.
        if (type == GIOP_CloseConnection) {
            release(request, PelaroClientConnection::kBroken);
            return kInvokeForward;
        }
        if (type != GIOP_Reply) {
            PelaroConnection::SendMessageError(c->m_nSocket, kSendTimeoutMs, -1);
            release(request, PelaroClientConnection::kBroken);
            env.RaiseSystem(PelaroSystemKind::COMM_FAILURE, pelaro::kMinorUnexpectedMessage, COMPLETED_MAYBE);
            return kInvokeSystemException;
        }
        std::uint32_t id = 0;
        std::uint32_t status = 0;
        if (!read_reply_header(reply, id, status)) {
            release(request, PelaroClientConnection::kBroken);
            reply.RaiseReadError(env);
            return kInvokeSystemException;
        }
        // erase both tests for and removes the id. The rest of the answer is ignored, even an
        // error status, since any answer shows that the server is alive.
        if (c->m_probeIds.erase(id) != 0) {
            continue;   // a probe's answer
        }
        // A connection carries one request at a time, so an id that is neither ours nor a probe's
        // means the two sides no longer agree on the stream.
        if (id != request.m_nRequestId) {
            PelaroConnection::SendMessageError(c->m_nSocket, kSendTimeoutMs, -1);
            release(request, PelaroClientConnection::kBroken);
            env.RaiseSystem(PelaroSystemKind::MARSHAL, pelaro::kMinorRequestId, COMPLETED_YES);
            return kInvokeSystemException;
        }
        const long long elapsed = elapsed_ms(start);
        if (timeout >= 0 && !probed && elapsed <= 500) {
            // The new value counts for a tenth: with 100 ms so far, a reply after 200 gives 110
            // and a next slice of 220. Calls that were probed or took over 500 ms are left out, so
            // one slow call does not stretch later waits.
            c->m_dRoundTrip = 0.1 * static_cast<double>(elapsed) + 0.9 * c->m_dRoundTrip;
            c->m_nWaitSliceMs = static_cast<int>(2.0 * c->m_dRoundTrip);
        }
        // These statuses have the same numbers as the first three PelaroInvokeResult values. The
        // body, including that of an exception, is left unread in Reply().
        if (status <= 2) {
            return static_cast<int>(status);
        }
        if (status == kStatusLocationForward) {
            // Read into a local first, so that a damaged reference leaves m_target as it was.
            PelaroObjectRef moved;
            if (!moved.Read(reply, env)) {
                release(request, PelaroClientConnection::kBroken);
                return kInvokeSystemException;
            }
            request.m_target = std::move(moved);
            // The reply was read whole, so this connection is fit for other calls; the request
            // lets go of it because the new target may be on another server.
            release(request, PelaroClientConnection::kIdle);
            return kInvokeForward;
        }
        release(request, PelaroClientConnection::kBroken);
        env.RaiseSystem(PelaroSystemKind::MARSHAL, pelaro::kMinorStub, COMPLETED_MAYBE);
        return kInvokeSystemException;
    }
}
