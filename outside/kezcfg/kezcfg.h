// outside/kezcfg/kezcfg.h
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/export.h"

#ifdef KEZCFG_BUILD
#define KEZCFG_API AXIOTUNE_EXPORT
#else
#define KEZCFG_API AXIOTUNE_IMPORT
#endif

// The control PC's configuration, kept in kezcfg.ini in the system folder:
//
//   [ModalService]
//   UseDeviceTable=1          1: the modal-data service keeps the device-use table
//   ListenAddress=127.0.0.1   the local address the service accepts NCs on
//   AllowShutdown=0           1: an NC may shut the PC down
//   IdleTimeout=180           seconds after which an idle NC connection is closed (0: never)
//   [Machine1]                one section per configured machine (1 to 255)
//   Device=0                  its device index
//   Kind=4                    its device kind (3: serial line)
//   Name=192.168.1.10         its device name (the NC's network address)

// One device as the configuration describes it.
struct KezCfgDeviceRecord {
    std::int32_t kind = 0;
    char name[16] = {};
};

// 1 when the device-use table is to be used, 0 otherwise.
KEZCFG_API int KezCfgUseTableWanted();
// The device index of the machine in bits 24-31 of the address word, or -1
// when that machine is not configured.
KEZCFG_API int KezCfgDeviceIndex(std::uint32_t address);
// Fills record for the device index; 0, or -1 when no machine has that
// device. words tells how many records the caller has room for (at least 1).
KEZCFG_API int KezCfgDeviceInfo(int device_index, KezCfgDeviceRecord* record, std::uint32_t* words);

namespace kezcfg {

constexpr const char* kFileName = "kezcfg.ini";
constexpr int kMaxMachine = 255;

// The one local address the modal-data service listens on when configured;
// empty (the default): every local address, so that the NCs can reach it.
KEZCFG_API std::string service_listen_address();
// The names of the configured machines (their NCs' addresses), in order,
// whole even where longer than a device record holds.
KEZCFG_API std::vector<std::string> machine_names();
// Milliseconds after which the service closes an idle connection; 0: never.
KEZCFG_API int service_idle_timeout_ms();
// True when the configuration allows the PC to be shut down on request.
KEZCFG_API bool shutdown_allowed();

}  // namespace kezcfg
