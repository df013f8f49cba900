// platform/testing/foreign_listener.h
// A TCP listener of another local user, for the tests of what a client of
// this user does when someone else listens where its server should: a child
// process that becomes that user before it makes its socket (the socket
// tables name the user who made a socket), listens, and takes every
// connection. Only root can become another user.
#pragma once
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace platform_testing {

// The unprivileged user of the test machine.
constexpr uid_t kOtherUser = 65534;

class ForeignListener {
public:
    // Listens at address:port ("0.0.0.0", "::", "127.1.2.3"; port 0 for a
    // free one) as uid; listening() says whether it does.
    ForeignListener(const std::string& address, std::uint16_t port, uid_t uid = kOtherUser) {
        int ready[2], heard[2];
        if (::pipe(ready) != 0) return;
        if (::pipe2(heard, O_NONBLOCK) != 0) {
            ::close(ready[0]);
            ::close(ready[1]);
            return;
        }
        m_pid = ::fork();
        if (m_pid == 0) {
            ::close(ready[0]);
            ::close(heard[0]);
            Serve(address, port, uid, ready[1], heard[1]);
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(heard[1]);
        m_heard = heard[0];
        std::uint16_t bound = 0;
        if (m_pid > 0 && ::read(ready[0], &bound, sizeof bound) == static_cast<ssize_t>(sizeof bound)) m_port = bound;
        ::close(ready[0]);
    }
    ~ForeignListener() {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
        if (m_heard >= 0) ::close(m_heard);
    }
    ForeignListener(const ForeignListener&) = delete;
    ForeignListener& operator=(const ForeignListener&) = delete;

    bool listening() const { return m_port != 0; }
    std::uint16_t port() const { return m_port; }
    // Connections taken, and receives that brought bytes, so far.
    int connections() { return Drain(), m_connections; }
    int receives() { return Drain(), m_receives; }

private:
    static void Serve(const std::string& address, std::uint16_t port, uid_t uid, int ready, int heard) {
        if (::setgid(uid) != 0 || ::setuid(uid) != 0) return;
        const bool v6 = address.find(':') != std::string::npos;
        const int fd = ::socket(v6 ? AF_INET6 : AF_INET, SOCK_STREAM, 0);
        if (fd < 0) return;
        const int on = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_storage storage{};
        socklen_t length = 0;
        if (v6) {
            auto* a = reinterpret_cast<sockaddr_in6*>(&storage);
            a->sin6_family = AF_INET6;
            a->sin6_port = htons(port);
            if (::inet_pton(AF_INET6, address.c_str(), &a->sin6_addr) != 1) return;
            const int off = 0;  // IPv4 connections too, as a dual-stack server takes them
            ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &off, sizeof off);
            length = sizeof *a;
        } else {
            auto* a = reinterpret_cast<sockaddr_in*>(&storage);
            a->sin_family = AF_INET;
            a->sin_port = htons(port);
            if (::inet_pton(AF_INET, address.c_str(), &a->sin_addr) != 1) return;
            length = sizeof *a;
        }
        if (::bind(fd, reinterpret_cast<sockaddr*>(&storage), length) != 0 || ::listen(fd, 16) != 0) return;
        length = sizeof storage;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&storage), &length);
        const std::uint16_t bound = ntohs(v6 ? reinterpret_cast<sockaddr_in6*>(&storage)->sin6_port
                                             : reinterpret_cast<sockaddr_in*>(&storage)->sin_port);
        if (::write(ready, &bound, sizeof bound) != static_cast<ssize_t>(sizeof bound)) return;
        // Takes connections and reports, a mark each, every connection ('c')
        // and every receive ('b'); answers nothing.
        std::vector<pollfd> fds{{fd, POLLIN, 0}};
        for (;;) {
            if (::poll(fds.data(), fds.size(), -1) < 0) return;
            for (std::size_t i = 0; i < fds.size(); ++i) {
                if ((fds[i].revents & (POLLIN | POLLHUP)) == 0) continue;
                if (i == 0) {
                    const int c = ::accept(fd, nullptr, nullptr);
                    if (c >= 0) {
                        fds.push_back({c, POLLIN, 0});
                        [[maybe_unused]] const auto w = ::write(heard, "c", 1);
                    }
                    continue;
                }
                char buffer[4096];
                const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
                if (n > 0) {
                    [[maybe_unused]] const auto w = ::write(heard, "b", 1);
                } else {
                    ::close(fds[i].fd);
                    fds[i].fd = -1;  // poll skips it
                }
            }
        }
    }
    void Drain() {
        char marks[64];
        ssize_t n = 0;
        while (m_heard >= 0 && (n = ::read(m_heard, marks, sizeof marks)) > 0) {
            for (ssize_t i = 0; i < n; ++i) ++(marks[i] == 'c' ? m_connections : m_receives);
        }
    }

    pid_t m_pid = -1;
    int m_heard = -1;
    std::uint16_t m_port = 0;
    int m_connections = 0;
    int m_receives = 0;
};

}  // namespace platform_testing
