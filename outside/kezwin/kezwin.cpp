// outside/kezwin/kezwin.cpp
#include "outside/kezwin/kezwin.h"

#include <mutex>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "outside/kezcfg/kezcfg.h"
#include "platform/message_box.h"
#include "platform/named_objects.h"

extern char** environ;

namespace {

HANDLE handle_of(KezMutex mutex) { return reinterpret_cast<HANDLE>(mutex); }

// The system's shutdown: only when the configuration allows it, and only
// through a fixed command line.
int system_shutdown(int mode) {
    if (!kezcfg::shutdown_allowed()) return -1;
    if (mode != 0 && mode != 1) return -1;
    char program[] = "systemctl";
    char poweroff[] = "poweroff";
    char reboot[] = "reboot";
    char* argv[] = {program, mode == 0 ? poweroff : reboot, nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, program, nullptr, nullptr, argv, environ) != 0) return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : -1;
}

std::mutex g_actionLock;
kezwin::ShutdownAction g_action;

}  // namespace

KezMutex KezWinCreateMutex(const char* name, int initially_owned) {
    HANDLE h = CreateMutex(nullptr, initially_owned ? TRUE : FALSE, name);
    return h == nullptr ? kKezNoMutex : reinterpret_cast<KezMutex>(h);
}

int KezWinCloseMutex(KezMutex mutex) {
    if (mutex == kKezNoMutex) return -1;
    return CloseHandle(handle_of(mutex)) ? 0 : -1;
}

int KezWinWaitMutex(KezMutex mutex, std::uint32_t timeout_ms) {
    if (mutex == kKezNoMutex) return -1;
    switch (WaitForSingleObject(handle_of(mutex), timeout_ms)) {
    case WAIT_OBJECT_0:
    case WAIT_ABANDONED: return 0;
    case WAIT_TIMEOUT: return 1;
    default: return -1;
    }
}

int KezWinReleaseMutex(KezMutex mutex) {
    if (mutex == kKezNoMutex) return -1;
    return ReleaseMutex(handle_of(mutex)) ? 0 : -1;
}

int KezWinMessageBox(void* owner, const char* text, const char* caption, unsigned style) {
    platform::message_box::Box box;
    box.text = text != nullptr ? text : "";
    box.caption = caption != nullptr ? caption : "";
    box.style = style;
    box.owner = static_cast<HWND>(owner);
    return platform::message_box::show(std::move(box));
}

int KezWinShutdownPc(int mode) {
    kezwin::ShutdownAction action;
    {
        std::lock_guard<std::mutex> lock(g_actionLock);
        action = g_action;
    }
    return action ? action(mode) : system_shutdown(mode);
}

namespace kezwin {

ShutdownAction set_shutdown_action(ShutdownAction action) {
    std::lock_guard<std::mutex> lock(g_actionLock);
    ShutdownAction old = std::move(g_action);
    g_action = std::move(action);
    return old;
}

}  // namespace kezwin
