// Who listens at a TCP address, read from the system's socket tables against
// listeners the test makes: this user's and another user's, on the address
// itself and on every address.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "platform/tcp_listener.h"
#include "platform/testing/foreign_listener.h"

namespace {

using platform::net::TcpListener;
using platform_testing::ForeignListener;
using platform_testing::kOtherUser;

// A loopback address of this test process's own, so that test programs
// running side by side do not meet.
std::string OwnLoopback(std::uint8_t (&parts)[4]) {
    const unsigned pid = static_cast<unsigned>(::getpid());
    parts[0] = 127;
    parts[1] = static_cast<std::uint8_t>(200 + pid % 50);
    parts[2] = static_cast<std::uint8_t>(pid / 256 % 256);
    parts[3] = static_cast<std::uint8_t>(1 + pid % 254);
    return std::to_string(parts[0]) + "." + std::to_string(parts[1]) + "." + std::to_string(parts[2]) + "." +
           std::to_string(parts[3]);
}

TEST(TcpListener, ThisUsersListenerOnTheAddressIsOwnAndNoneIsNobodys) {
    std::uint8_t address[4];
    const std::string text = OwnLoopback(address);
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(fd, 0);
    sockaddr_in bound{};
    bound.sin_family = AF_INET;
    ASSERT_EQ(::inet_pton(AF_INET, text.c_str(), &bound.sin_addr), 1);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&bound), sizeof bound), 0);
    socklen_t length = sizeof bound;
    ASSERT_EQ(::getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &length), 0);
    const std::uint16_t port = ntohs(bound.sin_port);
    // Bound but not listening: nobody takes a connection there yet.
    EXPECT_EQ(platform::net::FindTcpListener(address, port).found, TcpListener::Found::None);
    EXPECT_FALSE(platform::net::ListenerIsOwn(address, port));

    ASSERT_EQ(::listen(fd, 4), 0);
    const TcpListener listener = platform::net::FindTcpListener(address, port);
    EXPECT_EQ(listener.found, TcpListener::Found::Listening);
    EXPECT_EQ(listener.uid, ::geteuid());
    EXPECT_TRUE(platform::net::ListenerIsOwn(address, port));
    // The same port on the next address is another address: nobody there.
    std::uint8_t next[4] = {address[0], address[1], address[2], static_cast<std::uint8_t>(address[3] ^ 1)};
    EXPECT_EQ(platform::net::FindTcpListener(next, port).found, TcpListener::Found::None);
    ::close(fd);
    EXPECT_EQ(platform::net::FindTcpListener(address, port).found, TcpListener::Found::None);
}

// Another user's listener takes a connection to the address whether it is
// bound to the address itself or to every address, over IPv4 or IPv6.
TEST(TcpListener, AnotherUsersListenerThatTakesTheAddressIsNamedAsTheirs) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root can listen as another user here";
    std::uint8_t address[4];
    const std::string text = OwnLoopback(address);
    for (const std::string& bound : {text, std::string("0.0.0.0"), std::string("::"), "::ffff:" + text}) {
        ForeignListener other(bound, 0);
        ASSERT_TRUE(other.listening()) << bound;
        const TcpListener listener = platform::net::FindTcpListener(address, other.port());
        EXPECT_EQ(listener.found, TcpListener::Found::Listening) << bound;
        EXPECT_EQ(listener.uid, kOtherUser) << bound;
        EXPECT_FALSE(platform::net::ListenerIsOwn(address, other.port())) << bound;
    }
}

}  // namespace
