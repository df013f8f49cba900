// platform/named_objects.h
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>

#include "platform/clock.h"
#include "platform/export.h"
#include "platform/types.h"

// Named objects shared between processes: a single-instance lock, mutexes,
// events and shared memory. Every name lives under a prefix
// ($AXIOTUNE_NAME_PREFIX, else "axiotune-<uid>."), so parallel test processes
// and different users never meet. Names are case-sensitive; any byte may appear
// in one (bytes outside letters, digits, '_', '-' and '.' are escaped in the
// object's file name).
//
// Lifetime: an object exists while any process has it open, as a named kernel
// object does. Each open object holds a shared lock on its file under
// /dev/shm; whoever closes it last removes the file, and an object left behind
// by processes that all died is found unowned and made afresh by the next
// creator (open-only finds nothing). A mutex whose owner died while holding it
// counts as acquired by the next waiter, which is told it was abandoned.
namespace platform::named {

// The prefix in force (read from the environment at each call).
PLATFORM_API std::string prefix();

// What a named object is, as its file's name tells.
enum class ObjectKind : char { mutex = 'm', mutex_group = 'g', event = 'e', shared_memory = 's' };

// The file under /dev/shm behind a named object of the prefix in force (empty
// when the name is too long), for messages that name it.
PLATFORM_API std::string object_file(ObjectKind kind, std::string_view name);
// The file every open and close under the prefix locks: when another user
// made it, no object of the prefix can be opened. It goes with the last
// object of the prefix closed, and the next open makes it again.
PLATFORM_API std::string guard_file();
// Removes that file when no object of the prefix is left (for a program's
// end whose objects were left by processes that died).
PLATFORM_API void remove_guard_if_unused();

// Holds a named lock for this process's life (or the object's): one atomic
// try-lock on a file; the system drops it when the process dies.
class PLATFORM_API SingleInstanceLock {
public:
    // The lock, or nullptr with error empty when another process holds it;
    // nullptr with error set when the lock file cannot be made.
    static std::unique_ptr<SingleInstanceLock> try_acquire(std::string_view name, std::error_code& error);
    ~SingleInstanceLock();
    SingleInstanceLock(const SingleInstanceLock&) = delete;
    SingleInstanceLock& operator=(const SingleInstanceLock&) = delete;

private:
    explicit SingleInstanceLock(int fd) : m_fd(fd) {}
    int m_fd;
};

enum class WaitResult { signalled, abandoned, timeout, failed };

struct Backing;  // the object's file and mapping

// A recursive mutex: the owning thread may wait on it again and releases it as
// often. Waits take milliseconds (INFINITE for none) on the current clock.
class PLATFORM_API Mutex {
public:
    // Creates the mutex or opens the one that exists; created tells which. An
    // empty name gives a mutex of this process only. When initially_owned and
    // the mutex was created, the calling thread owns it.
    static std::unique_ptr<Mutex> create(std::string_view name, bool initially_owned, bool& created,
                                         std::error_code& error);
    // Opens an existing mutex; nullptr (errc::no_such_file_or_directory) when none.
    static std::unique_ptr<Mutex> open(std::string_view name, std::error_code& error);
    ~Mutex();
    WaitResult wait(DWORD milliseconds);
    // False when the calling thread does not own the mutex.
    bool release();

private:
    explicit Mutex(std::unique_ptr<Backing> backing);
    std::unique_ptr<Backing> m_backing;
};

// A fixed number of recursive mutexes under one name, for objects that need
// many (one per data item): one descriptor and one mapping for all of them.
// Member i behaves as a Mutex of its own.
class PLATFORM_API MutexGroup {
public:
    // Creates the group or opens the one that exists (which must have at
    // least count members); created tells which. Members start unowned.
    static std::unique_ptr<MutexGroup> create(std::string_view name, std::size_t count, bool& created,
                                              std::error_code& error);
    ~MutexGroup();
    std::size_t count() const;
    // As Mutex::wait and Mutex::release, for member index (below count()).
    WaitResult wait(std::size_t index, DWORD milliseconds);
    bool release(std::size_t index);

private:
    explicit MutexGroup(std::unique_ptr<Backing> backing);
    std::unique_ptr<Backing> m_backing;
};

// A manual-reset event stays set until reset; an automatic one lets one
// waiter through and resets itself.
class PLATFORM_API Event {
public:
    static std::unique_ptr<Event> create(std::string_view name, bool manual_reset, bool initially_set,
                                         bool& created, std::error_code& error);
    static std::unique_ptr<Event> open(std::string_view name, std::error_code& error);
    ~Event();
    bool set();
    bool reset();
    WaitResult wait(DWORD milliseconds);
    bool manual_reset() const;

private:
    explicit Event(std::unique_ptr<Backing> backing);
    std::unique_ptr<Backing> m_backing;
};

// Shared memory, zero-filled when created. Opening an existing object keeps
// its size, whatever size the opener asked for.
class PLATFORM_API SharedMemory {
public:
    // size must be above 0.
    static std::unique_ptr<SharedMemory> create(std::string_view name, std::size_t size, bool& created,
                                                std::error_code& error);
    static std::unique_ptr<SharedMemory> open(std::string_view name, std::error_code& error);
    ~SharedMemory();
    std::size_t size() const;
    // The whole object, mapped read-write while this object lives.
    void* data() const;

private:
    explicit SharedMemory(std::unique_ptr<Backing> backing);
    friend struct ViewAccess;  // maps further views of the same object
    std::unique_ptr<Backing> m_backing;
};

// The descriptor behind a shared memory object, for the handle calls that map
// further views of it (named_handles.cpp).
struct ViewAccess {
    static int fd(const SharedMemory& memory);
};

}  // namespace platform::named

// Windows-style handles over the objects above. Handles are ids of a
// process-wide table, never reused, so a stale or doubled close is refused
// rather than harmful. Access rights and security attributes are accepted and
// not used: every object is read-write for its user only.
using HANDLE = void*;
inline HANDLE const INVALID_HANDLE_VALUE = reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(-1));

struct SECURITY_ATTRIBUTES {
    DWORD nLength = 0;
    void* lpSecurityDescriptor = nullptr;
    BOOL bInheritHandle = FALSE;
};
using LPSECURITY_ATTRIBUTES = SECURITY_ATTRIBUTES*;

constexpr DWORD WAIT_OBJECT_0 = 0x00000000;
constexpr DWORD WAIT_ABANDONED = 0x00000080;
constexpr DWORD WAIT_TIMEOUT = 0x00000102;
constexpr DWORD WAIT_FAILED = 0xFFFFFFFF;

constexpr DWORD ERROR_SUCCESS = 0;
constexpr DWORD ERROR_FILE_NOT_FOUND = 2;
constexpr DWORD ERROR_ACCESS_DENIED = 5;
constexpr DWORD ERROR_INVALID_HANDLE = 6;
constexpr DWORD ERROR_NOT_ENOUGH_MEMORY = 8;
constexpr DWORD ERROR_INVALID_PARAMETER = 87;
constexpr DWORD ERROR_DISK_FULL = 112;  // a write failed: no room left on the disk or in the quota
constexpr DWORD ERROR_ALREADY_EXISTS = 183;
constexpr DWORD ERROR_FILENAME_EXCED_RANGE = 206;
constexpr DWORD ERROR_NOT_OWNER = 288;
constexpr DWORD ERROR_INVALID_ADDRESS = 487;

constexpr DWORD SYNCHRONIZE = 0x00100000;
constexpr DWORD MUTEX_ALL_ACCESS = 0x001F0001;
constexpr DWORD EVENT_MODIFY_STATE = 0x00000002;
constexpr DWORD EVENT_ALL_ACCESS = 0x001F0003;
constexpr DWORD PAGE_READONLY = 0x02;
constexpr DWORD PAGE_READWRITE = 0x04;
constexpr DWORD FILE_MAP_WRITE = 0x0002;
constexpr DWORD FILE_MAP_READ = 0x0004;
constexpr DWORD FILE_MAP_ALL_ACCESS = 0x000F001F;

// The calling thread's last error, set by the functions below.
PLATFORM_API DWORD GetLastError();
PLATFORM_API void SetLastError(DWORD error);
// Sets it to ERROR_DISK_FULL when a write on the host failed with the errno
// value `error_number` for want of room (the disk or the user's quota full),
// so that a library can tell its caller the cause beside its result; leaves
// it as it stands for any other error.
PLATFORM_API void KeepFullDiskError(int error_number);

// The last error is ERROR_ALREADY_EXISTS when the object existed, else 0.
PLATFORM_API HANDLE CreateMutex(LPSECURITY_ATTRIBUTES lpMutexAttributes, BOOL bInitialOwner, LPCSTR lpName);
PLATFORM_API HANDLE OpenMutex(DWORD dwDesiredAccess, BOOL bInheritHandle, LPCSTR lpName);
PLATFORM_API BOOL ReleaseMutex(HANDLE hMutex);
PLATFORM_API HANDLE CreateEvent(LPSECURITY_ATTRIBUTES lpEventAttributes, BOOL bManualReset, BOOL bInitialState,
                                LPCSTR lpName);
PLATFORM_API HANDLE OpenEvent(DWORD dwDesiredAccess, BOOL bInheritHandle, LPCSTR lpName);
PLATFORM_API BOOL SetEvent(HANDLE hEvent);
PLATFORM_API BOOL ResetEvent(HANDLE hEvent);
// Mutexes and events: WAIT_OBJECT_0, WAIT_ABANDONED (a mutex whose owner ended
// without releasing it; the caller now owns it), WAIT_TIMEOUT or WAIT_FAILED.
PLATFORM_API DWORD WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds);
// Shared memory backed by memory only: hFile must be INVALID_HANDLE_VALUE and
// the size above 0.
PLATFORM_API HANDLE CreateFileMapping(HANDLE hFile, LPSECURITY_ATTRIBUTES lpAttributes, DWORD flProtect,
                                      DWORD dwMaximumSizeHigh, DWORD dwMaximumSizeLow, LPCSTR lpName);
PLATFORM_API HANDLE OpenFileMapping(DWORD dwDesiredAccess, BOOL bInheritHandle, LPCSTR lpName);
// A view of dwNumberOfBytesToMap bytes (0: to the end) from a page-aligned
// offset. A view keeps its object alive after the mapping's handle is closed.
PLATFORM_API void* MapViewOfFile(HANDLE hFileMappingObject, DWORD dwDesiredAccess, DWORD dwFileOffsetHigh,
                                 DWORD dwFileOffsetLow, std::size_t dwNumberOfBytesToMap);
PLATFORM_API BOOL UnmapViewOfFile(const void* lpBaseAddress);
PLATFORM_API BOOL CloseHandle(HANDLE hObject);
