// gstatesvc/modal_area.cpp
#include "gstatesvc/modal_area.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <unistd.h>

#include "gstatesvc/device_table.h"
#include "gstatesvc/refused_object.h"

namespace gstatesvc {

using platform::named::ObjectKind;

// Makes, finds and frees the shared-memory areas that carry modal data, each with one event and
// 512 item mutexes. RegisterArea first searches a binary tree of names; on a miss it either claims
// a prepared device area or makes or joins a sender's area, and AllocateBlock links the result
// into the tree. Init has to run before the first registration if device mode is wanted, because a
// filled m_devices is what selects that mode. The tree owns its nodes in sender mode, but in
// device mode it only points into m_devices. m_treeLock guards the links.
void AreaData::SetEntry(int i, std::uint16_t attribute, std::uint32_t offset, std::uint32_t size,
                        std::int32_t registration, std::uint32_t send) {
    // Entry 2 starts at 16 + 28 * 2 = 72, so these fields land at 82, 84, 88, 92 and 96. The
    // sequence at +2 and the state at +8 are left alone. Nothing here checks the index or the data
    // size, so the caller must have i in 0 to 511 and an area for which HasEntries is true.
    const std::size_t e = Entry(i);
    Put(e + 10, attribute);
    Put(e + 12, offset);
    Put(e + 16, size);
    Put(e + 20, registration);
    Put(e + 24, send);
}

// The number is the device index in device mode and the creating process's id in sender mode. For
// 3 the names are "3.evt" and "3.0" to "3.511".
std::string area_event_name(std::int32_t n) { return std::to_string(n) + ".evt"; }
std::string area_mutex_name(std::int32_t n, int item) { return std::to_string(n) + "." + std::to_string(item); }

namespace {

std::string device_name(const char* format, int index) {
    char name[32];
    std::snprintf(name, sizeof name, format, index);
    return name;
}

// Empty slots are skipped and closed ones are emptied, so this works on a half-filled array and
// may be repeated on the same one.
void close_mutexes(std::array<KezMutex, kItemEntries>& mutexes, bool release) {
    for (auto& m : mutexes) {
        if (m == kKezNoMutex) continue;
        if (release) KezWinReleaseMutex(m);
        KezWinCloseMutex(m);
        m = kKezNoMutex;
    }
}

// The 512 item mutexes of area n; false (with those made closed) on a failure.
bool make_mutexes(std::array<KezMutex, kItemEntries>& mutexes, std::int32_t n) {
    for (int k = 0; k < kItemEntries; ++k) {
        mutexes[k] = KezWinCreateMutex(area_mutex_name(n, k).c_str(), 0);
        if (mutexes[k] == kKezNoMutex) {
            // The mutexes were made without being owned, so they are closed with no release. Slots
            // not reached yet must still hold kKezNoMutex, which the ModalArea constructor sees
            // to.
            close_mutexes(mutexes, false);
            return false;
        }
    }
    return true;
}

// The data size an area's header claims, kept inside its mapping.
std::uint32_t header_data_size(const std::uint8_t* view, std::size_t mapped) {
    const std::uint32_t stored = load<std::uint32_t>(view + 4);
    // The stored size lies in shared memory, so it is not taken at its word: with 14,360 bytes
    // mapped, a claim of 40,000 becomes 14,352. A mapping no larger than the header gives 0.
    const std::size_t room = mapped > kAreaHeaderSize ? mapped - kAreaHeaderSize : 0;
    return stored <= room ? stored : static_cast<std::uint32_t>(room);
}

}  // namespace

ModalAreaManager::~ModalAreaManager() { Shutdown(); }

// Prepares one area per device in the table. If the table cannot be opened or mapped, it returns
// with no failure text and the manager stays in sender mode. Any later failure goes through
// DeviceFailed, which records the reason and undoes everything made so far.
void ModalAreaManager::Init() {
    m_tableMapping = OpenFileMapping(FILE_MAP_ALL_ACCESS, FALSE, kDeviceTableName);
    if (m_tableMapping == nullptr) return;
    m_tableView = static_cast<std::uint8_t*>(MapViewOfFile(m_tableMapping, FILE_MAP_ALL_ACCESS, 0, 0, 0));
    if (m_tableView == nullptr) {
        CloseHandle(m_tableMapping);
        m_tableMapping = nullptr;
        return;
    }
    m_tableMutex = KezWinCreateMutex(kDeviceTableMutexName, 0);
    if (m_tableMutex == kKezNoMutex) {
        DeviceFailed(-1, "the device-use table's mutex", ObjectKind::mutex, kDeviceTableMutexName);
        return;
    }
    const int count = device_count(m_tableView);
    try {
        // Sized once and not grown afterwards: the name tree keeps pointers to these elements,
        // which a reallocation would leave dangling.
        m_devices = std::vector<ModalArea>(static_cast<std::size_t>(count));
    } catch (const std::bad_alloc&) {
        DeviceFailed(-1, "the area records", ObjectKind::mutex, "");
        return;
    }
    for (int i = 0; i < count; ++i) {
        ModalArea& area = m_devices[static_cast<std::size_t>(i)];
        area.m_event = CreateEvent(nullptr, TRUE, FALSE, area_event_name(i).c_str());
        if (area.m_event == nullptr) {
            DeviceFailed(i, "event", ObjectKind::event, area_event_name(i));
            return;
        }
        if (!make_mutexes(area.m_mutexes, i)) {
            DeviceFailed(i, "item mutexes", ObjectKind::mutex_group, "");
            return;
        }
        // Taken on creation and held until the header is written, so that another process using
        // the same mutex does not meet a mapping that is still being cleared.
        const KezMutex creation = KezWinCreateMutex(device_name("MutexMapModalData%02X", i).c_str(), 1);
        if (creation == kKezNoMutex) {
            DeviceFailed(i, "creation mutex", ObjectKind::mutex, device_name("MutexMapModalData%02X", i));
            return;
        }
        constexpr DWORD kMapped = static_cast<DWORD>(kAreaHeaderSize + kDeviceAreaDataSize);
        area.m_mapping = CreateFileMapping(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, kMapped,
                                           device_name("MapModalData%02X", i).c_str());
        // Has to be read straight after CreateFileMapping, before another call can replace the
        // last error.
        const bool existed = GetLastError() == ERROR_ALREADY_EXISTS;
        if (area.m_mapping != nullptr)
            area.m_view = static_cast<std::uint8_t*>(MapViewOfFile(area.m_mapping, FILE_MAP_ALL_ACCESS, 0, 0, 0));
        // Only a new mapping is cleared and given its header. One that already existed may hold
        // live data and is used as it stands.
        if (area.m_view != nullptr && !existed) {
            std::memset(area.m_view, 0, kMapped);
            store<std::int32_t>(area.m_view, i);
            store<std::uint32_t>(area.m_view + 4, kDeviceAreaDataSize);
        }
        // Releasing and closing the mutex may change errno, so the mapping's error is saved here
        // and put back before DeviceFailed reads it.
        const int mapping_error = errno;
        KezWinReleaseMutex(creation);
        KezWinCloseMutex(creation);
        if (area.m_view == nullptr) {
            errno = mapping_error;
            DeviceFailed(i, "mapping", ObjectKind::shared_memory, device_name("MapModalData%02X", i));
            return;
        }
    }
}

void ModalAreaManager::DeviceFailed(int device, const char* what, ObjectKind kind, const std::string& object) {
    // Fetched before refused_object runs, since that call may change errno.
    const char* reason = std::strerror(errno);
    // An object another user made first is named with its owner.
    const std::string refusal = refused_object(kind, object);
    char text[160];
    if (device < 0) {
        std::snprintf(text, sizeof text, "the modal-data areas cannot be made: %s cannot be made (%s)", what, reason);
    } else {
        std::snprintf(text, sizeof text, "the modal-data area of device %d cannot be made: its %s cannot be made (%s)",
                      device, what, reason);
    }
    m_sInitFailure = text;
    if (!refusal.empty()) m_sInitFailure += ": " + refusal;
    // Emptying m_devices also turns DeviceMode off, so from here on InitFailure is what tells this
    // case from ordinary sender mode.
    CloseAll();
}

void ModalAreaManager::SenderFailed(const std::string& name, int result) {
    std::lock_guard<std::mutex> lock(m_reportLock);
    auto known = std::find(m_failedSenders.begin(), m_failedSenders.end(), name);
    // A success forgets the sender, so a later failure is reported again; repeated failures in
    // between stay silent.
    if (result == 0) {
        if (known != m_failedSenders.end()) m_failedSenders.erase(known);
        return;
    }
    if (known != m_failedSenders.end()) return;
    m_failedSenders.push_back(name);
    std::fprintf(stderr, "gstatesvc: the modal-data area of sender %s cannot be made (%d: %s)\n", name.c_str(),
                 result, std::strerror(errno));
}

int ModalAreaManager::RegisterArea(const std::string& name, std::int32_t size, ModalArea*& out) {
    out = FindArea(name);
    if (out != nullptr) return 0;
    // The requested size plays no part in device mode, where the areas have a fixed size.
    if (DeviceMode()) return RegisterDevice(name, out);
    if (size < 0) return -1;
    const int result = RegisterSender(name, size, out);
    // -3 (an area made smaller by another process) has its own message box.
    if (result != -3) SenderFailed(name, result);
    return result;
}

int ModalAreaManager::RegisterDevice(const std::string& name, ModalArea*& out) {
    if (KezWinWaitMutex(m_tableMutex, kKezInfinite) != 0) return -1;
    ModalArea* prepared = nullptr;
    const int count = static_cast<int>(m_devices.size());
    // The count is read again from the shared table on each pass, and the size of m_devices bounds
    // it too, so a table that has changed since Init cannot lead past the prepared areas.
    for (int i = 0; i < count && i < device_count(m_tableView); ++i) {
        DeviceRecord record = device_record(m_tableView, i);
        if (record.UseCount() == 0 || record.Name() != name) continue;
        // The record is marked while the table mutex is held, so the match and the mark are one
        // step for others that take this mutex.
        record.SetInUse(1);
        prepared = &m_devices[static_cast<std::size_t>(i)];
        break;
    }
    KezWinReleaseMutex(m_tableMutex);
    if (prepared == nullptr || prepared->m_mapping == nullptr) return -1;
    out = AllocateBlock(name, prepared);
    return out != nullptr ? 0 : -1;
}

int ModalAreaManager::RegisterSender(const std::string& name, std::int32_t size, ModalArea*& out) {
    // Every area has room for its header and entry table.
    const std::uint32_t made_size = std::max<std::uint32_t>(static_cast<std::uint32_t>(size), kEntryTableEnd);
    // Held until done runs, so that processes taking the same lock make or join this area one at a
    // time and a joiner finds a finished header. Size 0 gives 14,352 data bytes and a mapping of
    // 14,360.
    const KezMutex lock = KezWinCreateMutex((name + "Lock").c_str(), 1);
    if (lock == kKezNoMutex) return -1;
    auto done = [&](int result) {
        KezWinReleaseMutex(lock);
        KezWinCloseMutex(lock);
        return result;
    };
    const std::size_t mapped = kAreaHeaderSize + made_size;
    HANDLE mapping = CreateFileMapping(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                       static_cast<DWORD>(mapped), name.c_str());
    if (mapping == nullptr) return done(-1);
    const bool existed = GetLastError() != 0;
    auto* view = static_cast<std::uint8_t*>(MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, 0));
    if (view == nullptr) {
        CloseHandle(mapping);
        return done(-2);
    }
    // Undoes the view, the mapping and the lock only. Paths that already have the event or the
    // mutexes must close those themselves first, as ModalArea has no destructor that would.
    auto fail = [&](int result) {
        UnmapViewOfFile(view);
        CloseHandle(mapping);
        return done(result);
    };
    ModalArea made;
    std::int32_t owner = 0;
    if (existed) {
        std::error_code error;
        auto probe = platform::named::SharedMemory::open(name, error);
        // The real size of the object limits what the header may claim. If the probe cannot open
        // it, only the header is assumed, which leaves a data size of 0.
        const std::size_t existing = probe ? probe->size() : kAreaHeaderSize;
        probe.reset();
        owner = load<std::int32_t>(view);
        made.m_nDataSize = header_data_size(view, existing);
        const std::uint32_t stored = load<std::uint32_t>(view + 4);
        // Compares with the size asked for, not with the size raised to the entry table's end. A
        // stored 0x4000 against a request for 0x5000 ends in -3, while a request for 0 passes.
        if (stored < static_cast<std::uint32_t>(size)) {
            char text[96];
            std::snprintf(text, sizeof text, "A modal data area exceeded a regulated size. (0x%X -> 0x%X)",
                          stored, static_cast<unsigned>(size));
            KezWinMessageBox(nullptr, text, kMessageCaption, 0);
            return fail(-3);
        }
        // The event and mutexes are named after the creator's number in the header, not this
        // process's own, so that both sides meet on the same objects.
        made.m_event = OpenEvent(SYNCHRONIZE | EVENT_MODIFY_STATE, FALSE, area_event_name(owner).c_str());
        if (made.m_event == nullptr) return fail(-2);
        if (!make_mutexes(made.m_mutexes, owner)) {
            CloseHandle(made.m_event);
            return fail(-2);
        }
    } else {
        std::memset(view, 0, mapped);
        owner = static_cast<std::int32_t>(getpid());
        made.m_event = CreateEvent(nullptr, TRUE, FALSE, area_event_name(owner).c_str());
        if (made.m_event == nullptr) return fail(-1);
        if (!make_mutexes(made.m_mutexes, owner)) {
            CloseHandle(made.m_event);
            return fail(-1);
        }
        // Written last, once the event and mutexes exist, so a creation that fails earlier leaves
        // the header at zero.
        store<std::int32_t>(view, owner);
        store<std::uint32_t>(view + 4, made_size);
        made.m_nDataSize = made_size;
    }
    made.m_mapping = mapping;
    made.m_view = view;
    // In sender mode the node is a copy of made and takes over its handles. They are closed here
    // only when no node was linked.
    out = AllocateBlock(name, &made);
    if (out == nullptr) {
        CloseHandle(made.m_event);
        close_mutexes(made.m_mutexes, false);
        return fail(-1);
    }
    return done(0);
}

// Links an area under its name, or returns null if the name is already in the tree. Sender mode
// puts a heap copy of prepared in the tree; device mode links prepared itself, which must
// therefore be an element of m_devices.
ModalArea* ModalAreaManager::AllocateBlock(const std::string& name, ModalArea* prepared) {
    std::lock_guard<std::mutex> lock(m_treeLock);
    // Following the address of the link rather than the node lets the root and the child links be
    // set in the same way at the end.
    ModalArea** link = &m_root;
    int place = 1;   // root, first child, second child
    while (*link != nullptr) {
        const int order = (*link)->m_sName.compare(name);
        if (order == 0) return nullptr;
        // Only the error text uses this number. A node name below the wanted one leads to m_first,
        // so larger names lie there: from "B", "C" goes to m_first and "A" to m_second.
        place = order < 0 ? 2 : 3;
        link = order < 0 ? &(*link)->m_first : &(*link)->m_second;
    }
    ModalArea* area = prepared;
    if (!DeviceMode()) {
        area = new (std::nothrow) ModalArea(*prepared);
        if (area == nullptr) {
            char text[128];
            std::snprintf(text, sizeof text,
                          "The application was not able to get a necessary memory.\n"
                          "Please turn on the power supply again.(%d)", place);
            KezWinMessageBox(nullptr, text, kMessageCaption, 0x10030);
            return nullptr;
        }
    } else {
        area->m_view = prepared->m_view;
        area->m_nDataSize = kDeviceAreaDataSize;
    }
    area->m_sName = name;
    area->m_data = area->m_view + kAreaHeaderSize;
    // A device area may have been linked before, so its old child links must not come along.
    area->m_first = nullptr;
    area->m_second = nullptr;
    *link = area;
    return area;
}

// Returns a bare pointer after the lock is dropped. In sender mode it is valid until FreeArea or
// Shutdown deletes the node.
ModalArea* ModalAreaManager::FindArea(const std::string& name) {
    std::lock_guard<std::mutex> lock(m_treeLock);
    ModalArea* node = m_root;
    while (node != nullptr) {
        const int order = node->m_sName.compare(name);
        if (order == 0) return node;
        node = order < 0 ? node->m_first : node->m_second;
    }
    return nullptr;
}

// Takes the name out of the tree. A sender's area is closed and deleted, while a device's area
// keeps its mapping, event and mutexes for a later registration. An unknown name does nothing.
void ModalAreaManager::FreeArea(const std::string& name) {
    std::lock_guard<std::mutex> lock(m_treeLock);
    ModalArea** link = &m_root;
    while (*link != nullptr && (*link)->m_sName != name) {
        link = (*link)->m_sName.compare(name) < 0 ? &(*link)->m_first : &(*link)->m_second;
    }
    ModalArea* node = *link;
    if (node == nullptr) return;
    *link = node->m_first != nullptr ? node->m_first : node->m_second;
    // With two children, the first takes the node's place and the second is hung below it. If "M"
    // goes with "T" in m_first and "C" in m_second, "T" moves up and the walk ends at its
    // lowest-name end, where "C" belongs, so the search order holds.
    if (node->m_first != nullptr && node->m_second != nullptr) {
        ModalArea** spot = &node->m_first;
        while (*spot != nullptr) {
            spot = (*spot)->m_sName.compare(node->m_second->m_sName) < 0 ? &(*spot)->m_first : &(*spot)->m_second;
        }
        *spot = node->m_second;
    }
    node->m_first = nullptr;
    node->m_second = nullptr;
    if (!DeviceMode()) {
        CloseSenderArea(node);
        delete node;
    }
}

// Does not delete the node or unlink it; FreeArea and FreeTree do that around this call.
void ModalAreaManager::CloseSenderArea(ModalArea* area) {
    if (area->m_view != nullptr) UnmapViewOfFile(area->m_view);
    if (area->m_mapping != nullptr) CloseHandle(area->m_mapping);
    if (area->m_event != nullptr) CloseHandle(area->m_event);
    close_mutexes(area->m_mutexes, true);
}

void ModalAreaManager::CloseAll() {
    // Makes a repeated call harmless, as when Shutdown follows a failed Init, and returns at once
    // in plain sender mode.
    if (m_tableView == nullptr && m_tableMapping == nullptr && m_devices.empty()) return;
    for (auto& area : m_devices) {
        if (area.m_view != nullptr) UnmapViewOfFile(area.m_view);
        if (area.m_mapping != nullptr) CloseHandle(area.m_mapping);
        if (area.m_event != nullptr) CloseHandle(area.m_event);
        close_mutexes(area.m_mutexes, false);
    }
    {
        std::lock_guard<std::mutex> lock(m_treeLock);
        // The nodes of device mode are the elements cleared below, so the root has to go first.
        // Sender nodes are on the heap and stay for Shutdown to free.
        if (!m_devices.empty()) m_root = nullptr;
    }
    m_devices.clear();
    if (m_tableMutex != kKezNoMutex) KezWinCloseMutex(m_tableMutex);
    m_tableMutex = kKezNoMutex;
    if (m_tableView != nullptr) UnmapViewOfFile(m_tableView);
    if (m_tableMapping != nullptr) CloseHandle(m_tableMapping);
    m_tableView = nullptr;
    m_tableMapping = nullptr;
}

// Children go before their parent, whose links are gone once it is deleted. The caller holds
// m_treeLock, and the depth of the recursion is that of the tree, which is not balanced.
void ModalAreaManager::FreeTree(ModalArea* node) {
    if (node == nullptr) return;
    FreeTree(node->m_first);
    FreeTree(node->m_second);
    CloseSenderArea(node);
    delete node;
}

void ModalAreaManager::Shutdown() {
    // Read before CloseAll, which empties m_devices and would make the answer false.
    const bool device_mode = DeviceMode();
    CloseAll();
    if (!device_mode) {
        std::lock_guard<std::mutex> lock(m_treeLock);
        FreeTree(m_root);
        m_root = nullptr;
    }
}

}  // namespace gstatesvc
