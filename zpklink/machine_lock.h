// zpklink/machine_lock.h
#pragma once
#include "platform/types.h"

// The per-machine mutexes "MUTEX_%02x", shared by every process that loads the
// library: every call that reaches a machine holds its mutex for the whole
// exchange, so calls for one machine never interleave.
namespace zpklink {

constexpr DWORD kDefaultLockWait = 60000;   // ms

namespace machine_lock {
void OpenAll();    // at library load
void CloseAll();   // at library unload
DWORD Wait();
void SetWait(DWORD milliseconds);
}  // namespace machine_lock

// Holds one machine's mutex for its lifetime; Result() is 0 when it was
// acquired (also from an owner that died), else kLockOrTransport.
class MachineLock {
public:
    explicit MachineLock(int machine);
    ~MachineLock();
    MachineLock(const MachineLock&) = delete;
    MachineLock& operator=(const MachineLock&) = delete;

    int Result() const { return m_nResult; }

private:
    int m_nMachine;
    int m_nResult;
};

}  // namespace zpklink
