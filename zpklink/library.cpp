// zpklink/library.cpp
// Load and unload of the library, the control call zpkIoctl, the connection
// exports and the small exports over the machine table and the error ring.
#include <atomic>
#include <cstring>
#include <mutex>
#include <new>

#include "zpklink/connection.h"
#include "zpklink/directories.h"
#include "zpklink/last_error.h"
#include "zpklink/machine_lock.h"
#include "zpklink/machine_table.h"
#include "zpklink/result_codes.h"
#include "zpklink/zpklink.h"

namespace zpklink {
namespace {

// Turns the exported C calls into operations on the machine table, the lock wait and the error
// ring. zpkIoctl branches first on the channel, then on the code: socket starts and stops change a
// shared count, SetProtocol edits the table, and the rest needs a leased TCP connection. At
// library load the table is filled before the machine mutexes are opened. The lock wait is one
// value for the process, although both control paths can set it.
constexpr int kMaxUnits = 3000;    // 100 ms units of codes 5 and 15
constexpr DWORD kUnit = 100;

// Socket starts without a matching stop; the last stop closes the connections.
std::atomic<int> g_socketStarts{0};

std::mutex& ChannelControlLock() {
    static std::mutex lock;
    return lock;
}

// Converts a count of 100 ms units to milliseconds: 600 becomes 60000. Counts outside 1 to 3000
// give false and leave the output as it was.
bool Units(const void* data, DWORD* milliseconds) {
    const int units = *static_cast<const int*>(data);
    if (units < 1 || units > kMaxUnits) return false;
    *milliseconds = static_cast<DWORD>(units) * kUnit;
    return true;
}

int ChannelIoctl(int code_number, void* data) {
    const std::lock_guard<std::mutex> lock(ChannelControlLock());
    if (code_number == ZPK_IOCTL_SET_LOCK_WAIT) {
        DWORD wait = 0;
        if (!Units(data, &wait)) return code::kIoctlBadArgument;
        machine_lock::SetWait(wait);
        return code::kOk;
    }
    if (code_number == ZPK_IOCTL_GET_LOCK_WAIT) {
        *static_cast<int*>(data) = static_cast<int>(machine_lock::Wait() / kUnit);
        return code::kOk;
    }
    return code::kIoctlUnknownCode;
}

int MachineIoctl(unsigned address, int code_number, void* data) {
    MachineTable& table = MachineTable::Instance();
    const MachineInfo info = table.InfoByAddress(address);
    if (info.index < 0 || info.kind != ZPK_KIND_TCP) return code::kIoctlNotTcp;
    // The lease lasts until the function returns, so a stop of the sockets in another thread waits
    // instead of destroying the connection in use. Taking it creates the connection object if
    // there is none, even for a code that only reads.
    const ConnectionLease lease = table.Lease(info.index);
    if (!lease) return code::kNoConnection;
    ZpkConnection& connection = *lease.get();
    int* value = static_cast<int*>(data);
    switch (code_number) {
        case ZPK_IOCTL_SET_TIMEOUT: {
            DWORD timeout = 0;
            if (!Units(data, &timeout)) return code::kIoctlBadArgument;
            connection.m_transport.SetTimeout(timeout);
            // A timeout longer than the lock wait raises the wait, so that a caller queued for the
            // machine does not give up before one such timeout has passed. With a wait of 60000
            // ms, 700 units set both to 70000; 100 units leave the wait alone.
            if (machine_lock::Wait() < timeout) machine_lock::SetWait(timeout);
            return code::kOk;
        }
        case ZPK_IOCTL_GET_TIMEOUT: *value = static_cast<int>(connection.m_transport.Timeout() / kUnit); return code::kOk;
        case ZPK_IOCTL_SET_CACHE_AGE: connection.m_dwCacheAge = static_cast<DWORD>(*value); return code::kOk;
        case ZPK_IOCTL_GET_CACHE_AGE: *value = static_cast<int>(connection.m_dwCacheAge); return code::kOk;
        case ZPK_IOCTL_SET_READER_TIMEOUT: connection.m_dwRequestTimeout = static_cast<DWORD>(*value); return code::kOk;
        case ZPK_IOCTL_GET_READER_TIMEOUT: *value = static_cast<int>(connection.m_dwRequestTimeout); return code::kOk;
        case ZPK_IOCTL_SET_READER_CYCLE: connection.m_dwCycle = static_cast<DWORD>(*value); return code::kOk;
        case ZPK_IOCTL_GET_READER_CYCLE: *value = static_cast<int>(connection.m_dwCycle); return code::kOk;
        case ZPK_IOCTL_SET_LOCK_WAIT: {
            DWORD wait = 0;
            if (!Units(data, &wait)) return code::kIoctlBadArgument;
            // A wait below this connection's timeout is lifted to it: 50 units with a 10000 ms
            // timeout store 10000, not 5000.
            machine_lock::SetWait(std::max(wait, connection.m_transport.Timeout()));
            return code::kOk;
        }
        case ZPK_IOCTL_GET_LOCK_WAIT: *value = static_cast<int>(machine_lock::Wait() / kUnit); return code::kOk;
        default: return code::kIoctlUnknownCode;
    }
}

int StopSockets() {
    int count = g_socketStarts.load();
    // A stop without a start is ignored rather than counted below zero.
    while (count > 0 && !g_socketStarts.compare_exchange_weak(count, count - 1)) {
    }
    // count holds the value before this thread's decrement, and a failed exchange reloads it, so
    // just one caller sees 1. After two starts the first stop only counts down; the second closes.
    if (count == 1) {
        MachineTable::Instance().CloseConnections();
        directories::CloseAll();
    }
    return code::kOk;
}

// Library load and unload.
__attribute__((constructor)) void OnLoad() {
    try {
        MachineTable::Instance().Load();
        machine_lock::OpenAll();
    } catch (...) {
        // A library constructor must not throw; calls then fail on their lock.
    }
}

__attribute__((destructor)) void OnUnload() {
    try {
        machine_lock::CloseAll();
    } catch (...) {
    }
}

}  // namespace
}  // namespace zpklink

using namespace zpklink;

extern "C" {

ZPKLINK_API int SetProtocol(unsigned address, const ZpkProtocol* record) {
    return MachineTable::Instance().SetProtocol(address, record);
}

ZPKLINK_API int zpkIoctl(ZpkChannel* channel, unsigned address, int code_number, void* data) {
    if (data == nullptr) return code::kIoctlBadArgument;
    if (channel != nullptr) return ChannelIoctl(code_number, data);
    switch (code_number) {
        case ZPK_IOCTL_START_SOCKETS:
            // Linux sockets need no start; the count pairs the stops with the starts.
            ++g_socketStarts;
            return code::kOk;
        case ZPK_IOCTL_STOP_SOCKETS: return StopSockets();
        case ZPK_IOCTL_SET_PROTOCOL: return SetProtocol(address, static_cast<const ZpkProtocol*>(data));
        default: return MachineIoctl(address, code_number, data);
    }
}

ZPKLINK_API ZpkConnection* TcpOpen(const char* address, int port) {
    // The text must end within the 16 byte field, which leaves 15 characters, as many as the
    // longest dotted address takes. Its form is not checked here, and the port is used without the
    // offset that the table adds.
    if (address == nullptr || strnlen(address, kAddressField) >= kAddressField || port < 0 || port > 65535) {
        return nullptr;
    }
    return new (std::nothrow) ZpkConnection(address, static_cast<std::uint16_t>(port));
}

ZPKLINK_API int TcpClose(ZpkConnection* connection) {
    DestroyConnection(connection);
    return code::kOk;
}

ZPKLINK_API int kezSetLastError(int code_value) {
    last_error::Store(code_value);
    return code::kOk;
}

ZPKLINK_API int zpkGetLastError(void) { return last_error::Newest(); }

ZPKLINK_API int zpkGetDriveList(ZpkChannel* channel, char* out, int size) {
    if (channel != nullptr) return code::kOk;
    const std::string list = MachineTable::Instance().DriveList();
    // The size must exceed the text length to leave room for the terminator: two entries are 12
    // characters and need 13 bytes. The returned length leaves the terminator out.
    if (out == nullptr || size <= 0 || static_cast<std::size_t>(size) <= list.size()) return code::kDriveListBuffer;
    std::memcpy(out, list.c_str(), list.size() + 1);
    return static_cast<int>(list.size());
}

}  // extern "C"
