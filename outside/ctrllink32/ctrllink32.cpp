// outside/ctrllink32/ctrllink32.cpp
#include "outside/ctrllink32/ctrllink32.h"

#include <cstring>
#include <dlfcn.h>
#include <filesystem>
#include <mutex>
#include <string>

#include "ncwire/codes.h"
#include "ncwire/wire.h"
#include "platform/profile.h"

namespace {

namespace wire = sim::wire;

// Handed to transact, which applies it to each wait for the socket while sending and while
// receiving.
constexpr int kReplyTimeoutMs = 5000;
// The most file data in one request or reply. With the 32-byte header, the handle and the length
// word, a full write block makes a frame of 16424 bytes, well below kMaxFrame.
constexpr int32_t kMaxBlock = 16384;

// The socket ncsim serves: the setting of the machine file shipped beside this library.
std::string configured_socket() {
    Dl_info info{};
    // Looks up the file that holds this very function, so the setting is found beside the library
    // wherever the calling program lies. An empty result, for want of the file or the entry, lets
    // socket_path go on to its default.
    if (::dladdr(reinterpret_cast<void*>(&configured_socket), &info) == 0 || !info.dli_fname) return {};
    const std::filesystem::path ini = std::filesystem::path(info.dli_fname).parent_path() / "ncsim.ini";
    std::error_code ec;
    if (!std::filesystem::exists(ini, ec)) return {};
    char buffer[512] = {};
    GetPrivateProfileString("Machine", "Socket", "", buffer, sizeof buffer, ini.string().c_str());
    return buffer;
}

// The one connection that all calls of this process share. The mutex covers both the choice of
// client and the exchange on it.
struct Link {
    std::mutex mutex;
    std::string path;  // resolved at first use, so tests can point it elsewhere first
    std::unique_ptr<wire::Client> client;
};

Link& link() {
    static Link l;
    return l;
}

// One exchange with ncsim; a lost link gives the time-out code.
int32_t exchange(const wire::Writer& request, std::string& reply_frame) {
    Link& l = link();
    // Held until the reply is in: replies carry no request number, so two threads sharing the
    // socket could otherwise take each other's answers.
    std::lock_guard guard(l.mutex);
    // Worked out anew on each call, so a changed environment variable takes effect at once; a
    // different path replaces the client, which closes the old connection.
    const std::string path = wire::socket_path(configured_socket());
    if (!l.client || path != l.path) {
        l.path = path;
        l.client = std::make_unique<wire::Client>(path);
    }
    const std::string frame = request.frame();
    // A request too long to frame comes back empty. Sending it would put nothing on the wire and
    // then wait for a reply to it.
    if (frame.empty()) return sim::kBadArgument;
    // transact does not tell why it failed, so a refused connection, a dropped link and a late
    // reply all end in this one code. The NC's own refusals are not seen here; they stand in the
    // status of reply_frame.
    if (!l.client->transact(frame, reply_frame, kReplyTimeoutMs)) return sim::kTimeOutLink;
    return sim::kOk;
}

// Only machine 1 is served. 0x01000100 is machine 1 with part system 1, and 0x01000000 is machine
// 1 with part system 0.
bool machine_ok(uint32_t address) { return (address >> 24) == 1; }
int system_of(uint32_t address) { return static_cast<int>((address >> 8) & 0xFF); }

// Turns the axis bit into the axis number sent to ncsim: 0 stays 0 for no axis, and bit 4 (1 << 2)
// becomes axis 3. Zero is handled first because __builtin_ctz is undefined for it.
bool axis_of(int axis_bit, int& axis) {
    const auto bits = static_cast<uint32_t>(axis_bit);
    if (bits == 0) {
        axis = 0;
        return true;
    }
    // Clearing the lowest set bit leaves something only when there were two or more: 0b11 & 0b10
    // is 0b10, so it is refused.
    if ((bits & (bits - 1)) != 0) return false;  // one axis at a time
    axis = __builtin_ctz(bits) + 1;
    return true;
}

// For these types `value` points to a KezBuffer; for the others it points to the number itself.
bool text_type(int type) { return type == 16 || type == 17 || type == 18; }

// The shared body of the calls that send just a handle and get just a status back.
int32_t handle_call(uint16_t command, uint32_t address, int handle) {
    if (!machine_ok(address)) return sim::kBadAddress;
    std::string reply;
    if (const auto r = exchange(wire::Writer(command).i32(handle), reply); r != sim::kOk) return r;
    return wire::Reader(reply).status();
}

// The shared body of the calls that send a path and get a handle back in the reply's first field.
int32_t open_call(uint16_t command, uint32_t address, const char* path, int* handle) {
    if (!machine_ok(address)) return sim::kBadAddress;
    if (!path || !handle) return sim::kBadArgument;
    std::string reply;
    if (const auto r = exchange(wire::Writer(command).bytes(path), reply); r != sim::kOk) return r;
    wire::Reader in(reply);
    const int h = in.i32();
    // The caller's handle is written only on success; after a refusal it keeps its former value.
    if (in.status() == sim::kOk) *handle = h;
    return in.status();
}

}  // namespace

extern "C" {

int kezSetCommParam(int, uint32_t address, int, void* pointer) {
    if (!machine_ok(address)) return sim::kBadAddress;
    // The simulated NC sits on a local socket: baud rate and TCP address do not apply.
    return pointer ? sim::kOk : sim::kBadArgument;
}

int kezIoctl(int, uint32_t address, int code, void* pointer) {
    if (!machine_ok(address)) return sim::kBadAddress;
    if (!pointer) return sim::kBadArgument;
    // The modal-data service hands back a device's link (its record, code
    // 0xFFF) and closes it (code 5). The simulated NC keeps no link per device,
    // so both are accepted with nothing further to do; other codes are unknown.
    return code == 0xFFF || code == 5 ? sim::kOk : sim::kBadArgument;
}

int kezCancelModal(int, uint32_t address, int) {
    if (!machine_ok(address)) return sim::kBadAddress;
    // The simulated NC sends no modal data to the service: no registration to cancel.
    return sim::kOk;
}

int kezGetData(int, uint32_t address, int major, int minor, int axis_bit, void* value, int type) {
    int axis = 0;
    if (!machine_ok(address) || !axis_of(axis_bit, axis)) return sim::kBadAddress;
    if (!value) return sim::kBadArgument;
    auto* record = static_cast<KezBuffer*>(value);
    // A length of at least 1 is required because the closing zero always takes one byte of the
    // buffer.
    if (text_type(type) && (!record->data || record->length <= 0)) return sim::kBadArgument;
    std::string reply;
    const auto request = wire::Writer(wire::kGetData).i32(system_of(address)).i32(axis).i32(major).i32(minor).i32(type);
    if (const auto r = exchange(request, reply); r != sim::kOk) return r;
    wire::Reader in(reply);
    // The fields have to be read in the order they were sent, so this first one is read only to
    // get past it. The number and the text follow, and the requested type decides which of them is
    // used.
    in.i32();
    const int64_t number = in.i64();
    const std::string text = in.bytes();
    // Checked before anything is stored, so a refused read leaves the caller's buffer as it was.
    if (in.status() != sim::kOk) return in.status();
    switch (type) {
    case 1: { const auto v = static_cast<int8_t>(number); std::memcpy(value, &v, 1); break; }
    case 2: { const auto v = static_cast<int16_t>(number); std::memcpy(value, &v, 2); break; }
    // A type 5 caller passes a double but gets an integer: 4 bytes are written and the other 4
    // stay untouched.
    case 3: case 5: { const auto v = static_cast<int32_t>(number); std::memcpy(value, &v, 4); break; }
    default: {
        // Cut to the caller's buffer, always terminated.
        const std::size_t n = std::min<std::size_t>(text.size(), static_cast<std::size_t>(record->length) - 1);
        std::memcpy(record->data, text.data(), n);
        record->data[n] = '\0';
        break;
    }
    }
    return sim::kOk;
}

int kezSetData(int, uint32_t address, int major, int minor, int axis_bit, void* value, int type) {
    int axis = 0;
    if (!machine_ok(address) || !axis_of(axis_bit, axis)) return sim::kBadAddress;
    if (!value) return sim::kBadArgument;
    bool is_text = false;
    int64_t number = 0;
    std::string text;
    switch (type) {
    case 1: { int8_t v; std::memcpy(&v, value, 1); number = v; break; }
    case 2: { int16_t v; std::memcpy(&v, value, 2); number = v; break; }
    case 3: { int32_t v; std::memcpy(&v, value, 4); number = v; break; }
    // Unlike a read, a write takes type 5 as a real double and cuts it toward zero: 7999.9 is sent
    // as 7999.
    case 5: { double v; std::memcpy(&v, value, 8); number = static_cast<int64_t>(v); break; }
    case 16: case 17: case 18: {
        const auto* record = static_cast<const KezBuffer*>(value);
        // Length 0 is allowed here, unlike in a read, since nothing is written back; it sends an
        // empty text.
        if (!record->data || record->length < 0) return sim::kBadArgument;
        // Stops at the first zero or at the stated length, so a text need not be terminated.
        text.assign(record->data, strnlen(record->data, static_cast<std::size_t>(record->length)));
        is_text = true;
        break;
    }
    default: return sim::kBadType;
    }
    std::string reply;
    // The number and the text both travel in each request, one of them empty or 0; the flag before
    // them tells which one counts.
    const auto request = wire::Writer(wire::kSetData).i32(system_of(address)).i32(axis).i32(major).i32(minor)
                             .i32(type).i32(is_text ? 1 : 0).i64(number).bytes(text);
    if (const auto r = exchange(request, reply); r != sim::kOk) return r;
    return wire::Reader(reply).status();
}

int kezOpenDirectory(int, uint32_t address, const char* folder, int* handle) {
    return open_call(wire::kOpenDirectory, address, folder, handle);
}

int kezReadDirectory(int, uint32_t address, int handle, KezBuffer* entry) {
    if (!machine_ok(address)) return sim::kBadAddress;
    if (!entry || !entry->data || entry->length <= 0) return sim::kBadArgument;
    std::string reply;
    if (const auto r = exchange(wire::Writer(wire::kReadDirectory).i32(handle), reply); r != sim::kOk) return r;
    wire::Reader in(reply);
    // An empty name with a good status marks the end of the listing, so it is passed on as an
    // empty string and not as an error.
    const std::string name = in.bytes();
    if (in.status() != sim::kOk) return in.status();
    const std::size_t n = std::min<std::size_t>(name.size(), static_cast<std::size_t>(entry->length) - 1);
    std::memcpy(entry->data, name.data(), n);
    entry->data[n] = '\0';
    return sim::kOk;
}

int kezCloseDirectory(int, uint32_t address, int handle) { return handle_call(wire::kCloseDirectory, address, handle); }

int kezOpenFile(int, uint32_t address, const char* path, int, int, int* handle) {
    return open_call(wire::kOpenFile, address, path, handle);
}

int kezReadFile(int, uint32_t address, int handle, KezBuffer* buffer, int, int* count) {
    if (!machine_ok(address)) return sim::kBadAddress;
    if (!buffer || !buffer->data || buffer->length < 0 || !count) return sim::kBadArgument;
    std::string reply;
    // A larger buffer is not an error, it just gets less: for 20000 bytes, 16384 are asked for.
    // The caller has to go by *count.
    const int32_t want = std::min(buffer->length, kMaxBlock);
    if (const auto r = exchange(wire::Writer(wire::kReadFile).i32(handle).i32(want), reply); r != sim::kOk) return r;
    wire::Reader in(reply);
    const std::string bytes = in.bytes();
    if (in.status() != sim::kOk) return in.status();
    // The copy is held to what was asked for, however many bytes the reply brings, so it cannot
    // run past the caller's buffer. File data is not terminated.
    const std::size_t n = std::min<std::size_t>(bytes.size(), static_cast<std::size_t>(want));
    std::memcpy(buffer->data, bytes.data(), n);
    *count = static_cast<int>(n);
    return sim::kOk;
}

int kezRemoveFile(int, uint32_t address, const char* path) {
    if (!machine_ok(address)) return sim::kBadAddress;
    if (!path) return sim::kBadArgument;
    std::string reply;
    if (const auto r = exchange(wire::Writer(wire::kRemoveFile).bytes(path), reply); r != sim::kOk) return r;
    return wire::Reader(reply).status();
}

int kezCreateFile(int, uint32_t address, const char* path, int, int* handle) {
    return open_call(wire::kCreateFile, address, path, handle);
}

int kezWriteFile(int, uint32_t address, int handle, KezBuffer* buffer, int* count) {
    if (!machine_ok(address)) return sim::kBadAddress;
    // A block over kMaxBlock is refused as a whole, where a read is merely shortened, so the
    // caller must split its data.
    if (!buffer || !buffer->data || buffer->length < 0 || buffer->length > kMaxBlock || !count) return sim::kBadArgument;
    std::string reply;
    const std::string bytes(buffer->data, static_cast<std::size_t>(buffer->length));
    if (const auto r = exchange(wire::Writer(wire::kWriteFile).i32(handle).bytes(bytes), reply); r != sim::kOk) return r;
    wire::Reader in(reply);
    const int written = in.i32();
    // The count is the one ncsim reports, not the length that was passed, and it is set only on
    // success.
    if (in.status() == sim::kOk) *count = written;
    return in.status();
}

int kezCloseFile(int, uint32_t address, int handle) { return handle_call(wire::kCloseFile, address, handle); }

// This call has no address word, so it goes to machine 1.
int kezDeleteFile(int zero, const char* path) { return kezRemoveFile(zero, 0x01000000u, path); }

int kezSelectExecPrg(int, uint32_t address, KezBuffer* program, int, int, int) {
    if (!machine_ok(address)) return sim::kBadAddress;
    if (!program || !program->data || program->length <= 0) return sim::kBadArgument;
    // The stated length may include the closing zero: 9 for "99999999" still sends 8 characters.
    const std::string name(program->data, strnlen(program->data, static_cast<std::size_t>(program->length)));
    std::string reply;
    if (const auto r = exchange(wire::Writer(wire::kSelectProgram).i32(system_of(address)).bytes(name), reply);
        r != sim::kOk) {
        return r;
    }
    return wire::Reader(reply).status();
}

}  // extern "C"
