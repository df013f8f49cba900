// The TCP front end under clients that misbehave: its connections are capped,
// the longest idle making room for a new one, also when ncsim runs out of
// descriptors; what a connection held open on the NC goes with it.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <csignal>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "ncwire/codes.h"
#include "sim/nc.h"
#include "sim/tests/sim_test_util.h"
#include "sim/tests/zpk_test_util.h"
#include "sim/zpk_server.h"

namespace {

using sim::ZpkServer;
using simtest::start_on_free_port;
// Upper bound in milliseconds on each poll for an answer or a close; poll returns as soon as
// something arrives, so only a failing case waits this long.
constexpr int kPromptMs = 3000;
constexpr std::uint16_t kReadItem = 513, kOpenFolder = 257;
constexpr int kStatusItemMajor = 35, kStatusItemMinor = 10;

// Connects to the loopback address and returns a descriptor the caller must close, or -1 when
// either the socket or the connect fails.
int connect_tcp(int port) {
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<std::uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Builds a zero-filled frame: bytes 0-1 hold the length without the length field itself, bytes 2-3
// the command, both in host byte order. A 64-byte request thus carries 62. size must be at least
// 4, or the copies run past the buffer; callers put their arguments at offset 32.
std::vector<std::uint8_t> request(std::uint16_t command, std::size_t size) {
    std::vector<std::uint8_t> f(size, 0);
    const auto length = static_cast<std::uint16_t>(size - 2);
    std::memcpy(f.data(), &length, 2);
    std::memcpy(f.data() + 2, &command, 2);
    return f;
}

// One read of the operating state on a fresh connection; true when it is answered in time.
bool read_answered(int port) {
    auto f = request(kReadItem, 64);
    const std::int32_t fields[4] = {kStatusItemMajor, kStatusItemMinor, 1, 0};
    std::memcpy(f.data() + 32, fields, sizeof fields);
    const int fd = connect_tcp(port);
    if (fd < 0) return false;
    // MSG_NOSIGNAL turns a connection the server has already closed into a failed send; otherwise
    // SIGPIPE would end the whole test program.
    bool answered = ::send(fd, f.data(), f.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(f.size());
    pollfd p{fd, POLLIN, 0};
    std::uint8_t head[2];
    // Two bytes are enough to show that an answer came; its content is not checked. poll also
    // reports a hang-up, so the recv has to confirm real data.
    answered = answered && ::poll(&p, 1, kPromptMs) == 1 && ::recv(fd, head, 2, MSG_WAITALL) == 2;
    ::close(fd);
    return answered;
}

// True when the server has closed the connection (the next read sees its end).
bool closed_by_server(int fd) {
    pollfd p{fd, POLLIN, 0};
    char c;
    // Only an orderly end gives 0 here. Unread data gives 1 and a reset gives -1, and both count
    // as not closed.
    return ::poll(&p, 1, kPromptMs) == 1 && ::recv(fd, &c, 1, MSG_DONTWAIT) == 0;
}

TEST(TcpFrontEnd, AFullTableClosesTheLongestIdleConnectionForANewOne) {
    sim::Nc nc(simtest::machine(1));
    // Declared after nc and therefore destroyed before it, so the NC outlives the server built on
    // it.
    ZpkServer server(nc);
    start_on_free_port(server);
    const int first = connect_tcp(server.data_port());
    ASSERT_GE(first, 0);
    // The pause makes the first connection clearly older than the ones that follow, so which one
    // is longest idle is not in doubt.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::vector<int> idle;
    // Together with the first connection these fill the table exactly: with a cap of 4, three
    // would be opened here. The read that follows is then the one connection too many.
    for (std::size_t i = 0; i + 1 < ZpkServer::kMaxConnections; ++i) idle.push_back(connect_tcp(server.reader_port()));
    EXPECT_TRUE(read_answered(server.data_port())) << "a new connection is served while the table is full";
    EXPECT_TRUE(closed_by_server(first)) << "the longest idle connection made room";
    for (int fd : idle) ::close(fd);
    ::close(first);
}

// A flood above the cap leaves a client whose request is under way alone.
TEST(TcpFrontEnd, AFloodAboveTheCapLeavesARequestInFlightAlone) {
    sim::Nc nc(simtest::machine(1));
    ZpkServer server(nc);
    start_on_free_port(server);
    auto f = request(kReadItem, 64);
    const std::int32_t fields[4] = {kStatusItemMajor, kStatusItemMinor, 1, 0};
    std::memcpy(f.data() + 32, fields, sizeof fields);
    const int established = connect_tcp(server.data_port());
    ASSERT_GE(established, 0);
    // A client: one read answered, and the first bytes of the next.
    std::vector<std::uint8_t> first(2048);
    ASSERT_EQ(::send(established, f.data(), f.size(), MSG_NOSIGNAL), static_cast<ssize_t>(f.size()));
    pollfd answered{established, POLLIN, 0};
    ASSERT_EQ(::poll(&answered, 1, kPromptMs), 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // Empties the first answer from the socket after the pause has let it arrive whole; leftover
    // bytes would otherwise pass for the answer to the second request below.
    ASSERT_GT(::recv(established, first.data(), first.size(), MSG_DONTWAIT), 0);
    // 20 of the 64 bytes stop short of the arguments at offset 32, so the server cannot answer yet
    // and the request stays under way during the flood.
    ASSERT_EQ(::send(established, f.data(), 20, MSG_NOSIGNAL), 20);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::vector<int> flood;
    // With the established client this makes nine connections more than the cap, so room has to be
    // made repeatedly.
    for (std::size_t i = 0; i < ZpkServer::kMaxConnections + 8; ++i) flood.push_back(connect_tcp(server.reader_port()));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // The remaining 44 bytes complete the request, which can be answered only if the server kept
    // both the connection and the 20 bytes received earlier.
    ASSERT_EQ(::send(established, f.data() + 20, f.size() - 20, MSG_NOSIGNAL), static_cast<ssize_t>(f.size() - 20));
    pollfd p{established, POLLIN, 0};
    std::uint8_t head[2];
    ASSERT_EQ(::poll(&p, 1, kPromptMs), 1);
    EXPECT_EQ(::recv(established, head, 2, MSG_WAITALL), 2) << "the request in flight was answered";
    for (int fd : flood) ::close(fd);
    ::close(established);
}

TEST(TcpFrontEnd, AConnectionThatGoesGivesBackItsListingWhateverTheFaults) {
    sim::Nc nc(simtest::machine(1));
    ZpkServer server(nc);
    start_on_free_port(server);
    ASSERT_EQ(nc.put_file("M01:\\PRG\\USER\\1", "%"), sim::kOk);
    auto open = request(kOpenFolder, 288);
    const char folder[] = "M01:\\PRG\\USER\\";
    // sizeof includes the terminating NUL, so the path is ended inside the frame.
    std::memcpy(open.data() + 32, folder, sizeof folder);
    const int fd = connect_tcp(server.data_port());
    ASSERT_EQ(::send(fd, open.data(), open.size(), MSG_NOSIGNAL), static_cast<ssize_t>(open.size()));
    std::uint8_t head[2];
    pollfd p{fd, POLLIN, 0};
    ASSERT_EQ(::poll(&p, 1, kPromptMs), 1);
    // Waiting for the answer ensures that the folder request has been handled before the fault is
    // set and the connection dropped.
    ASSERT_EQ(::recv(fd, head, 2, MSG_WAITALL), 2);
    // Every file call now fails, as the close would if the connection's handle were closed like a call.
    nc.inject(sim::Fault{sim::Fault::Kind::time_out, -1, sim::kTimeOut, -1});
    ::close(fd);
    // Gives the server time to notice the closed connection and release its listing while the
    // fault is still active.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // The checks below make file calls of their own, which the fault would also fail.
    nc.clear_faults();
    int handle = 0;
    ASSERT_EQ(nc.open_directory(folder, handle), sim::kOk);
    // Relies on handles being numbered in sequence: if this open got 2, the connection's listing
    // had 1, and closing 1 must now be refused as unknown.
    EXPECT_EQ(nc.close_directory(handle - 1), sim::kBadHandle) << "the gone connection's listing was released";
    nc.close_directory(handle);
}

TEST(TcpFrontEnd, OutOfDescriptorsTheLongestIdleConnectionMakesRoom) {
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    // The server runs in a child process so that the lowered descriptor limit does not touch the
    // test, which itself holds over 40 sockets.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        sim::Nc nc(simtest::machine(1));
        ZpkServer server(nc);
        std::string error;
        int port = 0;
        // Starts from a port derived from the process id, so parallel runs seldom collide, and
        // steps by 7 until one can be used: id 12345 tries 42345, then 42352. The port stays 0 if
        // none works.
        for (int p = 30000 + ::getpid() % 20000; port == 0 && p < 64000; p += 7) {
            if (server.start(p, error)) port = server.data_port();
        }
        const rlimit few{32, 32};
        ::setrlimit(RLIMIT_NOFILE, &few);
        // Sent only after the limit is set, so the parent cannot connect before it applies.
        [[maybe_unused]] const auto n = ::write(ready[1], &port, sizeof port);
        // The child must never return into the test body; it sleeps here until the parent kills
        // it.
        for (;;) ::pause();
    }
    int port = 0;
    ASSERT_EQ(::read(ready[0], &port, sizeof port), static_cast<ssize_t>(sizeof port));
    ASSERT_NE(port, 0);
    std::vector<int> idle;
    // 40 connections exceed the child's 32 descriptors, some of which are already taken by its
    // standard streams, the pipe and the server's own sockets. A connect can succeed before the
    // server accepts it, because the kernel queues it.
    for (int i = 0; i < 40; ++i) idle.push_back(connect_tcp(port));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_TRUE(read_answered(port));
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    for (int fd : idle) ::close(fd);
    ::close(ready[0]);
    ::close(ready[1]);
}

}  // namespace
