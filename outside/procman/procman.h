// outside/procman/procman.h
#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <sys/types.h>
#include <vector>

#include "platform/export.h"

#ifdef PROCMAN_BUILD
#define PROCMAN_API AXIOTUNE_EXPORT
#else
#define PROCMAN_API AXIOTUNE_IMPORT
#endif

// The process manager starts the modal-data service and learns through named
// events that it serves; client processes hand themselves in through the
// service's control area.
namespace procman {

constexpr const char* kReadyEvent = "PROCMGR_READY_EVENT";
constexpr const char* kSyncEvent = "NETMDL_PROCESS_SYNC_EVENT";
constexpr const char* kControlArea = "NETMDL_PROCMGR_CTRL_AREA";
constexpr const char* kHandInEvent = "NETMDL_PROCMGR_HMI_EVENT";
constexpr int kClientSlots = 64;
constexpr std::size_t kControlAreaSize = 264;
constexpr int kLastSlotWord = 65;  // the index of the slot written last

// Starts the program with the arguments and waits (up to timeout_ms on the
// current clock) until it signals that it serves. 0 with pid set; -1 when it
// cannot be started (pid 0), -2 when it did not signal in time or ended
// without signalling, told as soon as it ended (pid set; a process still
// running is left for the caller to end, one that ended is left unreaped for
// the caller to read its exit status).
PROCMAN_API int start_service(const std::filesystem::path& program, const std::vector<std::string>& args,
                              std::uint32_t timeout_ms, pid_t& pid);

// Registers the process with the running service: writes its id into a free
// client slot (the one it holds when registered already) and signals the
// hand-in event. The slot index, or -1 when the service's control area or
// event does not exist or every slot is taken.
PROCMAN_API int register_client(std::uint32_t process_id);

}  // namespace procman
