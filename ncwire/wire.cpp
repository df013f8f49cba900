// ncwire/wire.cpp
#include "ncwire/wire.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "platform/paths.h"

namespace sim::wire {
namespace {

// Appends the low `bytes` bytes of v, lowest first, whatever the byte order of the host: 0x1234 in
// 4 bytes goes out as 34 12 00 00.
void put_le(std::string& s, std::uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

std::uint64_t get_le(const char* p, int bytes) {
    std::uint64_t v = 0;
    // The step through unsigned char matters: a plain char of 0xFF may be negative and would
    // spread ones over all the higher bytes.
    for (int i = 0; i < bytes; ++i) v |= static_cast<std::uint64_t>(static_cast<unsigned char>(p[i])) << (8 * i);
    return v;
}

bool wait_for(int fd, short events, int timeout_ms) {
    pollfd p{fd, events, 0};
    for (;;) {
        const int r = ::poll(&p, 1, timeout_ms);
        // A hang-up counts as ready, so that the caller still reads what the peer sent before
        // closing and then learns of the end from recv itself.
        if (r > 0) return (p.revents & (events | POLLHUP)) != 0 && !(p.revents & (POLLERR | POLLNVAL));
        if (r == 0) return false;
        // A signal only interrupts the wait, which then starts again with the full time-out.
        if (errno != EINTR) return false;
    }
}

}  // namespace

// The header starts as 32 zero bytes with the command at offset 2. The length word stays zero
// until frame() fills it in, as the size is not known before the last field.
Writer::Writer(std::uint16_t command) : m_data(kHeader, '\0') {
    m_data[2] = static_cast<char>(command & 0xFF);
    m_data[3] = static_cast<char>(command >> 8);
}

// The status goes into header bytes 4 to 7, not among the fields, so a reply's first field is
// still at offset 32. 0x8202000A is stored as 0A 00 02 82.
Writer Writer::reply(std::uint16_t command, std::int32_t status) {
    Writer w(command);
    const auto u = static_cast<std::uint32_t>(status);
    for (int i = 0; i < 4; ++i) w.m_data[4 + i] = static_cast<char>((u >> (8 * i)) & 0xFF);
    return w;
}

Writer& Writer::i32(std::int32_t v) {
    put_le(m_data, static_cast<std::uint32_t>(v), 4);
    return *this;
}

Writer& Writer::i64(std::int64_t v) {
    put_le(m_data, static_cast<std::uint64_t>(v), 8);
    return *this;
}

Writer& Writer::bytes(const std::string& b) {
    put_le(m_data, b.size(), 4);
    m_data += b;
    return *this;
}

std::string Writer::frame() const {
    if (m_data.size() > kMaxFrame) return {};
    std::string f = m_data;
    // The length word does not count itself: a request with one i32 is 36 bytes and carries 34.
    // The size check above also keeps this value within 16 bits. The work is done on a copy, so
    // the writer can still take more fields afterwards.
    const auto length = static_cast<std::uint16_t>(f.size() - 2);
    f[0] = static_cast<char>(length & 0xFF);
    f[1] = static_cast<char>(length >> 8);
    return f;
}

Reader::Reader(const std::string& frame) : m_frame(frame) {
    // The length word must match the size exactly; a frame with missing or surplus bytes is
    // refused and its command and status stay 0.
    if (m_frame.size() < kHeader || get_le(m_frame.data(), 2) + 2 != m_frame.size()) {
        m_ok = false;
        return;
    }
    m_command = static_cast<std::uint16_t>(get_le(m_frame.data() + 2, 2));
    m_status = static_cast<std::int32_t>(static_cast<std::uint32_t>(get_le(m_frame.data() + 4, 4)));
}

// Hands out the next n bytes and moves past them. A failure is kept: once a field does not fit,
// each later read fails too, so a caller can read all its fields and ask ok() once. The pointer
// leads into m_frame and holds only as long as the reader does.
bool Reader::take(std::size_t n, const char*& p) {
    // Compared by subtraction, so that a huge n cannot overflow a sum. The difference cannot wrap,
    // because m_pos starts at 32 in a frame of at least 32 bytes and never passes the end.
    if (!m_ok || m_frame.size() - m_pos < n) {
        m_ok = false;
        return false;
    }
    p = m_frame.data() + m_pos;
    m_pos += n;
    return true;
}

std::int32_t Reader::i32() {
    const char* p = nullptr;
    return take(4, p) ? static_cast<std::int32_t>(static_cast<std::uint32_t>(get_le(p, 4))) : 0;
}

std::int64_t Reader::i64() {
    const char* p = nullptr;
    return take(8, p) ? static_cast<std::int64_t>(get_le(p, 8)) : 0;
}

std::string Reader::bytes() {
    const char* p = nullptr;
    if (!take(4, p)) return {};
    const auto n = static_cast<std::size_t>(get_le(p, 4));
    // The length comes from the peer, so take() checks it against the bytes left before a string
    // of that size is built.
    if (!take(n, p)) return {};
    return std::string(p, n);
}

bool send_frame(int fd, const std::string& frame, int timeout_ms) {
    std::size_t sent = 0;
    while (sent < frame.size()) {
        if (!wait_for(fd, POLLOUT, timeout_ms)) return false;
        // A stream socket may accept only part of the frame, hence the loop from `sent`.
        // MSG_NOSIGNAL turns a closed peer into an error return where SIGPIPE would otherwise end
        // the process.
        const ssize_t n = ::send(fd, frame.data() + sent, frame.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n <= 0) return false;
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

bool receive_frame(int fd, std::string& frame, int timeout_ms) {
    frame.clear();
    std::size_t want = 2;
    char buffer[4096];
    while (frame.size() < want) {
        if (!wait_for(fd, POLLIN, timeout_ms)) return false;
        // Asks for no more than this frame still lacks, so the start of a following frame stays in
        // the socket.
        const ssize_t n = ::recv(fd, buffer, std::min(sizeof buffer, want - frame.size()), 0);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n <= 0) return false;
        frame.append(buffer, static_cast<std::size_t>(n));
        // The first two bytes tell the rest: a length word of 34 raises `want` from 2 to 36. Sizes
        // below the header or above kMaxFrame end the read before any more is collected.
        if (want == 2 && frame.size() == 2) {
            want = 2 + static_cast<std::size_t>(get_le(frame.data(), 2));
            if (want < kHeader || want > kMaxFrame) return false;
        }
    }
    return true;
}

namespace {

// FNV-1a of a text.
std::uint64_t fnv1a(const std::string& text) {
    constexpr std::uint64_t kFnvOffset = 14695981039346656037ull;
    constexpr std::uint64_t kFnvPrime = 1099511628211ull;
    std::uint64_t hash = kFnvOffset;
    for (const char c : text) hash = (hash ^ static_cast<unsigned char>(c)) * kFnvPrime;
    return hash;
}

// The program folder as one text whichever way it was written: the same in
// every program of the installation.
std::string folder_text(const std::filesystem::path& program_folder) {
    std::filesystem::path folder_path = program_folder.lexically_normal();
    // "/opt/sim/" keeps its final slash when normalized and would hash differently from
    // "/opt/sim"; the parent path drops it. This works on the text alone, so links in the path are
    // not resolved.
    if (!folder_path.has_filename() && folder_path.has_parent_path()) folder_path = folder_path.parent_path();
    return folder_path.string();
}

}  // namespace

std::string default_socket_path(const std::filesystem::path& program_folder) {
    // A hash of the folder: short enough for a socket address.
    const std::uint64_t hash = fnv1a(folder_text(program_folder));
    char folder[17];
    std::snprintf(folder, sizeof folder, "%016llx", static_cast<unsigned long long>(hash));
    if (const char* run = std::getenv("XDG_RUNTIME_DIR"); run && *run) {
        return std::string(run) + "/axiotune-ncsim-" + folder + ".sock";
    }
    return private_socket_folder() + "/" + folder + ".sock";
}

std::string default_tcp_address(const std::filesystem::path& program_folder, unsigned user) {
    // 127.A.B.C: A and C from 1 to 254, B from 0 to 255, so that no address
    // ends in 0 or 255 and none lies in 127.0.x.x, where other local services sit.
    constexpr unsigned kInnerValues = 254;
    // The zero byte keeps folder and user apart: without it, folder "/a1" with user 2 and folder
    // "/a" with user 12 would give the same text. The hash is then used up digit by digit: a hash
    // of 1000000 gives last 3, middle 97 and second 16, so 127.16.97.3.
    std::uint64_t hash = fnv1a(folder_text(program_folder) + '\0' + std::to_string(user));
    const unsigned last = 1 + static_cast<unsigned>(hash % kInnerValues);
    hash /= kInnerValues;
    const unsigned middle = static_cast<unsigned>(hash % 256);
    hash /= 256;
    const unsigned second = 1 + static_cast<unsigned>(hash % kInnerValues);
    return "127." + std::to_string(second) + "." + std::to_string(middle) + "." + std::to_string(last);
}

std::string private_socket_folder() { return "/tmp/axiotune-ncsim-" + std::to_string(::getuid()); }

bool make_private_folder(const std::string& folder, std::string& error) {
    constexpr mode_t kOwnerOnly = 0700;
    if (::mkdir(folder.c_str(), kOwnerOnly) != 0 && errno != EEXIST) {
        error = "cannot make " + folder + ": " + std::strerror(errno);
        return false;
    }
    // Checked as it stands, whoever made it: lstat, so that a link another
    // user put there is not followed.
    struct stat st {};
    if (::lstat(folder.c_str(), &st) != 0) {
        error = "cannot check " + folder + ": " + std::strerror(errno);
        return false;
    }
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::getuid() || (st.st_mode & 077) != 0) {
        error = folder + " is not a folder of this user's alone (mode 0700): another user may have made it";
        return false;
    }
    return true;
}

std::string socket_path(const std::string& configured) {
    if (const char* env = std::getenv("AXIOTUNE_NCSIM_SOCKET"); env && *env) return env;
    if (!configured.empty()) return configured;
    return default_socket_path(platform::fs::program_dir());
}

Client::~Client() { close(); }

void Client::close() {
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
}

bool Client::transact(const std::string& request, std::string& reply, int timeout_ms) {
    if (m_fd < 0) {
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        // The path needs room for its closing zero as well, so one that just fills sun_path is
        // refused, not cut to another name.
        if (m_path.size() >= sizeof addr.sun_path) return false;
        std::memcpy(addr.sun_path, m_path.c_str(), m_path.size() + 1);
        m_fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (m_fd < 0) return false;
        ucred peer{};
        socklen_t length = sizeof peer;
        // The peer's user is checked before the first byte is sent, and a server of another user
        // is dropped like a failed connect.
        if (::connect(m_fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0 ||
            ::getsockopt(m_fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 || peer.uid != ::getuid()) {
            close();
            return false;
        }
    }
    if (!send_frame(m_fd, request, timeout_ms) || !receive_frame(m_fd, reply, timeout_ms)) {
        // After a failure the stream may hold half a frame or a late reply, which the next request
        // would take for its own. Closing discards it, and the next call connects afresh.
        close();
        return false;
    }
    return true;
}

}  // namespace sim::wire
