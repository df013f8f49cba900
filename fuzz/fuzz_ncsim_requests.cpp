// ncsim's two front ends on arbitrary request bytes: its local socket (the
// wire's frames) and its loopback TCP ports (the NC's data and reader
// frames). Each input is sent on a fresh connection, the sending side is
// closed, and every reply is read until the server closes the connection:
// whatever the bytes, the server answers or drops them and serves on.
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz/fuzz_files.h"
#include "sim/nc.h"
#include "sim/server.h"
#include "sim/zpk_server.h"

namespace {

constexpr int kReplyWaitMs = 2000;  // a live server answers far sooner
constexpr int kFirstPort = 43000, kPorts = 400;

struct Served {
    sim::Nc nc;
    sim::Server local;
    sim::ZpkServer tcp;
    std::string path;
    Served() : nc(spec()), local(nc), tcp(nc) {
        std::string error;
        path = (fuzzing::scratch_dir() / "nc.sock").string();
        if (!local.start(path, error)) std::abort();
        for (int port = kFirstPort + ::getpid() % kPorts; !tcp.start(port, error); port += 2) {
            if (port > kFirstPort + 4 * kPorts) std::abort();
        }
        // Files and folders for the requests to find.
        nc.put_file("M01:\\PRG\\USER\\1", "G01 X1 F100\r\nM30\r\n%");
    }
    static sim::MachineSpec spec() {
        auto s = sim::default_machine();
        s.controller_type = 1;
        s.auto_operator = false;
        return s;
    }
};

Served& served() {
    static Served s;
    return s;
}

// Connects, trying again when a signal cuts the call short (libFuzzer's
// time-out alarm does); any other failure ends the run.
int connect_retrying(int fd, const sockaddr* addr, socklen_t size) {
    if (fd < 0) std::abort();
    while (::connect(fd, addr, size) != 0) {
        if (errno == EINTR) continue;
        // A connect cut short goes on in the background: wait until it is done.
        if (errno == EALREADY || errno == EISCONN) {
            pollfd p{fd, POLLOUT, 0};
            while (::poll(&p, 1, kReplyWaitMs) < 0 && errno == EINTR) {
            }
            int error = 0;
            socklen_t length = sizeof error;
            if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0) return fd;
        }
        std::abort();
    }
    return fd;
}

int connect_local(const std::string& path) {
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path.c_str());
    return connect_retrying(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0), reinterpret_cast<const sockaddr*>(&addr),
                            sizeof addr);
}

int connect_tcp(int port) {
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<std::uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return connect_retrying(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0), reinterpret_cast<const sockaddr*>(&addr),
                            sizeof addr);
}

// Sends the bytes, closes the sending side and reads until the server closes.
void exchange(int fd, const std::uint8_t* data, std::size_t size) {
    std::size_t sent = 0;
    char buffer[65536];
    bool open = true;
    if (size == 0) ::shutdown(fd, SHUT_WR);
    while (open) {
        pollfd p{fd, static_cast<short>(POLLIN | (sent < size ? POLLOUT : 0)), 0};
        const int ready = ::poll(&p, 1, kReplyWaitMs);
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) break;  // a server that holds on: the client gives up
        if (p.revents & POLLOUT) {
            const ssize_t n = ::send(fd, data + sent, size - sent, MSG_NOSIGNAL);
            if (n > 0) sent += static_cast<std::size_t>(n);
            if (sent == size || n < 0) ::shutdown(fd, SHUT_WR);
            if (n < 0) sent = size;
        }
        if (p.revents & (POLLIN | POLLHUP | POLLERR)) open = ::recv(fd, buffer, sizeof buffer, 0) > 0;
    }
    ::close(fd);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The first byte chooses the front end: the local socket, the TCP data port or the reader port.
    if (size < 1) return 0;
    Served& s = served();
    const int target = data[0] % 3;
    const int fd = target == 0 ? connect_local(s.path) : connect_tcp(target == 1 ? s.tcp.data_port() : s.tcp.reader_port());
    exchange(fd, data + 1, size - 1);
    s.nc.clear_faults();
    return 0;
}
