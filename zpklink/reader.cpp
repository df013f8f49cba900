// zpklink/reader.cpp
#include "zpklink/reader.h"

#include <algorithm>
#include <cstring>
#include <span>
#include <system_error>
#include <vector>

#include "platform/clock.h"
#include "zpklink/connection.h"
#include "zpklink/frame_transport.h"
#include "zpklink/machine_lock.h"
#include "zpklink/machine_table.h"
#include "zpklink/nc_replies.h"
#include "zpklink/result_codes.h"
#include "zpklink/typed_value.h"
#include "zpklink/zpklink.h"

namespace zpklink {
namespace {

constexpr std::uint16_t kCmdPoll = 1;
constexpr std::uint16_t kCmdRegister = 2;
constexpr std::uint16_t kLengthPoll = 30;
constexpr std::uint16_t kLengthRegister = 1064;
constexpr std::size_t kRegistrationCount = 30;
constexpr std::size_t kRegistrations = 36;
constexpr std::size_t kRegistrationSize = 12;
constexpr std::size_t kReleaseCount = 804;
constexpr std::size_t kReleases = 808;
constexpr int kPerRequest = 64;
constexpr std::int32_t kResultStop = 2;
constexpr DWORD kRegistrationEvery = 500;   // ms
constexpr DWORD kStopPoll = 20;             // ms
static_assert(Reader::kCacheArea == replies::kCacheArea && kCacheMiss == replies::kNoCachedValue);


DWORD Since(DWORD start) { return GetTickCount() - start; }

bool SameItem(const Reader::Slot& s, int major, int minor, int system, int axis, int selector) {
    return s.used && s.major == major && s.minor == minor && s.system == system && s.axis == axis && s.selector == selector;
}

}  // namespace

Reader::~Reader() {
    {
        const std::lock_guard<std::mutex> nap(m_napMutex);
        m_nRun = 0;
    }
    m_napWake.notify_all();
    if (m_thread.joinable()) m_thread.join();
}

// A wait rather than a sleep: on a test's virtual clock the reader follows the
// time that the callers' sleeps make pass and never moves it on by itself. It
// waits as the clock's reactor, so that time stands still from each wake-up
// until it naps again: its polls fall on the clock's time, every cycle, and the
// cache is as fresh as the cycle makes it however busy the machine is.
void Reader::Nap(DWORD milliseconds) {
    platform::clock::Clock& clock = platform::clock::current();
    const platform::clock::TimePoint deadline = platform::clock::deadline_after(milliseconds, clock);
    std::unique_lock<std::mutex> nap(m_napMutex);
    while (m_nRun.load() == 1 && clock.now() < deadline) clock.wait_until(nap, m_napWake, deadline, &m_reactor);
}

// On a virtual clock an exchange keeps the clock held: its steps wait for the
// peer in real time (and move the clock themselves only for a silent peer).
void Reader::PauseInExchange() {
    if (!platform::clock::current().is_virtual()) Nap(1);
}

void Reader::Slots(Slot out[kSlots]) const {
    const std::lock_guard<std::mutex> handshake(m_handshake);
    std::copy(std::begin(m_slots), std::end(m_slots), out);
}

int Reader::CachedRead(ZpkConnection& connection, unsigned address, int major, int minor, void* value, int type) {
    const int system = static_cast<int>((address >> 8) & 0xFF);
    const int axis = static_cast<int>(address & 0xFF);
    const int selector = static_cast<int>((address >> 16) & 0xFF);
    const DWORD now = GetTickCount();
    int result = kCacheMiss;
    bool start = false;
    {
        const std::lock_guard<std::mutex> handshake(m_handshake);
        Slot* slot = nullptr;
        for (Slot& s : m_slots) {
            if (SameItem(s, major, minor, system, axis, selector)) {
                slot = &s;
                break;
            }
        }
        if (slot == nullptr) {
            for (Slot& s : m_slots) {
                if (s.used) continue;
                s = Slot{1, major, minor, system, axis, selector, now, -1, SeenOnce};
                break;
            }
            return kCacheMiss;
        }
        // A value the reader has not heard about for longer than the cache
        // age may be long out of date: the NC is asked directly.
        if (slot->state == Valid && slot->nc_index >= 0 &&
            Since(m_dwLastAnswer.load()) <= connection.m_dwCacheAge.load()) {
            result = replies::ReadCachedValue(m_cache, slot->nc_index, value, type);
        } else if (slot->state == SeenOnce && Since(slot->last_asked) < connection.m_dwCacheAge.load()) {
            slot->state = ToRegister;
            start = m_nRun.load() == 0;
        }
        slot->last_asked = now;
    }
    // Started outside the handshake: an old reader may still be leaving it.
    if (start) Start(connection);
    return result;
}

void Reader::Invalidate() {
    const std::lock_guard<std::mutex> handshake(m_handshake);
    ++m_nChanges;
    for (Slot& s : m_slots) {
        if (s.used && s.state == Valid) s.state = Registered;
    }
}

int Reader::Start(ZpkConnection& connection) {
    if (m_nRun.load() == 1) return code::kReaderRunning;
    // The old thread has ended or is about to; it is waited for, never left beside a new one.
    if (m_thread.joinable()) m_thread.join();
    m_nRun = 1;
    // Held until the new thread first naps: the callers' sleeps do not pass
    // its first poll by before it has run.
    m_reactor.thread = std::thread::id{};
    platform::clock::current().hold(m_reactor);
    try {
        m_thread = std::thread([this, &connection] { Run(&connection); });
    } catch (const std::system_error&) {
        m_nRun = 0;
        platform::clock::current().release(m_reactor);
        return code::kReaderNotRunning;
    }
    return code::kOk;
}

int Reader::Stop() {
    if (m_nRun.load() != 1) return code::kReaderNotRunning;
    {
        const std::lock_guard<std::mutex> nap(m_napMutex);
        m_nRun = 0;
    }
    m_napWake.notify_all();
    while (m_nAlive.load() == 1) Sleep(kStopPoll);
    if (m_thread.joinable()) m_thread.join();
    return code::kOk;
}

void Reader::ForgetSession(const std::vector<int>& registered_anew) {
    std::memset(m_cache, 0, sizeof m_cache);
    for (int i = 0; i < kSlots; ++i) {
        Slot& s = m_slots[i];
        if (!s.used || s.state == SeenOnce || s.state == ToRegister) continue;
        if (std::find(registered_anew.begin(), registered_anew.end(), i) != registered_anew.end()) continue;
        s.state = ToRegister;
        s.nc_index = -1;
    }
}

void Reader::Run(ZpkConnection* connection) {
    m_reactor.thread = std::this_thread::get_id();
    const int port = OffsetPort(connection->m_nPort, 1);
    if (port < 0) {
        m_nRun = 0;
        platform::clock::current().release(m_reactor);
        return;
    }
    FrameTransport transport(connection->m_szAddress, static_cast<std::uint16_t>(port));
    {
        const std::lock_guard<std::mutex> handshake(m_handshake);
        std::memset(m_cache, 0, sizeof m_cache);
    }
    m_nAlive = 1;
    DWORD registered_at = GetTickCount();
    std::vector<int> sent;   // slot numbers of the last registration request
    std::uint32_t session = 0;  // the transport's connection the registrations were made over

    while (m_nRun.load() == 1) {
        const DWORD pass = GetTickCount();
        transport.ClearReply();
        frame::Frame request = transport.Request();
        bool registering = false;
        std::uint32_t changes = 0;
        {
            const std::lock_guard<std::mutex> handshake(m_handshake);
            changes = m_nChanges;
            if (Since(registered_at) > kRegistrationEvery) {
                registering = true;
                request.Begin(kCmdRegister, kLengthRegister);
                request.PutI16(4, m_nRegistration);
                sent.clear();
                int releases = 0;
                const DWORD timeout = connection->m_dwRequestTimeout.load();
                for (int i = 0; i < kSlots; ++i) {
                    Slot& s = m_slots[i];
                    if (!s.used) continue;
                    if (s.state == ToRegister && static_cast<int>(sent.size()) < kPerRequest) {
                        const std::size_t at = kRegistrations + kRegistrationSize * sent.size();
                        request.PutI32(at, s.major);
                        request.PutI32(at + 4, s.minor);
                        request.PutU8(at + 8, static_cast<std::uint8_t>(s.system));
                        request.PutU8(at + 9, static_cast<std::uint8_t>(s.axis));
                        request.PutU8(at + 10, static_cast<std::uint8_t>(s.selector));
                        sent.push_back(i);
                        s.state = RegistrationSent;
                    } else if (s.state == Valid && Since(s.last_asked) > timeout && releases < kPerRequest) {
                        request.PutI32(kReleases + 4 * static_cast<std::size_t>(releases++), s.nc_index);
                        s = Slot{};
                    }
                }
                request.PutU16(kRegistrationCount, static_cast<std::uint16_t>(sent.size()));
                request.PutU16(kReleaseCount, static_cast<std::uint16_t>(releases));
                registered_at = pass;
            } else {
                request.Begin(kCmdPoll, kLengthPoll);
                request.PutI16(4, m_nRegistration);
            }
        }

        int rc = kStepBusy;
        while (rc == kStepBusy && m_nRun.load() == 1) {
            rc = transport.TransactStep();
            if (rc == kStepBusy) PauseInExchange();
        }
        if (rc != kStepDone) {
            if (rc < 0) m_nRun = 0;
            break;
        }
        m_dwLastAnswer = GetTickCount();
        const frame::Frame reply = transport.Reply();
        const std::size_t size = transport.ReplySize();
        const std::uint16_t command = reply.U16(2);
        const std::int32_t result = reply.I32(8);
        if (result == kResultStop) m_nRun = 0;
        {
            const std::lock_guard<std::mutex> handshake(m_handshake);
            // The request went over a new connection: a registration request
            // registered its own items there, nothing else is.
            if (session != 0 && transport.Connects() != session) {
                ForgetSession(registering ? sent : std::vector<int>{});
            }
            session = transport.Connects();
            if (command == kCmdPoll || command == kCmdRegister) m_nRegistration = reply.I16(4);
            if (result == 0 && command == kCmdPoll && !registering) {
                replies::ApplyPollBlocks(reply, size, m_cache);
                // A poll asked for before a caller's change may carry the old values.
                for (Slot& s : m_slots) {
                    if (s.used && s.state == Registered && changes == m_nChanges) s.state = Valid;
                }
            }
            if (result == 0 && command == kCmdRegister && registering) {
                for (std::size_t r = 0; r < sent.size(); ++r) {
                    Slot& s = m_slots[sent[r]];
                    const std::int32_t index = reply.I32(kRegistrations + 4 * r);
                    if (!replies::RecordFits(index)) {
                        s.state = ToRegister;
                    } else {
                        s.nc_index = index;
                        s.state = Registered;
                    }
                }
                const bool any = std::any_of(std::begin(m_slots), std::end(m_slots), [](const Slot& s) { return s.used != 0; });
                if (!any) m_nRun = 0;
            }
        }
        const DWORD naps = connection->m_dwCycle.load() / 10;
        for (DWORD i = 0; i < naps && m_nRun.load() == 1; ++i) Nap(10);
    }

    {
        const std::lock_guard<std::mutex> handshake(m_handshake);
        for (Slot& s : m_slots) s = Slot{};
        m_nRegistration = -1;
    }
    transport.Close();
    platform::clock::current().release(m_reactor);
    m_nAlive = 0;
}

}  // namespace zpklink

using namespace zpklink;

extern "C" {

ZPKLINK_API int kezCommActivate(int, unsigned address, int mode) {
    const MachineInfo info = MachineTable::Instance().InfoByAddress(address);
    if (info.index < 0) return code::kReaderNotConfigured;
    const MachineLock lock(info.machine);
    if (lock.Result() != code::kOk) return lock.Result();
    // Machines of the other kinds have no reader.
    if (info.kind != ZPK_KIND_TCP) return code::kOk;
    const ConnectionLease lease = MachineTable::Instance().Lease(info.index);
    if (!lease) return code::kNoConnection;
    if (mode < 0 || mode > 4) return code::kReaderBadMode;
    Reader& reader = lease.get()->m_reader;
    if (mode == 1 || mode == 3) return reader.Start(*lease.get());
    return reader.Stop();
}

}  // extern "C"
