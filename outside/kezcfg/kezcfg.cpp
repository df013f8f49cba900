// outside/kezcfg/kezcfg.cpp
#include "outside/kezcfg/kezcfg.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/profile.h"

namespace {

constexpr const char* kService = "ModalService";
constexpr std::size_t kNameRoom = 256;

std::string machine_section(int machine) {
    // The longest name in use, "Machine255", takes 11 bytes with its terminator, and even the
    // longest int would fit.
    char section[32];
    std::snprintf(section, sizeof section, "Machine%d", machine);
    return section;
}

// True when the machine's section names a device (a missing key is no device).
bool machine_device(int machine, int& device) {
    const std::string section = machine_section(machine);
    // Stands for a missing key; the cast to int makes the result negative again, so a negative
    // Device counts as none too. device is written only on success.
    constexpr int kMissing = -1;
    const int value = static_cast<int>(GetPrivateProfileInt(section.c_str(), "Device", kMissing, kezcfg::kFileName));
    if (value < 0) return false;
    device = value;
    return true;
}

}  // namespace

int KezCfgUseTableWanted() {
    // A missing key means 1, but a value other than 1, such as 2, turns the table off.
    return GetPrivateProfileInt(kService, "UseDeviceTable", 1, kezcfg::kFileName) == 1 ? 1 : 0;
}

int KezCfgDeviceIndex(std::uint32_t address) {
    // The top byte is the machine number: 0x03000000 gives 3 and so section Machine3. Zero is
    // refused.
    const int machine = static_cast<int>(address >> 24);
    if (machine < 1 || machine > kezcfg::kMaxMachine) return -1;
    int device = -1;
    return machine_device(machine, device) ? device : -1;
}

int KezCfgDeviceInfo(int device_index, KezCfgDeviceRecord* record, std::uint32_t* words) {
    if (record == nullptr || words == nullptr || *words < 1 || device_index < 0) return -1;
    // When machines share a device index, the lowest-numbered one is used. The record stays
    // untouched until a match is found.
    for (int machine = 1; machine <= kezcfg::kMaxMachine; ++machine) {
        int device = -1;
        if (!machine_device(machine, device) || device != device_index) continue;
        const std::string section = machine_section(machine);
        *record = KezCfgDeviceRecord{};
        record->kind = static_cast<std::int32_t>(GetPrivateProfileInt(section.c_str(), "Kind", 0, kezcfg::kFileName));
        GetPrivateProfileString(section.c_str(), "Name", "", record->name, sizeof record->name, kezcfg::kFileName);
        return 0;
    }
    return -1;
}

namespace kezcfg {

std::string service_listen_address() {
    char address[64] = {};
    GetPrivateProfileString(kService, "ListenAddress", "", address, sizeof address, kFileName);
    return address;
}

std::vector<std::string> machine_names() {
    std::vector<std::string> names;
    for (int machine = 1; machine <= kMaxMachine; ++machine) {
        int device = -1;
        if (!machine_device(machine, device)) continue;
        // Room beyond what a device record holds: a longer name comes back
        // longer, for the caller to refuse, not cut into another address.
        char name[kNameRoom] = {};
        GetPrivateProfileString(machine_section(machine).c_str(), "Name", "", name, sizeof name, kFileName);
        // Machines without a name are left out, so a position in the list does not give the
        // machine number.
        if (name[0] != '\0') names.emplace_back(name);
    }
    return names;
}

int service_idle_timeout_ms() {
    constexpr int kDefaultSeconds = 180;
    constexpr int kMaxSeconds = 24 * 60 * 60;   // keeps the milliseconds in range
    const int seconds = static_cast<int>(
        GetPrivateProfileInt(kService, "IdleTimeout", kDefaultSeconds, kezcfg::kFileName));
    // 180 gives 180000. The cap of 86400 seconds gives 86400000, well within int, while seconds
    // above 2147483 would overflow. Zero and negative values give 0.
    return seconds > 0 ? std::min(seconds, kMaxSeconds) * 1000 : 0;
}

bool shutdown_allowed() {
    // A missing key reads as 0, so shutdown has to be switched on with exactly 1.
    return GetPrivateProfileInt(kService, "AllowShutdown", 0, kFileName) == 1;
}

}  // namespace kezcfg
