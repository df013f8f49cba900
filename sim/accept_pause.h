// sim/accept_pause.h
#pragma once
#include <cerrno>
#include <chrono>
#include <sys/ioctl.h>
#include <sys/socket.h>

// At the descriptor limit a listening socket stays readable while every
// accept fails, so polling it again at once would spin. The servers stop
// polling it for a moment instead and serve the clients they have.
namespace sim {

constexpr std::chrono::milliseconds kAcceptPause{100};

// Room for a burst of connections while the server is busy: a connect
// beyond the backlog waits, or is tried again a second later.
constexpr int kListenBacklog = SOMAXCONN;

inline bool out_of_descriptors(int error) {
    return error == EMFILE || error == ENFILE || error == ENOBUFS || error == ENOMEM;
}

// A client's connection (one that has been served before) counts as having
// a request in flight while part of a frame came within this time or its
// next bytes wait unread: a flood above a server's cap closes an idle
// connection or a stranger's for a newcomer, never such a one.
constexpr std::chrono::milliseconds kInFlight{1000};

inline bool bytes_waiting(int fd) {
    int count = 0;
    return ::ioctl(fd, FIONREAD, &count) == 0 && count > 0;
}

}  // namespace sim
