// gstatesvc/nc_modal_servant.cpp
#include "gstatesvc/nc_modal_servant.h"

#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>
#include <optional>

#include "gstatesvc/device_table.h"
#include "gstatesvc/liveness.h"
#include "gstatesvc/modal_area.h"
#include "gstatesvc/orb/pelaro_env.h"
#include "outside/kezwin/kezwin.h"

namespace gstatesvc {
namespace {

// Carries out the ncModal operations by writing into the modal-data area that belongs to the peer
// address in env. An area operation takes the table lock first, then finds the area, writes its
// entries and sets the tag; item mutexes are taken one at a time inside the table lock. Items
// carry no position in the data block: a running place, moved on item by item, says where the
// bytes of each begin. The two-way calls report failure through a numbered ncModalException and a
// result of -1. The variants without a tag call their numbered sister with tag 0.
constexpr std::uint16_t kPresent = 3;
constexpr std::uint16_t kEmpty = 0;
constexpr std::uint32_t kNoArea = 0;
constexpr std::uint32_t kTooMany = 1;
constexpr std::uint32_t kNoEvent = 2;
constexpr std::uint32_t kShutdownRefused = 10;

// The nothrow new gives null instead of throwing when memory is short. If env holds no exception
// after Raise, a system exception is set in its place, so a failed operation is not taken for a
// successful one.
void raise(PelaroEnv& env, std::uint32_t code) {
    env.Raise(new (std::nothrow) ncmodal::ncModalException(code));
    if (!env.HasException()) env.RaiseSystem(PelaroSystemKind::NO_MEMORY, 0, COMPLETED_MAYBE);
}

// The table lock, taken for a whole operation when the table is used.
std::optional<std::unique_lock<std::mutex>> table_lock(DeviceTable& table) {
    // An empty optional means that the operation goes on without a lock. Callers keep the result
    // in a local variable, since the lock ends when that variable is destroyed.
    if (!table.Used()) return std::nullopt;
    return std::unique_lock<std::mutex>(table.m_lock);
}

// Entry index i's item mutex, held while its entry and data are written.
class ItemLock {
public:
    // The index is used unchecked, so valid_entry must have passed before an ItemLock is made.
    ItemLock(ModalArea& area, int i) : m_mutex(area.m_mutexes[static_cast<std::size_t>(i)]) {
        // The wait has no time limit, and only the result 0 counts as holding the mutex. Callers
        // must ask Held() before they write, since the constructor has no other way to report a
        // failure.
        m_bHeld = KezWinWaitMutex(m_mutex, kKezInfinite) == 0;
    }
    ~ItemLock() { if (m_bHeld) KezWinReleaseMutex(m_mutex); }
    // A copy would release the same mutex a second time.
    ItemLock(const ItemLock&) = delete;
    ItemLock& operator=(const ItemLock&) = delete;
    bool Held() const { return m_bHeld; }

private:
    KezMutex m_mutex;
    bool m_bHeld = false;
};

bool valid_entry(int i) { return i >= 0 && i < kItemEntries; }

// True when count bytes from pos lie inside the data block.
bool in_block(const ncmodal::OctetSeq& data, std::int64_t pos, std::int64_t count) {
    // The sum is made in 64 bits, so 32-bit sizes added up over many items do not wrap. With a
    // block of 100 bytes, pos 96 and count 4 fit (100 <= 100), while count 5 does not.
    return pos >= 0 && count >= 0 && pos + count <= static_cast<std::int64_t>(data.size());
}

// Copies count bytes of the block from pos; an empty block has no storage
// to copy from, so nothing is copied when count is 0.
void copy_from_block(std::uint8_t* to, const ncmodal::OctetSeq& data, std::int64_t pos, std::int64_t count) {
    if (count > 0) std::memcpy(to, data.data() + pos, static_cast<std::size_t>(count));
}

// Both callers act on kLockFailed alone; an item passed over is treated like a written one, and
// its bytes in the block are still skipped.
enum WriteResult { kWritten, kPassedOver, kLockFailed };

// Writes a registered item's entry and its data from the block at pos under
// the item's mutex. Items the area or the block has no room for are passed over.
WriteResult write_registered(ModalArea& area, const ncmodal::ModalItem& item, const ncmodal::OctetSeq& data,
                             std::int64_t pos) {
    AreaData d(area);
    const int i = ncmodal::entry_index(item.id);
    // These tests come before the lock because ItemLock indexes the mutexes with i. A negative
    // size is refused here too, by in_block, so the casts to unsigned below lose nothing.
    if (!valid_entry(i) || !d.Holds(item.offset, item.size) || !in_block(data, pos, item.size)) return kPassedOver;
    ItemLock held(area, i);
    if (!held.Held()) return kLockFailed;
    d.SetEntry(i, static_cast<std::uint16_t>(item.attribute), static_cast<std::uint32_t>(item.offset),
               static_cast<std::uint32_t>(item.size), item.registrationWord, item.sendWord);
    copy_from_block(d.At(static_cast<std::size_t>(item.offset)), data, pos, item.size);
    // The state comes last, so an entry that was empty is not marked present before its place and
    // data are written.
    d.SetState(i, kPresent);
    return kWritten;
}

}  // namespace

NcModalServant::NcModalServant(PelaroAdapter* adapter, DeviceTable& table, ModalAreaManager& areas,
                               LivenessTable& liveness)
    : NcModalSkeleton(adapter, true), m_table(table), m_areas(areas), m_liveness(liveness) {
    // The destructor makes the matching Shutdown call.
    m_areas.Init();
}

NcModalServant::~NcModalServant() { m_areas.Shutdown(); }

// The peer address alone picks the area; the name argument of some operations plays no part. A
// failed registration, a null area and an area without entries all end as kNoArea. The first
// registration passes the caller's size, the other operations pass 0.
ModalArea* NcModalServant::Area(PelaroEnv& env, std::int32_t size) {
    ModalArea* area = nullptr;
    if (m_areas.RegisterArea(env.m_sPeerAddress, size, area) != 0 || area == nullptr ||
        !AreaData(*area).HasEntries()) {
        raise(env, kNoArea);
        return nullptr;
    }
    return area;
}

std::int32_t NcModalServant::modalFirstRegist(const std::string&, std::int32_t itemCount, std::int32_t areaSize,
                                              std::int16_t aliveCount, const ncmodal::ModalItemSeq& items,
                                              const ncmodal::OctetSeq& data, PelaroEnv& env) {
    return modalFirstRegist1(0, itemCount, areaSize, aliveCount, items, data, env);
}

// Returns 0, or -1 with an exception in env. A failure halfway leaves the items already written in
// place, but the tag, the event and the liveness are then not reached.
std::int32_t NcModalServant::modalFirstRegist1(std::int32_t tag, std::int32_t itemCount, std::int32_t areaSize,
                                               std::int16_t aliveCount, const ncmodal::ModalItemSeq& items,
                                               const ncmodal::OctetSeq& data, PelaroEnv& env) {
    // Too many items are refused before the table lock is taken, so the lock is not held while the
    // message box is up. For 600 items the text ends in "(512 < 600)".
    if (itemCount > kMaxItems) {
        char text[96];
        std::snprintf(text, sizeof text, "The number of modal registration exceeded the maximum. (%d < %d)",
                      kMaxItems, itemCount);
        KezWinMessageBox(nullptr, text, kMessageCaption, 0x10030);
        raise(env, kTooMany);
        return -1;
    }
    auto lock = table_lock(m_table);
    ModalArea* area = Area(env, areaSize);
    if (area == nullptr) return -1;
    AreaData d(*area);
    d.SetItemCount(itemCount);
    std::int64_t pos = 0;
    for (const auto& item : items) {
        if (write_registered(*area, item, data, pos) == kLockFailed) {
            raise(env, kTooMany);
            return -1;
        }
        // The place moves on for items passed over as well, or the later items would get the wrong
        // bytes. Sizes 16, -4 and 8 give the places 0, 16 and 16.
        pos += item.size > 0 ? item.size : 0;
    }
    d.SetTag(tag);
    // The event is set after the count, items and tag are written, so whoever it wakes finds them
    // complete.
    if (!SetEvent(area->m_event)) {
        raise(env, kNoEvent);
        return -1;
    }
    // Liveness is armed only when everything before it has succeeded.
    m_liveness.Arm(env.m_sPeerAddress, aliveCount);
    return 0;
}

// Prepares the area for modalBulkSend2 without taking any items: the granted entries become empty
// with sequence 0, so the first send to such an entry must carry sequence 1.
std::int32_t NcModalServant::modalGetConfig(std::int32_t itemCount, std::int32_t, std::int16_t aliveCount,
                                            std::int32_t& grantedCount, std::int32_t& areaSize, PelaroEnv& env) {
    auto lock = table_lock(m_table);
    ModalArea* area = Area(env, 0);
    if (area == nullptr) return -1;
    AreaData d(*area);
    // A count above the limit is cut down here, not refused as in modalFirstRegist1: 600 asked for
    // gives 512 granted.
    const std::int32_t granted = itemCount > kMaxItems ? kMaxItems : itemCount;
    d.SetItemCount(granted);
    for (int i = 0; i < granted; ++i) {
        d.SetSequence(i, 0);
        d.SetState(i, kEmpty);
    }
    if (!SetEvent(area->m_event)) {
        raise(env, kNoEvent);
        return -1;
    }
    m_liveness.Arm(env.m_sPeerAddress, aliveCount);
    // The two output values are written only on success; on a failure they keep what the caller
    // put in them.
    grantedCount = granted;
    areaSize = static_cast<std::int32_t>(area->m_nDataSize);
    return 0;
}

// The table lock is held over all the items, so the whole list is one step for other operations
// that take it. Without an area nothing is written and the exception is left in env.
template <typename Items, typename Write>
void NcModalServant::WriteItems(std::int32_t tag, const Items& items, PelaroEnv& env, Liveness liveness, Write write) {
    auto lock = table_lock(m_table);
    ModalArea* area = Area(env, 0);
    if (area == nullptr) return;
    AreaData d(*area);
    std::int64_t pos = 0;
    // The callback gets the place before the move and returns the step for its item, even when it
    // refuses the item.
    for (const auto& item : items) pos += write(*area, d, item, pos);
    d.SetTag(tag);
    if (liveness == Liveness::Refreshed) m_liveness.Refresh(env.m_sPeerAddress);
}

void NcModalServant::modalNormalRegist(const std::string&, const ncmodal::ModalItemSeq& items,
                                       const ncmodal::OctetSeq& data, PelaroEnv& env) {
    modalNormalRegist1(0, items, data, env);
}

void NcModalServant::modalNormalRegist1(std::int32_t tag, const ncmodal::ModalItemSeq& items,
                                        const ncmodal::OctetSeq& data, PelaroEnv& env) {
    WriteItems(tag, items, env, Liveness::Kept,
               [&data](ModalArea& area, AreaData& d, const ncmodal::ModalItem& item, std::int64_t pos) {
                   // An item whose mutex cannot be had is marked empty and the loop goes on,
                   // whereas modalFirstRegist1 stops with an exception. The index is known to be
                   // valid here, because kLockFailed is returned only after valid_entry has
                   // passed.
                   if (write_registered(area, item, data, pos) == kLockFailed)
                       d.SetState(ncmodal::entry_index(item.id), kEmpty);
                   return std::int64_t{item.size > 0 ? item.size : 0};
               });
}

void NcModalServant::modalBulkSend(const std::string&, const std::string& label, const ncmodal::BulkItemSeq& items,
                                   const ncmodal::OctetSeq& data, PelaroEnv& env) {
    modalBulkSend1(0, label, items, data, env);
}

// An item brings just an id and a value; where its data goes and how long it is come from the
// entry registered earlier. The sender must therefore pack the block by registered sizes: entries
// of 100 and 50 bytes lie at places 0 and 100.
void NcModalServant::modalBulkSend1(std::int32_t tag, const std::string&, const ncmodal::BulkItemSeq& items,
                                    const ncmodal::OctetSeq& data, PelaroEnv& env) {
    WriteItems(tag, items, env, Liveness::Refreshed,
               [&data](ModalArea& area, AreaData& d, const ncmodal::BulkItem& item, std::int64_t pos) {
                   const int i = ncmodal::entry_index(item.id);
                   // An unknown entry has no registered size, so the place stays.
                   if (!valid_entry(i)) return std::int64_t{0};
                   // The registered place; a reader could have changed it, so it is checked.
                   const std::int64_t size = d.Size(i);
                   const std::int64_t offset = d.Offset(i);
                   ItemLock held(area, i);
                   if (!held.Held()) {
                       d.SetState(i, kEmpty);
                   } else if (d.Holds(offset, size) && in_block(data, pos, size)) {
                       d.SetSendWord(i, static_cast<std::uint32_t>(item.value));
                       copy_from_block(d.At(static_cast<std::size_t>(offset)), data, pos, size);
                   }
                   return size;
               });
}

// Items here bring their own offset, size and data length, so no earlier registration is needed.
// The place moves on by the length sent, also for an item that is refused.
void NcModalServant::modalBulkSend2(std::int32_t tag, const std::string&, const ncmodal::BulkItem2Seq& items,
                                    const ncmodal::OctetSeq& data, PelaroEnv& env) {
    WriteItems(tag, items, env, Liveness::Refreshed,
               [&data](ModalArea& area, AreaData& d, const ncmodal::BulkItem2& item, std::int64_t pos) {
                   const int i = ncmodal::entry_index(item.id);
                   const std::int64_t advance = item.length > 0 ? item.length : 0;
                   if (!valid_entry(i)) return advance;
                   ItemLock held(area, i);
                   if (!held.Held()) return advance;
                   const std::uint16_t stored = d.Sequence(i);
                   // An empty entry takes only the next number, a present one only the number it
                   // already has. With 7 stored, an empty entry accepts 8 and a present entry
                   // accepts 7; any other number leaves the entry untouched.
                   const bool accepted = d.State(i) == kEmpty ? item.sequence == stored + 1 : item.sequence == stored;
                   if (!accepted) return advance;
                   // The number is stored before the place is checked, so an accepted item that
                   // does not fit still uses it up.
                   d.SetSequence(i, item.sequence);
                   if (item.size >= item.length && item.length >= 0 && d.Holds(item.offset, item.size) &&
                       in_block(data, pos, item.length)) {
                       d.SetEntry(i, item.attribute, static_cast<std::uint32_t>(item.offset),
                                  static_cast<std::uint32_t>(item.size), item.registrationWord, item.sendWord);
                       d.SetState(i, kPresent);
                       std::uint8_t* to = d.At(static_cast<std::size_t>(item.offset));
                       copy_from_block(to, data, pos, item.length);
                       // The rest of the item is cleared, so no bytes of earlier, longer data
                       // remain. With size 100 and length 60, 60 bytes are copied and 40 set to
                       // zero.
                       std::memset(to + item.length, 0, static_cast<std::size_t>(item.size - item.length));
                   }
                   return advance;
               });
}

void NcModalServant::modalAreaFree(const std::string&, const ncmodal::ItemIdSeq& ids, PelaroEnv& env) {
    modalAreaFree1(0, ids, env);
}

// Only the state changes; place, data and sequence stay. A later modalBulkSend2 to a freed entry
// must therefore carry the stored sequence plus one. Ids without a valid entry are skipped.
void NcModalServant::modalAreaFree1(std::int32_t tag, const ncmodal::ItemIdSeq& ids, PelaroEnv& env) {
    auto lock = table_lock(m_table);
    ModalArea* area = Area(env, 0);
    if (area == nullptr) return;
    AreaData d(*area);
    for (auto id : ids) {
        const int i = ncmodal::entry_index(id);
        if (valid_entry(i)) d.SetState(i, kEmpty);
    }
    d.SetTag(tag);
}

// Needs neither the area nor the table lock; mode is handed on unchanged.
std::int32_t NcModalServant::pcShutdown(std::int32_t mode, PelaroEnv& env) {
    if (KezWinShutdownPc(mode) == 0) return 0;
    raise(env, kShutdownRefused);
    return -1;
}

}  // namespace gstatesvc
