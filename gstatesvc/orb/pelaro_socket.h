// gstatesvc/orb/pelaro_socket.h
#pragma once
#include "gstatesvc/orb/export.h"

#include <chrono>
#include <cstddef>
#include <string>

// Socket helpers shared by the server and the client side. Every transfer
// has a deadline and may be cut short by a cancel descriptor (an eventfd that
// becomes readable at shutdown), so a stalled peer never holds a thread.
namespace pelaro::net {

using Clock = std::chrono::steady_clock;

struct GSTATEORB_API Deadline {
    Clock::time_point at = Clock::time_point::max();
    static Deadline after_ms(long long ms);
    static Deadline never() { return {}; }
    int remaining_ms() const;   // -1 for never, else 0 or more
    bool passed() const;
};

enum class IoResult { Ok, Closed, Error, TimedOut, Cancelled };

GSTATEORB_API IoResult recv_exact(int fd, void* data, std::size_t size, Deadline deadline, int cancel_fd);
GSTATEORB_API IoResult send_all(int fd, const void* data, std::size_t size, Deadline deadline, int cancel_fd);
// 1 readable (or closed by the peer), 0 nothing within timeout_ms (-1: no
// limit), -1 error, -2 cancelled.
GSTATEORB_API int wait_readable(int fd, int timeout_ms, int cancel_fd);

GSTATEORB_API bool set_non_blocking(int fd, bool on);
GSTATEORB_API std::string peer_address(int fd);
GSTATEORB_API int local_port(int fd);

}  // namespace pelaro::net
