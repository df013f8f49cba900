// gstatesvc/orb/pelaro_connection.cpp
#include "gstatesvc/orb/pelaro_connection.h"

#include "gstatesvc/orb/pelaro_buffer.h"
#include "gstatesvc/orb/pelaro_env.h"
#include "gstatesvc/orb/pelaro_socket.h"

#include <cstring>
#include <unistd.h>

using pelaro::net::Deadline;
using pelaro::net::IoResult;

PelaroConnection::PelaroConnection(int socket, std::string peer_address, bool listening)
    : m_nSocket(socket), m_sPeerAddress(std::move(peer_address)), m_bListening(listening) {}

PelaroConnection::~PelaroConnection() { Close(); }

void PelaroConnection::Close() {
    if (m_nSocket >= 0) {
        ::close(m_nSocket);
        m_nSocket = -1;
    }
}

namespace {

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

}  // namespace

bool PelaroConnection::CheckHeader(PelaroBuffer& buffer, PelaroEnv& env, const PelaroReadLimits& limits) {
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
    buffer.SetSwapped(swap);
    env.m_bSwapped = swap;
    buffer.SetPosition(8);
    std::uint32_t size = 0;
    buffer.ReadULong(size);
    if (size > limits.m_nMaxMessageSize || !buffer.Resize(kGiopHeaderSize + static_cast<std::size_t>(size))) {
        env.RaiseSystem(PelaroSystemKind::NO_MEMORY, pelaro::kMinorMessageTooLarge, COMPLETED_MAYBE);
        return false;
    }
    buffer.SetPosition(kGiopHeaderSize);
    return true;
}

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
    const std::uint8_t type = buffer.Data()[7];
    if (!CheckHeader(buffer, env, limits)) {
        return GIOP_MessageError;
    }
    const std::size_t body = buffer.Length() - kGiopHeaderSize;
    result = pelaro::net::recv_exact(socket, buffer.MutableData() + kGiopHeaderSize, body, deadline,
                                     limits.m_nCancelFd);
    if (result != IoResult::Ok) {
        raise_receive_failure(result, env);
        return GIOP_MessageError;
    }
    return type;
}

bool PelaroConnection::SendMessageError(int socket, int timeout_ms, int cancel_fd) {
    const PelaroBuffer& message = pelaro_message_error();
    return pelaro::net::send_all(socket, message.Data(), message.Length(), Deadline::after_ms(timeout_ms),
                                 cancel_fd) == IoResult::Ok;
}
