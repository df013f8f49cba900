// zpklink/frame_transport.cpp
#include "zpklink/frame_transport.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <ctime>

#include "platform/clock.h"
#include "platform/tcp_listener.h"
#include "zpklink/last_error.h"
#include "zpklink/machine_table.h"
#include "zpklink/result_codes.h"
#include "zpklink/zpklink.h"

namespace zpklink {

static_assert(code::kConnectNotOwnListener == ZPK_ERROR_LISTENER_NOT_OWN);
namespace {

// Step results inside the receive path: a reset asks the next step to
// reconnect and send the request again.
constexpr int kStepReset = 2;
// A peer that resets every attempt would make a request resend for ever.
constexpr int kMaxResends = 3;
// A link whose last reply is younger than this (ms) is in use rather than idle.
constexpr DWORD kInUse = 1;

// Longest a receive step waits for data before it hands back to its caller.
constexpr std::chrono::microseconds kReceiveWait{1000};

DWORD Since(DWORD start) { return GetTickCount() - start; }
DWORD Between(DWORD start, DWORD end) { return end - start; }

// On a virtual clock, time moves only through sleeps while the peer works in
// real time, however long a loaded machine makes it take: a wait for the peer
// passes on the clock only once the peer has been silent for the whole
// time-out in real time. Letting the clock move after a shorter slice would
// put the machine's load into the time of every exchange.
// The events that came (0 for none).
short PeerReadyInRealTime(int socket, short events, std::chrono::steady_clock::time_point real_give_up) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(real_give_up - std::chrono::steady_clock::now());
    pollfd entry{socket, events, 0};
    return ::poll(&entry, 1, static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0))) > 0
               ? entry.revents
               : 0;
}

// Waits until the socket has something to read (data, its end or an error)
// or the deadline on the process clock passes; true when there is something.
bool WaitReadable(int socket, platform::clock::TimePoint deadline,
                  std::chrono::steady_clock::time_point real_give_up) {
    platform::clock::Clock& clock = platform::clock::current();
    pollfd entry{socket, POLLIN, 0};
    if (clock.is_virtual()) {
        if (PeerReadyInRealTime(socket, POLLIN, real_give_up) != 0) return true;
        const auto left = deadline - clock.now();
        if (left > platform::clock::Duration::zero()) clock.sleep_for(left);
        return ::poll(&entry, 1, 0) > 0;
    }
    for (;;) {
        const auto left = deadline - clock.now();
        if (left <= platform::clock::Duration::zero()) return false;
        const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
        const timespec wait{static_cast<std::time_t>(ns / 1'000'000'000),
                            static_cast<long>(ns % 1'000'000'000)};
        const int rc = ::ppoll(&entry, 1, &wait, nullptr);
        if (rc > 0) return true;
        if (rc == 0 || errno != EINTR) return false;
    }
}

}  // namespace

FrameTransport::FrameTransport(const char* address, std::uint16_t port)
    : m_nPort(port), m_reader(m_reply, frame::kMaxLength, kMinReply) {
    if (address != nullptr) std::strncpy(m_szAddress, address, sizeof m_szAddress - 1);
}

FrameTransport::~FrameTransport() { Close(); }

void FrameTransport::ClearReply() {
    // A small reply touches a few dozen bytes of the 32 KB area: clearing the
    // whole of it for every request would cost more than the request itself.
    std::memset(m_reply, 0, m_nReplyWritten);
    m_nReplyWritten = 0;
    m_nReplySize = 0;
}

void FrameTransport::ClearReplyStatus() {
    frame::Frame(m_reply).PutI32(frame::kOffsetStatus, 0);
    m_nReplyWritten = std::max(m_nReplyWritten, frame::kOffsetStatus + sizeof(std::int32_t));
}

void FrameTransport::NoteReceived() { m_nReplyWritten = std::max(m_nReplyWritten, m_reader.Received()); }

void FrameTransport::Close() {
    if (m_socket >= 0) {
        ::shutdown(m_socket, SHUT_WR);
        // Drained into a buffer of its own: stale bytes must never show up as
        // part of a later reply.
        std::uint8_t drain[frame::kReplyArea];
        (void)::recv(m_socket, drain, sizeof drain, MSG_DONTWAIT);
        ::close(m_socket);
        m_socket = -1;
    }
    m_reader.Reset();
    m_nBufferedBegin = m_nBufferedEnd = 0;
    m_bTimedReceive = false;
}

int FrameTransport::Wait(int busy_result, int timeout_code) {
    if (m_dwWaitStart == 0) {
        m_dwWaitStart = GetTickCount();
        return kStepBusy;
    }
    if (Since(m_dwWaitStart) > m_dwTimeout) {
        m_dwWaitStart = 0;
        m_reader.Reset();
        return timeout_code;
    }
    return busy_result;
}

bool FrameTransport::PeerHasClosed() const {
    pollfd entry{m_socket, POLLRDHUP, 0};
    return ::poll(&entry, 1, 0) > 0 && (entry.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
}

bool FrameTransport::TimeReceives() {
    // Only a socket whose receives end after kReceiveWait may block: the
    // time-out is set first, and a socket that refuses it stays non-blocking.
    const auto us = std::chrono::duration_cast<std::chrono::microseconds>(kReceiveWait).count();
    const timeval wait{static_cast<std::time_t>(us / 1'000'000), static_cast<suseconds_t>(us % 1'000'000)};
    if (::setsockopt(m_socket, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait) != 0) return false;
    const int flags = ::fcntl(m_socket, F_GETFL);
    return flags >= 0 && ::fcntl(m_socket, F_SETFL, flags & ~O_NONBLOCK) == 0;
}

int FrameTransport::StepConnect() {
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(m_nPort);
    int rc = -1;
    int error = EINVAL;
    // The address is parsed here rather than by the system, which refuses
    // the zero-padded parts ("127.000.000.001") that the settings hold.
    std::uint8_t parts[4] = {};
    if (ParseDottedAddress(m_szAddress, sizeof m_szAddress, parts)) {
        std::memcpy(&peer.sin_addr.s_addr, parts, sizeof parts);  // network order: the first part first
        rc = ::connect(m_socket, reinterpret_cast<const sockaddr*>(&peer), sizeof peer);
        error = errno;
    }
    // On a virtual clock a connect under way is waited for in real time, and
    // one that completes takes no time on the clock; a refused attempt keeps
    // its pause, as does one the peer leaves silent for the whole time-out.
    const bool under_way = rc != 0 && (error == EINPROGRESS || error == EALREADY);
    const bool completes =
        rc == 0 || error == EISCONN ||
        (under_way && PeerReadyInRealTime(m_socket, POLLOUT, m_realWaitFrom + std::chrono::milliseconds(m_dwTimeout.load())) == POLLOUT);
    if (!platform::clock::current().is_virtual() || !completes) Sleep(1);
    if (rc == 0 || error == EISCONN) {
        // Any local user may listen on a loopback address before this user's
        // NC does, and would then be sent every request and believed in every
        // reply: such a link is dropped before anything goes over it.
        if (platform::net::IsLoopback(parts) && !platform::net::ListenerIsOwn(parts, m_nPort)) {
            m_dwWaitStart = 0;
            last_error::Store(code::kConnectNotOwnListener);
            return code::kConnectNotOwnListener;
        }
        m_bTimedReceive = TimeReceives();
        m_dwWaitStart = 0;
        m_nConnectRetry = -1;
        m_nState = Connected;
        ++m_nConnects;
        return kStepDone;
    }
    if (error == EINPROGRESS || error == EALREADY) {
        return Wait(kStepBusy, code::kConnectTimeout);
    }
    m_dwWaitStart = 0;
    if (m_nConnectRetry == -1) {
        m_nConnectRetry = 0;
        return kStepBusy;
    }
    return code::kConnectFailed;
}

int FrameTransport::StepSend(DWORD start) {
    const std::size_t size = std::min(frame::Frame(m_request).WireSize(), sizeof m_request);
    std::size_t sent = 0;
    while (sent < size) {
        const ssize_t n = ::send(m_socket, m_request + sent, size - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            sent += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) &&
            Since(start) <= m_dwTimeout) {
            Sleep(1);
            continue;
        }
        return code::kSendFailed;
    }
    m_reader.Reset();
    m_nState = Receiving;
    m_realWaitFrom = std::chrono::steady_clock::now();
    return kStepDone;
}

void FrameTransport::Complete(DWORD step_tick) {
    m_dwWaitStart = 0;
    m_nReplySize = m_reader.Received();
    m_reader.Reset();
    const frame::Frame reply(m_reply);
    const std::size_t offsets[6] = {8, 12, 14, 16, 18, 20};
    for (int i = 0; i < 6; ++i) m_nHeader[i] = reply.I16(offsets[i]);
    m_bHeaderValid = 1;
    m_nResends = 0;
    m_nState = Connected;
    m_dwLastActivity = step_tick;
}

frame::Reader::State FrameTransport::TakeBuffered() {
    frame::Reader::State state = m_reader.Check();
    while (state == frame::Reader::State::Incomplete && m_nBufferedBegin < m_nBufferedEnd) {
        const auto want = m_reader.Want();
        const std::size_t n = std::min(want.size(), m_nBufferedEnd - m_nBufferedBegin);
        std::memcpy(want.data(), m_buffered + m_nBufferedBegin, n);
        m_nBufferedBegin += n;
        state = m_reader.Advance(n);
        NoteReceived();
    }
    return state;
}

int FrameTransport::StepReceive(platform::clock::Clock& clock, platform::clock::TimePoint step_start) {
    // At most two receives. A short rest of the frame (the length word, a
    // small reply) is received with whatever follows it, so a small reply
    // takes one receive; a long rest goes straight into the reply area. A
    // receive that finds nothing waits for data, all waits of the step
    // together no longer than kReceiveWait: on the real clock the first one
    // waits in the receive itself (the socket's receive time-out), without a
    // poll before it.
    const auto deadline = step_start + kReceiveWait;
    const DWORD step_tick = platform::clock::tick_count_at(step_start);
    int flags = m_bTimedReceive && !clock.is_virtual() ? 0 : MSG_DONTWAIT;
    for (int pass = 0;; ++pass) {
        switch (TakeBuffered()) {
            case frame::Reader::State::Complete: Complete(step_tick); return kStepDone;
            // An announced length beyond the reply area, or a reply shorter
            // than its header: the link is out of step and is dropped.
            case frame::Reader::State::TooLong:
            case frame::Reader::State::TooShort:
                m_dwWaitStart = 0;
                return code::kReceiveFailed;
            case frame::Reader::State::Incomplete: break;
        }
        if (pass == 2) break;
        const auto want = m_reader.Want();
        const bool direct = want.size() >= sizeof m_buffered;
        std::uint8_t* into = direct ? want.data() : m_buffered;
        const std::size_t room = direct ? want.size() : sizeof m_buffered;
        ssize_t n = ::recv(m_socket, into, room, flags);
        int error = errno;
        flags = MSG_DONTWAIT;
        if (n < 0 && (error == EAGAIN || error == EWOULDBLOCK || error == EINTR) &&
            WaitReadable(m_socket, deadline, m_realWaitFrom + std::chrono::milliseconds(m_dwTimeout.load()))) {
            n = ::recv(m_socket, into, room, MSG_DONTWAIT);
            error = errno;
        }
        if (n > 0) {
            if (direct) {
                m_reader.Advance(static_cast<std::size_t>(n));
                NoteReceived();
            } else {
                m_nBufferedBegin = 0;
                m_nBufferedEnd = static_cast<std::size_t>(n);
            }
            continue;
        }
        // The peer closing its side is a reset as well.
        const bool reset = n == 0 || error == ECONNRESET;
        if (reset || error == EAGAIN || error == EWOULDBLOCK || error == EINTR) {
            return Wait(reset ? kStepReset : kStepBusy, code::kReceiveTimeout);
        }
        m_dwWaitStart = 0;
        m_reader.Reset();
        return code::kReceiveFailed;
    }
    return Wait(kStepBusy, code::kReceiveTimeout);
}

int FrameTransport::Finish(int result) {
    if (result < 0) {
        Close();
        m_nState = NoSocket;
        m_dwLastActivity = 0;
        m_nResends = 0;
        return result;
    }
    if (result == kStepReset) {
        Close();
        m_nState = NoSocket;
        if (++m_nResends > kMaxResends) {
            m_nResends = 0;
            m_dwLastActivity = 0;
            m_dwWaitStart = 0;
            return code::kReceiveFailed;
        }
        return kStepBusy;
    }
    if (result == kStepBusy) m_dwLastActivity = GetTickCount();
    return result;
}

int FrameTransport::TransactStep() {
    // The clock is read once: the step's time serves its idle checks, the
    // send's time-out, the receive's wait and the reply's activity mark.
    platform::clock::Clock& clock = platform::clock::current();
    const platform::clock::TimePoint step_start = clock.now();
    const DWORD step_tick = platform::clock::tick_count_at(step_start);
    const DWORD idle = m_dwLastActivity != 0 ? Between(m_dwLastActivity, step_tick) : 0;
    if (m_dwLastActivity != 0 && idle > kIdleClose) {
        Close();
        m_nState = NoSocket;
        m_dwLastActivity = 0;
    }
    // An NC that closed an idle link (a restart, or room made for other
    // clients) gets the request over a new one. A link that carried a reply
    // within the last tick is in use, not idle: were it closed since, the
    // receive finds it closed and the request goes again over a new link.
    if (m_nState == Connected && (m_dwLastActivity == 0 || idle >= kInUse) && PeerHasClosed()) {
        Close();
        m_nState = NoSocket;
    }
    if (m_nState == NoSocket) {
        m_socket = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (m_socket < 0) return Finish(code::kSocketCreate);
        m_nState = Connecting;
        m_realWaitFrom = std::chrono::steady_clock::now();
    }
    if (m_nState == Connecting) {
        const int rc = StepConnect();
        if (rc != kStepDone) return Finish(rc);
    }
    if (m_nState == Connected) {
        const int rc = StepSend(step_tick);
        if (rc != kStepDone) return Finish(rc);
    }
    return Finish(StepReceive(clock, step_start));
}

int FrameTransport::Exchange() {
    // Every step either moves the exchange on or counts against a time-out,
    // so the loop ends.
    int rc = kStepBusy;
    while (rc == kStepBusy) rc = TransactStep();
    return rc < 0 ? code::kLockOrTransport : code::kOk;
}

}  // namespace zpklink
