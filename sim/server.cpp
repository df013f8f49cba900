// sim/server.cpp
#include "sim/server.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <vector>

#include "ncwire/codes.h"
#include "ncwire/wire.h"
#include "sim/accept_pause.h"
#include "sim/nc.h"

namespace sim {
namespace {

constexpr std::size_t kMaxReadBytes = 16384;  // the most one file read returns

// The kernel supplies the peer's user id, so the client cannot state it itself. A failed lookup
// counts as another user.
bool same_user(int fd) {
    ucred cred{};
    socklen_t len = sizeof cred;
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && cred.uid == ::getuid();
}

// True when something answers on the path: another ncsim is serving it.
bool alive(const sockaddr_un& addr) {
    // The probe sends no request and is closed at once. A socket file whose server has died
    // refuses the connection, which is how start tells a leftover from a server in use.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    const bool ok = ::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0;
    ::close(fd);
    return ok;
}

// A frame opens with a two-byte length, low byte first, that does not count itself: bytes 0x10
// 0x01 give 2 + 272 = 274. The caller must hold at least two bytes. The casts to unsigned char
// keep a byte of 0x80 or more from turning negative.
std::size_t declared_length(const std::string& in) {
    return 2 + (static_cast<std::size_t>(static_cast<unsigned char>(in[0])) |
                static_cast<std::size_t>(static_cast<unsigned char>(in[1])) << 8);
}

// One request as its handler sees it: the NC, the handles its client holds,
// the fields it came with and the reply being built. A handler returns false
// to drop the connection without an answer (a malformed request).
struct Exchange {
    Nc& nc;
    std::set<int>& handles;
    wire::Reader& in;
    wire::Writer& out;
    std::uint16_t command;
    // Replaces the whole reply, so a handler must set the status before it appends fields, or they
    // are lost. A handler that never calls it answers kOk, which handle put there.
    void status(std::int32_t s) { out = wire::Writer::reply(command, s); }
};

bool get_data(Exchange& x) {
    // Separate declarators are evaluated left to right, so the fields are read in their order on
    // the wire. Reads written as call arguments would have no such guaranteed order.
    const int system = x.in.i32(), axis = x.in.i32(), major = x.in.i32(), minor = x.in.i32(), type = x.in.i32();
    if (!x.in.ok()) return false;
    Datum d;
    x.status(x.nc.get_data(system, axis, major, minor, type, d));
    // The three fields follow a failed status too, so the reply keeps one layout.
    x.out.i32(d.is_text ? 1 : 0).i64(d.number).bytes(d.text);
    return true;
}

bool set_data(Exchange& x) {
    const int system = x.in.i32(), axis = x.in.i32(), major = x.in.i32(), minor = x.in.i32(), type = x.in.i32();
    Datum d;
    d.is_text = x.in.i32() != 0;
    d.number = x.in.i64();
    d.text = x.in.bytes();
    // Checked before the NC is touched: a request cut short changes nothing.
    if (!x.in.ok()) return false;
    x.status(x.nc.set_data(system, axis, major, minor, type, d));
    return true;
}

// Opens a directory, a file or a new file: a handle of the client's own, up to its bound.
bool open_handle(Exchange& x) {
    const std::string path = x.in.bytes();
    if (!x.in.ok()) return false;
    int handle = 0;
    // At the bound the NC is not asked, so no handle comes into being that nobody would release.
    // The reply still carries a handle field, which is 0.
    if (x.handles.size() >= Server::kMaxHandlesPerClient) {
        x.status(kNoHandle);
        x.out.i32(handle);
        return true;
    }
    const auto r = x.command == wire::kOpenDirectory ? x.nc.open_directory(path, handle)
                   : x.command == wire::kOpenFile    ? x.nc.open_file(path, handle)
                                                     : x.nc.create_file(path, handle);
    // Recorded so that drop can release the handle if the client leaves without closing it.
    if (r == kOk) x.handles.insert(handle);
    x.status(r);
    x.out.i32(handle);
    return true;
}

bool read_directory(Exchange& x) {
    const int handle = x.in.i32();
    if (!x.in.ok()) return false;
    std::string name;
    x.status(x.nc.read_directory(handle, name));
    x.out.bytes(name);
    return true;
}

bool close_handle(Exchange& x) {
    const int handle = x.in.i32();
    if (!x.in.ok()) return false;
    const auto r = x.command == wire::kCloseFile ? x.nc.close_file(handle) : x.nc.close_directory(handle);
    // A close the link or a fault refused leaves the handle open: it is still the client's.
    if (r == kOk || r == kBadHandle) x.handles.erase(handle);
    x.status(r);
    return true;
}

bool read_file(Exchange& x) {
    const int handle = x.in.i32(), count = x.in.i32();
    // A negative count must be caught before the cast, which would turn it into a huge size and so
    // into a full-length read.
    if (!x.in.ok() || count < 0) return false;
    std::string bytes;
    // A larger count is cut, not refused: a request for 20000 bytes asks the NC for 16384, and the
    // client reads on for the rest.
    x.status(x.nc.read_file(handle, std::min<std::size_t>(static_cast<std::size_t>(count), kMaxReadBytes), bytes));
    x.out.bytes(bytes);
    return true;
}

bool write_file(Exchange& x) {
    const int handle = x.in.i32();
    const std::string bytes = x.in.bytes();
    if (!x.in.ok()) return false;
    std::size_t written = 0;
    x.status(x.nc.write_file(handle, bytes, written));
    x.out.i32(static_cast<std::int32_t>(written));
    return true;
}

bool remove_file(Exchange& x) {
    const std::string path = x.in.bytes();
    if (!x.in.ok()) return false;
    x.status(x.nc.remove_file(path));
    return true;
}

bool select_program(Exchange& x) {
    const int system = x.in.i32();
    const std::string name = x.in.bytes();
    if (!x.in.ok()) return false;
    x.status(x.nc.select_program(system, name));
    return true;
}

// The operator's panel: a switch or a key, with no answer but the status.
bool panel(Exchange& x) {
    switch (x.command) {
    case wire::kSetMode: {
        const int system = x.in.i32(), mode = x.in.i32();
        x.nc.set_mode(system, mode);
        break;
    }
    case wire::kCycleStart: x.nc.press_cycle_start(x.in.i32()); break;
    case wire::kFeedHold: x.nc.press_feed_hold(x.in.i32()); break;
    case wire::kEmergencyStop: x.nc.set_emergency_stop(x.in.i32() != 0); break;
    case wire::kReset: x.nc.reset(); break;
    case wire::kAutoOperator: x.nc.set_auto_operator(x.in.i32() != 0); break;
    default: break;
    }
    return true;
}

bool inject_fault(Exchange& x) {
    Fault f;
    const std::int32_t kind = x.in.i32();
    // Kinds 0 and 2 are matched by number; 1 and any other number become a time-out.
    f.kind = kind == 0 ? Fault::Kind::refuse_write : (kind == 2 ? Fault::Kind::no_acknowledge : Fault::Kind::time_out);
    f.item = x.in.i32();
    f.code = x.in.i32();
    f.count = x.in.i32();
    if (!x.in.ok()) return false;
    x.nc.inject(f);
    return true;
}

// The faults a test sets on the NC as a whole.
bool nc_fault_switch(Exchange& x) {
    switch (x.command) {
    case wire::kClearFaults: x.nc.clear_faults(); break;
    case wire::kLinkDown: x.nc.set_link_down(x.in.i32() != 0); break;
    case wire::kProgramAreaFull: x.nc.set_program_area_full(x.in.i32() != 0); break;
    default: break;
    }
    return true;
}

// A request for something some ticks ahead: the count is taken when it lies
// within 0..bound, else the answer is a bad argument.
template <typename Act>
bool within_ticks(Exchange& x, std::int64_t bound, Act act) {
    const std::int64_t ticks = x.in.i64();
    if (!x.in.ok()) return false;
    // The bound itself is accepted and one more is not. The test is made on the 64-bit value,
    // before the cast to long, and a refused count leaves the NC untouched.
    if (ticks < 0 || ticks > bound) {
        x.status(kBadArgument);
    } else {
        act(static_cast<long>(ticks));
    }
    return true;
}

bool fault_after_start(Exchange& x) {
    return within_ticks(x, Server::kMaxFaultDelayTicks, [&x](long ticks) {
        if (x.command == wire::kEmergencyAfterStart) {
            x.nc.emergency_stop_after_start(ticks);
        } else {
            x.nc.reset_after_start(ticks);
        }
    });
}

bool advance_time(Exchange& x) {
    // The handler runs on the server's one thread, so other clients wait while the ticks pass; the
    // bound limits how long one request can hold them up.
    return within_ticks(x, Server::kMaxTicksPerRequest, [&x](long ticks) {
        if (x.command == wire::kAdvance) {
            x.nc.advance(ticks);
        } else {
            // Replaces the preset kOk, so a run that is not idle after the given ticks is answered
            // with kTimeOut.
            x.status(x.nc.run_until_idle(ticks) ? kOk : kTimeOut);
        }
    });
}

bool nc_status(Exchange& x) {
    const int system = x.in.i32();
    Nc& nc = x.nc;
    x.out.i32(nc.condition(system)).i32(nc.mode(system)).i32(nc.running(system) ? 1 : 0);
    x.out.i64(nc.run_item(system)).i64(nc.now()).bytes(nc.alarm(system));
    const auto pos = nc.position(system);
    // The count goes first, since the number of positions depends on the system and the reader
    // must know where they end.
    x.out.i32(static_cast<std::int32_t>(pos.size()));
    // Positions travel as whole millionths, rounded to nearest: 1.5 is sent as 1500000.
    for (double p : pos) x.out.i64(std::llround(p * 1e6));
    // What the operator's panel shows beside it.
    x.out.i32(nc.emergency_stop() ? 1 : 0).i32(nc.auto_operator() ? 1 : 0).i32(nc.feed_hold(system) ? 1 : 0);
    x.out.bytes(nc.start_program(system)).i32(static_cast<std::int32_t>(nc.spec().systems.size()));
    return true;
}

bool put_file(Exchange& x) {
    const std::string path = x.in.bytes(), bytes = x.in.bytes();
    if (!x.in.ok()) return false;
    x.status(x.nc.put_file(path, bytes));
    return true;
}

bool get_file(Exchange& x) {
    const std::string path = x.in.bytes();
    const auto bytes = x.nc.get_file(path);
    // The status tells a missing file from an empty one; both carry empty bytes.
    x.status(bytes ? kOk : kNoFile);
    x.out.bytes(bytes.value_or(std::string()));
    return true;
}

// An unknown command is answered and the connection kept, unlike a malformed request, which loses
// it.
bool unknown_command(Exchange& x) {
    x.status(kBadArgument);
    return true;
}

using Handler = bool (*)(Exchange&);

// Commands that share a handler are told apart again inside it by x.command. A command added to
// such a group needs its own branch there: close_handle, for one, takes whatever is not kCloseFile
// for a directory.
Handler handler_for(std::uint16_t command) {
    switch (command) {
    case wire::kGetData: return get_data;
    case wire::kSetData: return set_data;
    case wire::kOpenDirectory: case wire::kOpenFile: case wire::kCreateFile: return open_handle;
    case wire::kReadDirectory: return read_directory;
    case wire::kCloseDirectory: case wire::kCloseFile: return close_handle;
    case wire::kReadFile: return read_file;
    case wire::kWriteFile: return write_file;
    case wire::kRemoveFile: return remove_file;
    case wire::kSelectProgram: return select_program;
    case wire::kSetMode: case wire::kCycleStart: case wire::kFeedHold: case wire::kEmergencyStop: case wire::kReset:
    case wire::kAutoOperator: return panel;
    case wire::kInjectFault: return inject_fault;
    case wire::kClearFaults: case wire::kLinkDown: case wire::kProgramAreaFull: return nc_fault_switch;
    case wire::kEmergencyAfterStart: case wire::kResetAfterStart: return fault_after_start;
    case wire::kAdvance: case wire::kRunUntilIdle: return advance_time;
    case wire::kStatus: return nc_status;
    case wire::kPutFile: return put_file;
    case wire::kGetFile: return get_file;
    default: return unknown_command;
    }
}

}  // namespace

// Destroying a thread object that is still joinable would end the process, so the thread is
// stopped first.
Server::~Server() { stop(); }

bool Server::start(const std::string& path, std::string& error) {
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // The path needs room for its closing zero, hence >=: with the 108 bytes Linux gives sun_path,
    // 107 characters are the longest accepted.
    if (path.empty() || path.size() >= sizeof addr.sun_path) {
        error = "socket path too long or empty";
        return false;
    }
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    // The default place outside XDG_RUNTIME_DIR lies in a folder of the
    // user's own, which another user must not have made first.
    if (std::filesystem::path(path).parent_path() == wire::private_socket_folder() &&
        !wire::make_private_folder(wire::private_socket_folder(), error))
        return false;
    struct stat st {};
    // lstat does not follow links, so a symbolic link at the path is judged as itself and refused,
    // whatever it points to.
    if (::lstat(path.c_str(), &st) == 0) {
        if (!S_ISSOCK(st.st_mode)) {
            error = path + " exists and is not a socket";
            return false;
        }
        if (alive(addr)) {
            error = "another ncsim serves " + path;
            return false;
        }
        ::unlink(path.c_str());
    }
    // Non-blocking, because accept_clients calls accept until it fails; a blocking socket would
    // hold the thread there once the queue is empty.
    m_listen = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    // The mask belongs to the whole process, so it is narrowed just around bind, which creates the
    // socket file, and then put back.
    const mode_t old = ::umask(0077);  // the socket is the user's alone
    const bool bound = m_listen >= 0 && ::bind(m_listen, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0;
    ::umask(old);
    if (!bound || ::listen(m_listen, kListenBacklog) != 0 || ::pipe2(m_wake, O_CLOEXEC) != 0) {
        // The message is built before close, which could overwrite errno.
        error = std::string("cannot listen on ") + path + ": " + std::strerror(errno);
        if (m_listen >= 0) ::close(m_listen);
        m_listen = -1;
        return false;
    }
    m_path = path;
    m_stop = false;
    // Started last, since run uses the listening socket and the wake pipe from its first round.
    m_thread = std::thread([this] { run(); });
    return true;
}

void Server::stop() {
    // Makes a second stop, or one without a successful start, do nothing.
    if (!m_thread.joinable()) return;
    m_stop = true;
    const char c = 0;
    // The byte wakes poll at once. Without it the thread would notice m_stop when poll next
    // returns, up to 250 ms later on a quiet server.
    [[maybe_unused]] const auto n = ::write(m_wake[1], &c, 1);
    // The descriptors are closed after the join because run polls them until it returns.
    m_thread.join();
    ::close(m_listen);
    ::close(m_wake[0]);
    ::close(m_wake[1]);
    m_listen = m_wake[0] = m_wake[1] = -1;
    ::unlink(m_path.c_str());
}

// One thread serves all clients in rounds: poll, move each ready client's bytes on, enforce the
// deadlines, remove the dropped, then accept. Requests are handled here one at a time.
void Server::run() {
    constexpr int kPollMs = 250;  // how often the transfer deadlines are looked at
    std::vector<pollfd> fds;
    while (!m_stop) {
        const auto before = Clock::now();
        const bool accepting = before >= m_accept_resume;
        // While accepting is paused the entry holds -1, which poll skips with no events. The slot
        // stays, so client i is found at fds[i + 2].
        fds.assign({{m_wake[0], POLLIN, 0}, {accepting ? m_listen : -1, POLLIN, 0}});
        for (const Client& c : m_clients) {
            // A client whose reply waits is not read: its next request stays in its socket.
            fds.push_back({c.fd, static_cast<short>(c.out.empty() ? POLLIN : POLLOUT), 0});
        }
        // An interrupted poll carries on with all revents still zero from the assignment, so the
        // round just checks the deadlines.
        if (::poll(fds.data(), fds.size(), kPollMs) < 0 && errno != EINTR) break;
        if (fds[0].revents) break;
        const auto now = Clock::now();
        for (std::size_t i = 0; i < m_clients.size(); ++i) {
            Client& c = m_clients[i];
            const short ev = fds[i + 2].revents;
            bool keep = true;
            if (ev & (POLLERR | POLLNVAL)) {
                keep = false;
            } else if (ev & POLLOUT) {
                keep = send_pending(c, now);
            } else if (ev & (POLLIN | POLLHUP)) {
                // A hang-up goes through receive as well, so bytes sent before the client closed
                // are still read; recv then returns 0 and ends the connection.
                keep = receive(c, now);
            }
            const bool under_way = !c.out.empty() || !c.in.empty();
            // For a request the time runs from its first byte, so a slow trickle does not extend
            // it; for a reply it runs from the last bytes the socket took.
            if (keep && under_way && now - c.transfer_since > kTransferDeadline) keep = false;
            if (!keep) drop(c);
        }
        // Dropped clients are removed after the loop, because erasing inside it would break the
        // match between m_clients and fds.
        std::erase_if(m_clients, [](const Client& c) { return c.fd < 0; });
        // Comes last, since accepting adds and may erase clients, after which the indexes into fds
        // no longer fit.
        if (fds[1].revents & POLLIN) accept_clients(now);
    }
    for (Client& c : m_clients) drop(c);
    m_clients.clear();
}

void Server::accept_clients(Clock::time_point now) {
    for (;;) {
        const int fd = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) {
            if (!out_of_descriptors(errno)) return;
            // No descriptor for the caller waiting: the longest idle client makes
            // room; with none to close, accepting waits a moment instead of spinning.
            if (drop_longest_idle(now)) continue;
            // Until then run leaves the listening socket out of its poll, and the caller stays in
            // the queue.
            m_accept_resume = now + kAcceptPause;
            return;
        }
        // Tested before room is made, so a caller from another user never costs a client its
        // place.
        if (!same_user(fd)) {
            ::close(fd);
            continue;
        }
        // Full: room for the new one, or the new one is refused.
        if (m_clients.size() >= kMaxClients && !drop_longest_idle(now)) {
            ::close(fd);
            continue;
        }
        Client c;
        c.fd = fd;
        c.last_request = now;
        m_clients.push_back(std::move(c));
    }
}

bool Server::receive(Client& c, Clock::time_point now) {
    // Reads the two length bytes first, then at most the rest of that frame: a 10-byte frame takes
    // a read of 2 and one of 8. Nothing past the frame is taken, so c.in never holds part of a
    // second request.
    const std::size_t want = c.in.size() < 2 ? 2 : declared_length(c.in);
    char buffer[4096];
    const ssize_t n = ::recv(c.fd, buffer, std::min(sizeof buffer, want - c.in.size()), 0);
    if (n < 0) return errno == EINTR || errno == EAGAIN;
    if (n == 0) return false;  // the client has gone
    if (c.in.empty()) c.transfer_since = now;
    c.last_bytes = now;
    c.in.append(buffer, static_cast<std::size_t>(n));
    if (c.in.size() < 2) return true;
    const std::size_t length = declared_length(c.in);
    // Judged as soon as the length is known, before any of the body is collected.
    if (length < wire::kHeader || length > wire::kMaxFrame) return false;
    if (c.in.size() < length) return true;
    std::string reply;
    const std::string request = std::move(c.in);
    // A moved-from string has no guaranteed content, and an empty c.in is what marks the client as
    // between requests.
    c.in.clear();
    if (!handle(c, request, reply)) return false;
    c.out = std::move(reply);
    c.sent = 0;
    c.transfer_since = now;
    c.last_request = now;
    c.answered = true;
    // Sends at once what the socket takes; the rest waits for POLLOUT in run.
    return send_pending(c, now);
}

bool Server::send_pending(Client& c, Clock::time_point now) {
    while (c.sent < c.out.size()) {
        // MSG_NOSIGNAL makes a vanished client an error return instead of a SIGPIPE that would end
        // the process.
        const ssize_t n = ::send(c.fd, c.out.data() + c.sent, c.out.size() - c.sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        // The socket is full: the client is kept, and its non-empty c.out makes run wait until it
        // can be written.
        if (n < 0 && errno == EAGAIN) return true;
        if (n <= 0) return false;
        c.sent += static_cast<std::size_t>(n);
        c.transfer_since = now;
        c.last_bytes = now;
    }
    // An empty c.out lets run read this client again.
    c.out.clear();
    c.sent = 0;
    return true;
}

bool Server::drop_longest_idle(Clock::time_point now) {
    // Idle clients go first, longest idle first; then those with a frame
    // under way that is not a request in flight.
    std::vector<std::size_t> order;
    for (std::size_t i = 0; i < m_clients.size(); ++i) {
        const Client& c = m_clients[i];
        const bool under_way = !c.in.empty() || !c.out.empty();
        // Passed over are clients answered before whose frame is under way and moved bytes within
        // kInFlight.
        if (!under_way || !c.answered || now - c.last_bytes >= kInFlight) order.push_back(i);
    }
    auto rank = [&](std::size_t i) { return !m_clients[i].in.empty() || !m_clients[i].out.empty(); };
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        // False sorts before true, so clients with nothing under way lead, and the oldest
        // last_request leads within each group. With A idle for 5 s, B for 9 s and C stalled in a
        // frame, the order is B, A, C.
        return rank(a) != rank(b) ? rank(a) < rank(b) : m_clients[a].last_request < m_clients[b].last_request;
    });
    for (const std::size_t i : order) {
        if (!rank(i) && bytes_waiting(m_clients[i].fd)) continue;  // its next request is here already
        drop(m_clients[i]);
        // Erased at once, since accept_clients compares the size of m_clients with its limit. This
        // shifts the later indexes, so it must not happen inside run's loop over the clients.
        m_clients.erase(m_clients.begin() + static_cast<std::ptrdiff_t>(i));
        return true;
    }
    return false;
}

// Gives the client's handles back to the NC and marks the entry with fd -1; the caller removes it
// from m_clients. A second call does nothing.
void Server::drop(Client& c) {
    if (c.fd < 0) return;
    for (int h : c.handles) m_nc.release_handle(h);
    c.handles.clear();
    ::close(c.fd);
    c.fd = -1;
}

bool Server::handle(Client& client, const std::string& request, std::string& reply) {
    wire::Reader in(request);
    if (!in.ok()) return false;
    const std::uint16_t command = in.command();
    if (wire::is_nc_command(command) && m_nc.link_down()) return false;  // the line is cut: nothing answers
    wire::Writer out = wire::Writer::reply(command, kOk);
    // Holds references to the locals here, so a reply replaced by status is the one framed below.
    Exchange exchange{m_nc, client.handles, in, out, command};
    if (!handler_for(command)(exchange)) return false;
    reply = out.frame();
    // An empty frame leaves nothing to send, so the connection is dropped.
    return !reply.empty();
}

}  // namespace sim
