// zpklink/reader.h
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/clock.h"
#include "platform/types.h"

struct ZpkConnection;

// The read cache of one TCP connection and the background reader that fills
// it. Items that are read repeatedly are registered with the NC over a second
// link (the connection's port plus 1); the NC then sends the changed value
// bytes at every poll and reads of registered items are answered from memory.
namespace zpklink {

constexpr int kCacheMiss = 1;   // CachedRead: make the direct read

class Reader {
public:
    static constexpr int kSlots = 256;
    static constexpr std::size_t kCacheArea = 13312;

    enum SlotState { SeenOnce = 0, ToRegister = 1, RegistrationSent = 2, Registered = 3, Valid = 4 };
    struct Slot {
        int used = 0;
        int major = 0;
        int minor = 0;
        int system = 0;
        int axis = 0;
        int selector = 0;
        DWORD last_asked = 0;
        int nc_index = -1;
        int state = SeenOnce;
    };

    Reader() = default;
    ~Reader();
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    // The cached value of an item into the caller's value of the wanted type:
    // 0, a conversion code, or kCacheMiss. A second read of an item within the
    // cache age asks for its registration and starts the reader.
    int CachedRead(ZpkConnection& connection, unsigned address, int major, int minor, void* value, int type);

    // A caller changed NC data: cached values count again only after a poll
    // that was asked for after the change.
    void Invalidate();

    // 0, kReaderRunning, or kReaderNotRunning when the thread cannot be made.
    int Start(ZpkConnection& connection);
    // 0, or kReaderNotRunning. Waits until the reader has cleaned up.
    int Stop();
    bool Running() const { return m_nRun.load() == 1; }

    // A copy of the slot table, for tests of the library's parts.
    void Slots(Slot out[kSlots]) const;

private:
    void Run(ZpkConnection* connection);
    // The reader's link was made anew: the NC holds none of the old link's
    // registrations, so every item not registered over the new link is asked
    // for again and no value of the old link counts. Under the handshake.
    void ForgetSession(const std::vector<int>& registered_anew);
    // Waits on the clock for the given time, or until the reader is told to stop.
    void Nap(DWORD milliseconds);
    // Before the next step of an exchange that is under way.
    void PauseInExchange();

    std::atomic<int> m_nRun{0};     // 1 while the reader shall run
    std::atomic<int> m_nAlive{0};   // 1 from its start until it has cleaned up
    std::thread m_thread;
    std::mutex m_napMutex;
    std::condition_variable m_napWake;
    // The reader polls on the clock's time: a virtual clock holds still at
    // each of its wake-ups until it naps again.
    platform::clock::Reactor m_reactor;

    // Shared between the callers and the reader; touched only under the handshake.
    mutable std::mutex m_handshake;
    std::int16_t m_nRegistration = -1;
    std::uint32_t m_nChanges = 0;   // counts Invalidate calls
    // Tick count of the reader's last complete reply: values are current only
    // while the reader keeps getting answers.
    std::atomic<DWORD> m_dwLastAnswer{0};
    Slot m_slots[kSlots];
    std::uint8_t m_cache[kCacheArea] = {};
};

}  // namespace zpklink
