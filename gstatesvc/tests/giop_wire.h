// gstatesvc/tests/giop_wire.h
// Raw-socket helpers for tests: a peer that speaks GIOP byte by byte, so
// tests see exactly what our broker sends and receives.
#pragma once
#include "gstatesvc/orb/pelaro_buffer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace gstatetest {

using Bytes = std::vector<std::uint8_t>;

inline int connect_loopback(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<std::uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// A listening socket on 127.0.0.1 at a free port.
inline int listen_loopback(int& port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::listen(fd, 8);
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    port = ntohs(addr.sin_port);
    return fd;
}

inline int accept_within(int listener, int timeout_ms) {
    pollfd p{listener, POLLIN, 0};
    if (::poll(&p, 1, timeout_ms) != 1) return -1;
    return ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
}

inline bool send_bytes(int fd, const Bytes& bytes) {
    return ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
}

// A whole message as sent: size field filled in.
inline Bytes message_bytes(PelaroBuffer& b) {
    Bytes out = b.Bytes();
    const auto size = static_cast<std::uint32_t>(out.size() - 12);
    for (int i = 0; i < 4; ++i) out[8 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(size >> (8 * i));
    return out;
}

// Reads exactly n bytes; fewer when the peer closes or timeout_ms passes.
inline Bytes recv_bytes(int fd, std::size_t n, int timeout_ms) {
    Bytes out;
    while (out.size() < n) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, timeout_ms) != 1) break;
        std::uint8_t chunk[4096];
        const std::size_t want = std::min(n - out.size(), sizeof chunk);
        const ssize_t got = ::recv(fd, chunk, want, 0);
        if (got <= 0) break;
        out.insert(out.end(), chunk, chunk + got);
    }
    return out;
}

// One whole GIOP message (little-endian size assumed, as our broker writes),
// or nothing when none arrives in time.
inline std::optional<Bytes> recv_message(int fd, int timeout_ms = 3000) {
    Bytes header = recv_bytes(fd, 12, timeout_ms);
    if (header.size() != 12) return std::nullopt;
    const std::uint32_t size = header[8] | header[9] << 8 | header[10] << 16 | static_cast<std::uint32_t>(header[11]) << 24;
    Bytes body = recv_bytes(fd, size, timeout_ms);
    if (body.size() != size) return std::nullopt;
    header.insert(header.end(), body.begin(), body.end());
    return header;
}

// True when the peer has closed the connection (end of stream within the time).
inline bool peer_closed(int fd, int timeout_ms = 3000) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, timeout_ms) != 1) return false;
    std::uint8_t b = 0;
    return ::recv(fd, &b, 1, MSG_DONTWAIT) == 0;
}

// Request header in GIOP 1.0 as any client writes it.
inline void begin_request(PelaroBuffer& b, std::uint32_t id, bool response, const Bytes& key, const std::string& op) {
    b.BeginMessage(GIOP_Request);
    b.WriteULong(0);
    b.WriteULong(id);
    b.WriteBoolean(response);
    b.WriteOctetSeq(key);
    b.WriteString(op);
    b.WriteOctetSeq(nullptr, 0);
}

// A reply: header, empty contexts, id, status, then the body.
inline Bytes reply_bytes(std::uint32_t id, std::uint32_t status, const std::function<void(PelaroBuffer&)>& body) {
    PelaroBuffer b;
    b.BeginMessage(GIOP_Reply);
    b.WriteULong(0);
    b.WriteULong(id);
    b.WriteULong(status);
    body(b);
    return message_bytes(b);
}

// The parts of a received Request.
struct ParsedRequest {
    std::uint32_t id = 0;
    bool response = false;
    Bytes key;
    std::string op;
    std::vector<std::int32_t> longs;   // the arguments, read as longs
};

inline ParsedRequest parse_request(const Bytes& message) {
    PelaroBuffer b(message.data(), message.size());
    b.SetSwapped(message[6] != 1);
    b.SetPosition(12);
    ParsedRequest r;
    std::uint32_t contexts = 0, principal = 0;
    b.ReadULong(contexts);
    b.ReadULong(r.id);
    b.ReadBoolean(r.response);
    b.ReadOctetSeq(r.key);
    b.ReadString(r.op);
    b.ReadULong(principal);
    b.Skip(principal);
    std::int32_t v = 0;
    while (b.Remaining() >= 4 && b.ReadLong(v)) r.longs.push_back(v);
    return r;
}

inline Bytes hex_bytes(const std::string& hex) {
    Bytes out;
    std::string digits;
    for (char c : hex) if (std::isxdigit(static_cast<unsigned char>(c))) digits += c;
    for (std::size_t i = 0; i + 1 < digits.size(); i += 2) out.push_back(static_cast<std::uint8_t>(std::stoi(digits.substr(i, 2), nullptr, 16)));
    return out;
}

}  // namespace gstatetest
