// gstatesvc/orb/pelaro_socket.cpp
#include "gstatesvc/orb/pelaro_socket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace pelaro::net {

// Moves whole buffers over a socket under a deadline, and reads socket flags, addresses and ports.
// recv_exact and send_all first try the transfer without blocking; only when the kernel has no
// bytes or no room do they wait in wait_for, which polls the socket beside the cancel descriptor
// for the time left. wait_result turns a failed wait into their IoResult. A Deadline is a fixed
// instant, so the waits of one transfer draw on the same limit.
Deadline Deadline::after_ms(long long ms) {
    Deadline d;
    d.at = Clock::now() + std::chrono::milliseconds(ms);
    return d;
}

int Deadline::remaining_ms() const {
    if (at == Clock::time_point::max()) {
        return -1;
    }
    // Whole milliseconds, rounded toward zero: with 0.6 ms left this gives 0 and poll does not
    // wait, though passed() is still false.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(at - Clock::now()).count();
    return left < 0 ? 0 : static_cast<int>(left);
}

bool Deadline::passed() const { return at != Clock::time_point::max() && Clock::now() >= at; }

namespace {

// Waits for the events on fd; 1 ready, 0 deadline passed, -1 error, -2 cancelled.
int wait_for(int fd, short events, int timeout_ms, int cancel_fd) {
    pollfd fds[2] = {{fd, events, 0}, {cancel_fd, POLLIN, 0}};
    const nfds_t count = cancel_fd >= 0 ? 2 : 1;
    for (;;) {
        const int n = ::poll(fds, count, timeout_ms);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return -1;
        }
        if (n == 0) {
            return 0;
        }
        // Looked at before the socket, so a cancel wins when both are ready.
        if (count == 2 && (fds[1].revents & POLLIN) != 0) {
            return -2;
        }
        if ((fds[0].revents & POLLNVAL) != 0) {
            return -1;
        }
        // POLLERR and POLLHUP end up here too: the caller's next recv or send then reports what
        // happened.
        return 1;
    }
}

IoResult wait_result(int rc) {
    switch (rc) {
    case 0: return IoResult::TimedOut;
    case -2: return IoResult::Cancelled;
    default: return IoResult::Error;
    }
}

}  // namespace

IoResult recv_exact(int fd, void* data, std::size_t size, Deadline deadline, int cancel_fd) {
    auto* p = static_cast<unsigned char*>(data);
    std::size_t done = 0;
    while (done < size) {
        // MSG_DONTWAIT holds even on a blocking socket, so the waiting is left to wait_for, which
        // knows the deadline and the cancel descriptor.
        const ssize_t n = ::recv(fd, p + done, size - done, MSG_DONTWAIT);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n == 0) {
            // Also when the peer closes partway: with 12 bytes wanted and 5 received, the 5 are in
            // data but the caller is not told how many.
            return IoResult::Closed;
        }
        if (errno == EINTR) {
            continue;
        }
        if (errno != EAGAIN && errno != EWOULDBLOCK) {
            return IoResult::Error;
        }
        const int rc = wait_for(fd, POLLIN, deadline.remaining_ms(), cancel_fd);
        if (rc != 1) {
            return wait_result(rc);
        }
    }
    return IoResult::Ok;
}

IoResult send_all(int fd, const void* data, std::size_t size, Deadline deadline, int cancel_fd) {
    const auto* p = static_cast<const unsigned char*>(data);
    std::size_t done = 0;
    while (done < size) {
        // MSG_NOSIGNAL: a peer that has gone gives EPIPE, not a signal.
        const ssize_t n = ::send(fd, p + done, size - done, MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n == 0) {
            return IoResult::Error;
        }
        if (errno == EINTR) {
            continue;
        }
        if (errno != EAGAIN && errno != EWOULDBLOCK) {
            return IoResult::Error;
        }
        const int rc = wait_for(fd, POLLOUT, deadline.remaining_ms(), cancel_fd);
        if (rc != 1) {
            return wait_result(rc);
        }
    }
    return IoResult::Ok;
}

int wait_readable(int fd, int timeout_ms, int cancel_fd) {
    return wait_for(fd, POLLIN, timeout_ms, cancel_fd);
}

bool set_non_blocking(int fd, bool on) {
    const int flags = ::fcntl(fd, F_GETFL, 0);
    if (flags < 0) {
        return false;
    }
    // F_SETFL replaces the status flags as a whole, so the others are carried over.
    const int wanted = on ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK);
    return ::fcntl(fd, F_SETFL, wanted) == 0;
}

std::string peer_address(int fd) {
    sockaddr_in addr{};
    socklen_t len = sizeof addr;
    // An unconnected socket or a peer that is not IPv4 gives an empty string.
    if (::getpeername(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0 || addr.sin_family != AF_INET) {
        return {};
    }
    char text[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &addr.sin_addr, text, sizeof text);
    return text;
}

int local_port(int fd) {
    sockaddr_in addr{};
    socklen_t len = sizeof addr;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        return -1;
    }
    // The port is stored in network byte order.
    return ntohs(addr.sin_port);
}

}  // namespace pelaro::net
