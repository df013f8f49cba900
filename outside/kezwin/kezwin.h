// outside/kezwin/kezwin.h
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>

#include "platform/export.h"

#ifdef KEZWIN_BUILD
#define KEZWIN_API AXIOTUNE_EXPORT
#else
#define KEZWIN_API AXIOTUNE_IMPORT
#endif

// Mutex handles are numbers; -1 is no mutex.
using KezMutex = std::intptr_t;
constexpr KezMutex kKezNoMutex = -1;
constexpr std::uint32_t kKezInfinite = 0xFFFFFFFFu;

// Mutexes named "<n>.<k>" (n a decimal number, k below this) are kept k-th
// of one group per n, so that many of them need no descriptor each.
constexpr std::size_t kKezGroupMembers = 512;

// Creates the named mutex, or opens it when it exists; -1 on failure.
KEZWIN_API KezMutex KezWinCreateMutex(const char* name, int initially_owned);
KEZWIN_API int KezWinCloseMutex(KezMutex mutex);
// 0 when the calling thread owns the mutex (also when its last owner ended
// without releasing it), 1 on a time-out, -1 on failure. A timeout of -1
// (kKezInfinite) waits without limit.
KEZWIN_API int KezWinWaitMutex(KezMutex mutex, std::uint32_t timeout_ms);
KEZWIN_API int KezWinReleaseMutex(KezMutex mutex);
// Shows a message box through the process's message-box service; the answer.
KEZWIN_API int KezWinMessageBox(void* owner, const char* text, const char* caption, unsigned style);
// Starts shutting the PC down (mode 0: power off, 1: restart); 0 when the
// shutdown was started, -1 when it is refused or cannot be started.
KEZWIN_API int KezWinShutdownPc(int mode);

namespace kezwin {

// What carries out a shutdown; tests put their own in place. nullptr puts
// the system's back. Returns the one it replaces.
using ShutdownAction = std::function<int(int mode)>;
KEZWIN_API ShutdownAction set_shutdown_action(ShutdownAction action);

}  // namespace kezwin
