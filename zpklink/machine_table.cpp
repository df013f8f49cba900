// zpklink/machine_table.cpp
#include "zpklink/machine_table.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "platform/profile.h"
#include "zpklink/connection.h"
#include "zpklink/result_codes.h"

namespace zpklink {
namespace {

// Holds the list of machines with the connections made for them, and decides which machine an
// address word or a path means. Loading reads the settings into a separate list and then swaps it
// in under m_mutex, which also guards the entries, their count and the lease counts. A call takes
// a lease, which creates the connection if needed and raises its count; dropping the lease lowers
// it and wakes waiting closers at 0. A connection is detached from its entry before it is closed,
// so no new lease can reach it during the wait.
constexpr const char* kSettingsFile = "kezcfg.ini";
constexpr int kKindTcp = ZPK_KIND_TCP;
constexpr std::size_t kDriveListBuffer = 512;
constexpr int kDataPortOffset = 2;
constexpr const char* kBuiltInAlarmAddress = "192.168.200.1";
constexpr int kControllerPort = 64758;
// The background reader uses the stored port plus 1; both must stay in range.
constexpr int kHighestConfiguredPort = 65535 - kDataPortOffset - 1;

int KindOfDevice(const char* device) {
    static const char* const kNames[] = {"ISA", "PCI", "COM", "TCP"};
    for (int i = 0; i < 4; ++i) {
        if (std::strncmp(device, kNames[i], 2) == 0) return i + 1;
    }
    return -1;
}

bool IsNoData(const char* value) { return value[0] == '\0' || std::strcmp(value, "NODATA") == 0; }

// "<address>,<port>" of [HOSTS]; false when the machine is to be left out.
bool ParseHost(const char* value, MachineEntry* entry) {
    const char* comma = std::strchr(value, ',');
    if (comma == nullptr) return false;
    const std::size_t length = static_cast<std::size_t>(comma - value);
    // The length must stay below the field size so that the zeroed tail ends the text. The port
    // gets its offset further down: a configured 64758 is stored as 64760.
    if (length >= kAddressField) return false;
    char* end = nullptr;
    const long port = std::strtol(comma + 1, &end, 10);
    if (port < 0 || port > kHighestConfiguredPort) return false;
    std::memset(entry->m_szAddress, 0, kAddressField);
    std::memcpy(entry->m_szAddress, value, length);
    entry->m_nPort = static_cast<int>(port) + kDataPortOffset;
    return true;
}

// 0 stands for no master: it is the answer for a missing prefix, for text without digits and for a
// number outside 1 to 255.
int ReadMaster() {
    char value[256] = {};
    GetPrivateProfileString("MasterNC", "DeviceNum", "Device", value, sizeof value, kSettingsFile);
    if (std::strcmp(value, "NODATA") == 0 || std::strncmp(value, "Machine", 7) != 0) return 0;
    const long number = std::strtol(value + 7, nullptr, 10);
    return number > 0 && number <= 255 ? static_cast<int>(number) : 0;
}

bool SameLink(const MachineEntry& a, const MachineEntry& b) {
    return a.m_nMachine == b.m_nMachine && a.m_nKind == kKindTcp && b.m_nKind == kKindTcp &&
           a.m_nPort == b.m_nPort && std::strncmp(a.m_szAddress, b.m_szAddress, kAddressField) == 0;
}

}  // namespace

ConnectionLease& ConnectionLease::operator=(ConnectionLease&& other) noexcept {
    // The lease held so far is returned first, then the other is emptied so that its destructor
    // returns nothing and the count drops once per lease. The move constructor also ends up here,
    // with both members still null.
    if (this != &other) {
        Release();
        m_table = other.m_table;
        m_connection = other.m_connection;
        other.m_table = nullptr;
        other.m_connection = nullptr;
    }
    return *this;
}

// Clearing the members makes a second call, or the destructor after an early release, do nothing.
// It takes the table's mutex through ReturnLease, so it must not run in a thread that already
// holds it.
void ConnectionLease::Release() {
    if (m_table != nullptr && m_connection != nullptr) m_table->ReturnLease(m_connection);
    m_table = nullptr;
    m_connection = nullptr;
}

MachineTable& MachineTable::Instance() {
    static MachineTable table;
    return table;
}

MachineTable::MachineTable() = default;

void MachineTable::ReturnLease(ZpkConnection* connection) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Only a connection that no call uses any more can be closed: the
    // closers wait for no other change.
    if (--connection->m_nLeases == 0) m_idle.notify_all();
}

void MachineTable::WaitIdle(ZpkConnection* connection, std::unique_lock<std::mutex>& lock) {
    // The wait gives up m_mutex while it sleeps; ReturnLease needs it to lower the count. A thread
    // that itself holds a lease on this connection would wait forever.
    m_idle.wait(lock, [connection] { return connection->m_nLeases == 0; });
}

// The caller must have taken the pointer out of its entry first. Since the mutex is free during
// the wait, a pointer still in the table could be leased again and then destroyed under its user.
void MachineTable::CloseLocked(ZpkConnection* connection, std::unique_lock<std::mutex>& lock) {
    WaitIdle(connection, lock);
    DestroyConnection(connection);
}

void MachineTable::Load() {
    // Slot 0 is a placeholder for the local PC, so positions match the table's; with at most 255
    // machines the list reaches 256 entries, just what the table holds.
    std::vector<MachineEntry> loaded(1);
    for (int n = 1; n <= 255; ++n) {
        char section[16];
        std::snprintf(section, sizeof section, "Machine%02x", static_cast<unsigned>(n));
        char device[32] = {};
        GetPrivateProfileString(section, "Device", "NODATA", device, sizeof device, kSettingsFile);
        if (IsNoData(device)) continue;
        MachineEntry entry;
        entry.m_nMachine = n;
        entry.m_nKind = KindOfDevice(device);
        if (entry.m_nKind < 0) continue;
        if (entry.m_nKind == kKindTcp) {
            char host[32] = {};
            GetPrivateProfileString("HOSTS", device, "NODATA", host, sizeof host, kSettingsFile);
            if (IsNoData(host) || !ParseHost(host, &entry)) continue;
        }
        loaded.push_back(entry);
    }
    const int master = ReadMaster();

    std::unique_lock<std::mutex> lock(m_mutex);
    std::vector<ZpkConnection*> orphans;
    for (int i = 1; i < m_nCount; ++i) {
        MachineEntry& old = m_entries[i];
        if (old.m_pConnection == nullptr) continue;
        bool kept = false;
        for (std::size_t j = 1; j < loaded.size() && !kept; ++j) {
            // A loaded entry that already received a connection is passed over, so no two old ones
            // land in it.
            if (loaded[j].m_pConnection == nullptr && SameLink(old, loaded[j])) {
                loaded[j].m_pConnection = old.m_pConnection;
                kept = true;
            }
        }
        if (!kept) orphans.push_back(old.m_pConnection);
        old.m_pConnection = nullptr;
    }
    for (int i = 1; i < kMaxEntries; ++i) m_entries[i] = MachineEntry{};
    for (std::size_t j = 1; j < loaded.size(); ++j) m_entries[j] = loaded[j];
    m_entries[0].m_nMachine = 0;
    m_entries[0].m_nKind = kKindLocal;
    m_nCount = static_cast<int>(loaded.size());
    m_nMaster = master;
    // Closing comes last because it can release the mutex: by then the new entries are complete
    // for whoever gets in.
    for (ZpkConnection* connection : orphans) CloseLocked(connection, lock);
}

int MachineTable::SetProtocol(unsigned address, const ZpkProtocol* record) {
    // The top byte of the address word is the machine number: 0x05000000 names machine 5. Number 0
    // is the local PC and cannot be configured.
    const int machine = static_cast<int>(address >> 24);
    if (record == nullptr || machine == 0) return code::kIoctlBadArgument;
    int device = 0;
    if (record->kind == kKindTcp) {
        if (!IsDottedAddress(record->address, kAddressField)) return code::kIoctlBadArgument;
        if (record->port < 0 || record->port > kHighestConfiguredPort) return code::kIoctlBadArgument;
    } else {
        // For the other kinds the address field carries a device number in its first 4 bytes;
        // memcpy reads it without relying on alignment.
        std::memcpy(&device, record->address, sizeof device);
        if (device < 0 || device > 65535) return code::kIoctlBadArgument;
    }
    const int stored_port = record->port + kDataPortOffset;

    std::lock_guard<std::mutex> lock(m_mutex);
    int index = -1;
    for (int i = 0; i < m_nCount; ++i) {
        if (m_entries[i].m_nMachine == machine) {
            index = i;
            break;
        }
    }
    if (index < 0) {
        if (m_nCount >= kMaxEntries) return code::kIoctlBadArgument;
        index = m_nCount++;
        m_entries[index] = MachineEntry{};
        m_entries[index].m_nMachine = machine;
        m_entries[index].m_nKind = record->kind;
    } else if (m_entries[index].m_nKind != record->kind) {
        return code::kIoctlBadArgument;
    }
    MachineEntry& entry = m_entries[index];
    if (entry.m_pConnection != nullptr) {
        // An open connection pins its settings: repeating the same ones succeeds, different ones
        // are refused, and the entry stays as it is.
        const bool same = entry.m_nPort == stored_port &&
                          std::strncmp(entry.m_szAddress, record->address, kAddressField) == 0;
        return same ? code::kOk : code::kIoctlBadArgument;
    }
    std::memset(entry.m_szAddress, 0, kAddressField);
    if (record->kind == kKindTcp) {
        std::memcpy(entry.m_szAddress, record->address, strnlen(record->address, kAddressField - 1));
        entry.m_nPort = stored_port;
    } else {
        std::memcpy(entry.m_szAddress, &device, sizeof device);
    }
    return code::kOk;
}

int MachineTable::FindByAddress(unsigned address) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return FindByAddressLocked(address);
}

// The search starts at 1, so an address word for machine 0 gives -1, whereas FindByMachine(0)
// finds the local entry. The caller must hold m_mutex; taking it here would lock it twice.
int MachineTable::FindByAddressLocked(unsigned address) const {
    const int machine = static_cast<int>(address >> 24);
    for (int i = 1; i < m_nCount; ++i) {
        if (m_entries[i].m_nMachine == machine) return i;
    }
    return -1;
}

int MachineTable::FindByMachine(int machine) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    for (int i = 0; i < m_nCount; ++i) {
        if (m_entries[i].m_nMachine == machine) return i;
    }
    return -1;
}

MachineInfo MachineTable::InfoByAddress(unsigned address) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return InfoByAddressLocked(address);
}

MachineInfo MachineTable::InfoByAddressLocked(unsigned address) const {
    MachineInfo info;
    info.index = FindByAddressLocked(address);
    if (info.index < 0) return info;
    info.machine = m_entries[info.index].m_nMachine;
    info.kind = m_entries[info.index].m_nKind;
    return info;
}

ConnectionLease MachineTable::Lease(int index) {
    std::lock_guard<std::mutex> lock(m_mutex);
    return LeaseLocked(index);
}

ConnectionLease MachineTable::LeaseByAddress(unsigned address, MachineInfo* info) {
    std::lock_guard<std::mutex> lock(m_mutex);
    *info = InfoByAddressLocked(address);
    // info is filled even when the lease is empty, so the caller can tell a missing entry (index
    // -1) from one of another kind.
    if (info->index < 0) return {};
    return LeaseLocked(info->index);
}

ConnectionLease MachineTable::LeaseLocked(int index) {
    if (index <= 0 || index >= m_nCount) return {};
    MachineEntry& entry = m_entries[index];
    if (entry.m_nKind != kKindTcp) return {};
    // Creation and counting happen under the mutex, so two first calls share one object and no
    // closer can find the count at 0 in between.
    if (entry.m_pConnection == nullptr) {
        entry.m_pConnection = new (std::nothrow) ZpkConnection(entry.m_szAddress, static_cast<std::uint16_t>(entry.m_nPort));
        if (entry.m_pConnection == nullptr) return {};
    }
    ++entry.m_pConnection->m_nLeases;
    return ConnectionLease(this, entry.m_pConnection);
}

void MachineTable::CloseConnections() {
    std::unique_lock<std::mutex> lock(m_mutex);
    for (int i = 1; i < m_nCount; ++i) {
        ZpkConnection* connection = m_entries[i].m_pConnection;
        if (connection == nullptr) continue;
        // Detached before the wait, so a call arriving meanwhile creates a fresh connection
        // instead of leasing the one about to go.
        m_entries[i].m_pConnection = nullptr;
        CloseLocked(connection, lock);
    }
}

std::string MachineTable::DriveList() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    std::string list;
    for (int i = 1; i < m_nCount; ++i) {
        char drive[16];
        // Each entry takes 6 characters, so 85 of them (510) fit below 512 and an 86th is left
        // out.
        std::snprintf(drive, sizeof drive, "M%02x:\r\n", static_cast<unsigned>(m_entries[i].m_nMachine));
        // Only whole entries, and only as many as the list's buffer holds.
        if (list.size() + std::strlen(drive) >= kDriveListBuffer) break;
        list += drive;
    }
    return list;
}

void MachineTable::DefaultAlarmNc(char address[kAddressField], int* port) {
    char value[32] = {};
    GetPrivateProfileString("AlarmChannel", "DefaultAddress", kBuiltInAlarmAddress, value, sizeof value, kSettingsFile);
    // A value that does not fit the address field names no NC; the built-in one stands.
    const char* chosen = std::strlen(value) < kAddressField ? value : kBuiltInAlarmAddress;
    std::memset(address, 0, kAddressField);
    std::memcpy(address, chosen, std::strlen(chosen));
    *port = kControllerPort + kDataPortOffset;
}

bool MachineTable::TcpEntry(int machine, char address[kAddressField], int* port) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    for (int i = 1; i < m_nCount; ++i) {
        const MachineEntry& entry = m_entries[i];
        if (entry.m_nMachine != machine) continue;
        // The outputs are written only on success; a machine of another kind ends the search at
        // once.
        if (entry.m_nKind != kKindTcp) return false;
        std::memcpy(address, entry.m_szAddress, kAddressField);
        *port = entry.m_nPort;
        return true;
    }
    return false;
}

int MachineTable::Master() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_nMaster;
}

int MachineTable::Count() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_nCount;
}

MachineEntry MachineTable::Entry(int index) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (index < 0 || index >= m_nCount) return {};
    return m_entries[index];
}

bool ParseDottedAddress(const char* text, std::size_t field_size, std::uint8_t (&parts)[4]) {
    constexpr int kParts = 4;
    constexpr int kLargestPart = 255;
    if (text == nullptr) return false;
    const std::size_t length = strnlen(text, field_size);
    if (length == 0 || length >= field_size) return false;
    int count = 0;
    int digits = 0;
    int value = 0;
    for (std::size_t i = 0; i <= length; ++i) {
        // A dot is imagined after the last character so that the fourth part closes by the same
        // branch as the others.
        const char c = i < length ? text[i] : '.';
        if (c == '.') {
            // Two dots in a row fail on the digit count; testing count before the store keeps a
            // fifth part from being written past the array.
            if (digits == 0 || value > kLargestPart || count == kParts) return false;
            parts[count++] = static_cast<std::uint8_t>(value);
            digits = 0;
            value = 0;
        } else if (c >= '0' && c <= '9') {
            ++digits;
            // Past the largest part the value only has to stay too large.
            value = std::min(value * 10 + (c - '0'), kLargestPart + 1);
        } else {
            return false;
        }
    }
    return count == kParts;
}

bool IsDottedAddress(const char* text, std::size_t field_size) {
    std::uint8_t parts[4];
    return ParseDottedAddress(text, field_size, parts);
}

namespace path {

int MachineOfPath(const char* path) {
    if (path == nullptr) return -1;
    const auto hex = [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; };
    const auto separator = [](char c) { return c == '\\' || c == '/'; };
    // The tests run left to right and stop at the first mismatch, so a short path is not read past
    // its terminator. The prefix M1a: gives 26.
    if (path[0] == 'M' && hex(path[1]) && hex(path[2]) && path[3] == ':' && separator(path[4])) {
        return static_cast<int>(std::strtol(std::string(path + 1, 2).c_str(), nullptr, 16));
    }
    // A lettered drive is a local path as well; it fails the local drive
    // check of the calls that reach a local file (Linux has no such drives).
    if (std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':' && separator(path[2])) return 0;
    if (path[0] == '/') return 0;
    return -1;
}

int EntryOfPath(const char* path) {
    const int machine = MachineOfPath(path);
    // 0 for a local path and -1 for no path are already the answer, so the table is searched only
    // for a positive number.
    if (machine <= 0) return machine;
    return MachineTable::Instance().FindByMachine(machine);
}

int MachineNumberOfPath(const char* path) {
    const int index = EntryOfPath(path);
    if (index <= 0) return index;
    return MachineTable::Instance().Entry(index).m_nMachine;
}

}  // namespace path
}  // namespace zpklink
