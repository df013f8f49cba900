// gstatesvc/modal_area.h
#pragma once
#include <array>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "gstatesvc/device_table.h"
#include "outside/kezwin/kezwin.h"
#include "platform/named_objects.h"

namespace gstatesvc {

constexpr int kItemEntries = 512;
constexpr std::uint32_t kDeviceAreaDataSize = 32768;
constexpr std::size_t kAreaHeaderSize = 8;
constexpr std::size_t kEntryTableEnd = 16 + 28 * kItemEntries;   // 14,352
constexpr const char* kMessageCaption = "GSTATESVC.EXE";

// One sender's modal-data area as the service holds it.
struct ModalArea {
    std::string m_sName;
    HANDLE m_mapping = nullptr;
    std::uint8_t* m_view = nullptr;
    std::uint8_t* m_data = nullptr;         // view + 8
    std::uint32_t m_nDataSize = 0;
    HANDLE m_event = nullptr;
    std::array<KezMutex, kItemEntries> m_mutexes;
    ModalArea* m_first = nullptr;           // names that compare above
    ModalArea* m_second = nullptr;          // names that compare equal or below

    ModalArea() { m_mutexes.fill(kKezNoMutex); }
};

// The area data of one area: the header and the 512 item entries.
class AreaData {
public:
    explicit AreaData(ModalArea& area) : m_p(area.m_data), m_nSize(area.m_nDataSize) {}
    void SetTag(std::int32_t tag) { Put(4, tag); }
    void SetItemCount(std::int32_t count) { Put(12, count); }
    std::uint16_t Sequence(int i) const { return Get<std::uint16_t>(Entry(i) + 2); }
    void SetSequence(int i, std::uint16_t v) { Put(Entry(i) + 2, v); }
    std::uint16_t State(int i) const { return Get<std::uint16_t>(Entry(i) + 8); }
    void SetState(int i, std::uint16_t v) { Put(Entry(i) + 8, v); }
    std::uint32_t Offset(int i) const { return Get<std::uint32_t>(Entry(i) + 12); }
    std::uint32_t Size(int i) const { return Get<std::uint32_t>(Entry(i) + 16); }
    void SetSendWord(int i, std::uint32_t v) { Put(Entry(i) + 24, v); }
    void SetEntry(int i, std::uint16_t attribute, std::uint32_t offset, std::uint32_t size,
                  std::int32_t registration, std::uint32_t send);
    // True when [offset, offset + size) lies inside the area data.
    bool Holds(std::int64_t offset, std::int64_t size) const {
        return offset >= 0 && size >= 0 && offset + size <= static_cast<std::int64_t>(m_nSize);
    }
    std::uint8_t* At(std::size_t offset) { return m_p + offset; }
    // True when the data reach past the entry table, as every area's must.
    bool HasEntries() const { return m_nSize >= kEntryTableEnd; }

private:
    static std::size_t Entry(int i) { return 16 + 28 * static_cast<std::size_t>(i); }
    template <typename T> T Get(std::size_t at) const { return load<T>(m_p + at); }
    template <typename T> void Put(std::size_t at, T v) { store(m_p + at, v); }
    std::uint8_t* m_p;
    std::uint32_t m_nSize;
};

// Creates, finds and frees the modal-data areas. Device mode (one area per
// device of the device-use table, made in advance) or sender mode (one area
// per sender, made on its first request).
class ModalAreaManager {
public:
    ModalAreaManager() = default;
    ~ModalAreaManager();
    ModalAreaManager(const ModalAreaManager&) = delete;
    ModalAreaManager& operator=(const ModalAreaManager&) = delete;

    void Init();
    // 0 with the area in out; -1, -2 or -3 with out null.
    int RegisterArea(const std::string& name, std::int32_t size, ModalArea*& out);
    ModalArea* FindArea(const std::string& name);
    void FreeArea(const std::string& name);
    void CloseAll();
    void Shutdown();

    bool DeviceMode() const { return !m_devices.empty(); }
    // Why the device areas could not be made (empty when they were, or when
    // there is no device-use table): the service cannot serve without them.
    const std::string& InitFailure() const { return m_sInitFailure; }

private:
    int RegisterDevice(const std::string& name, ModalArea*& out);
    int RegisterSender(const std::string& name, std::int32_t size, ModalArea*& out);
    ModalArea* AllocateBlock(const std::string& name, ModalArea* prepared);
    static void CloseSenderArea(ModalArea* area);
    void DeviceFailed(int device, const char* what, platform::named::ObjectKind kind, const std::string& object);
    // Reports a sender's area that cannot be made, once until it can be.
    void SenderFailed(const std::string& name, int result);
    void FreeTree(ModalArea* node);

    std::mutex m_treeLock;
    ModalArea* m_root = nullptr;
    // Device mode.
    std::vector<ModalArea> m_devices;
    HANDLE m_tableMapping = nullptr;
    std::uint8_t* m_tableView = nullptr;
    KezMutex m_tableMutex = kKezNoMutex;
    std::string m_sInitFailure;
    std::mutex m_reportLock;
    std::vector<std::string> m_failedSenders;
};

// The names of an area's objects.
std::string area_event_name(std::int32_t n);
std::string area_mutex_name(std::int32_t n, int item);

}  // namespace gstatesvc
