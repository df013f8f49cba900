// platform/named_handles.cpp
// The Windows-style handle calls (CreateMutex, CreateEvent, CreateFileMapping,
// MapViewOfFile, WaitForSingleObject, ...) over the named objects of
// named_objects.cpp: a process-wide table from handle values to objects.
#include "platform/named_objects.h"

#include <sys/mman.h>

#include <cerrno>
#include <map>
#include <memory>
#include <mutex>

namespace {

using platform::named::Event;
using platform::named::Mutex;
using platform::named::SharedMemory;
using platform::named::WaitResult;

// Maps opaque handle values to shared objects and reports failures through a per-thread last
// error. The create and open calls build an object, put it in the one matching slot of an entry
// and store that entry in the table; later calls look the handle up and work on their own shared
// reference, outside the table's lock. Mapped views are tracked separately by address and hold
// their own reference, so a view outlives the handle it was made from. CloseHandle and
// UnmapViewOfFile each drop one reference, and the object goes with the last.
struct HandleEntry {
    std::shared_ptr<Mutex> mutex;
    std::shared_ptr<Event> event;
    std::shared_ptr<SharedMemory> memory;
};

struct View {
    std::shared_ptr<SharedMemory> memory;  // keeps the object alive
    std::size_t length = 0;
};

// One lock guards both maps and the counter. It is held just for lookups and edits, not while
// waiting on an object.
struct HandleTable {
    std::mutex mutex;
    std::map<std::uintptr_t, HandleEntry> handles;
    std::uintptr_t next = 0x1000;  // never reused
    std::map<const void*, View> views;
};

HandleTable& table() {
    static auto* t = new HandleTable;
    return *t;
}

// Each thread sees its own value, so a failure on one thread does not disturb what another reads
// from GetLastError.
thread_local DWORD t_last_error = 0;  // trivially destructible

HANDLE add_handle(HandleEntry entry) {
    HandleTable& t = table();
    std::lock_guard<std::mutex> guard(t.mutex);
    const std::uintptr_t id = t.next;
    // Handles run 0x1000, 0x1004, 0x1008 and so on; a stale handle therefore fails the lookup
    // instead of reaching a newer object.
    t.next += 4;
    t.handles.emplace(id, std::move(entry));
    return reinterpret_cast<HANDLE>(id);
}

bool find_handle(HANDLE h, HandleEntry& out) {
    HandleTable& t = table();
    std::lock_guard<std::mutex> guard(t.mutex);
    auto it = t.handles.find(reinterpret_cast<std::uintptr_t>(h));
    if (it == t.handles.end()) {
        return false;
    }
    // Copies the shared pointers, so the object stays alive for the caller even if another thread
    // closes the handle right afterwards.
    out = it->second;
    return true;
}

DWORD error_of(const std::error_code& e) {
    if (e == std::errc::no_such_file_or_directory) {
        return ERROR_FILE_NOT_FOUND;
    }
    if (e == std::errc::filename_too_long) {
        return ERROR_FILENAME_EXCED_RANGE;
    }
    if (e == std::errc::permission_denied) {
        return ERROR_ACCESS_DENIED;
    }
    if (e == std::errc::not_enough_memory || e == std::errc::too_many_files_open) {
        return ERROR_NOT_ENOUGH_MEMORY;
    }
    // Whatever has no closer match ends here, including the invalid_argument given for a file
    // whose stamp or size does not fit the kind of object asked for.
    return ERROR_INVALID_PARAMETER;
}

// A null name becomes an empty one, which the create functions take as a request for a private,
// unnamed object.
std::string_view name_of(LPCSTR name) { return name != nullptr ? std::string_view(name) : std::string_view(); }

// Shared end of the create calls; the member pointer picks the slot of the entry that the object
// goes into, and so the handle's kind.
template <typename Object>
HANDLE finish_create(std::unique_ptr<Object> object, bool created, const std::error_code& error,
                     std::shared_ptr<Object> HandleEntry::*slot) {
    if (!object) {
        SetLastError(error_of(error));
        return nullptr;
    }
    HandleEntry entry;
    entry.*slot = std::move(object);
    HANDLE h = add_handle(std::move(entry));
    // An existing object still gives a valid handle; the last error is the caller's one sign that
    // it did not make the object, so it is set on success too.
    SetLastError(created ? ERROR_SUCCESS : ERROR_ALREADY_EXISTS);
    return h;
}

// Open-only: a name is required, and the object must exist.
template <typename Object>
HANDLE open_existing(LPCSTR name, std::shared_ptr<Object> HandleEntry::*slot) {
    if (name == nullptr || *name == '\0') {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::error_code error;
    std::unique_ptr<Object> object = Object::open(name, error);
    if (!object) {
        SetLastError(error_of(error));
        return nullptr;
    }
    HandleEntry entry;
    entry.*slot = std::move(object);
    SetLastError(ERROR_SUCCESS);
    return add_handle(std::move(entry));
}

// The object of a handle of the given kind, or null (ERROR_INVALID_HANDLE).
template <typename Object>
std::shared_ptr<Object> object_of(HANDLE h, std::shared_ptr<Object> HandleEntry::*slot) {
    HandleEntry e;
    // The filled slot tells the kind: an event's handle passed to ReleaseMutex is found, but its
    // mutex slot is null, so it is refused like an unknown handle.
    if (!find_handle(h, e) || !(e.*slot)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return e.*slot;
}

DWORD wait_code(WaitResult r) {
    switch (r) {
    case WaitResult::signalled: return WAIT_OBJECT_0;
    case WaitResult::abandoned: return WAIT_ABANDONED;
    case WaitResult::timeout: return WAIT_TIMEOUT;
    default: return WAIT_FAILED;
    }
}

}  // namespace

DWORD GetLastError() { return t_last_error; }
void SetLastError(DWORD error) { t_last_error = error; }

void KeepFullDiskError(int error_number) {
    // Other error numbers leave the last error as it was; an exceeded disk quota counts as a full
    // disk.
    if (error_number == ENOSPC || error_number == EDQUOT) t_last_error = ERROR_DISK_FULL;
}

HANDLE CreateMutex(LPSECURITY_ATTRIBUTES, BOOL bInitialOwner, LPCSTR lpName) {
    bool created = false;
    std::error_code error;
    // Initial ownership is taken just when this call creates the object. A caller that gets
    // ERROR_ALREADY_EXISTS does not own the mutex and has to wait for it.
    auto m = Mutex::create(name_of(lpName), bInitialOwner != FALSE, created, error);
    return finish_create(std::move(m), created, error, &HandleEntry::mutex);
}

HANDLE OpenMutex(DWORD, BOOL, LPCSTR lpName) { return open_existing(lpName, &HandleEntry::mutex); }

BOOL ReleaseMutex(HANDLE hMutex) {
    auto mutex = object_of(hMutex, &HandleEntry::mutex);
    if (!mutex) {
        return FALSE;
    }
    // The mutex is recursive, so each successful wait needs its own release, made by the thread
    // that holds it.
    if (!mutex->release()) {
        SetLastError(ERROR_NOT_OWNER);
        return FALSE;
    }
    return TRUE;
}

HANDLE CreateEvent(LPSECURITY_ATTRIBUTES, BOOL bManualReset, BOOL bInitialState, LPCSTR lpName) {
    bool created = false;
    std::error_code error;
    auto ev = Event::create(name_of(lpName), bManualReset != FALSE, bInitialState != FALSE, created, error);
    return finish_create(std::move(ev), created, error, &HandleEntry::event);
}

HANDLE OpenEvent(DWORD, BOOL, LPCSTR lpName) { return open_existing(lpName, &HandleEntry::event); }

BOOL SetEvent(HANDLE hEvent) {
    auto event = object_of(hEvent, &HandleEntry::event);
    return event && event->set() ? TRUE : FALSE;
}

BOOL ResetEvent(HANDLE hEvent) {
    auto event = object_of(hEvent, &HandleEntry::event);
    return event && event->reset() ? TRUE : FALSE;
}

DWORD WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds) {
    HandleEntry e;
    // Shared memory has nothing to wait for, so its handle is refused here. The copied entry keeps
    // the object alive through a long wait, even when the handle is closed meanwhile.
    if (!find_handle(hHandle, e) || (!e.mutex && !e.event)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return WAIT_FAILED;
    }
    return wait_code(e.mutex ? e.mutex->wait(dwMilliseconds) : e.event->wait(dwMilliseconds));
}

HANDLE CreateFileMapping(HANDLE hFile, LPSECURITY_ATTRIBUTES, DWORD, DWORD dwMaximumSizeHigh,
                         DWORD dwMaximumSizeLow, LPCSTR lpName) {
    // Joins the two halves before the zero test: high 1 and low 0 is 4 GiB, not an empty mapping.
    const std::uint64_t size = (static_cast<std::uint64_t>(dwMaximumSizeHigh) << 32) | dwMaximumSizeLow;
    // Mappings of a real file are not supported; the caller must pass INVALID_HANDLE_VALUE.
    if (hFile != INVALID_HANDLE_VALUE || size == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    bool created = false;
    std::error_code error;
    auto m = SharedMemory::create(name_of(lpName), static_cast<std::size_t>(size), created, error);
    return finish_create(std::move(m), created, error, &HandleEntry::memory);
}

HANDLE OpenFileMapping(DWORD, BOOL, LPCSTR lpName) { return open_existing(lpName, &HandleEntry::memory); }

void* MapViewOfFile(HANDLE hFileMappingObject, DWORD, DWORD dwFileOffsetHigh, DWORD dwFileOffsetLow,
                    std::size_t dwNumberOfBytesToMap) {
    auto memory = object_of(hFileMappingObject, &HandleEntry::memory);
    if (!memory) {
        return nullptr;
    }
    const std::uint64_t offset = (static_cast<std::uint64_t>(dwFileOffsetHigh) << 32) | dwFileOffsetLow;
    const std::size_t size = memory->size();
    const auto page = static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
    // mmap needs a page-aligned offset, and an offset no greater than the size keeps the
    // subtractions below from wrapping round.
    if (offset % page != 0 || offset > size) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // Zero bytes means the rest of the object: with 4096-byte pages, size 10000 and offset 4096
    // give 5904. An offset equal to the size leaves 0, which the next test refuses.
    const std::size_t length = dwNumberOfBytesToMap == 0 ? size - static_cast<std::size_t>(offset)
                                                         : dwNumberOfBytesToMap;
    if (length == 0 || length > size - offset) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    // Makes a new mapping for each call, separate from the object's own, so that unmapping one
    // view leaves the others intact. The requested access is ignored: views are readable and
    // writable.
    void* p = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_SHARED,
                     platform::named::ViewAccess::fd(*memory), static_cast<off_t>(offset));
    if (p == MAP_FAILED) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    HandleTable& t = table();
    std::lock_guard<std::mutex> guard(t.mutex);
    // The length is kept because munmap needs it and UnmapViewOfFile is given just the address.
    t.views.emplace(p, View{memory, length});
    return p;
}

BOOL UnmapViewOfFile(const void* lpBaseAddress) {
    // Declared outside the locked block so that the last reference is dropped after the table is
    // unlocked; closing a named object can wait for a file lock held by another process.
    View view;
    {
        HandleTable& t = table();
        std::lock_guard<std::mutex> guard(t.mutex);
        // Matches the exact address MapViewOfFile returned; a pointer into the middle of a view is
        // not found.
        auto it = t.views.find(lpBaseAddress);
        if (it == t.views.end()) {
            SetLastError(ERROR_INVALID_ADDRESS);
            return FALSE;
        }
        view = std::move(it->second);
        // The entry must go before the munmap below: once the range is free, another thread's mmap
        // may return the same address, and its emplace would fail against an old entry.
        t.views.erase(it);
    }
    ::munmap(const_cast<void*>(lpBaseAddress), view.length);
    return TRUE;  // the object closes here when this was its last reference
}

BOOL CloseHandle(HANDLE hObject) {
    HandleEntry entry;
    {
        HandleTable& t = table();
        std::lock_guard<std::mutex> guard(t.mutex);
        auto it = t.handles.find(reinterpret_cast<std::uintptr_t>(hObject));
        if (it == t.handles.end()) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
        // Views made from this handle keep their own references, so they stay mapped and usable
        // until each is unmapped.
        entry = std::move(it->second);
        t.handles.erase(it);
    }
    return TRUE;  // the object is closed outside the table's lock
}
