// zpklink/machine_lock.cpp
#include "zpklink/machine_lock.h"

#include <atomic>
#include <cstdio>

#include "platform/named_objects.h"
#include "zpklink/result_codes.h"

namespace zpklink {
namespace {

constexpr int kMachines = 256;

HANDLE g_mutexes[kMachines] = {};
std::atomic<DWORD> g_wait{kDefaultLockWait};

HANDLE MutexOf(int machine) {
    if (machine < 0 || machine >= kMachines) return nullptr;
    return g_mutexes[machine];
}

}  // namespace

namespace machine_lock {

void OpenAll() {
    for (int i = 0; i < kMachines; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "MUTEX_%02x", static_cast<unsigned>(i));
        g_mutexes[i] = CreateMutex(nullptr, FALSE, name);
    }
}

void CloseAll() {
    for (HANDLE& mutex : g_mutexes) {
        if (mutex != nullptr) CloseHandle(mutex);
        mutex = nullptr;
    }
}

DWORD Wait() { return g_wait.load(); }
void SetWait(DWORD milliseconds) { g_wait.store(milliseconds); }

}  // namespace machine_lock

MachineLock::MachineLock(int machine) : m_nMachine(machine), m_nResult(code::kLockOrTransport) {
    HANDLE mutex = MutexOf(machine);
    if (mutex == nullptr) return;
    const DWORD rc = WaitForSingleObject(mutex, machine_lock::Wait());
    if (rc == WAIT_OBJECT_0 || rc == WAIT_ABANDONED) m_nResult = code::kOk;
}

MachineLock::~MachineLock() {
    // A failed release has no one to report to; the next wait tells.
    if (m_nResult == code::kOk) ReleaseMutex(MutexOf(m_nMachine));
}

}  // namespace zpklink
