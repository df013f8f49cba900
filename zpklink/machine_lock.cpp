// zpklink/machine_lock.cpp
#include "zpklink/machine_lock.h"

#include <atomic>
#include <cstdio>
#include <memory>
#include <system_error>

#include "platform/named_objects.h"
#include "zpklink/result_codes.h"

namespace zpklink {
namespace {

constexpr int kMachines = 256;

// Held as the objects themselves rather than as handles, so that a call's
// wait and release find their mutex without the process-wide handle table.
std::unique_ptr<platform::named::Mutex> g_mutexes[kMachines];
std::atomic<DWORD> g_wait{kDefaultLockWait};

platform::named::Mutex* MutexOf(int machine) {
    if (machine < 0 || machine >= kMachines) return nullptr;
    return g_mutexes[machine].get();
}

}  // namespace

namespace machine_lock {

void OpenAll() {
    for (int i = 0; i < kMachines; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "MUTEX_%02x", static_cast<unsigned>(i));
        bool created = false;
        std::error_code error;
        g_mutexes[i] = platform::named::Mutex::create(name, false, created, error);
    }
}

void CloseAll() {
    for (auto& mutex : g_mutexes) mutex.reset();
}

DWORD Wait() { return g_wait.load(); }
void SetWait(DWORD milliseconds) { g_wait.store(milliseconds); }

}  // namespace machine_lock

MachineLock::MachineLock(int machine) : m_nMachine(machine), m_nResult(code::kLockOrTransport) {
    platform::named::Mutex* mutex = MutexOf(machine);
    if (mutex == nullptr) return;
    const platform::named::WaitResult rc = mutex->wait(machine_lock::Wait());
    if (rc == platform::named::WaitResult::signalled || rc == platform::named::WaitResult::abandoned) {
        m_nResult = code::kOk;
    }
}

MachineLock::~MachineLock() {
    // A failed release has no one to report to; the next wait tells.
    if (m_nResult == code::kOk) MutexOf(m_nMachine)->release();
}

}  // namespace zpklink
