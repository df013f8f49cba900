// gstatesvc/orb/pelaro_connection.cpp
#include "gstatesvc/orb/pelaro_connection.h"

#include "gstatesvc/orb/pelaro_budget.h"
#include "gstatesvc/orb/pelaro_buffer.h"
#include "gstatesvc/orb/pelaro_env.h"
#include "gstatesvc/orb/pelaro_socket.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <unistd.h>

using pelaro::net::Deadline;
using pelaro::net::IoResult;

// Reads GIOP messages from a socket in two ways. Receive takes whatever has arrived without
// blocking and lets Assemble cut it into messages, which queue in m_pending until TakePending
// removes them. ReadMessage instead waits on a given socket until one message is complete or its
// deadline passes. Both ways go through check_header_fields, which fixes the byte order and
// refuses bodies above the limit. Receive and Assemble change the queue and its flags under
// m_lock, but handle the partial message without it.
PelaroConnection::PelaroConnection(int socket, std::string peer_address, bool listening)
    : m_nSocket(socket), m_sPeerAddress(std::move(peer_address)), m_bListening(listening) {}

PelaroConnection::~PelaroConnection() { Close(); }

// May be called again, as the destructor does after an explicit Close: each step clears its member
// once done. The budget is told first, so it stops counting this connection's partial message.
void PelaroConnection::Close() {
    if (m_pBudget != nullptr) {
        m_pBudget->Release(*this);
        m_pBudget = nullptr;
    }
    if (m_nSocket >= 0) {
        ::close(m_nSocket);
        m_nSocket = -1;
    }
}

namespace {

// Completion is MAYBE in each case, because losing the reply does not show whether the peer had
// already carried out the request.
void raise_receive_failure(IoResult result, PelaroEnv& env) {
    switch (result) {
    case IoResult::Closed:
        env.RaiseSystem(PelaroSystemKind::COMM_FAILURE, pelaro::kMinorPeerClosed, COMPLETED_MAYBE);
        break;
    case IoResult::TimedOut:
        env.RaiseSystem(PelaroSystemKind::COMM_FAILURE, pelaro::kMinorReplyTimeout, COMPLETED_MAYBE);
        break;
    default:
        env.RaiseSystem(PelaroSystemKind::COMM_FAILURE, pelaro::kMinorReceive, COMPLETED_MAYBE);
        break;
    }
}

// The body size a header announces, in the header's byte order.
std::uint32_t announced_size(const std::uint8_t* header) {
    // The size sits in bytes 8 to 11. Bytes 10 01 00 00 in hex mean 272 if byte 6 is 1, and
    // 0x10010000 otherwise. This has to agree with the swap rule in check_header_fields, since
    // Assemble uses it to decide whether a message is complete before that check runs.
    const std::uint8_t* p = header + 8;
    if (header[6] == 1) {
        return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
    }
    return std::uint32_t{p[3]} | std::uint32_t{p[2]} << 8 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[0]} << 24;
}

// Checks the 12 header bytes at the buffer's start and sets its byte order;
// the announced body size, or false with the exception in env.
bool check_header_fields(PelaroBuffer& buffer, PelaroEnv& env, const PelaroReadLimits& limits,
                         std::uint32_t& size) {
    const std::uint8_t* h = buffer.Data();
    if (buffer.Length() < kGiopHeaderSize || std::memcmp(h, "GIOP", 4) != 0) {
        env.RaiseSystem(PelaroSystemKind::MARSHAL, pelaro::kMinorMagic, COMPLETED_MAYBE);
        return false;
    }
    if (h[4] != 1 || h[5] != 0) {
        env.RaiseSystem(PelaroSystemKind::MARSHAL, pelaro::kMinorVersion, COMPLETED_MAYBE);
        return false;
    }
    const bool swap = h[6] != 1;
    // Must come before ReadULong, or a big-endian size would be read backwards.
    buffer.SetSwapped(swap);
    env.m_bSwapped = swap;
    buffer.SetPosition(8);
    buffer.ReadULong(size);
    // The limit applies to the body alone, without the 12 header bytes, and is tested before room
    // for the body is taken.
    if (size > limits.m_nMaxMessageSize) {
        env.RaiseSystem(PelaroSystemKind::NO_MEMORY, pelaro::kMinorMessageTooLarge, COMPLETED_MAYBE);
        return false;
    }
    return true;
}

}  // namespace

// Expects the header at the buffer's start and stretches the buffer to the full message at once.
// Unlike in Assemble, the announced size alone decides how much is allocated, up to the limit.
bool PelaroConnection::CheckHeader(PelaroBuffer& buffer, PelaroEnv& env, const PelaroReadLimits& limits) {
    std::uint32_t size = 0;
    if (!check_header_fields(buffer, env, limits, size)) {
        return false;
    }
    if (!buffer.Resize(kGiopHeaderSize + static_cast<std::size_t>(size))) {
        env.RaiseSystem(PelaroSystemKind::NO_MEMORY, pelaro::kMinorMessageTooLarge, COMPLETED_MAYBE);
        return false;
    }
    buffer.SetPosition(kGiopHeaderSize);
    return true;
}

// Takes at most the rest of one header or one body and moves data and n past it, so Receive calls
// it until n is 0. m_nReceived of 0 means that a new message starts. A 100-byte body arriving as
// 50 and then 62 bytes is taken in steps of 12, 38 and 62.
bool PelaroConnection::Assemble(const std::uint8_t*& data, std::size_t& n, const PelaroReadLimits& limits,
                                PelaroEnv& env) {
    if (m_nReceived == 0) {
        m_messageStart = m_lastActivity;   // the receive that brought its first bytes
        m_nExpected = kGiopHeaderSize;
        // The usual case, a whole small message in one receive: one copy.
        if (n >= kGiopHeaderSize) {
            const std::uint32_t announced = announced_size(data);
            // Subtracting from n, which is at least 12 here, cannot wrap, while adding 12 to a
            // huge announced size could. A size over the limit goes to the slower path, where the
            // header check raises the exception.
            if (announced <= n - kGiopHeaderSize && announced <= limits.m_nMaxMessageSize) {
                const std::size_t whole = kGiopHeaderSize + announced;
                auto message = std::make_unique<PelaroBuffer>(data, whole);
                std::uint32_t size = 0;
                if (!check_header_fields(*message, env, limits, size)) {
                    return false;
                }
                message->SetPosition(kGiopHeaderSize);
                data += whole;
                n -= whole;
                std::lock_guard<std::mutex> lock(m_lock);
                m_bSentWhole = true;
                m_pending.push_back(std::move(message));
                return true;
            }
        }
        m_pInbound = std::make_unique<PelaroBuffer>(0);
    }
    // Room grows with the bytes that have come, never with what the header
    // announces, so a sender that only announces a big message costs nothing;
    // it doubles up to the announced size, and is counted in the budget
    // before it is taken.
    const std::size_t take = std::min(n, m_nExpected - m_nReceived);
    const std::size_t needed = m_nReceived + take;
    if (needed > m_pInbound->Capacity()) {
        // With a capacity of 1000 and 5000 bytes expected, needing 1001 reserves 2000; with 1500
        // expected it stops at 1500. Doubling keeps the number of reallocations low when a message
        // comes in small pieces.
        const std::size_t room = std::max(needed, std::min(m_nExpected, 2 * m_pInbound->Capacity()));
        if (limits.m_pBudget != nullptr) {
            // Remembered so that the amount can be given back when the message is complete or the
            // connection closes.
            m_pBudget = limits.m_pBudget;
            if (!m_pBudget->Grow(*this, room)) {
                env.RaiseSystem(PelaroSystemKind::NO_MEMORY, pelaro::kMinorMessageTooLarge, COMPLETED_MAYBE);
                return false;
            }
        }
        if (!m_pInbound->Reserve(room)) {
            env.RaiseSystem(PelaroSystemKind::NO_MEMORY, pelaro::kMinorMessageTooLarge, COMPLETED_MAYBE);
            return false;
        }
    }
    if (!m_pInbound->Resize(needed)) {
        env.RaiseSystem(PelaroSystemKind::NO_MEMORY, pelaro::kMinorMessageTooLarge, COMPLETED_MAYBE);
        return false;
    }
    std::memcpy(m_pInbound->MutableData() + m_nReceived, data, take);
    m_nReceived += take;
    data += take;
    n -= take;
    // True once per message, when the header has just been filled. If the body is empty,
    // m_nExpected stays 12 and the next test completes the message in this same call.
    if (m_nReceived == kGiopHeaderSize && m_nExpected == kGiopHeaderSize) {
        std::uint32_t size = 0;
        if (!check_header_fields(*m_pInbound, env, limits, size)) {
            return false;
        }
        m_nExpected = kGiopHeaderSize + size;
    }
    if (m_nReceived == m_nExpected) {
        m_pInbound->SetPosition(kGiopHeaderSize);
        // Marks the start of a new message; m_nExpected needs no reset, as the next call sets it.
        m_nReceived = 0;
        if (m_pBudget != nullptr) {
            m_pBudget->Release(*this);   // whole now: no longer a partial message
        }
        std::lock_guard<std::mutex> lock(m_lock);
        m_bSentWhole = true;
        m_pending.push_back(std::move(m_pInbound));
    }
    return true;
}

// Reads until the socket is drained, the queue is full or something fails. staging_size must not
// be 0, because recv would then return 0 and look like a closed peer.
PelaroReceive PelaroConnection::Receive(std::uint8_t* staging, std::size_t staging_size,
                                        const PelaroReadLimits& limits, PelaroEnv& env) {
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(m_lock);
            if (m_bCloseWanted) {
                return PelaroReceive::kMore;   // closing: what comes now is not read
            }
            // Tested before each recv and not for each message, so one receive full of small
            // messages can take the queue above kMaxPending. While paused, the bytes stay in the
            // socket and TCP slows the sender down.
            m_bReadPaused = m_pending.size() >= kMaxPending;
            if (m_bReadPaused) {
                return PelaroReceive::kPaused;
            }
        }
        const ssize_t got = ::recv(m_nSocket, staging, staging_size, MSG_DONTWAIT);
        if (got > 0) {
            m_lastActivity = Clock::now();
            const std::uint8_t* data = staging;
            std::size_t n = static_cast<std::size_t>(got);
            while (n > 0) {
                if (!Assemble(data, n, limits, env)) {
                    return PelaroReceive::kFailed;
                }
            }
            if (static_cast<std::size_t>(got) < staging_size) {
                return PelaroReceive::kMore;   // drained: bytes that come later are announced anew
            }
            continue;
        }
        if (got == 0) {
            std::lock_guard<std::mutex> lock(m_lock);
            m_bPeerClosed = true;
            return PelaroReceive::kClosed;
        }
        if (errno == EINTR) {
            continue;
        }
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            return PelaroReceive::kMore;
        }
        env.RaiseSystem(PelaroSystemKind::COMM_FAILURE, pelaro::kMinorReceive, COMPLETED_MAYBE);
        return PelaroReceive::kFailed;
    }
}

// Affects only the unfinished message; whole ones stay queued. The next bytes are then taken as
// the start of a header.
void PelaroConnection::DropPartial() {
    m_pInbound.reset();
    m_nReceived = 0;
    m_nExpected = 0;
}

// Gives the oldest message first, or nullptr when none waits. It takes no lock itself, so a caller
// on another thread than Receive must hold m_lock.
std::unique_ptr<PelaroBuffer> PelaroConnection::TakePending() {
    if (m_pending.empty()) {
        return nullptr;
    }
    std::unique_ptr<PelaroBuffer> message = std::move(m_pending.front());
    m_pending.pop_front();
    return message;
}

// Returns the message type with the buffer at the body, or GIOP_MessageError with the exception in
// env. One deadline covers header and body together, so a peer that sends slowly cannot stretch
// it.
int PelaroConnection::ReadMessage(int socket, PelaroBuffer& buffer, PelaroEnv& env,
                                  const PelaroReadLimits& limits) {
    const Deadline deadline = limits.m_nMessageDeadlineMs >= 0 ? Deadline::after_ms(limits.m_nMessageDeadlineMs)
                                                               : Deadline::never();
    buffer.Clear();
    if (!buffer.Resize(kGiopHeaderSize)) {
        env.RaiseSystem(PelaroSystemKind::NO_MEMORY, pelaro::kMinorMessageTooLarge, COMPLETED_MAYBE);
        return GIOP_MessageError;
    }
    IoResult result = pelaro::net::recv_exact(socket, buffer.MutableData(), kGiopHeaderSize, deadline,
                                              limits.m_nCancelFd);
    if (result != IoResult::Ok) {
        raise_receive_failure(result, env);
        return GIOP_MessageError;
    }
    // Passed on as received, without a check against the known types; that is left to the caller.
    const std::uint8_t type = buffer.Data()[7];
    if (!CheckHeader(buffer, env, limits)) {
        return GIOP_MessageError;
    }
    const std::size_t body = buffer.Length() - kGiopHeaderSize;
    // MutableData is asked for again because CheckHeader resized the buffer and may have moved its
    // bytes.
    result = pelaro::net::recv_exact(socket, buffer.MutableData() + kGiopHeaderSize, body, deadline,
                                     limits.m_nCancelFd);
    if (result != IoResult::Ok) {
        raise_receive_failure(result, env);
        return GIOP_MessageError;
    }
    return type;
}

// Sends the shared constant message, so nothing is built here. A failure shows only as false,
// without an exception; InvokeOnce ignores it because it closes the connection next.
bool PelaroConnection::SendMessageError(int socket, int timeout_ms, int cancel_fd) {
    const PelaroBuffer& message = pelaro_message_error();
    return pelaro::net::send_all(socket, message.Data(), message.Length(), Deadline::after_ms(timeout_ms),
                                 cancel_fd) == IoResult::Ok;
}
