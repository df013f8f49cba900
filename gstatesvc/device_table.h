// gstatesvc/device_table.h
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <mutex>

#include "outside/kezwin/kezwin.h"
#include "platform/named_objects.h"

// The device-use table shared with the client processes: which NC devices
// the clients use, and whether the service serves each device's area.
namespace gstatesvc {

constexpr const char* kDeviceTableName = "MapDeviceUseTbl";
constexpr const char* kDeviceTableMutexName = "MutexDeviceUseTbl";
constexpr std::size_t kDeviceTableSize = 8644;
constexpr std::int32_t kDefaultDeviceCount = 60;
constexpr std::size_t kDeviceRecordSize = 140;
constexpr std::size_t kDeviceNameSize = 16;
constexpr int kClientKeys = 30;

// Little-endian fields at any offset of a shared block.
template <typename T> T load(const std::uint8_t* p) { T v; std::memcpy(&v, p, sizeof v); return v; }
template <typename T> void store(std::uint8_t* p, T v) { std::memcpy(p, &v, sizeof v); }

// One device record of the table.
class DeviceRecord {
public:
    explicit DeviceRecord(std::uint8_t* record) : m_p(record) {}
    // The name, cut at its NUL or at the field's end.
    std::string Name() const {
        const char* s = reinterpret_cast<const char*>(m_p);
        return std::string(s, strnlen(s, kDeviceNameSize));
    }
    std::uint16_t InUse() const { return load<std::uint16_t>(m_p + 16); }
    void SetInUse(std::uint16_t v) { store(m_p + 16, v); }
    std::uint16_t UseCount() const { return load<std::uint16_t>(m_p + 18); }
    void SetUseCount(std::uint16_t v) { store(m_p + 18, v); }
    std::uint32_t Key(int slot) const { return load<std::uint32_t>(m_p + 20 + 4 * slot); }
    void SetKey(int slot, std::uint32_t v) { store(m_p + 20 + 4 * slot, v); }

private:
    std::uint8_t* m_p;
};

// The number of records that the table's count announces and its mapping
// can hold (a count that does not fit is not followed past the mapping).
inline int device_count(const std::uint8_t* view) {
    const std::int32_t count = load<std::int32_t>(view);
    constexpr int kFits = static_cast<int>((kDeviceTableSize - 4) / kDeviceRecordSize);
    return count < 0 ? 0 : (count > kFits ? kFits : count);
}
inline DeviceRecord device_record(std::uint8_t* view, int i) {
    return DeviceRecord(view + 4 + kDeviceRecordSize * static_cast<std::size_t>(i));
}

// The service's own handles of the table.
struct DeviceTable {
    std::mutex m_lock;                 // the table lock
    KezMutex m_mutex = kKezNoMutex;    // "MutexDeviceUseTbl"
    HANDLE m_mapping = nullptr;
    std::uint8_t* m_view = nullptr;    // present while the table is used

    bool Used() const { return m_view != nullptr; }
    // Creates or opens the table as the service's start-up does; without a
    // table on any failure.
    void Open();
    void Close();
};

}  // namespace gstatesvc
