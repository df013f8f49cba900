// outside/logviewer/logviewer.cpp
#include "outside/logviewer/logviewer.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace logviewer {

// Turns a viewer title into a socket path, connects a datagram socket to it in find() and passes
// records through that socket in send(). The descriptor is the only state: while it is -1, send()
// returns at once, so a successful find() must come first.
constexpr std::int32_t kDataKind = 5;

std::string socket_path(std::string_view title) {
    std::string name;
    for (const char c : title) name += (c == '/' || c == ' ') ? '_' : c;
    const char* run = std::getenv("XDG_RUNTIME_DIR");
    if (run && *run) return std::string(run) + "/axiotune-" + name + ".sock";
    return "/tmp/axiotune-" + std::to_string(::getuid()) + "-" + name + ".sock";
}

Sender::~Sender() {
    if (m_fd >= 0) ::close(m_fd);
}

bool Sender::find(std::string_view title) {
    // The old connection is dropped first, so a failed lookup leaves found() false.
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
    const std::string path = socket_path(title);
    sockaddr_un address{};
    // A path that exactly fills sun_path is refused too, which keeps room for the closing zero
    // left by the zeroed address.
    if (path.size() >= sizeof address.sun_path) return false;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.data(), path.size());
    const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return false;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return false;
    }
    m_fd = fd;
    return true;
}

void Sender::send(int tag, int level, std::string_view text) {
    if (m_fd < 0) return;
    while (!text.empty() && static_cast<unsigned char>(text.back()) <= 0x20) text.remove_suffix(1);
    std::string record(12, '\0');
    const std::int32_t head[3] = {kDataKind, tag, level};
    // Three int32 values fill the 12 header bytes, in the machine's own byte order.
    std::memcpy(record.data(), head, sizeof head);
    record.append(text);
    // A viewer that has gone or is busy loses the record, never the caller's time.
    (void)::send(m_fd, record.data(), record.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
}

}  // namespace logviewer
