// gstatesvc/device_table.cpp
#include "gstatesvc/device_table.h"

#include "outside/kezcfg/kezcfg.h"

namespace gstatesvc {

// Every early return leaves m_view null, which Used() reports as no table, and gives back whatever
// was already acquired.
void DeviceTable::Open() {
    if (KezCfgUseTableWanted() != 1) return;
    m_mutex = KezWinCreateMutex(kDeviceTableMutexName, 1);
    if (m_mutex == kKezNoMutex) return;
    m_mapping = CreateFileMapping(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                  static_cast<DWORD>(kDeviceTableSize), kDeviceTableName);
    // Read straight after CreateFileMapping, before another call can replace the last error.
    const bool existed = GetLastError() == ERROR_ALREADY_EXISTS;
    if (m_mapping == nullptr) {
        KezWinCloseMutex(m_mutex);
        m_mutex = kKezNoMutex;
        return;
    }
    m_view = static_cast<std::uint8_t*>(MapViewOfFile(m_mapping, FILE_MAP_ALL_ACCESS, 0, 0, 0));
    if (m_view == nullptr) {
        CloseHandle(m_mapping);
        m_mapping = nullptr;
        KezWinCloseMutex(m_mutex);
        m_mutex = kKezNoMutex;
        return;
    }
    // Only a block created by this call is zeroed and given its count of 60; an existing one keeps
    // the records already in it.
    if (!existed) {
        std::memset(m_view, 0, kDeviceTableSize);
        store<std::int32_t>(m_view, kDefaultDeviceCount);
    }
    KezWinReleaseMutex(m_mutex);
}

void DeviceTable::Close() {
    if (m_mutex != kKezNoMutex) KezWinCloseMutex(m_mutex);
    m_mutex = kKezNoMutex;
    // One test covers both handles, since Open keeps a mapping only together with its view.
    if (m_view != nullptr) {
        UnmapViewOfFile(m_view);
        CloseHandle(m_mapping);
    }
    m_view = nullptr;
    m_mapping = nullptr;
}

}  // namespace gstatesvc
