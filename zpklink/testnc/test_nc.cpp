// zpklink/testnc/test_nc.cpp
#include "zpklink/testnc/test_nc.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <stdexcept>

namespace zpklink::testnc {
namespace {

// Plays an NC on two neighbouring loopback ports so that the library can be run over real sockets.
// One thread polls both listeners and the accepted clients; a complete frame is logged, answered
// from items, files and settings held in memory, and sent back, spoilt on request by a scripted
// fault. Tests change and inspect that memory from their own threads, so it is guarded by m_mutex,
// while the list of clients belongs to the serving thread alone. Data links share one listing and
// one transfer, whereas each reader link has its own mirror of registered items.
constexpr std::int32_t kUnknownItem = -2;
constexpr std::int32_t kUnknownCommand = -1;
constexpr std::uint16_t kOversizedLength = 40000;

std::vector<std::uint8_t> Bytes(const void* data, std::size_t size) {
    const auto* p = static_cast<const std::uint8_t*>(data);
    return std::vector<std::uint8_t>(p, p + size);
}

// The bytes a value of this type takes in frame form.
std::size_t FrameSize(int type, const frame::Frame& f, std::size_t at) {
    // Lengths inside the value come from the sender, so a negative one counts as 0 and a large one
    // is capped. The caps make both text forms end at 258 bytes (4 + 254 and 12 + 246), which fits
    // a mirror slot of kValueSlot. An unknown type takes 0 bytes.
    switch (type) {
        case 1: return 1;
        case 2: return 2;
        case 3: return 4;
        case 4:
        case 5: return 8;
        case 16:
        case 17:
        case 18:
        case 19: return 4 + std::min<std::size_t>(static_cast<std::size_t>(std::max(0, f.I32(at))), 254);
        case 20: return 12 + std::min<std::size_t>(static_cast<std::size_t>(std::max(0, f.I32(at + 8))), 246);
        default: return 0;
    }
}

bool SendAll(int fd, const std::uint8_t* data, std::size_t size) {
    std::size_t sent = 0;
    while (sent < size) {
        // MSG_NOSIGNAL turns a send to a closed peer into an error return; otherwise SIGPIPE could
        // end the whole test process. A send may take only part of the data, hence the loop.
        const ssize_t n = ::send(fd, data + sent, size - sent, MSG_NOSIGNAL);
        if (n <= 0) return false;
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

std::string PathAt(const frame::Frame& request, std::size_t offset) {
    // The inner min keeps the subtraction from wrapping when the offset lies beyond the request;
    // the length is then 0.
    const auto bytes = request.Bytes(offset, std::min<std::size_t>(256, request.capacity() - std::min(offset, request.capacity())));
    const std::string text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    // The path ends at its first zero byte; without one, everything that was read counts, up to
    // 256 bytes.
    return text.substr(0, strnlen(text.c_str(), text.size()));
}

void Reset(int fd) {
    // Lingering switched on with a time of 0 makes close drop the connection with a reset rather
    // than an orderly end, so the peer sees an error and not an end of stream.
    linger hard{1, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
    ::close(fd);
}

}  // namespace

// One accepted connection, which owns its descriptor. The frame reader works on the area inside
// the same object, so a Client must stay at its address; Run therefore holds each one by
// unique_ptr, and the vector can grow without moving it.
struct TestNc::Client {
    Client(int socket, int number, bool reader_port)
        : fd(socket), id(number), on_reader_port(reader_port), reader(area, frame::kRequestArea - 2, frame::kHeaderSize) {}
    ~Client() {
        // A descriptor of -1 means already closed. Clients still connected when the server stops
        // are closed here.
        if (fd >= 0) ::close(fd);
    }
    int fd;
    int id;
    bool on_reader_port;
    std::uint8_t area[frame::kRequestArea] = {};
    frame::Reader reader;
    // Reader port: the registered items by NC index, and the value each last sent.
    struct Mirror {
        Key key;
        // Empty after registration, so that the first poll finds a difference and sends the value.
        std::vector<std::uint8_t> sent;
        bool valid = false;
    };
    std::map<int, Mirror> mirror;
};

// The reader's records: 28 bytes per NC index from 16; values in fixed slots.
constexpr std::size_t kRecordsAt = 16;
constexpr std::size_t kRecordSize = 28;
constexpr std::size_t kValuesAt = 2048;
constexpr std::size_t kValueSlot = 260;
// Forty items keep the areas apart: the records end at 16 + 28 * 40 = 1136, below kValuesAt, and
// the value slots end at 2048 + 260 * 40 = 12448, inside the reader's cache of 13312 bytes. Check
// both sums before raising the number.
constexpr int kMirrorItems = 40;

std::vector<std::uint8_t> TestNc::AnswerReader(Client& client, const frame::Frame& request) {
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<std::uint8_t> reply;
    // Command 2 releases and registers items; any other command on the reader port is answered as
    // a poll.
    if (request.Command() == 2) {
        // Has room for 64 indices however many were asked for; the unused ones stay 0.
        reply = MakeReply(2, 0, 36 + 4 * 64);
        frame::Frame f(reply);
        // Releases go first, so that an index given back in this request can be handed out again
        // by the registrations below.
        for (int r = 0; r < std::min<int>(request.U16(804), 64); ++r) client.mirror.erase(request.I32(808 + 4 * static_cast<std::size_t>(r)));
        // The cap of 64 keeps the entries in their table: 36 + 12 * 64 = 804, where the release
        // count begins.
        for (int r = 0; r < std::min<int>(request.U16(30), 64); ++r) {
            const std::size_t at = 36 + 12 * static_cast<std::size_t>(r);
            const Key key{request.I32(at), request.I32(at + 4), request.U8(at + 8), request.U8(at + 9), request.U8(at + 10)};
            // Stays -1 when the item is unknown or all forty indices are taken. No record fits at
            // -1, so the library's reader puts the item back to ToRegister and asks again later.
            int index = -1;
            if (m_items.count(key) != 0) {
                // Takes the lowest free index. The key is not looked up among the existing
                // entries, so an item registered twice holds two indices.
                for (int k = 0; k < kMirrorItems && index < 0; ++k) {
                    if (client.mirror.count(k) == 0) index = k;
                }
            }
            if (index >= 0) client.mirror[index] = Client::Mirror{key, {}, false};
            f.PutI32(36 + 4 * static_cast<std::size_t>(r), index);
        }
    } else {
        reply = MakeReply(1, 0, 34);
        std::uint16_t blocks = 0;
        const auto add = [&](std::size_t offset, const std::vector<std::uint8_t>& bytes) {
            const std::size_t at = reply.size();
            reply.resize(at + 4 + bytes.size());
            // The frame is made after the resize, because growing the vector may move its bytes
            // and leave an earlier frame pointing at the old ones.
            frame::Frame f(reply);
            f.PutU16(at, static_cast<std::uint16_t>(offset));
            f.PutU16(at + 2, static_cast<std::uint16_t>(bytes.size()));
            f.PutBytes(at + 4, bytes.data(), bytes.size());
            ++blocks;
        };
        for (auto& [index, m] : client.mirror) {
            const auto it = m_items.find(m.key);
            // Only changed values travel: an item equal to what this client was last sent adds no
            // block.
            if (it == m_items.end() || it->second.value == m.sent) continue;
            // Index 2, for example, has its value at 2048 + 260 * 2 = 2568 and its record at 16 +
            // 28 * 2 = 72.
            const std::size_t slot = kValuesAt + kValueSlot * static_cast<std::size_t>(index);
            add(slot, it->second.value);
            std::vector<std::uint8_t> record(kRecordSize, 0);
            frame::Frame r(record);
            r.PutU16(8, 3);
            r.PutI32(12, static_cast<std::int32_t>(slot));
            r.PutI32(16, static_cast<std::int32_t>(it->second.value.size()));
            r.PutI32(20, it->second.type);
            add(kRecordsAt + kRecordSize * static_cast<std::size_t>(index), record);
            // Noted when the reply is built, not when it arrives: a value lost to a NoReply fault
            // is not sent to this client again until it changes.
            m.sent = it->second.value;
        }
        frame::Frame f(reply);
        // MakeReply set the length for 34 bytes; the blocks have made the reply longer since.
        f.PutU16(frame::kOffsetLength, static_cast<std::uint16_t>(reply.size() - 2));
        f.PutU16(32, blocks);
    }
    // The count of the client served last, not a sum over all reader links.
    m_registered = client.mirror.size();
    frame::Frame f(reply);
    f.PutI16(4, 7);   // the registration number
    // Goes into poll and registration replies alike, in place of the status MakeReply wrote. A
    // value of 2 tells the library's reader to stop.
    f.PutI32(8, m_readerResult);
    return reply;
}

namespace {

int ListenOnLoopback(std::uint16_t port, std::uint16_t* bound) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    socklen_t length = sizeof address;
    // With port 0 the system picks a free port at bind, so getsockname has to come afterwards to
    // learn which one. Once listen succeeds, clients can connect even before Run accepts them.
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 16) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(fd);
        return -1;
    }
    *bound = ntohs(address.sin_port);
    return fd;
}

}  // namespace

TestNc::TestNc() {
    // A free port whose neighbour is free as well, for the reader.
    for (int attempt = 0; attempt < 100 && m_listenReader < 0; ++attempt) {
        m_listen = ListenOnLoopback(0, &m_port);
        // Port 65535 has no neighbour: adding 1 would wrap to 0, and the system would then pick an
        // unrelated port for the reader.
        if (m_listen < 0 || m_port == 65535) {
            if (m_listen >= 0) ::close(m_listen);
            m_listen = -1;
            continue;
        }
        std::uint16_t reader_port = 0;
        m_listenReader = ListenOnLoopback(static_cast<std::uint16_t>(m_port + 1), &reader_port);
        if (m_listenReader < 0) {
            ::close(m_listen);
            m_listen = -1;
        }
    }
    // Nothing is left open here, since each failed attempt closed its own listener. The destructor
    // does not run after a throw from the constructor.
    if (m_listenReader < 0) throw std::runtime_error("test NC: cannot listen on loopback");
    // Started last, because Run uses both listeners without a lock.
    m_thread = std::thread([this] { Run(); });
}

TestNc::~TestNc() {
    m_stop = true;
    // The thread is joined before the listeners are closed, so it never polls a descriptor that is
    // gone or already reused. An idle Run notices m_stop within about 20 ms.
    if (m_thread.joinable()) m_thread.join();
    ::close(m_listen);
    ::close(m_listenReader);
}

void TestNc::SetReaderResult(std::int32_t result) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_readerResult = result;
}

std::size_t TestNc::Registered() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_registered;
}

void TestNc::SetItem(int major, int minor, int system, int axis, int type, std::vector<std::uint8_t> value,
                     int selector) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Replaces the type and the value together. Reader links that mirror the item find the
    // difference at their next poll.
    m_items[Key{major, minor, system, axis, selector}] = Item{type, std::move(value)};
}

std::optional<Item> TestNc::GetItem(int major, int minor, int system, int axis, int selector) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_items.find(Key{major, minor, system, axis, selector});
    if (it == m_items.end()) return std::nullopt;
    return it->second;
}

void TestNc::PutFile(const std::string& path, std::string bytes) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_files[path] = std::move(bytes);
}

std::optional<std::string> TestNc::GetFile(const std::string& path) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_files.find(path);
    if (it == m_files.end()) return std::nullopt;
    return it->second;
}

std::map<std::string, std::string> TestNc::Files() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_files;
}

void TestNc::SetDiskFree(std::int32_t bytes) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_diskFree = bytes;
}

void TestNc::SetAlarmText(std::string text, std::int32_t status) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_alarmText = std::move(text);
    m_alarmStatus = status;
}

void TestNc::SetBlock(std::int32_t number, std::string text) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_block = std::make_pair(number, std::move(text));
}

void TestNc::SetStatus(std::uint16_t command, std::int32_t status) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // A status other than 0 also suppresses the effect of a write, a delete, a listing or a
    // transfer; 0 brings back normal answers. A responder for the same command goes before it.
    m_status[command] = status;
}

void TestNc::Script(std::uint16_t command, Fault fault, int count, int delay_ms) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Replaces whatever was still pending for the command. The fault strikes the next count
    // requests on either port; a count of 0 or less does nothing.
    m_script[command] = ScriptEntry{fault, count, delay_ms};
}

void TestNc::SetResponder(std::uint16_t command, Responder responder) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_responders[command] = std::move(responder);
}

std::vector<Request> TestNc::Requests() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_requests;
}

std::size_t TestNc::RequestCount(std::uint16_t command) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    std::size_t count = 0;
    for (const Request& r : m_requests) count += r.command == command ? 1 : 0;
    return count;
}

// Measures real time. Requests are logged before they are answered, so true does not mean that the
// reply has been sent or that a write has taken effect.
bool TestNc::WaitForRequests(std::uint16_t command, std::size_t count, int timeout_ms) const {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (std::chrono::steady_clock::now() < end) {
        if (RequestCount(command) >= count) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // One last look catches a request that came during the final sleep, and makes a timeout of 0 a
    // plain check.
    return RequestCount(command) >= count;
}

std::vector<std::uint8_t> TestNc::MakeReply(std::uint16_t command, std::int32_t status, std::size_t size) {
    // Never shorter than a header, and zeroed, so fields a caller leaves alone read as 0. The
    // length word does not count its own two bytes: a reply of 292 bytes carries 290.
    std::vector<std::uint8_t> bytes(std::max(size, frame::kHeaderSize), 0);
    frame::Frame reply(bytes);
    reply.PutU16(frame::kOffsetLength, static_cast<std::uint16_t>(bytes.size() - 2));
    reply.PutU16(frame::kOffsetCommand, command);
    reply.PutI32(frame::kOffsetStatus, status);
    return bytes;
}

std::vector<std::uint8_t> TestNc::Answer(const frame::Frame& request) {
    const std::uint16_t command = request.Command();
    std::lock_guard<std::mutex> lock(m_mutex);
    // The responder runs with m_mutex held, so it must not call back into methods of this object
    // that lock it.
    if (const auto it = m_responders.find(command); it != m_responders.end()) return it->second(request);
    const auto status_it = m_status.find(command);
    const std::int32_t status = status_it == m_status.end() ? 0 : status_it->second;
    switch (command) {
        case 513: {
            const Key key{request.I32(32), request.I32(36), request.I32(40), request.I32(44), request.I32(48)};
            const auto it = m_items.find(key);
            // An unknown item is reported as such even when SetStatus has set another status.
            if (it == m_items.end()) return MakeReply(command, kUnknownItem, frame::kHeaderSize);
            auto reply = MakeReply(command, status, 40 + it->second.value.size());
            frame::Frame f(reply);
            f.PutI32(32, it->second.type);
            f.PutBytes(40, it->second.value.data(), it->second.value.size());
            return reply;
        }
        case 514: {
            const Key key{request.I32(32), request.I32(36), request.I32(40), request.I32(44), request.I32(48)};
            const int type = request.I32(52);
            const std::size_t size = FrameSize(type, request, 56);
            const auto bytes = request.Bytes(56, size);
            // Unlike a read, a write to an unknown item creates it. With a scripted status the
            // request is refused and the old value stays.
            if (status == 0) m_items[key] = Item{type, std::vector<std::uint8_t>(bytes.begin(), bytes.end())};
            return MakeReply(command, status, frame::kHeaderSize);
        }
        case 515:
        // Acknowledged without any effect; a test sees these commands only in the request log.
        case 516: return MakeReply(command, status, frame::kHeaderSize);
        case 517: {
            // A status set for the command itself wins over the one given with the alarm text.
            auto reply = MakeReply(command, status != 0 ? status : m_alarmStatus, 36 + m_alarmText.size());
            frame::Frame f(reply);
            f.PutI16(32, static_cast<std::int16_t>(m_alarmText.size()));
            f.PutBytes(36, m_alarmText.data(), m_alarmText.size());
            return reply;
        }
        case 518: {
            if (!m_block) return MakeReply(command, 1, frame::kHeaderSize);
            auto reply = MakeReply(command, status, 40 + m_block->second.size());
            frame::Frame f(reply);
            f.PutI16(32, static_cast<std::int16_t>(m_block->second.size()));
            f.PutI32(36, m_block->first);
            f.PutBytes(40, m_block->second.data(), m_block->second.size());
            return reply;
        }
        case 257: {
            if (status != 0) return MakeReply(command, status, frame::kHeaderSize);
            m_listingFolder = PathAt(request, 32);
            m_listing.clear();
            for (const auto& [path, bytes] : m_files) {
                // Lists direct children only. For "M01:\PRG\" the file "M01:\PRG\A" gives "A",
                // while "M01:\PRG\SUB\B" has a further separator and is left out. Without the
                // closing separator the folder's own files would be left out too.
                if (path.starts_with(m_listingFolder) && path.find('\\', m_listingFolder.size()) == std::string::npos) {
                    m_listing.push_back(path.substr(m_listingFolder.size()));
                }
            }
            return MakeReply(command, 0, frame::kHeaderSize);
        }
        case 263: return status != 0 ? MakeReply(command, status, frame::kHeaderSize) : AnswerListing();
        case 260: {
            if (status != 0) return MakeReply(command, status, frame::kHeaderSize);
            return MakeReply(command, m_files.erase(PathAt(request, 32)) == 1 ? 0 : kNoFile, frame::kHeaderSize);
        }
        case 262: return status != 0 ? MakeReply(command, status, frame::kHeaderSize) : AnswerTransfer(request);
        case 264: {
            auto reply = MakeReply(command, status, 36);
            frame::Frame(reply).PutI32(32, m_diskFree);
            return reply;
        }
        default: return MakeReply(command, kUnknownCommand, frame::kHeaderSize);
    }
}

std::vector<std::uint8_t> TestNc::AnswerListing() {
    std::string area;
    std::size_t taken = 0;
    for (; taken < m_listing.size() && taken < kListingEntriesPerReply; ++taken) {
        const std::string& name = m_listing[taken];
        const std::string size = std::to_string(m_files[m_listingFolder + name].size());
        // The sum starts with a std::string, so each '\0' is appended as a byte and ends one of
        // the entry's four texts.
        area += name + '\0' + size + '\0' + kListingDate + '\0' + kListingFourth + '\0';
    }
    m_listing.erase(m_listing.begin(), m_listing.begin() + static_cast<std::ptrdiff_t>(taken));
    // Decided after the entries taken were erased, so the reply with the last of them already
    // carries 1. An empty folder gives 1 at once, with no entries.
    auto reply = MakeReply(263, m_listing.empty() ? 1 : 0, 40 + area.size());
    frame::Frame f(reply);
    f.PutI16(34, static_cast<std::int16_t>(area.size()));
    f.PutBytes(40, area.data(), area.size());
    return reply;
}

// Mode 1 takes a file in numbered blocks (the last one negated); modes 2 and 5
// give a file, mode 4 every file of a folder, 750 bytes a reply; -1 at offset
// 38 cancels.
std::vector<std::uint8_t> TestNc::AnswerTransfer(const frame::Frame& request) {
    constexpr std::size_t kBlock = 750;
    const int mode = request.I16(32);
    const int block = request.I16(34);
    if (mode == 1) {
        // Block 0 only opens the upload and names the file. A file in three blocks then arrives as
        // 1, 2 and -3; the order of the numbers is not checked.
        if (block == 0) {
            m_transferMode = 1;
            m_transferPath = PathAt(request, 40);
            m_transferData.clear();
            return MakeReply(262, 0, frame::kHeaderSize);
        }
        if (m_transferMode != 1) return MakeReply(262, kUnknownCommand, frame::kHeaderSize);
        const auto bytes = request.Bytes(40, static_cast<std::size_t>(std::max<int>(0, request.I16(36))));
        m_transferData.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        if (block > 0) return MakeReply(262, 0, frame::kHeaderSize);
        // The file appears only with the last block, so an upload that breaks off leaves an
        // existing file as it was.
        m_files[m_transferPath] = m_transferData;
        m_transferMode = 0;
        return MakeReply(262, 1, frame::kHeaderSize);
    }
    // Tested before the opening below; otherwise a cancel in mode 4 could start a folder transfer.
    if (request.I16(38) == -1) {
        m_transferMode = 0;
        return MakeReply(262, 0, frame::kHeaderSize);
    }
    // A folder transfer opens whenever none is under way, whatever the block number; the
    // single-file modes open at block 0.
    const bool opening = mode == 4 ? m_transferMode != 4 : block == 0;
    if (opening) {
        m_transferMode = mode;
        m_transferOffset = 0;
        m_transferData.clear();
        m_transferPath = PathAt(request, 44);
        if (mode == 4) {
            for (const auto& [path, bytes] : m_files) {
                // The files are joined in path order with nothing between them, those in
                // subfolders included.
                if (path.starts_with(m_transferPath)) m_transferData += bytes;
            }
        } else {
            const auto it = m_files.find(m_transferPath);
            if (it == m_files.end()) return MakeReply(262, kNoFile, frame::kHeaderSize);
            m_transferData = it->second;
            // Opening a single file returns only the status, and its data starts with the next
            // request. A folder's opening goes on below and carries the first block at once.
            return MakeReply(262, 0, frame::kHeaderSize);
        }
    }
    // A file of 1600 bytes goes out as 750, 750 and 100, the last with status 1. One of 1500 bytes
    // ends with its second full block, and an empty one gives a single reply of 0 bytes. The
    // offset never passes the data's size, so the subtraction cannot wrap.
    const std::size_t n = std::min(kBlock, m_transferData.size() - m_transferOffset);
    const bool last = m_transferOffset + n >= m_transferData.size();
    auto reply = MakeReply(262, last ? 1 : 0, 40 + n);
    frame::Frame f(reply);
    f.PutI16(34, static_cast<std::int16_t>(request.I16(34) + 1));   // folder copies echo these words
    f.PutI16(36, static_cast<std::int16_t>(0x36));
    f.PutI16(38, static_cast<std::int16_t>(n));
    f.PutBytes(40, m_transferData.data() + m_transferOffset, n);
    m_transferOffset += n;
    // Clearing the mode lets the next mode 4 request open a new folder transfer.
    if (last) m_transferMode = 0;
    return reply;
}

// Returns whether the link stays open. The request has already been carried out by now, so a fault
// spoils only the reply and never undoes a write or a delete.
bool TestNc::Deliver(Client& client, const std::vector<std::uint8_t>& reply, const ScriptEntry& fault) {
    switch (fault.fault) {
        case Fault::None: return SendAll(client.fd, reply.data(), reply.size());
        case Fault::SlowReply: {
            const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(fault.delay_ms);
            // Sleeps in short steps so that the destructor is not held up. The one serving thread
            // waits here, so the other clients wait as well.
            while (!m_stop && std::chrono::steady_clock::now() < end) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            return SendAll(client.fd, reply.data(), reply.size());
        }
        // The link stays open and silent, which leaves the peer to its own timeout.
        case Fault::NoReply: return true;
        case Fault::ResetMidReply:
            SendAll(client.fd, reply.data(), reply.size() / 2);
            Reset(client.fd);
            // Reset has closed the descriptor; -1 keeps Run from closing the same number again.
            client.fd = -1;
            return false;
        case Fault::Oversized: {
            std::vector<std::uint8_t> bytes = reply;
            bytes.resize(std::max<std::size_t>(bytes.size(), 64), 0xEE);
            // Announces 40000 bytes but sends far fewer, so a peer has to judge the length word
            // itself.
            frame::Frame(bytes).PutU16(frame::kOffsetLength, kOversizedLength);
            return SendAll(client.fd, bytes.data(), bytes.size());
        }
        case Fault::Largest:
        case Fault::OneBeyond: {
            // Tries both sides of the limit: a frame of exactly kMaxLength and one a single byte
            // longer. Each is sent whole, with the two bytes of the length word on top.
            const std::size_t length = frame::kMaxLength + (fault.fault == Fault::OneBeyond ? 1u : 0u);
            std::vector<std::uint8_t> bytes = reply;
            bytes.resize(length + 2, 0);
            frame::Frame(bytes).PutU16(frame::kOffsetLength, static_cast<std::uint16_t>(length));
            return SendAll(client.fd, bytes.data(), bytes.size());
        }
        case Fault::CloseAfterReply:
            SendAll(client.fd, reply.data(), reply.size());
            return false;
        case Fault::ShortReply: {
            // Whole by its own length word (8 - 2 = 6), but it ends before the result at offset 8.
            // The reply must have at least 8 bytes, which matters for one made by a responder.
            std::vector<std::uint8_t> bytes(reply.begin(), reply.begin() + 8);
            frame::Frame(bytes).PutU16(frame::kOffsetLength, 6);
            return SendAll(client.fd, bytes.data(), bytes.size());
        }
    }
    return false;
}

bool TestNc::Serve(Client& client) {
    const frame::Frame request(std::span<std::uint8_t>(client.area, client.reader.Received()));
    ScriptEntry fault{Fault::None, 0, 0};
    {
        // Held for this block only: Answer and AnswerReader lock the same mutex, which cannot be
        // taken twice, and Deliver may sleep.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_requests.push_back(
            Request{request.Command(), Bytes(client.area, client.reader.Received()), client.id, client.on_reader_port});
        if (auto it = m_script.find(request.Command()); it != m_script.end() && it->second.count > 0) {
            // Copied, because the entry may be erased on the next line and the fault is used after
            // the lock is released.
            fault = it->second;
            if (--it->second.count == 0) m_script.erase(it);
        }
    }
    const std::vector<std::uint8_t> reply = client.on_reader_port ? AnswerReader(client, request) : Answer(request);
    // Only now may the area be filled again: the request read by the answer is a view of it, not a
    // copy.
    client.reader.Reset();
    return Deliver(client, reply, fault);
}

void TestNc::Run() {
    std::vector<std::unique_ptr<Client>> clients;
    while (!m_stop) {
        std::vector<pollfd> fds;
        // The two listeners take the first places, so the entry at i belongs to clients[i - 2].
        // New clients are appended and closed ones removed only after the loop, which keeps that
        // pairing true for the whole pass.
        fds.push_back(pollfd{m_listen, POLLIN, 0});
        fds.push_back(pollfd{m_listenReader, POLLIN, 0});
        for (const auto& c : clients) fds.push_back(pollfd{c->fd, POLLIN, 0});
        // The timeout of 20 ms brings the loop back to m_stop when nothing happens.
        if (::poll(fds.data(), fds.size(), 20) <= 0) continue;
        for (int k = 0; k < 2; ++k) {
            if ((fds[static_cast<std::size_t>(k)].revents & POLLIN) == 0) continue;
            const int fd = ::accept4(k == 0 ? m_listen : m_listenReader, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) continue;
            if (k == 0) ++m_dataConnections;
            clients.push_back(std::make_unique<Client>(fd, ++m_connections, k == 1));
        }
        for (std::size_t i = 2; i < fds.size(); ++i) {
            if ((fds[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
            Client& client = *clients[i - 2];
            const auto want = client.reader.Want();
            // One receive per pass, so a frame may take several passes to complete. A count of 0
            // (the peer closed, or no room is wanted) and an error both end the link.
            const ssize_t n = want.empty() ? 0 : ::recv(client.fd, want.data(), want.size(), 0);
            bool keep = n > 0;
            if (keep) {
                switch (client.reader.Advance(static_cast<std::size_t>(n))) {
                    case frame::Reader::State::Complete: keep = Serve(client); break;
                    case frame::Reader::State::Incomplete: break;
                    default: keep = false; break;
                }
            }
            if (!keep) {
                if (client.fd >= 0) ::close(client.fd);
                client.fd = -1;
            }
        }
        std::erase_if(clients, [](const std::unique_ptr<Client>& c) { return c->fd < 0; });
    }
}

// These helpers copy the number's bytes as the host holds them, giving the form SetItem stores.
std::vector<std::uint8_t> I16Value(std::int16_t v) { return Bytes(&v, 2); }
std::vector<std::uint8_t> I32Value(std::int32_t v) { return Bytes(&v, 4); }
std::vector<std::uint8_t> DoubleValue(double v) { return Bytes(&v, 8); }

std::vector<std::uint8_t> TextValue(const std::string& text) {
    std::vector<std::uint8_t> bytes(4 + text.size(), 0);
    frame::Frame f(bytes);
    // The length comes before the text, as FrameSize expects for types 16 to 19: "AB" gives 4 + 2
    // = 6 bytes.
    f.PutI32(0, static_cast<std::int32_t>(text.size()));
    f.PutBytes(4, text.data(), text.size());
    return bytes;
}

std::vector<std::uint8_t> FormattedValue(short w, short d, unsigned char flags, const std::string& text) {
    std::vector<std::uint8_t> bytes(12 + text.size(), 0);
    frame::Frame f(bytes);
    f.PutI16(0, w);
    f.PutI16(2, d);
    f.PutU8(4, flags);
    // The text length sits at 8, where FrameSize reads it for type 20; bytes 5 to 7 stay 0. A text
    // of 3 characters gives 15 bytes.
    f.PutI32(8, static_cast<std::int32_t>(text.size()));
    f.PutBytes(12, text.data(), text.size());
    return bytes;
}

}  // namespace zpklink::testnc
