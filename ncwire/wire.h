// ncwire/wire.h
#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// The wire between ncsim and its clients on a local socket. Every request is
// one frame and gets one reply frame, laid out like the NC's TCP frames:
// u16 length of what follows, u16 command, 28 zero bytes, then the fields at
// offset 32 (little-endian). A reply carries its i32 status at offset 4.
// Fields are i32, i64 and byte strings (u32 length, then the bytes).
namespace sim::wire {

constexpr std::size_t kHeader = 32;
constexpr std::size_t kMaxFrame = 32768;

enum Command : std::uint16_t {
    kGetData = 1, kSetData, kOpenDirectory, kReadDirectory, kCloseDirectory, kOpenFile, kReadFile,
    kCreateFile, kWriteFile, kCloseFile, kRemoveFile, kSelectProgram,
    // The operator's panel, fault injection and time, for tools and tests.
    kSetMode = 100, kCycleStart, kEmergencyStop, kReset, kAutoOperator, kInjectFault, kClearFaults,
    kLinkDown, kProgramAreaFull, kEmergencyAfterStart, kResetAfterStart, kAdvance, kRunUntilIdle,
    kStatus, kPutFile, kGetFile, kFeedHold,
};

// Commands the NC itself answers; a dropped link refuses only these.
inline bool is_nc_command(std::uint16_t command) { return command < kSetMode; }

class Writer {
public:
    explicit Writer(std::uint16_t command);
    Writer& i32(std::int32_t v);
    Writer& i64(std::int64_t v);
    Writer& bytes(const std::string& b);
    // The frame with its length word filled in; empty when it is too long.
    std::string frame() const;
    // A reply frame: the status at offset 4.
    static Writer reply(std::uint16_t command, std::int32_t status);

private:
    std::string m_data;
};

class Reader {
public:
    // Reads the fields of a frame; a frame that is too short reads as failed.
    explicit Reader(const std::string& frame);
    std::uint16_t command() const { return m_command; }
    std::int32_t status() const { return m_status; }
    std::int32_t i32();
    std::int64_t i64();
    std::string bytes();
    bool ok() const { return m_ok; }

private:
    bool take(std::size_t n, const char*& p);
    std::string m_frame;
    std::size_t m_pos = kHeader;
    std::uint16_t m_command = 0;
    std::int32_t m_status = 0;
    bool m_ok = true;
};

// Sends a whole frame / receives one whole frame on a stream socket, waiting
// at most timeout_ms for each; false on a closed socket, an error, a
// time-out or a frame that is too long.
bool send_frame(int fd, const std::string& frame, int timeout_ms);
bool receive_frame(int fd, std::string& frame, int timeout_ms);

// Where ncsim listens: $AXIOTUNE_NCSIM_SOCKET, else the configured path, else
// $XDG_RUNTIME_DIR/axiotune-ncsim-<folder>.sock, else
// /tmp/axiotune-ncsim-<uid>/<folder>.sock, <folder> naming the program folder:
// the programs of one installation meet their own ncsim, never another's.
std::string socket_path(const std::string& configured);
// The default of socket_path for programs in `program_folder`.
std::string default_socket_path(const std::filesystem::path& program_folder);

// The loopback address (in 127.0.0.0/8, never in 127.0.0.0/16, so never
// 127.0.0.1) at which a simulated TCP controller of the programs in
// `program_folder`, run by `user`, listens. The controller's ports are fixed,
// so each installation and user gets an address of its own, as each gets a
// socket of its own.
std::string default_tcp_address(const std::filesystem::path& program_folder, unsigned user);

// The user's own folder for sockets when there is no XDG_RUNTIME_DIR:
// /tmp/axiotune-ncsim-<uid>. Another user could make that name first, so it
// is used only when it is a real folder (not a link) of this user's that
// no one else may enter.
std::string private_socket_folder();
// Makes `folder` (mode 0700) when it is missing, and checks that it is this
// user's alone; false with the reason when it is not.
bool make_private_folder(const std::string& folder, std::string& error);

// A client connection to ncsim. A server of another user (one that took the
// socket's name first) is not talked to.
class Client {
public:
    explicit Client(std::string path) : m_path(std::move(path)) {}
    ~Client();
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;
    // One exchange; connects first when needed. False when ncsim cannot be
    // reached or the link dropped (the connection is then closed).
    bool transact(const std::string& request, std::string& reply, int timeout_ms = 5000);
    void close();

private:
    std::string m_path;
    int m_fd = -1;
};

}  // namespace sim::wire
