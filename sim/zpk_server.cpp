// sim/zpk_server.cpp
#include "sim/zpk_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "ncwire/codes.h"
#include "platform/codec.h"
#include "platform/tcp_listener.h"
#include "sim/accept_pause.h"
#include "sim/item_map.h"
#include "sim/nc.h"
#include "zpklink/frame.h"
#include "zpklink/frame_layout.h"

namespace sim {
namespace {

using zpklink::frame::Frame;
namespace frame = zpklink::frame;

namespace layout = zpklink::layout;

constexpr int kToNc = 1, kFromNc = 2, kFolder = 4, kSram = 5;  // transfer modes
constexpr std::size_t kTransferBytes = 750;  // bytes per transfer block
constexpr std::size_t kListingBytes = 30000;  // entry bytes per listing reply
constexpr std::size_t kPathField = 256;
constexpr std::size_t kAlarmChars = 255, kBlockChars = 1024;  // of the texts the NC reports
constexpr std::int32_t kNoBlock = 1;                         // no program runs there
constexpr std::uint16_t kRecordValid = 3;                    // a mirror record's state with a value

constexpr std::int32_t kUnknownCommand = kBadArgument;
constexpr std::size_t kTextMax = 254;          // characters of a text value in a frame
constexpr std::size_t kProgramNameField = 256;

// The reader's mirror of the NC data area: 28-byte records from offset 16, one
// per NC index, then a fixed value slot per index.
constexpr std::size_t kCacheArea = 13312;
constexpr std::size_t kRecordsAt = 16, kRecordSize = 28;
constexpr int kMirrorItems = 48;
constexpr std::size_t kValueSlot = 240;
constexpr std::size_t kValuesAt = kRecordsAt + kRecordSize * kMirrorItems;
static_assert(kValuesAt + kValueSlot * kMirrorItems <= kCacheArea);
constexpr int kMaxRegistrations = 64;
constexpr std::int32_t kRefusedIndex = -1;

// The item's own type on the TCP controller; registers and families without a
// row of their own are 32-bit words.
int native_type(int major, int minor) {
    const auto ref = find_item(1, major, minor);
    if (!ref || ref->item < 0) return 3;
    const auto cls = item_class(1, ref->variant, ref->item);
    return cls ? cls->type : 3;
}

// An item's value as the controller keeps it, with the type it keeps it in.
// A parameter kept as text that holds a number is decimal text (type 17):
// read as text it gives the same characters, read as a number the client
// parses it, as a controller's numeric parameters read either way.
std::int32_t kept_value(Nc& nc, int system, int axis, int major, int minor, Datum& d, int& type) {
    type = native_type(major, minor);
    if (type != 16) return nc.get_data(system, axis, major, minor, type, d);
    const std::int32_t rc = nc.get_data(system, axis, major, minor, 0, d);
    if (rc == kOk && !d.is_text) type = 17;
    return rc;
}

// An NC value in frame form; empty for a type the NC does not keep.
std::vector<std::uint8_t> frame_value(const Datum& d, int type) {
    std::vector<std::uint8_t> out;
    auto put = [&](const void* p, std::size_t n) {
        const auto* b = static_cast<const std::uint8_t*>(p);
        out.insert(out.end(), b, b + n);
    };
    switch (type) {
    case 1: { const auto v = static_cast<std::int8_t>(d.number); put(&v, 1); break; }
    case 2: { const auto v = static_cast<std::int16_t>(d.number); put(&v, 2); break; }
    case 3: { const auto v = static_cast<std::int32_t>(d.number); put(&v, 4); break; }
    case 16: case 17: case 18: {
        const std::string t = d.is_text ? d.text.substr(0, kTextMax) : std::to_string(d.number);
        const auto n = static_cast<std::int32_t>(t.size());
        put(&n, 4);
        put(t.data(), t.size());
        break;
    }
    default: break;
    }
    return out;
}

bool parse_base(const std::string& text, int base, long long& value) {
    std::string t;
    for (char c : text) {
        if (c != ' ') t.push_back(c);
    }
    if (t.empty()) return false;
    char* end = nullptr;
    errno = 0;
    value = std::strtoll(t.c_str(), &end, base);
    return errno == 0 && end && *end == '\0';
}

// The value of a write request (its frame form and bytes) as the NC takes
// it; false when the type carries nothing the NC can hold.
bool written_value(const Frame& f, int type, Datum& d, int& nc_type) {
    constexpr std::size_t at = layout::kWriteValue;
    auto text_at = [&](std::size_t length_at, std::size_t chars_at) {
        const auto n = static_cast<std::size_t>(std::clamp(f.I32(length_at), 0, static_cast<int>(kTextMax)));
        const auto bytes = f.Bytes(chars_at, n);
        // The library sends a text in its whole fixed field: the text ends at its first NUL.
        std::string text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        text.resize(strnlen(text.c_str(), text.size()));
        return text;
    };
    nc_type = 3;
    switch (type) {
    case 1: d = Datum::of(static_cast<std::int8_t>(f.U8(at))); return true;
    case 2: d = Datum::of(f.I16(at)); return true;
    case 3: d = Datum::of(f.I32(at)); return true;
    case 4: {
        std::int64_t v = 0;
        const auto bytes = f.Bytes(at, 8);
        std::memcpy(&v, bytes.data(), bytes.size());
        d = Datum::of(static_cast<long long>(v));
        return true;
    }
    case 5: {
        double v = 0;
        const auto bytes = f.Bytes(at, 8);
        std::memcpy(&v, bytes.data(), bytes.size());
        if (!(v > -9.2e18 && v < 9.2e18)) return false;
        d = Datum::of(static_cast<long long>(v));
        return true;
    }
    case 16:
        d = Datum::of(text_at(at, at + 4));
        nc_type = 16;
        return true;
    case 17: case 18: case 19: {
        long long v = 0;
        if (!parse_base(text_at(at, at + 4), type == 17 ? 10 : (type == 18 ? 16 : 2), v)) return false;
        d = Datum::of(v);
        return true;
    }
    case 20: {
        // A formatted number: the NC keeps the text without its padding.
        std::string t = text_at(at + 8, at + 12);
        t.erase(0, t.find_first_not_of(' '));
        t.erase(t.find_last_not_of(' ') + 1);
        d = Datum::of(t);
        nc_type = 16;
        return true;
    }
    default:
        return false;
    }
}

std::vector<std::uint8_t> reply(std::uint16_t command, std::int32_t status, std::size_t size = frame::kHeaderSize) {
    std::vector<std::uint8_t> bytes(std::max(size, frame::kHeaderSize), 0);
    Frame f(bytes);
    f.PutU16(frame::kOffsetLength, static_cast<std::uint16_t>(bytes.size() - 2));
    f.PutU16(frame::kOffsetCommand, command);
    f.PutI32(frame::kOffsetStatus, status);
    return bytes;
}

bool send_all(int fd, const std::vector<std::uint8_t>& bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        pollfd p{fd, POLLOUT, 0};
        if (::poll(&p, 1, 2000) <= 0) return false;
        const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return false;
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

// Why an address cannot be listened on. Any local user may listen on a
// loopback address first: the user is told that a program holds it and whose.
std::string why_not_listening(in_addr host, int port, int error) {
    std::uint8_t parts[4];
    std::memcpy(parts, &host.s_addr, sizeof parts);
    const platform::net::TcpListener holder = platform::net::FindTcpListener(parts, static_cast<std::uint16_t>(port));
    if (error != EADDRINUSE || holder.found != platform::net::TcpListener::Found::Listening) {
        return std::strerror(error);
    }
    if (holder.uid == ::geteuid()) return "another program of this user holds the address";
    const passwd* user = ::getpwuid(holder.uid);
    return "another program holds the address (a program of user " + std::to_string(holder.uid) +
           (user != nullptr ? std::string(" ") + user->pw_name : std::string()) + ", not this user's)";
}

int listen_loopback(in_addr host, int port, std::string& error) {
    // Non-blocking, so that the accept loop ends when no caller waits.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        error = std::string("no socket: ") + std::strerror(errno);
        return -1;
    }
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr = host;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, kListenBacklog) != 0) {
        const int why = errno;
        char shown[INET_ADDRSTRLEN] = {};
        ::inet_ntop(AF_INET, &host, shown, sizeof shown);
        error = std::string("cannot listen on ") + shown + ":" + std::to_string(port) + ": " +
                why_not_listening(host, port, why);
        ::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

struct ZpkServer::Client {
    Client(int socket, bool is_reader) : fd(socket), reader_port(is_reader), reader(area, frame::kRequestArea - 2, frame::kHeaderSize) {}
    ~Client() {
        if (fd >= 0) ::close(fd);
    }
    struct Mirror {
        bool used = false;
        int major = 0, minor = 0, system = 0, axis = 0;
        std::vector<std::uint8_t> sent;  // value bytes as the client holds them
        bool valid = false;              // the record's valid bits were sent
    };
    int fd;
    bool reader_port;
    std::chrono::steady_clock::time_point last_request = std::chrono::steady_clock::now();  // or connected
    std::chrono::steady_clock::time_point last_bytes = last_request;                        // the last bytes in
    bool answered = false;  // a client, not a stranger: it has had a request served
    std::uint8_t area[frame::kRequestArea] = {};
    frame::Reader reader;
    std::int16_t registration = -1;
    Mirror mirror[kMirrorItems];
    // Data port: the open listing and the file being transferred, if any.
    int listing = -1;
    std::string listing_folder;
    int file = -1;
    int file_mode = 0;
    // A folder copy: every file of the folder, joined, and how much was sent.
    std::string folder_data;
    std::size_t folder_sent = 0;
};

// The zero-terminated path of a request at an offset.
std::string path_at(const Frame& f, std::size_t offset) {
    const auto bytes = f.Bytes(offset, std::min(kPathField, f.capacity() > offset ? f.capacity() - offset : 0));
    std::string text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return text.substr(0, strnlen(text.c_str(), text.size()));
}

ZpkServer::~ZpkServer() { stop(); }

bool ZpkServer::start(int configured_port, std::string& error, const std::string& loopback_address) {
    if (configured_port < 1 || configured_port > 65532) {
        error = "port out of range";
        return false;
    }
    // Never beyond this machine.
    in_addr host{};
    if (::inet_pton(AF_INET, loopback_address.c_str(), &host) != 1 || (ntohl(host.s_addr) >> 24) != 127) {
        error = "not a loopback address: " + loopback_address;
        return false;
    }
    m_listen[0] = listen_loopback(host, configured_port + 2, error);
    if (m_listen[0] < 0) return false;
    m_listen[1] = listen_loopback(host, configured_port + 3, error);
    if (m_listen[1] < 0 || ::pipe2(m_wake, O_CLOEXEC) != 0) {
        for (int& fd : m_listen) {
            if (fd >= 0) ::close(fd);
            fd = -1;
        }
        if (error.empty()) error = std::string("no pipe: ") + std::strerror(errno);
        return false;
    }
    m_nDataPort = configured_port + 2;
    m_stop = false;
    m_thread = std::thread([this] { run(); });
    return true;
}

void ZpkServer::stop() {
    if (!m_thread.joinable()) return;
    m_stop = true;
    const char c = 0;
    [[maybe_unused]] const auto n = ::write(m_wake[1], &c, 1);
    m_thread.join();
    for (int* fd : {&m_listen[0], &m_listen[1], &m_wake[0], &m_wake[1]}) {
        ::close(*fd);
        *fd = -1;
    }
}

void ZpkServer::run() {
    Clients clients;
    while (!m_stop) {
        const bool accepting = std::chrono::steady_clock::now() >= m_acceptResume;
        std::vector<pollfd> fds{{accepting ? m_listen[0] : -1, POLLIN, 0},
                                {accepting ? m_listen[1] : -1, POLLIN, 0},
                                {m_wake[0], POLLIN, 0}};
        for (const auto& c : clients) fds.push_back({c->fd, POLLIN, 0});
        if (::poll(fds.data(), fds.size(), 1000) < 0 && errno != EINTR) break;
        if (fds[2].revents) break;
        for (std::size_t i = 3; i < fds.size(); ++i) {
            if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            Client& c = *clients[i - 3];
            const auto want = c.reader.Want();
            const ssize_t n = want.empty() ? 0 : ::recv(c.fd, want.data(), want.size(), 0);
            bool keep = n > 0;
            if (keep) {
                c.last_bytes = std::chrono::steady_clock::now();
                switch (c.reader.Advance(static_cast<std::size_t>(n))) {
                case frame::Reader::State::Complete:
                    keep = serve(c);
                    c.last_request = std::chrono::steady_clock::now();
                    c.answered = true;
                    break;
                case frame::Reader::State::Incomplete: break;
                default: keep = false; break;
                }
            }
            if (!keep) drop(c);
        }
        std::erase_if(clients, [](const std::unique_ptr<Client>& c) { return c->fd < 0; });
        for (int k = 0; k < 2; ++k) {
            if (fds[static_cast<std::size_t>(k)].revents & POLLIN) accept_connections(clients, k);
        }
    }
    for (auto& c : clients) drop(*c);
}

void ZpkServer::accept_connections(Clients& clients, int port) {
    for (;;) {
        const int fd = ::accept4(m_listen[port], nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            if (!out_of_descriptors(errno)) return;
            // No descriptor for the caller waiting: the longest idle connection
            // makes room; with none to close, accepting waits a moment instead of spinning.
            if (drop_longest_idle(clients)) continue;
            m_acceptResume = std::chrono::steady_clock::now() + kAcceptPause;
            return;
        }
        // Full: room for the new one, or the new one is refused.
        if (clients.size() >= kMaxConnections && !drop_longest_idle(clients)) {
            ::close(fd);
            continue;
        }
        clients.push_back(std::make_unique<Client>(fd, port == 1));
    }
}

bool ZpkServer::drop_longest_idle(Clients& clients) {
    // Idle connections go first, longest idle first; then those with a frame
    // under way that is not a request in flight.
    const auto now = std::chrono::steady_clock::now();
    std::vector<std::size_t> order;
    for (std::size_t i = 0; i < clients.size(); ++i) {
        const Client& c = *clients[i];
        if (c.reader.Received() == 0 || !c.answered || now - c.last_bytes >= kInFlight) order.push_back(i);
    }
    auto rank = [&](std::size_t i) { return clients[i]->reader.Received() > 0; };
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return rank(a) != rank(b) ? rank(a) < rank(b) : clients[a]->last_request < clients[b]->last_request;
    });
    for (const std::size_t i : order) {
        if (!rank(i) && bytes_waiting(clients[i]->fd)) continue;  // its next request is here already
        drop(*clients[i]);
        clients.erase(clients.begin() + static_cast<std::ptrdiff_t>(i));
        return true;
    }
    return false;
}

void ZpkServer::drop(Client& c) {
    if (c.fd < 0) return;
    // What the connection held open on the NC goes with it, whatever the injected faults.
    if (c.listing >= 0) m_nc.release_handle(c.listing);
    if (c.file >= 0) m_nc.release_handle(c.file);
    c.listing = c.file = -1;
    ::close(c.fd);
    c.fd = -1;
}

// One request of a file transfer: to the NC (mode 1: block 0 opens, blocks
// 1, 2, ... carry the bytes, the last one negated) or from it (mode 2: block 0
// opens, each further request gets the next bytes; -1 at offset 38 cancels).
std::vector<std::uint8_t> ZpkServer::transfer(Client& client, const zpklink::frame::Frame& in) {
    const int mode = in.I16(layout::kTransferMode) == kSram ? kFromNc : in.I16(layout::kTransferMode),
              block = in.I16(layout::kTransferBlock);
    if (mode == kFolder) return folder_transfer(client, in);
    auto finish = [&] {
        if (client.file >= 0) m_nc.close_file(client.file);
        client.file = -1;
        client.file_mode = 0;
    };
    if (block == 0) {
        finish();
        int handle = -1;
        std::int32_t rc = kBadArgument;
        if (mode == kToNc) rc = m_nc.create_file(path_at(in, layout::kTransferToPath), handle);
        if (mode == kFromNc) rc = m_nc.open_file(path_at(in, layout::kTransferFromPath), handle);
        if (rc == kOk) {
            client.file = handle;
            client.file_mode = mode;
        }
        return reply(layout::kTransfer, rc);
    }
    if (client.file < 0 || mode != client.file_mode) return reply(layout::kTransfer, kBadHandle);
    if (mode == kToNc) {
        const auto count = static_cast<std::size_t>(std::clamp<int>(in.I16(layout::kTransferCount), 0, static_cast<int>(kTransferBytes)));
        const auto bytes = in.Bytes(layout::kTransferData, count);
        std::size_t written = 0;
        const std::int32_t rc = m_nc.write_file(client.file, std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size()), written);
        if (rc != kOk || written != bytes.size()) {
            finish();
            return reply(layout::kTransfer, rc != kOk ? rc : kNoProgramArea);
        }
        if (block > 0) return reply(layout::kTransfer, 0);
        finish();
        return reply(layout::kTransfer, 1);
    }
    if (in.I16(layout::kTransferCancel) == -1) {
        finish();
        return reply(layout::kTransfer, 0);
    }
    std::string bytes;
    const std::int32_t rc = m_nc.read_file(client.file, kTransferBytes, bytes);
    if (rc != kOk) {
        finish();
        return reply(layout::kTransfer, rc);
    }
    const bool last = bytes.size() < kTransferBytes;
    if (last) finish();
    auto out = reply(layout::kTransfer, last ? 1 : 0, layout::kTransferData + bytes.size());
    Frame f(out);
    f.PutI16(layout::kTransferCancel, static_cast<std::int16_t>(bytes.size()));
    f.PutBytes(layout::kTransferData, bytes.data(), bytes.size());
    return out;
}

// A folder copy (mode 4): the folder's files joined in listing order, 750
// bytes a reply, the last with status 1; -1 at offset 38 cancels. Offsets 34
// and 36 of a reply come back in the next request: here the bytes sent so far.
std::vector<std::uint8_t> ZpkServer::folder_transfer(Client& client, const zpklink::frame::Frame& in) {
    if (in.I16(layout::kTransferCancel) == -1) {
        client.file_mode = 0;
        return reply(layout::kTransfer, 0);
    }
    if (client.file_mode != kFolder) {
        std::string folder = path_at(in, layout::kTransferFromPath);
        int handle = -1;
        if (const std::int32_t rc = m_nc.open_directory(folder, handle); rc != kOk) return reply(layout::kTransfer, rc);
        if (!folder.empty() && folder.back() != '\\') folder += '\\';
        client.folder_data.clear();
        client.folder_sent = 0;
        for (std::string name; m_nc.read_directory(handle, name) == kOk && !name.empty();) {
            if (const auto bytes = m_nc.get_file(folder + name)) client.folder_data += *bytes;
        }
        m_nc.close_directory(handle);
        client.file_mode = kFolder;
    }
    const std::size_t n = std::min(kTransferBytes, client.folder_data.size() - client.folder_sent);
    const bool last = client.folder_sent + n >= client.folder_data.size();
    auto out = reply(layout::kTransfer, last ? 1 : 0, layout::kTransferData + n);
    Frame f(out);
    f.PutI16(layout::kTransferBlock, static_cast<std::int16_t>(client.folder_sent / kTransferBytes + 1));
    f.PutI16(layout::kTransferCancel, static_cast<std::int16_t>(n));
    f.PutBytes(layout::kTransferData, client.folder_data.data() + client.folder_sent, n);
    client.folder_sent += n;
    if (last) {
        client.file_mode = 0;
        client.folder_data.clear();
    }
    return out;
}

bool ZpkServer::serve(Client& client) {
    const Frame in(std::span<std::uint8_t>(client.area, client.reader.Received()));
    client.reader.Reset();
    // A cut line ends the connection, as on the simulator's other front end:
    // the request fails at once on either route rather than after a
    // time-out here and at once there.
    if (m_nc.link_down()) return false;
    if (client.reader_port) return serve_reader(client, in);
    using Handler = std::vector<std::uint8_t> (ZpkServer::*)(Client&, const Frame&);
    static const std::map<std::uint16_t, Handler> kCommands{
        {layout::kReadItem, &ZpkServer::read_item},         {layout::kWriteItem, &ZpkServer::write_item},
        {layout::kSelectProgram, &ZpkServer::select},       {layout::kOpenFolder, &ZpkServer::open_folder},
        {layout::kReadListing, &ZpkServer::read_listing},   {layout::kDeleteFile, &ZpkServer::delete_file},
        {layout::kFreeSpace, &ZpkServer::free_space},       {layout::kTransfer, &ZpkServer::transfer},
        {layout::kPlc, &ZpkServer::plc},                    {layout::kAlarmMessage, &ZpkServer::alarm_message},
        {layout::kProgramBlock, &ZpkServer::program_block},
    };
    const auto it = kCommands.find(in.Command());
    return send_all(client.fd, it == kCommands.end() ? reply(in.Command(), kUnknownCommand) : (this->*it->second)(client, in));
}

// The reader port: a client's registration number at its first request,
// then its registrations or the changes of what it registered.
bool ZpkServer::serve_reader(Client& client, const Frame& in) {
    const std::uint16_t command = in.Command();
    if (command != layout::kPoll && command != layout::kRegister) return false;
    if (client.registration < 0) {
        client.registration = m_nNextRegistration;
        m_nNextRegistration = static_cast<std::int16_t>(m_nNextRegistration == 32767 ? 1 : m_nNextRegistration + 1);
    }
    std::vector<std::uint8_t> out = command == layout::kRegister ? register_items(client, in) : poll_changes(client);
    if (out.empty()) return false;
    Frame f(out);
    f.PutI16(layout::kRegistration, client.registration);
    f.PutI32(layout::kReaderWord, 0);
    return send_all(client.fd, out);
}

std::vector<std::uint8_t> ZpkServer::register_items(Client& client, const Frame& in) {
    auto out = reply(layout::kRegister, 0, layout::kRegisteredIndexes + 4 * kMaxRegistrations);
    Frame f(out);
    // Releases first, so that their indexes can be given again at once.
    const int releases = std::min<int>(in.U16(layout::kReleaseCount), kMaxRegistrations);
    for (int r = 0; r < releases; ++r) {
        const std::int32_t index = in.I32(layout::kReleaseIndexes + 4 * static_cast<std::size_t>(r));
        if (index >= 0 && index < kMirrorItems) client.mirror[index] = Client::Mirror{};
    }
    const int count = std::min<int>(in.U16(layout::kRegisterCount), kMaxRegistrations);
    for (int r = 0; r < count; ++r) {
        const std::size_t at = layout::kRegisterEntries + layout::kRegisterEntrySize * static_cast<std::size_t>(r);
        Client::Mirror m;
        m.used = true;
        m.major = in.I32(at + layout::kEntryMajor);
        m.minor = in.I32(at + layout::kEntryMinor);
        m.system = in.U8(at + layout::kEntrySystem);
        m.axis = in.U8(at + layout::kEntryAxis);
        std::int32_t index = kRefusedIndex;
        Datum d;
        int type = 0;
        if (kept_value(m_nc, m.system, m.axis, m.major, m.minor, d, type) == kOk &&
            frame_value(d, type).size() <= kValueSlot) {
            for (int k = 0; k < kMirrorItems; ++k) {
                if (!client.mirror[k].used) {
                    client.mirror[k] = m;
                    index = k;
                    break;
                }
            }
        }
        f.PutI32(layout::kRegisteredIndexes + 4 * static_cast<std::size_t>(r), index);
    }
    return out;
}

// Every record whose value changed since the last poll, with its value; an
// empty reply when they do not fit one frame.
std::vector<std::uint8_t> ZpkServer::poll_changes(Client& client) {
    auto out = reply(layout::kPoll, 0, layout::kPollFirstBlock);
    std::uint16_t blocks = 0;
    auto add_block = [&](std::size_t offset, const std::vector<std::uint8_t>& bytes) {
        const std::uint16_t o = static_cast<std::uint16_t>(offset), n = static_cast<std::uint16_t>(bytes.size());
        out.insert(out.end(), {static_cast<std::uint8_t>(o), static_cast<std::uint8_t>(o >> 8),
                               static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(n >> 8)});
        out.insert(out.end(), bytes.begin(), bytes.end());
        ++blocks;
    };
    for (int k = 0; k < kMirrorItems; ++k) {
        Client::Mirror& m = client.mirror[k];
        if (!m.used) continue;
        Datum d;
        int type = 0;
        const bool ok = kept_value(m_nc, m.system, m.axis, m.major, m.minor, d, type) == kOk;
        std::vector<std::uint8_t> value = ok ? frame_value(d, type) : std::vector<std::uint8_t>{};
        if (value.size() > kValueSlot) value.clear();
        const bool valid = !value.empty();
        if (valid == m.valid && value == m.sent) continue;
        const std::size_t slot = kValuesAt + kValueSlot * static_cast<std::size_t>(k);
        if (valid) add_block(slot, value);
        std::vector<std::uint8_t> record(kRecordSize, 0);
        Frame r(record);
        r.PutU16(layout::kRecordState, valid ? kRecordValid : 0);
        r.PutI32(layout::kRecordSlot, static_cast<std::int32_t>(slot));
        r.PutI32(layout::kRecordValueSize, static_cast<std::int32_t>(value.size()));
        r.PutI32(layout::kRecordType, type);
        add_block(kRecordsAt + kRecordSize * static_cast<std::size_t>(k), record);
        m.sent = std::move(value);
        m.valid = valid;
    }
    if (out.size() > frame::kMaxLength + 2u) return {};
    Frame f(out);
    f.PutU16(frame::kOffsetLength, static_cast<std::uint16_t>(out.size() - 2));
    f.PutU16(layout::kPollBlocks, blocks);
    return out;
}

// --- the data port's commands

std::vector<std::uint8_t> ZpkServer::read_item(Client&, const Frame& in) {
    Datum d;
    int type = 0;
    const std::int32_t rc = kept_value(m_nc, in.I32(layout::kItemSystem), in.I32(layout::kItemAxis),
                                       in.I32(layout::kItemMajor), in.I32(layout::kItemMinor), d, type);
    if (rc != kOk) return reply(layout::kReadItem, rc);
    const auto value = frame_value(d, type);
    auto out = reply(layout::kReadItem, kOk, layout::kReadValue + value.size());
    Frame f(out);
    f.PutI32(layout::kReadType, type);
    f.PutBytes(layout::kReadValue, value.data(), value.size());
    return out;
}

std::vector<std::uint8_t> ZpkServer::write_item(Client&, const Frame& in) {
    Datum d;
    int nc_type = 3;
    if (!written_value(in, in.I32(layout::kWriteType), d, nc_type)) return reply(layout::kWriteItem, kBadType);
    return reply(layout::kWriteItem, m_nc.set_data(in.I32(layout::kItemSystem), in.I32(layout::kItemAxis),
                                                   in.I32(layout::kItemMajor), in.I32(layout::kItemMinor), nc_type, d));
}

std::vector<std::uint8_t> ZpkServer::select(Client&, const Frame& in) {
    const auto n = static_cast<std::size_t>(std::clamp(in.I32(layout::kSelectNameLength), 0, static_cast<int>(kProgramNameField)));
    const auto bytes = in.Bytes(layout::kSelectName, n);
    std::string name(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    name.resize(strnlen(name.c_str(), name.size()));
    return reply(layout::kSelectProgram, m_nc.select_program(in.I32(layout::kSelectSystem), name));
}

std::vector<std::uint8_t> ZpkServer::open_folder(Client& client, const Frame& in) {
    if (client.listing >= 0) m_nc.close_directory(client.listing);
    client.listing = -1;
    client.listing_folder = path_at(in, layout::kPath);
    int handle = -1;
    const std::int32_t rc = m_nc.open_directory(client.listing_folder, handle);
    if (rc == kOk) client.listing = handle;
    return reply(layout::kOpenFolder, rc);
}

std::vector<std::uint8_t> ZpkServer::read_listing(Client& client, const Frame&) {
    if (client.listing < 0) return reply(layout::kReadListing, kBadHandle);
    // Entries of four texts each: name, size, date, a field this NC leaves empty.
    std::string area;
    std::int32_t status = 0;
    for (;;) {
        std::string name;
        const std::int32_t rc = m_nc.read_directory(client.listing, name);
        if (rc != kOk) {
            status = rc;
            break;
        }
        if (name.empty()) {
            status = 1;
            break;
        }
        std::string folder = client.listing_folder;
        if (!folder.empty() && folder.back() != '\\') folder += '\\';
        const auto bytes = m_nc.get_file(folder + name);
        const std::string entry = name + '\0' + std::to_string(bytes ? bytes->size() : 0) + '\0' + '\0' + '\0';
        area += entry;
        if (area.size() + 4 * kPathField > kListingBytes) break;  // the rest in the next reply
    }
    if (status == 1 || status < 0) {
        m_nc.close_directory(client.listing);
        client.listing = -1;
    }
    auto out = reply(layout::kReadListing, status, layout::kListingArea + area.size());
    Frame f(out);
    f.PutI16(layout::kListingSize, static_cast<std::int16_t>(area.size()));
    f.PutBytes(layout::kListingArea, area.data(), area.size());
    return out;
}

std::vector<std::uint8_t> ZpkServer::delete_file(Client&, const Frame& in) {
    return reply(layout::kDeleteFile, m_nc.remove_file(path_at(in, layout::kPath)));
}

std::vector<std::uint8_t> ZpkServer::free_space(Client&, const Frame& in) {
    std::int64_t bytes = 0;
    const std::int32_t status = m_nc.free_space(path_at(in, layout::kPath), bytes);
    auto out = reply(layout::kFreeSpace, status, layout::kFreeBytes + 4);
    Frame(out).PutI32(layout::kFreeBytes, static_cast<std::int32_t>(std::min<std::int64_t>(bytes, INT32_MAX)));
    return out;
}

// The simulated PLC always runs; starting or stopping it changes nothing.
std::vector<std::uint8_t> ZpkServer::plc(Client&, const Frame&) { return reply(layout::kPlc, kOk); }

std::vector<std::uint8_t> ZpkServer::alarm_message(Client&, const Frame& in) {
    // The controller's texts are in its code page.
    const std::string text = platform::codec::to_cp932(m_nc.alarm(in.I32(layout::kTextSystem))).substr(0, kAlarmChars);
    auto out = reply(layout::kAlarmMessage, kOk, layout::kAlarmText + text.size());
    Frame f(out);
    f.PutI16(layout::kTextLength, static_cast<std::int16_t>(text.size()));
    f.PutBytes(layout::kAlarmText, text.data(), text.size());
    return out;
}

std::vector<std::uint8_t> ZpkServer::program_block(Client&, const Frame& in) {
    int number = 0;
    std::string text;
    if (!m_nc.current_block(in.I32(layout::kTextSystem), number, text)) return reply(layout::kProgramBlock, kNoBlock);
    text = text.substr(0, kBlockChars) + "\r\n";
    auto out = reply(layout::kProgramBlock, kOk, layout::kBlockText + text.size());
    Frame f(out);
    f.PutI16(layout::kTextLength, static_cast<std::int16_t>(text.size()));
    f.PutI32(layout::kBlockNumber, number);
    f.PutBytes(layout::kBlockText, text.data(), text.size());
    return out;
}

}  // namespace sim
