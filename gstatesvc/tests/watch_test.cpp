// The client watch, the device release and the liveness records, with a
// stand-in NC communication library and, for the time-outs, a virtual clock.
#include "gstatesvc/tests/service_fixture.h"

#include "gstatesvc/client_watch.h"
#include "outside/procman/procman.h"
#include "platform/clock.h"
#include "platform/paths.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

using namespace gstatetest;
using namespace std::chrono_literals;
using gstatesvc::LivenessTable;

namespace {

template <typename F> bool eventually(F condition, std::chrono::milliseconds limit = 5s) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (condition()) return true;
        std::this_thread::sleep_for(5ms);
    }
    return condition();
}

std::vector<std::string> read_lines(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The watch thread over a device table of three devices, a server whose loop
// it ends, and the stand-in library beside the "program".
class Watch : public ::testing::Test {
protected:
    void SetUp() override {
        write_config("ModalService", "UseDeviceTable", "1");
        write_config("Machine1", "Device", "0");
        write_config("Machine1", "Kind", "4");
        write_config("Machine2", "Device", "1");
        write_config("Machine2", "Kind", "3");   // serial line
        write_config("Machine7", "Device", "2");
        write_config("Machine7", "Kind", "1");
        m_log = std::string(std::getenv("AXIOTUNE_SCRATCH_DIR")) + "/link.log";
        ::setenv("GSTATESVC_LINK_LOG", m_log.c_str(), 1);
        platform::fs::set_program_dir_override(GSTATESVC_FAKE_LINK_DIR);
    }
    void TearDown() override {
        platform::fs::set_program_dir_override({});
        if (m_loop.joinable()) {
            PelaroEnv env;
            m_adapter.Server().Shutdown(env);
            m_loop.join();
        }
        m_areas.Shutdown();
        m_table.Close();
    }
    void StartWatch() {
        m_table.Open();
        m_areas.Init();
        m_ready = CreateEvent(nullptr, FALSE, FALSE, gstatesvc::kReadyEventName);
        m_watch = new gstatesvc::ClientWatchThread(Parts(), m_ready);
        ASSERT_EQ(m_watch->OpenControlArea(), 0);
        PelaroEnv env;
        ASSERT_EQ(m_adapter.Server().Open(0, "127.0.0.1", 1, env), 1);
        m_watch->SetServer(&m_adapter.Server());
        m_loop = std::thread([this] {
            PelaroEnv e;
            m_adapter.Server().RunEventLoop(e);
            m_bLoopEnded = true;
        });
        ASSERT_EQ(m_watch->Start(), 0);
        ASSERT_EQ(WaitForSingleObject(m_ready, 5000), WAIT_OBJECT_0);
    }
    gstatesvc::ServiceParts Parts() { return {m_table, m_areas, m_liveness}; }
    // The devices' areas, as the NCs' first registrations make them.
    void RegisterAreas(std::initializer_list<const char*> names) {
        for (const char* name : names) {
            gstatesvc::ModalArea* area = nullptr;
            ASSERT_EQ(m_areas.RegisterArea(name, 0, area), 0) << name;
        }
    }

    ClientTable m_client{3};
    gstatesvc::DeviceTable m_table;
    gstatesvc::ModalAreaManager m_areas;
    gstatesvc::LivenessTable m_liveness{m_areas};
    PelaroAdapter m_adapter;
    HANDLE m_ready = nullptr;
    gstatesvc::ClientWatchThread* m_watch = nullptr;   // detached: lives to the process's end
    std::thread m_loop;
    std::atomic<bool> m_bLoopEnded{false};
    std::string m_log;
};

TEST_F(Watch, ReleasesDevicesAsTheirClientsEndAndStopsAfterTheLast) {
    ClientProcess a;
    ClientProcess b;
    m_client.Use(0, "10.1.1.1", a.Pid());
    m_client.Use(0, "10.1.1.1", b.Pid());
    m_client.Use(1, "10.1.1.2", a.Pid());
    StartWatch();
    RegisterAreas({"10.1.1.1", "10.1.1.2"});

    ASSERT_EQ(procman::register_client(a.Pid()), 0);
    ASSERT_TRUE(eventually([&] { return m_watch->LiveClients() == 1; }));
    ASSERT_EQ(procman::register_client(b.Pid()), 1);
    ASSERT_TRUE(eventually([&] { return m_watch->LiveClients() == 2; }));

    a.End();
    ASSERT_TRUE(eventually([&] { return m_watch->LiveClients() == 1; }));
    EXPECT_EQ(m_client.Record(0).UseCount(), 1);
    EXPECT_EQ(m_client.Record(0).Key(0), 0u);
    EXPECT_EQ(m_client.Record(0).Key(1), b.Pid());
    EXPECT_EQ(m_client.Record(0).InUse(), 1);
    EXPECT_EQ(m_client.Record(1).UseCount(), 0);
    EXPECT_EQ(m_client.Record(1).InUse(), 0);
    EXPECT_EQ(m_areas.FindArea("10.1.1.2"), nullptr);
    EXPECT_NE(m_areas.FindArea("10.1.1.1"), nullptr);
    EXPECT_EQ(read_lines(m_log), (std::vector<std::string>{
                                     "ioctl 0 01000000 4095 kind=4 name=10.1.1.2 port=683",
                                     "ioctl 0 01000000 5", "cancel 0 01000000 -1"}));
    EXPECT_FALSE(m_bLoopEnded);

    std::remove(m_log.c_str());
    b.End();
    ASSERT_TRUE(eventually([&] { return m_bLoopEnded.load(); }));
    EXPECT_EQ(m_client.Record(0).InUse(), 0);
    EXPECT_EQ(m_areas.FindArea("10.1.1.1"), nullptr);
    // The device, then every configured machine that is not on a serial line.
    EXPECT_EQ(read_lines(m_log), (std::vector<std::string>{
                                     "ioctl 0 01000000 4095 kind=4 name=10.1.1.1 port=683",
                                     "ioctl 0 01000000 5", "cancel 0 01000000 -1",
                                     "cancel 0 01000000 -1", "cancel 0 07000000 -1"}));
}

TEST_F(Watch, AClientThatCannotBeOpenedIsNotCounted) {
    StartWatch();
    ClientProcess a;
    ASSERT_EQ(procman::register_client(0x7FFFFFF0u), 0);   // no such process
    ASSERT_EQ(procman::register_client(a.Pid()), 1);
    ASSERT_TRUE(eventually([&] { return m_watch->LiveClients() == 1; }));
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(m_watch->LiveClients(), 1);
    a.End();
    ASSERT_TRUE(eventually([&] { return m_bLoopEnded.load(); }));
}

TEST_F(Watch, WithoutTheLibraryTheReleaseStillClearsTheDevice) {
    platform::fs::set_program_dir_override(std::string(std::getenv("AXIOTUNE_SCRATCH_DIR")));
    ClientProcess a;
    m_client.Use(2, "10.1.1.3", a.Pid());
    StartWatch();
    gstatesvc::ModalArea* area = nullptr;
    ASSERT_EQ(m_areas.RegisterArea("10.1.1.3", 0, area), 0);
    ASSERT_EQ(procman::register_client(a.Pid()), 0);
    ASSERT_TRUE(eventually([&] { return m_watch->LiveClients() == 1; }));
    a.End();
    ASSERT_TRUE(eventually([&] { return m_bLoopEnded.load(); }));
    EXPECT_EQ(m_client.Record(2).InUse(), 0);
    EXPECT_EQ(m_areas.FindArea("10.1.1.3"), nullptr);
    EXPECT_TRUE(read_lines(m_log).empty());
}

// A client writes its id into a slot of the control area itself and hands
// it in, as the process manager's registration does for a free slot.
void hand_in(std::uint32_t slot, std::uint32_t pid) {
    std::error_code error;
    auto area = platform::named::SharedMemory::open(gstatesvc::kControlAreaName, error);
    ASSERT_TRUE(area);
    auto event = platform::named::Event::open(gstatesvc::kHandInEventName, error);
    ASSERT_TRUE(event);
    auto* words = static_cast<std::uint32_t*>(area->data());
    words[slot + 1] = pid;
    words[65] = slot;
    ASSERT_TRUE(event->set());
}

// Registering again over a slot whose process still runs: the same process
// counts once; another process counts as one more, and the one it displaced
// is still followed to its end, so its devices go and the count reaches 0.
TEST_F(Watch, ARegistrationOverAWatchedSlotCountsEachProcessOnce) {
    ClientProcess a;
    ClientProcess b;
    m_client.Use(0, "10.1.1.1", a.Pid());
    m_client.Use(1, "10.1.1.2", b.Pid());
    StartWatch();
    RegisterAreas({"10.1.1.1", "10.1.1.2"});
    ASSERT_EQ(procman::register_client(a.Pid()), 0);
    ASSERT_TRUE(eventually([&] { return m_watch->LiveClients() == 1; }));

    hand_in(0, a.Pid());
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(m_watch->LiveClients(), 1);

    hand_in(0, b.Pid());
    ASSERT_TRUE(eventually([&] { return m_watch->LiveClients() == 2; }));
    a.End();
    ASSERT_TRUE(eventually([&] { return m_watch->LiveClients() == 1; }));
    EXPECT_EQ(m_client.Record(0).UseCount(), 0);
    EXPECT_EQ(m_client.Record(0).Key(0), 0u);
    EXPECT_EQ(m_client.Record(0).InUse(), 0);
    EXPECT_EQ(m_areas.FindArea("10.1.1.1"), nullptr);
    EXPECT_EQ(m_client.Record(1).InUse(), 1);
    EXPECT_FALSE(m_bLoopEnded);

    b.End();
    ASSERT_TRUE(eventually([&] { return m_bLoopEnded.load(); }));
    EXPECT_EQ(m_client.Record(1).InUse(), 0);
}

// A process that holds a slot and writes itself into a second one keeps its
// first: it counts once, the second slot is free again, and its end is the
// end of the last client.
TEST_F(Watch, AProcessHandedInToASecondSlotKeepsItsFirst) {
    ClientProcess a;
    m_client.Use(0, "10.1.1.1", a.Pid());
    StartWatch();
    RegisterAreas({"10.1.1.1"});
    ASSERT_EQ(procman::register_client(a.Pid()), 0);
    ASSERT_TRUE(eventually([&] { return m_watch->LiveClients() == 1; }));
    std::error_code error;
    auto area = platform::named::SharedMemory::open(gstatesvc::kControlAreaName, error);
    ASSERT_TRUE(area);
    const auto* words = static_cast<const std::uint32_t*>(area->data());

    hand_in(1, a.Pid());
    EXPECT_TRUE(eventually([&] { return words[2] == 0; })) << "the second slot stays taken";
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(m_watch->LiveClients(), 1);
    EXPECT_EQ(words[1], a.Pid());

    a.End();
    ASSERT_TRUE(eventually([&] { return m_bLoopEnded.load(); }));
    EXPECT_EQ(m_client.Record(0).InUse(), 0);
}

// Two clients that hand themselves in before the watch has looked (one event
// for both, and word 65 naming the second): both are watched, so that the
// first one's end releases its devices and the service stays for the second.
TEST_F(Watch, TwoHandInsBeforeOneLookAreBothWatched) {
    ClientProcess a;
    ClientProcess b;
    m_client.Use(0, "10.1.1.1", a.Pid());
    m_client.Use(1, "10.1.1.2", b.Pid());
    StartWatch();
    RegisterAreas({"10.1.1.1", "10.1.1.2"});
    std::error_code error;
    auto area = platform::named::SharedMemory::open(gstatesvc::kControlAreaName, error);
    ASSERT_TRUE(area);
    auto event = platform::named::Event::open(gstatesvc::kHandInEventName, error);
    ASSERT_TRUE(event);
    auto* words = static_cast<std::uint32_t*>(area->data());
    words[1] = a.Pid();
    words[65] = 0;
    words[2] = b.Pid();
    words[65] = 1;
    ASSERT_TRUE(event->set());
    ASSERT_TRUE(eventually([&] { return m_watch->LiveClients() == 2; })) << m_watch->LiveClients();

    a.End();
    ASSERT_TRUE(eventually([&] { return m_client.Record(0).InUse() == 0; }));
    EXPECT_EQ(m_client.Record(0).Key(0), 0u);
    EXPECT_EQ(m_areas.FindArea("10.1.1.1"), nullptr);
    EXPECT_EQ(m_watch->LiveClients(), 1);
    EXPECT_EQ(words[1], 0u) << "the slot is free for the next client";
    EXPECT_FALSE(m_bLoopEnded);

    b.End();
    ASSERT_TRUE(eventually([&] { return m_bLoopEnded.load(); }));
    EXPECT_EQ(m_client.Record(1).InUse(), 0);
}

// The watch's time-out runs the sweep: a sender silent for longer than its
// alive count allows loses its area's event.
TEST(WatchTimeOut, ASilentSenderLosesItsEvent) {
    write_config("ModalService", "UseDeviceTable", "0");
    // The watch thread runs detached to the process's end: what it uses stays.
    auto& clock = *new platform::clock::VirtualClock;
    platform::clock::install(&clock);
    auto& table = *new gstatesvc::DeviceTable;
    auto& areas = *new gstatesvc::ModalAreaManager;
    areas.Init();
    auto& liveness = *new LivenessTable(areas);
    gstatesvc::ModalArea* area = nullptr;
    ASSERT_EQ(areas.RegisterArea("10.4.4.4", 20000, area), 0);
    liveness.Arm("10.4.4.4", 10);
    liveness.Arm("10.4.4.4", 10);   // a known sender: its event is set
    const std::string event = std::to_string(getpid()) + ".evt";
    ASSERT_TRUE(event_set(event));
    HANDLE ready = CreateEvent(nullptr, FALSE, FALSE, gstatesvc::kReadyEventName);
    auto* watch = new gstatesvc::ClientWatchThread({table, areas, liveness}, ready);
    ASSERT_EQ(watch->OpenControlArea(), 0);
    ASSERT_EQ(watch->Start(), 0);
    ASSERT_EQ(WaitForSingleObject(ready, 5000), WAIT_OBJECT_0);
    std::this_thread::sleep_for(50ms);
    clock.advance(4s);
    std::this_thread::sleep_for(100ms);
    EXPECT_TRUE(event_set(event));
    clock.advance(2s);
    EXPECT_TRUE(eventually([&] { return !event_set(event); }));
}

TEST(Liveness, WaitTimeOutOnlyFallsWithPositiveAliveCounts) {
    gstatesvc::ModalAreaManager areas;
    LivenessTable liveness(areas);
    EXPECT_EQ(liveness.WaitTimeout(), 5000u);
    liveness.Arm("a", 10);
    EXPECT_EQ(liveness.WaitTimeout(), 5000u);
    liveness.Arm("b", 0);
    liveness.Arm("c", -3);
    EXPECT_EQ(liveness.WaitTimeout(), 5000u);
    liveness.Arm("d", 3);
    EXPECT_EQ(liveness.WaitTimeout(), 1500u);
    liveness.Arm("d", 9);
    EXPECT_EQ(liveness.WaitTimeout(), 1500u);
}

TEST(Liveness, ElapsedTimeComparesTimeOfDayAndDayOfMonth) {
    using Stamp = LivenessTable::Stamp;
    struct Case {
        Stamp now, then;
        std::int64_t elapsed;
    };
    const std::int64_t day = 86400000;
    for (const Case& c : {Case{{5, 1000}, {5, 400}, 600},
                          Case{{6, 100}, {5, day - 100}, 200},           // 23:59:59.900 to 00:00:00.100
                          Case{{1, 500}, {31, day - 500}, 1000},         // across a month's end
                          Case{{7, 5000}, {5, 1000}, 4000 + day}}) {     // older than a day: one day only
        EXPECT_EQ(LivenessTable::Elapsed(c.now, c.then), c.elapsed);
    }
    const auto stamp = LivenessTable::StampOf(std::chrono::system_clock::from_time_t(86400 * 3 + 3661) + 250ms);
    EXPECT_EQ(stamp.day, 4);
    EXPECT_EQ(stamp.ms, 3661250);
}

TEST(Liveness, SweepResetsOnlyTheSilentSendersEvents) {
    write_config("ModalService", "UseDeviceTable", "0");
    platform::clock::VirtualClock clock;
    platform::clock::install(&clock);
    {
        gstatesvc::ModalAreaManager areas;
        areas.Init();
        LivenessTable liveness(areas);
        gstatesvc::ModalArea* quick = nullptr;
        ASSERT_EQ(areas.RegisterArea("q", 20000, quick), 0);
        liveness.Arm("q", 0);   // no time-out: reset at the first sweep after any time passed
        SetEvent(quick->m_event);
        liveness.Sweep();
        EXPECT_TRUE(event_set(std::to_string(getpid()) + ".evt"));
        clock.advance(1ms);
        liveness.Sweep();
        EXPECT_FALSE(event_set(std::to_string(getpid()) + ".evt"));
        // A refresh keeps a sender alive.
        liveness.Arm("q", 2);
        SetEvent(quick->m_event);
        clock.advance(900ms);
        liveness.Refresh("q");
        clock.advance(900ms);
        liveness.Sweep();
        EXPECT_TRUE(event_set(std::to_string(getpid()) + ".evt"));
    }
    platform::clock::install(nullptr);
}

}  // namespace
