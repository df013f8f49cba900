// The configuration, mutex and process-manager layers the service stands on.
#include "gstatesvc/tests/service_fixture.h"

#include "outside/kezcfg/kezcfg.h"
#include "outside/kezwin/kezwin.h"
#include "outside/procman/procman.h"
#include "platform/message_box.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <signal.h>
#include <sys/wait.h>

#include <cstring>

#include <chrono>
#include <thread>

using namespace gstatetest;

namespace {

TEST(KezCfg, MachinesDevicesAndServiceSettings) {
    EXPECT_EQ(KezCfgUseTableWanted(), 1);   // the table is used unless switched off
    EXPECT_EQ(kezcfg::service_listen_address(), "");   // every local address
    EXPECT_FALSE(kezcfg::shutdown_allowed());
    EXPECT_EQ(kezcfg::service_idle_timeout_ms(), 180000);
    write_config("Machine3", "Device", "5");
    write_config("Machine3", "Kind", "3");
    write_config("Machine3", "Name", "192.168.0.3");
    write_config("Machine255", "Device", "0");
    write_config("Machine4", "Kind", "1");   // no device: not configured
    write_config("ModalService", "UseDeviceTable", "2");
    write_config("ModalService", "ListenAddress", "0.0.0.0");
    struct Case {
        std::uint32_t address;
        int device;
    };
    for (const Case& c : {Case{0x03000000, 5}, Case{0x03000101, 5}, Case{0xFF000000, 0}, Case{0x04000000, -1},
                          Case{0x01000000, -1}, Case{0x00000000, -1}}) {
        EXPECT_EQ(KezCfgDeviceIndex(c.address), c.device) << std::hex << c.address;
    }
    KezCfgDeviceRecord record;
    std::uint32_t words = 1;
    ASSERT_EQ(KezCfgDeviceInfo(5, &record, &words), 0);
    EXPECT_EQ(record.kind, 3);
    EXPECT_STREQ(record.name, "192.168.0.3");
    EXPECT_EQ(KezCfgDeviceInfo(6, &record, &words), -1);
    EXPECT_EQ(KezCfgUseTableWanted(), 0);
    EXPECT_EQ(kezcfg::service_listen_address(), "0.0.0.0");
    // The configured machines' names, machine 4 (no device) left out.
    EXPECT_EQ(kezcfg::machine_names(), (std::vector<std::string>{"192.168.0.3"}));
    for (const auto& [text, ms] : {std::pair{"30", 30000}, std::pair{"0", 0}, std::pair{"-5", 0}}) {
        write_config("ModalService", "IdleTimeout", text);
        EXPECT_EQ(kezcfg::service_idle_timeout_ms(), ms) << text;
    }
}

int open_descriptors() {
    int count = 0;
    DIR* dir = ::opendir("/proc/self/fd");
    while (::readdir(dir) != nullptr) ++count;
    ::closedir(dir);
    return count;
}

// An area's item mutexes "<n>.<k>" are members of one object: 512 of them
// take one descriptor, and each is still a mutex of its own.
TEST(KezWin, ItemMutexesOfAnAreaShareOneDescriptor) {
    const int before = open_descriptors();
    std::vector<KezMutex> items;
    for (int k = 0; k < 512; ++k) {
        items.push_back(KezWinCreateMutex(("-7." + std::to_string(k)).c_str(), 0));
        ASSERT_NE(items.back(), kKezNoMutex) << k;
    }
    EXPECT_LE(open_descriptors() - before, 2);
    ASSERT_EQ(KezWinWaitMutex(items[3], 0), 0);
    int item3 = -9, item4 = -9;
    std::thread([&] {
        const KezMutex same = KezWinCreateMutex("-7.3", 0);
        item3 = KezWinWaitMutex(same, 0);
        item4 = KezWinWaitMutex(items[4], 0);
        KezWinReleaseMutex(items[4]);
        KezWinCloseMutex(same);
    }).join();
    EXPECT_EQ(item3, 1);   // held by this thread
    EXPECT_EQ(item4, 0);   // its neighbour is free
    EXPECT_EQ(KezWinReleaseMutex(items[3]), 0);
    EXPECT_EQ(KezWinReleaseMutex(items[3]), -1);
    for (KezMutex m : items) EXPECT_EQ(KezWinCloseMutex(m), 0);
    EXPECT_EQ(KezWinCloseMutex(items[0]), -1);   // closed already
    // Names outside the pattern are mutexes of their own.
    for (const char* name : {"7.512", "7.03", "x.1", "7.", "7Lock"}) {
        const KezMutex m = KezWinCreateMutex(name, 1);
        EXPECT_NE(m, kKezNoMutex) << name;
        EXPECT_EQ(KezWinReleaseMutex(m), 0) << name;
        KezWinCloseMutex(m);
    }
}

TEST(KezWin, MutexesAreOwnedReleasedAndWaitedFor) {
    const KezMutex mine = KezWinCreateMutex("kezwin.test", 1);
    ASSERT_NE(mine, kKezNoMutex);
    EXPECT_EQ(KezWinWaitMutex(mine, 0), 0);   // the owner may take it again
    int other = -9;
    std::thread([&] {
        const KezMutex theirs = KezWinCreateMutex("kezwin.test", 0);
        other = KezWinWaitMutex(theirs, 20);
        KezWinCloseMutex(theirs);
    }).join();
    EXPECT_EQ(other, 1);
    EXPECT_EQ(KezWinReleaseMutex(mine), 0);
    EXPECT_EQ(KezWinReleaseMutex(mine), 0);
    EXPECT_EQ(KezWinReleaseMutex(mine), -1);   // no longer owned
    EXPECT_EQ(KezWinCloseMutex(mine), 0);
    EXPECT_EQ(KezWinWaitMutex(kKezNoMutex, 0), -1);
}

TEST(KezWin, ShutdownIsRefusedUnlessConfiguredAndBoxesGoToTheService) {
    EXPECT_EQ(KezWinShutdownPc(0), -1);
    write_config("ModalService", "AllowShutdown", "1");
    EXPECT_EQ(KezWinShutdownPc(7), -1);   // no such mode
    platform::message_box::ScopedResponder boxes;
    boxes.responder.answer(IDOK);
    EXPECT_EQ(KezWinMessageBox(nullptr, "text", "GSTATESVC.EXE", 0x10030), IDOK);
    ASSERT_EQ(boxes.responder.boxes().size(), 1u);
    EXPECT_EQ(boxes.responder.boxes()[0].style, 0x10030u);
}

TEST(ProcMan, ClientsTakeFreeSlotsUntilNoneIsLeft) {
    EXPECT_EQ(procman::register_client(100), -1);   // no service
    bool created = false;
    std::error_code error;
    auto area = platform::named::SharedMemory::create(procman::kControlArea, procman::kControlAreaSize, created, error);
    auto event = platform::named::Event::create(procman::kHandInEvent, false, false, created, error);
    auto* words = static_cast<std::uint32_t*>(area->data());
    words[1] = 55;   // slot 0 taken
    EXPECT_EQ(procman::register_client(100), 1);
    EXPECT_EQ(words[2], 100u);
    EXPECT_EQ(words[65], 1u);
    EXPECT_EQ(event->wait(0), platform::named::WaitResult::signalled);
    for (int i = 0; i < procman::kClientSlots; ++i) words[i + 1] = 1;
    EXPECT_EQ(procman::register_client(101), -1);
}

// A start waits for the service's signal no longer than the program lives:
// one that ends without signalling is told at once, its exit status left for
// the caller; one that runs on without signalling is told at the time-out.
TEST(ProcMan, AStartEndsWithTheProgramThatNeverSignals) {
    constexpr auto kTold = std::chrono::seconds(2);
    struct Case {
        const char* script;
        std::uint32_t timeout_ms;
        bool ends;  // by itself, with exit status 3
    };
    for (const Case& c : {Case{"exit 3", 10000, true}, Case{"exec sleep 5", 300, false}}) {
        pid_t pid = 0;
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(procman::start_service("/bin/sh", {"-c", c.script}, c.timeout_ms, pid), -2) << c.script;
        EXPECT_LT(std::chrono::steady_clock::now() - start, kTold) << c.script;
        ASSERT_GT(pid, 0);
        if (!c.ends) ::kill(pid, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid) << "the caller reaps it: " << c.script;
        if (c.ends) {
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 3) << status;
        }
    }
}

// Five clients, then two of them again: each keeps the slot it has, and
// the next client still finds the slot after the five.
TEST(ProcMan, AProcessRegisteredAgainKeepsItsSlot) {
    bool created = false;
    std::error_code error;
    auto area = platform::named::SharedMemory::create(procman::kControlArea, procman::kControlAreaSize, created, error);
    auto event = platform::named::Event::create(procman::kHandInEvent, false, false, created, error);
    ASSERT_TRUE(area && event);
    auto* words = static_cast<std::uint32_t*>(area->data());
    std::memset(words, 0, procman::kControlAreaSize);
    for (std::uint32_t pid = 201; pid <= 205; ++pid) EXPECT_EQ(procman::register_client(pid), int(pid - 201));
    for (const std::uint32_t again : {202u, 205u}) {
        EXPECT_EQ(procman::register_client(again), int(again - 201)) << again;
        EXPECT_EQ(words[procman::kLastSlotWord], again - 201) << again;
        EXPECT_EQ(event->wait(0), platform::named::WaitResult::signalled) << "the service is told again: " << again;
    }
    EXPECT_EQ(words[6], 0u);
    EXPECT_EQ(words[7], 0u);
    EXPECT_EQ(procman::register_client(206), 5);
}

}  // namespace
