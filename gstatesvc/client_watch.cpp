// gstatesvc/client_watch.cpp
#include "gstatesvc/client_watch.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <poll.h>
#include <sys/signalfd.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

#include "gstatesvc/device_table.h"
#include "gstatesvc/liveness.h"
#include "gstatesvc/modal_area.h"
#include "gstatesvc/orb/pelaro_env.h"
#include "gstatesvc/orb/pelaro_server.h"
#include "outside/kezcfg/kezcfg.h"
#include "platform/clock.h"
#include "platform/dynamic_library.h"
#include "platform/paths.h"

namespace gstatesvc {
namespace {

constexpr const char* kCtrlLinkFile = "libCtrlLink32.so";
constexpr std::uint32_t kLinkAddress = 0x01000000;
constexpr int kLinkReleaseCode = 0xFFF;
constexpr int kLinkCloseCode = 5;
constexpr int kSerialLine = 3;
// How often, in real time, the watch looks at its processes and event.
constexpr int kSliceMs = 10;

using KezIoctl = int (*)(int, std::uint32_t, int, void*);
using KezCancelModal = int (*)(int, std::uint32_t, int);

// CtrlLink32 from the program folder, freed when this goes.
class CtrlLink {
public:
    CtrlLink() : m_lib(platform::dl::open(platform::fs::program_dir() / kCtrlLinkFile)) {}
    ~CtrlLink() { if (m_lib != nullptr) platform::dl::close(m_lib); }
    CtrlLink(const CtrlLink&) = delete;
    CtrlLink& operator=(const CtrlLink&) = delete;
    template <typename F> F Find(const char* name) const {
        return m_lib != nullptr ? reinterpret_cast<F>(platform::dl::symbol(m_lib, name)) : nullptr;
    }

private:
    void* m_lib;
};

// A process to watch: a descriptor that becomes readable when it ends.
int open_process(std::uint32_t pid) {
    if (pid == 0) return -1;
    return static_cast<int>(::syscall(SYS_pidfd_open, static_cast<pid_t>(pid), 0));
}

bool process_ended(int fd) {
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, 0) > 0;
}

}  // namespace

ClientWatchThread::ClientWatchThread(ServiceParts parts, HANDLE ready_event)
    : PelaroThread("", true), m_parts(parts), m_readyEvent(ready_event) {}

ClientWatchThread::~ClientWatchThread() {
    CloseControlArea();
    if (m_nStopSignals >= 0) ::close(m_nStopSignals);
}

void ClientWatchThread::CloseControlArea() {
    if (m_handInEvent != nullptr) CloseHandle(m_handInEvent);
    if (m_pView != nullptr) UnmapViewOfFile(m_pView);
    if (m_mapping != nullptr) CloseHandle(m_mapping);
    m_handInEvent = nullptr;
    m_pView = nullptr;
    m_mapping = nullptr;
}

int ClientWatchThread::OpenControlArea() {
    m_mapping = CreateFileMapping(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                  static_cast<DWORD>(kControlAreaSize), kControlAreaName);
    if (m_mapping == nullptr) return -1;
    m_pView = MapViewOfFile(m_mapping, FILE_MAP_ALL_ACCESS, 0, 0, 0);
    if (m_pView == nullptr) return -1;
    std::memset(m_pView, 0, kControlAreaSize);
    Words()[0] = static_cast<std::uint32_t>(getpid());
    m_handInEvent = CreateEvent(nullptr, FALSE, FALSE, kHandInEventName);
    return m_handInEvent != nullptr ? 0 : -1;
}

int ClientWatchThread::Run() {
    SetEvent(m_readyEvent);
    // The process watched for each slot, and its id: the slot's word may
    // already name the next client when its process ends.
    std::vector<WatchedClient> slots(kClientSlots);
    // Clients whose slot another client has taken while they still ran:
    // followed to their end all the same, so that their devices are released
    // and the count comes back to 0.
    std::vector<WatchedClient> displaced;
    struct Closer {
        std::vector<WatchedClient>& a;
        std::vector<WatchedClient>& b;
        ~Closer() {
            for (auto* list : {&a, &b})
                for (const WatchedClient& c : *list)
                    if (c.fd >= 0) ::close(c.fd);
        }
    } closer{slots, displaced};
    std::uint32_t* words = Words();
    for (;;) {
        // Drop the processes that have ended.
        std::vector<pollfd> waits;
        if (m_nStopSignals >= 0) waits.push_back(pollfd{m_nStopSignals, POLLIN, 0});
        auto ended = [&](WatchedClient& client) {
            if (client.fd < 0) return false;
            if (!process_ended(client.fd)) {
                waits.push_back(pollfd{client.fd, POLLIN, 0});
                return false;
            }
            ::close(client.fd);
            client.fd = -1;
            ReleaseClientDevices(m_parts, client.pid);
            return true;
        };
        for (int i = 0; i < kClientSlots; ++i) {
            if (words[i + 1] == 0 && slots[i].fd < 0) continue;
            const std::uint32_t pid = slots[i].pid;
            if (!ended(slots[i])) continue;
            // A client that has just handed itself in to this slot keeps it.
            if (words[i + 1] == pid) words[i + 1] = 0;
            if (--m_nLiveClients == 0) return Finish();
        }
        for (auto it = displaced.begin(); it != displaced.end();) {
            if (!ended(*it)) {
                ++it;
                continue;
            }
            it = displaced.erase(it);
            if (--m_nLiveClients == 0) return Finish();
        }
        // Wait for a hand-in, an end, a stop signal or the time-out.
        auto& clock = platform::clock::current();
        const auto deadline = clock.now() + std::chrono::milliseconds(m_parts.m_liveness.WaitTimeout());
        for (;;) {
            if (m_bStopRequested.load()) return Stopped();
            const DWORD handed = WaitForSingleObject(m_handInEvent, 0);
            if (handed == WAIT_FAILED) return -1;
            if (handed == WAIT_OBJECT_0) {
                // One event may stand for several hand-ins, and word 65 names
                // only the last of them: every slot that names a process the
                // watch does not follow there yet is taken.
                for (int i = 0; i < kClientSlots; ++i) {
                    const std::uint32_t pid = words[i + 1];
                    if (pid == 0 || (slots[i].fd >= 0 && slots[i].pid == pid)) continue;
                    // A process that holds a slot keeps it: a second slot it
                    // wrote is free again for the next client.
                    const bool holds_another = std::any_of(slots.begin(), slots.end(), [pid](const WatchedClient& c) {
                        return c.fd >= 0 && c.pid == pid;
                    });
                    if (holds_another) {
                        words[i + 1] = 0;
                        continue;
                    }
                    HandIn(slots[i], pid, displaced);
                }
                break;
            }
            const int ready = ::poll(waits.data(), waits.size(), kSliceMs);
            if (ready < 0 && errno != EINTR) return -1;
            if (m_nStopSignals >= 0 && ready > 0 && (waits.front().revents & POLLIN) != 0) {
                signalfd_siginfo info{};
                [[maybe_unused]] const ssize_t n = ::read(m_nStopSignals, &info, sizeof info);
                return Finish();
            }
            if (ready > 0) break;
            if (clock.now() >= deadline) {
                m_parts.m_liveness.Sweep();
                break;
            }
        }
    }
}

void ClientWatchThread::HandIn(WatchedClient& slot, std::uint32_t pid, std::vector<WatchedClient>& displaced) {
    // The same process handing itself in again is counted once.
    if (slot.fd >= 0 && slot.pid == pid) return;
    const int fd = open_process(pid);
    if (fd < 0) return;
    if (slot.fd >= 0) displaced.push_back(slot);
    slot = WatchedClient{fd, pid};
    ++m_nLiveClients;
}

int ClientWatchThread::Finish() {
    LastClientGone();
    m_bFinished.store(true);
    return 0;
}

int ClientWatchThread::Stopped() {
    m_bFinished.store(true);
    return 0;
}

void ClientWatchThread::LastClientGone() {
    CancelAllModal(m_parts.m_table.Used());
    // The server is handed over once start-up has made it; a start that
    // fails makes none.
    while (m_pServer.load() == nullptr) {
        if (m_bStopRequested.load()) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(kSliceMs));
    }
    PelaroEnv env;
    m_pServer.load()->Shutdown(env);
}

void ReleaseClientDevices(ServiceParts parts, std::uint32_t key) {
    DeviceTable& table = parts.m_table;
    if (!table.Used()) return;
    std::lock_guard<std::mutex> lock(table.m_lock);
    if (KezWinWaitMutex(table.m_mutex, kKezInfinite) != 0) return;
    const int count = device_count(table.m_view);
    for (int i = 0; i < count; ++i) {
        DeviceRecord record = device_record(table.m_view, i);
        if (record.UseCount() > 0) {
            int slot = 0;
            while (slot < kClientKeys && record.Key(slot) != key) ++slot;
            if (slot == kClientKeys) continue;
            record.SetKey(slot, 0);
            record.SetUseCount(static_cast<std::uint16_t>(record.UseCount() - 1));
            if (record.UseCount() > 0) continue;
        } else if (record.InUse() != 1) {
            continue;
        }
        const std::string name = record.Name();
        ReleaseDeviceLink(name);
        record.SetInUse(0);
        parts.m_areas.FreeArea(name);
    }
    KezWinReleaseMutex(table.m_mutex);
}

void ReleaseDeviceLink(const std::string& name) {
    CtrlLink link;
    auto ioctl = link.Find<KezIoctl>("kezIoctl");
    auto cancel = link.Find<KezCancelModal>("kezCancelModal");
    if (ioctl == nullptr || cancel == nullptr) return;
    std::uint8_t record[24] = {};
    store<std::int32_t>(record, 4);
    std::memcpy(record + 4, name.data(), std::min(name.size(), std::size_t{15}));
    store<std::int32_t>(record + 20, kServicePort);
    ioctl(0, kLinkAddress, kLinkReleaseCode, record);
    std::uint32_t word = 0;
    ioctl(0, kLinkAddress, kLinkCloseCode, &word);
    cancel(0, kLinkAddress, -1);
}

void CancelAllModal(bool table_used) {
    CtrlLink link;
    auto cancel = link.Find<KezCancelModal>("kezCancelModal");
    if (cancel == nullptr) return;
    for (std::uint32_t machine = 1; machine <= 255; ++machine) {
        const std::uint32_t address = machine << 24;
        const int device = KezCfgDeviceIndex(address);
        if (device == -1) continue;
        if (table_used) {
            KezCfgDeviceRecord record;
            std::uint32_t words = 1;
            if (KezCfgDeviceInfo(device, &record, &words) == 0 && record.kind == kSerialLine) continue;
        }
        cancel(0, address, -1);
    }
}

}  // namespace gstatesvc
