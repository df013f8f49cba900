// zpklink/machine_table.h
#pragma once
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>

#include "zpklink/zpklink.h"

// The machines ZpkLink reaches: entry 0 is the local PC, entries 1 onward the
// configured machines (from kezcfg.ini, or added by SetProtocol). TCP entries
// own the connection object their first call creates.
namespace zpklink {

constexpr int kMaxEntries = 256;
constexpr int kKindLocal = 0;
constexpr std::size_t kAddressField = 16;

struct MachineEntry {
    int m_nMachine = 0;
    int m_nKind = kKindLocal;
    char m_szAddress[kAddressField] = {};   // TCP: dotted address; kinds 1-3: device number in the first 4 bytes
    int m_nPort = 0;                        // TCP: the configured port plus 2
    ZpkConnection* m_pConnection = nullptr;
};

class MachineTable;

// A connection lent to one call. The table does not close a lent connection:
// stopping the sockets and reloading the table wait until every lease ended.
class ConnectionLease {
public:
    ConnectionLease() = default;
    ConnectionLease(MachineTable* table, ZpkConnection* connection)
        : m_table(table), m_connection(connection) {}
    ConnectionLease(ConnectionLease&& other) noexcept { *this = std::move(other); }
    ConnectionLease& operator=(ConnectionLease&& other) noexcept;
    ConnectionLease(const ConnectionLease&) = delete;
    ConnectionLease& operator=(const ConnectionLease&) = delete;
    ~ConnectionLease() { Release(); }

    ZpkConnection* get() const { return m_connection; }
    explicit operator bool() const { return m_connection != nullptr; }
    void Release();

private:
    MachineTable* m_table = nullptr;
    ZpkConnection* m_connection = nullptr;
};

// What a call learns about its machine, copied out under the table's lock.
struct MachineInfo {
    int index = -1;
    int machine = 0;
    int kind = kKindLocal;
};

class MachineTable {
public:
    static MachineTable& Instance();

    // Rebuilds entries 1 onward from kezcfg.ini and reads the master NC.
    // Connections stay with the machine (number, address and port) they were
    // made for; the connections of entries that changed or left are closed.
    void Load();

    int SetProtocol(unsigned address, const ZpkProtocol* record);

    // Index of the entry 1..count-1 of the address word's machine, or -1.
    int FindByAddress(unsigned address) const;
    // Index of the entry 0..count-1 with that machine number, or -1.
    int FindByMachine(int machine) const;
    MachineInfo InfoByAddress(unsigned address) const;

    // The machine's connection, created on first use; empty when the entry is
    // not TCP or the object cannot be created.
    ConnectionLease Lease(int index);
    // InfoByAddress and, for a TCP entry, Lease of it, in one look at the
    // table; the lease is empty when the entry is missing or not TCP.
    ConnectionLease LeaseByAddress(unsigned address, MachineInfo* info);

    // Closes every connection (waiting for calls that use one) and clears the
    // fields.
    void CloseConnections();

    // "M%02lx:\r\n" for every entry 1..count-1; the text of the drive list.
    std::string DriveList() const;
    // Address and stored port of a TCP machine; false when it is none.
    bool TcpEntry(int machine, char address[kAddressField], int* port) const;
    // The NC the alarm channel reaches for a machine that is not a configured
    // TCP machine: [AlarmChannel] DefaultAddress of kezcfg.ini (an address of
    // the NC network when the key is missing), on the data port of the
    // controller's configured port 64758.
    static void DefaultAlarmNc(char address[kAddressField], int* port);

    int Master() const;
    int Count() const;
    MachineEntry Entry(int index) const;   // a copy

    // Used by ConnectionLease.
    void ReturnLease(ZpkConnection* connection);

private:
    MachineTable();
    int FindByAddressLocked(unsigned address) const;
    MachineInfo InfoByAddressLocked(unsigned address) const;
    ConnectionLease LeaseLocked(int index);
    void WaitIdle(ZpkConnection* connection, std::unique_lock<std::mutex>& lock);
    void CloseLocked(ZpkConnection* connection, std::unique_lock<std::mutex>& lock);

    mutable std::mutex m_mutex;
    std::condition_variable m_idle;
    MachineEntry m_entries[kMaxEntries];
    int m_nCount = 1;
    int m_nMaster = 0;
};

namespace path {
// Machine number of an NC path "Mxx:\..." (or "Mxx:/..."), 0 for a local path
// (an absolute Linux path, or a lettered drive "c:\..."), -1 otherwise.
int MachineOfPath(const char* path);
// Index of the path's configured entry (0 for a local path), or -1.
int EntryOfPath(const char* path);
// Machine number of the path's configured entry (0 for a local path), or -1.
int MachineNumberOfPath(const char* path);
}  // namespace path

// A dotted IPv4 address: digits and three dots, four non-empty parts of 0 to
// 255 each, read as decimal whatever their leading zeros ("127.000.000.001",
// "0001.2.3.4"). The four parts in order into `parts`, true when it is one.
bool ParseDottedAddress(const char* text, std::size_t field_size, std::uint8_t (&parts)[4]);
bool IsDottedAddress(const char* text, std::size_t field_size);

}  // namespace zpklink
