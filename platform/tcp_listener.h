// platform/tcp_listener.h
#pragma once
#include <cstdint>

#include "platform/export.h"

// Who listens at a TCP address of this computer, as the system's socket tables
// (/proc/net/tcp and /proc/net/tcp6) say. Any local user may listen on a
// loopback address before the server meant to be there, and a client that
// must reach a server of its own user asks before it sends anything.
namespace platform::net {

struct TcpListener {
    enum class Found {
        None,       // nobody listens there
        Listening,  // uid holds the listening socket
        Unknown,    // the tables cannot be read
    };
    Found found = Found::None;
    unsigned uid = 0;
};

// The listener that takes a connection to the IPv4 address (its four parts,
// the first first) and port: one bound to that very address, else one bound
// to every address (IPv4, then IPv6), as the system chooses between them.
PLATFORM_API TcpListener FindTcpListener(const std::uint8_t (&address)[4], std::uint16_t port);

// An address of 127.0.0.0/8, which every local user can listen on.
inline bool IsLoopback(const std::uint8_t (&address)[4]) { return address[0] == 127; }

// True when the listener there is the calling process's own user's; false
// for another user's, for none and when nobody can tell.
PLATFORM_API bool ListenerIsOwn(const std::uint8_t (&address)[4], std::uint16_t port);

}  // namespace platform::net
