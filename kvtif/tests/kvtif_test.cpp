#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <regex>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "ncwire/nc_item_numbers.h"
#include "host/model/common_data.h"
#include "kvtif/kvtif.h"
#include "outside/ctrllink32/ctrllink32.h"
#include "outside/logviewer/logviewer.h"
#include "platform/clock.h"
#include "platform/dynamic_library.h"
#include "platform/profile.h"
#include "platform/testing/foreign_listener.h"
#include "platform/window.h"
#include "sim/machine.h"
#include "sim/motion.h"
#include "sim/nc.h"
#include "sim/server.h"
#include "sim/zpk_server.h"

#include "kvtif/tests/kvtif_fixture.h"

namespace {
// Writes that the NC takes one byte short of what it was offered.
std::atomic<int> g_short_writes{0};
// Directory reads that fail with a communication code.
std::atomic<int> g_failed_listing_reads{0};

// Calls the real CtrlLink32 function. The layer is already loaded under the
// library; it is not held past the call, so it unloads with the library as it
// would without this test.
template <typename F, typename... A> int call_layer(const char* name, A... args) {
    void* layer = ::dlopen(CTRLLINK32_LIBRARY, RTLD_NOW | RTLD_NOLOAD);
    if (!layer) return -1;
    const int result = reinterpret_cast<F*>(::dlsym(layer, name))(args...);
    ::dlclose(layer);
    return result;
}
}  // namespace

// CtrlLink32's file write and directory read as the library under test reaches
// them: passed on to the real layer unless a test asked for a fault.
extern "C" __attribute__((visibility("default"))) int kezWriteFile(int zero, uint32_t address, int handle,
                                                                   KezBuffer* buffer, int* count) {
    if (buffer && buffer->length > 1 && g_short_writes > 0) {
        --g_short_writes;
        KezBuffer shorter{buffer->length - 1, buffer->data};
        return call_layer<decltype(kezWriteFile)>("kezWriteFile", zero, address, handle, &shorter, count);
    }
    return call_layer<decltype(kezWriteFile)>("kezWriteFile", zero, address, handle, buffer, count);
}

extern "C" __attribute__((visibility("default"))) int kezReadDirectory(int zero, uint32_t address, int handle,
                                                                       KezBuffer* entry) {
    if (g_failed_listing_reads > 0) {
        --g_failed_listing_reads;
        return static_cast<int>(0x82020014u);
    }
    return call_layer<decltype(kezReadDirectory)>("kezReadDirectory", zero, address, handle, entry);
}

namespace {

using namespace kvtif_testing;

TEST_F(KvtifOnSimulatedNc, InitReadsTheNcAndTracesInTheLogFormat) {
    load();
    ASSERT_EQ(init_and_target(), 0);
    const std::string log = trace();
    ASSERT_GE(log.size(), 14u);
    EXPECT_TRUE(std::regex_search(log.substr(0, 14), std::regex("^#line  \\d{5}\r\n"))) << log.substr(0, 20);
    EXPECT_TRUE(std::regex_search(log, std::regex("\r\n00001 \\d{4}/\\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d\tKvtNcInit -->\r\n")));
    EXPECT_NE(log.find("##### R52 MACHINENAME = NCPORT ok!"), std::string::npos);
    EXPECT_NE(log.find("<-- KvtNcInit - fin()"), std::string::npos);
    // A second set-up reads no settings and makes no NC access.
    const auto before = std::count(log.begin(), log.end(), '\n');
    ASSERT_EQ(lib->call("KvtNcIfInit"), 0);
    const std::string again = trace().substr(log.size());
    EXPECT_EQ(again.find("kezGetData"), std::string::npos);
    EXPECT_EQ(again.find("CommGetParameter"), std::string::npos);
    EXPECT_NE(again.find("RereadParameterFile()_START"), std::string::npos);
    (void)before;
}

TEST_F(KvtifOnSimulatedNc, LayoutCountsTheSpindleGroupAfterThePartSystems) {
    load();
    ASSERT_EQ(init_and_target(), 0);
    auto ready = lib->fn<int (*)(int, int, int*)>("CheckTuningExecReady");
    int state = -1;
    // System 0 is the part system, 1 the PLC group (no axes), 2 the spindle group.
    EXPECT_EQ(ready(0, 2, &state), 0);
    EXPECT_EQ(state, 0) << "the part system is in memory mode";
    EXPECT_EQ(ready(0, 3, &state), -1);
    EXPECT_EQ(ready(1, 0, &state), -1);
    EXPECT_EQ(ready(2, 0, &state), 0);
    EXPECT_EQ(ready(3, 0, &state), -1);
    nc.set_mode(1, sim::kModeJog);
    EXPECT_EQ(ready(0, 0, &state), 0);
    EXPECT_EQ(state, 0x106);
}

TEST_F(KvtifOnSimulatedNc, ProgramRunsFromTheFreeSlotAndIsDeletedAfter) {
    for (const char* n : {"1", "2", "5", "99999999"})
        ASSERT_EQ(nc.put_file(std::string("M01:\\PRG\\USER\\") + n, "%"), 0);
    load();
    ASSERT_EQ(init_and_target(), 0);
    auto load_program = lib->fn<int (*)(const char*, int)>("NcLoadProgram");
    ASSERT_EQ(load_program(program_file().c_str(), 1), 0);
    pump();
    EXPECT_EQ(posted.count("KVTIF_MSG_WAITCYCLE"), 1);
    EXPECT_EQ(posted.count("KVTIF_MSG_SAMPLING"), 1);
    EXPECT_NE(trace().find("NcLoadProgram -> 99999998"), std::string::npos);
    EXPECT_FALSE(nc.get_file("M01:\\PRG\\USER\\99999998")) << "the run's program is deleted";
    EXPECT_EQ(nc.get_file("M01:\\PRG\\USER\\99999999"), std::optional<std::string>("%")) << "never overwritten";

    // The second run of the same adjustment starts the cycle itself.
    posted.messages.clear();
    nc.set_auto_operator(false);
    ASSERT_EQ(load_program(program_file().c_str(), 1), 0);
    pump();
    EXPECT_EQ(posted.count("KVTIF_MSG_WAITCYCLE"), 0);
    EXPECT_NE(trace().find("CycleStart()"), std::string::npos);
    EXPECT_EQ(nc.runs_started(1), 2);
}

TEST_F(KvtifOnSimulatedNc, EmergencyStopBeforeAndDuringTheRun) {
    load();
    ASSERT_EQ(init_and_target(), 0);
    auto load_program = lib->fn<int (*)(const char*, int)>("NcLoadProgram");
    lib->call("KvtStartAdjustment");
    nc.emergency_stop_after_start(sim::kTicksPerSecond / 10);
    EXPECT_EQ(load_program(program_file().c_str(), 1), -4);
    nc.set_emergency_stop(false);
    nc.reset();
    nc.advance(sim::kTicksPerSecond);

    nc.set_emergency_stop(true);
    EXPECT_EQ(lib->call("CycleStart"), -2);
    EXPECT_EQ(load_program(program_file().c_str(), 1), -2) << "the emergency-stop code survives the clean-up";
    nc.set_emergency_stop(false);
    std::string name;
    int handle = 0;
    ASSERT_EQ(nc.open_directory("M01:\\PRG\\USER\\", handle), 0);
    EXPECT_EQ(nc.read_directory(handle, name), 0);
    EXPECT_EQ(name, "") << "no program is left behind";
    nc.close_directory(handle);
}

TEST_F(KvtifOnSimulatedNc, CancelEndsTheWaitForTheCycleStart) {
    nc.set_auto_operator(false);
    load();
    ASSERT_EQ(init_and_target(), 0);
    int one = 1;
    lib->fn<int (*)(int*)>("SetMesCanceledFlg")(&one);
    EXPECT_EQ(lib->fn<int (*)(const char*, int)>("NcLoadProgram")(program_file().c_str(), 1), -1);
    int flag = -1;
    lib->fn<int (*)(int*)>("GetMesCanceledFlg")(&flag);
    EXPECT_EQ(flag, 0);
    EXPECT_FALSE(nc.get_file("M01:\\PRG\\USER\\99999999"));
}

// A cycle start that never comes (no operator, an NC that lost the start)
// ends the run after five minutes with the time-out code, and its program goes.
TEST_F(KvtifOnSimulatedNc, AStartThatNeverComesEndsTheRunAfterItsBound) {
    nc.set_auto_operator(false);
    load();
    ASSERT_EQ(init_and_target(), 0);
    const auto start = clock.now();
    EXPECT_EQ(lib->fn<int (*)(const char*, int)>("NcLoadProgram")(program_file().c_str(), 1), -3);
    const double seconds = std::chrono::duration<double>(clock.now() - start).count();
    EXPECT_GE(seconds, 300.0);
    EXPECT_LT(seconds, 305.0);
    EXPECT_NE(trace().find("Cycle start Timeout"), std::string::npos);
    EXPECT_TRUE(user_programs().empty());
    EXPECT_EQ(nc.runs_started(1), 0);
}

// The automatic operator presses cycle start 225 ms after the library asks
// for it, between two of the library's 50 ms looks at the run.
class StartBetweenPolls : public KvtifOnSimulatedNc {
protected:
    StartBetweenPolls() : KvtifOnSimulatedNc(between_polls()) {}
    static sim::MachineSpec between_polls() {
        sim::MachineSpec spec = machine();
        spec.auto_start_delay_ms = 225;
        return spec;
    }
    int load_program(const std::string& file) {
        return lib->fn<int (*)(const char*, int)>("NcLoadProgram")(file.c_str(), 1);
    }
};

// A program that starts and ends between two looks (the machine busy, the
// program short) left item 37 at 2: the run is over, not still to come.
TEST_F(StartBetweenPolls, AProgramThatEndedBeforeTheFirstLookIsARunThatEnded) {
    load();
    ASSERT_EQ(init_and_target(), 0);
    const auto start = clock.now();
    {
        // The whole program runs while the clock stands still at its start.
        const WhenOnClock run_to_end(clock, into_run(nc, 0), [this] { nc.advance(sim::kTicksPerSecond); });
        EXPECT_EQ(load_program(program_file()), 0);
    }
    EXPECT_LT(std::chrono::duration<double>(clock.now() - start).count(), 5.0);
    EXPECT_EQ(trace().find("Cycle start Timeout"), std::string::npos);
    EXPECT_EQ(nc.runs_started(1), 1);
    EXPECT_TRUE(user_programs().empty()) << "the run's program is deleted";
    pump();
    EXPECT_EQ(posted.count("KVTIF_MSG_SAMPLING"), 1);

    // The tuning's next run starts the cycle itself and is followed as ever.
    EXPECT_EQ(load_program(program_file()), 0);
    EXPECT_EQ(nc.runs_started(1), 2);
}

// An end the operator's own run in another mode left (an MDI program) is not
// that of the program the library waits for, once the mode is memory again;
// the program's own end then counts again, also when the program started and
// ended between two looks. Parameter: whether it ran so fast.
class AfterAnMdiRun : public StartBetweenPolls, public ::testing::WithParamInterface<bool> {};

TEST_P(AfterAnMdiRun, OnlyTheProgramsOwnRunCounts) {
    const bool fast = GetParam();
    nc.set_auto_operator(false);
    nc.set_mode(1, sim::kModeMdi);
    ASSERT_EQ(nc.put_file("M01:\\PRG\\MDI\\MDI.PRG", "G04 X0.5\r\nM30\r\n%"), 0);
    load();
    ASSERT_EQ(init_and_target(), 0);
    const auto start = clock.now();
    const auto after = [this, start](int seconds) {
        return [this, start, seconds] { return clock.now() - start >= std::chrono::seconds(seconds); };
    };
    // The MDI run ends within a second; memory mode at 3 s, the cycle start at 5 s.
    const WhenOnClock mdi_run(clock, after(1), [this] { nc.press_cycle_start(1); });
    const WhenOnClock memory_mode(clock, after(3), [this] { nc.set_mode(1, sim::kModeMem); });
    long long runs_before_start = -1;
    const WhenOnClock cycle_start(clock, after(5), [this, fast, &runs_before_start] {
        runs_before_start = nc.runs_started(1);
        nc.press_cycle_start(1);
        // The whole program runs while the clock stands still.
        if (fast) nc.advance(sim::kTicksPerSecond);
    });
    EXPECT_EQ(load_program(program_file()), 0);
    EXPECT_EQ(runs_before_start, 1) << "the MDI run, and the library waited for the cycle start";
    EXPECT_EQ(nc.runs_started(1), 2);
    EXPECT_GE(clock.now() - start, std::chrono::seconds(5));
    EXPECT_LT(clock.now() - start, std::chrono::seconds(30));
    EXPECT_EQ(trace().find("Program ended before its start was seen") != std::string::npos, fast);
    pump();
    EXPECT_GE(posted.count("KVTIF_MSG_WRONGMODE"), 1);
    EXPECT_EQ(posted.count("KVTIF_MSG_SAMPLING"), 1);
}

INSTANTIATE_TEST_SUITE_P(Start, AfterAnMdiRun, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "ProgramEndedBetweenTwoLooks" : "ProgramSeenRunning");
                         });

// The operator's MDI run goes on after the mode switch is back at memory (an
// NC does not stop a program for the switch): its end, which comes in memory
// mode, is still not that of the program the library waits for. Only the run
// after it is followed, to its end. Parameter: whether the automatic operator
// presses cycle start (into MDI mode at first, after the MDI run again) or
// the operator does, at 0.5 s into MDI mode and at 6 s for the program.
class AnMdiRunGoingOnInMemoryMode : public StartBetweenPolls, public ::testing::WithParamInterface<bool> {};

TEST_P(AnMdiRunGoingOnInMemoryMode, ItsEndIsNotTheProgramsEnd) {
    constexpr int kMdiDwellSeconds = 3;
    constexpr int kMemoryModeAtSeconds = 2;
    constexpr int kCycleStartByHandAtSeconds = 6;
    const bool automatic = GetParam();
    nc.set_auto_operator(automatic);
    nc.set_mode(1, sim::kModeMdi);
    ASSERT_EQ(nc.put_file("M01:\\PRG\\MDI\\MDI.PRG", "G04 X" + std::to_string(kMdiDwellSeconds) + ".\r\nM30\r\n%"), 0);
    load();
    ASSERT_EQ(init_and_target(), 0);
    const auto start = clock.now();
    const auto after = [this, start](std::chrono::milliseconds time) {
        return [this, start, time] { return clock.now() - start >= time; };
    };
    std::optional<WhenOnClock> mdi_start_by_hand;
    std::optional<WhenOnClock> program_start_by_hand;
    if (!automatic) {
        mdi_start_by_hand.emplace(clock, after(std::chrono::milliseconds(500)), [this] { nc.press_cycle_start(1); });
        program_start_by_hand.emplace(clock, after(std::chrono::seconds(kCycleStartByHandAtSeconds)),
                                      [this] { nc.press_cycle_start(1); });
    }
    bool mdi_running_in_memory_mode = false;
    const WhenOnClock memory_mode(clock, after(std::chrono::seconds(kMemoryModeAtSeconds)),
                                  [this, &mdi_running_in_memory_mode] {
                                      nc.set_mode(1, sim::kModeMem);
                                      mdi_running_in_memory_mode = nc.running(1) && nc.runs_started(1) == 1;
                                  });
    std::chrono::nanoseconds program_started{-1};
    const WhenOnClock program_start(
        clock, [this] { return nc.runs_started(1) == 2; },
        [this, start, &program_started] { program_started = clock.now() - start; });

    EXPECT_EQ(load_program(program_file()), 0);
    const auto returned = clock.now() - start;
    EXPECT_TRUE(mdi_running_in_memory_mode) << "the MDI run still moves when memory mode is back";
    EXPECT_EQ(nc.runs_started(1), 2) << "the MDI run, then the program's own";
    EXPECT_FALSE(nc.running(1)) << "the program's own run has ended";
    EXPECT_GT(program_started, std::chrono::seconds(kMdiDwellSeconds)) << "after the MDI run's end";
    EXPECT_GT(returned, program_started);
    if (!automatic) {
        EXPECT_GE(returned, std::chrono::seconds(kCycleStartByHandAtSeconds));
    }
    EXPECT_TRUE(user_programs().empty()) << "the run's program is deleted";
    EXPECT_EQ(trace().find("Cycle start Timeout"), std::string::npos);
    pump();
    EXPECT_EQ(posted.count("KVTIF_MSG_SAMPLING"), 1);
}

INSTANTIATE_TEST_SUITE_P(Start, AnMdiRunGoingOnInMemoryMode, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "AutomaticOperator" : "OperatorByHand");
                         });

// A run whose time-out figures the NC does not give is still bounded: a
// program that runs on ends the wait after five minutes.
TEST_F(KvtifOnSimulatedNc, ARunWithoutItsTimeOutFiguresEndsAfterTheFixedBound) {
    load();
    ASSERT_EQ(init_and_target(), 0);
    const std::string slow = scratch() + "/slow.nc";
    write_file(slow, "G91 G01 X10. F1\r\nM30\r\n%");
    nc.inject(
        sim::Fault{sim::Fault::Kind::time_out, nc_item::kSamplingBlocks, static_cast<std::int32_t>(0x82020001u), -1});
    const auto start = clock.now();
    EXPECT_EQ(lib->fn<int (*)(const char*, int)>("NcLoadProgram")(slow.c_str(), 1), -1);
    const double seconds = std::chrono::duration<double>(clock.now() - start).count();
    nc.clear_faults();
    // Five minutes after the start, then three retries 1 s apart to delete the program the NC still runs.
    EXPECT_GT(seconds, 300.0 + 3);
    EXPECT_LT(seconds, 305.0);
    EXPECT_NE(trace().find("Sapmling Timeout"), std::string::npos);
}

TEST_F(KvtifOnSimulatedNc, FullProgramAreaIsReportedAsNoFreeArea) {
    load();
    ASSERT_EQ(init_and_target(), 0);
    nc.set_program_area_full(true);
    EXPECT_EQ(lib->fn<int (*)(const char*, int)>("NcLoadProgram")(program_file().c_str(), 1), -6);
    EXPECT_NE(trace().find("Error! NC is no empty Program Area"), std::string::npos);
}

TEST_F(KvtifOnSimulatedNc, TimeOutFlagFollowsTheLastAccess) {
    load();
    ASSERT_EQ(init_and_target(), 0);
    nc.set_link_down(true);
    EXPECT_NE(lib->call("CycleStart"), 0);
    EXPECT_EQ(lib->call("GetTimeOutFlg"), 1);
    nc.set_link_down(false);
    EXPECT_EQ(lib->call("CycleStart"), 0);
    EXPECT_EQ(lib->call("GetTimeOutFlg"), 0);
}

TEST_F(KvtifOnSimulatedNc, QuitRestoresTheRunItems) {
    load();
    ASSERT_EQ(init_and_target(), 0);
    EXPECT_EQ(lib->call("KvtNcIfQuit"), 0);
    const std::string log = trace();
    EXPECT_NE(log.find("KvtNcQuit()"), std::string::npos);
    // item 38 := 1 closes the restore writes (major 74, minor 76).
    EXPECT_NE(log.find("大区分:74, 小区分:76, 値:1(0x00000001)"), std::string::npos);
    EXPECT_NE(log.find("大区分:74, 小区分:82, 値:2(0x00000002)"), std::string::npos) << "request word 2";
}

TEST_F(KvtifOnSimulatedNc, ConnectErrorMessageReachesTheWindow) {
    load();
    ASSERT_EQ(init_and_target(), 0);
    EXPECT_EQ(lib->call("SendMsgNCConnectError"), 0);
    EXPECT_EQ(lib->call("KillTimerSmpDrawStatus"), 0);
    pump();
    EXPECT_EQ(posted.count("KVTIF_MSG_CNC_CONNECT_ERROR"), 1);
    EXPECT_EQ(lib->fn<int (*)(HWND)>("WinHandleSet")(nullptr), 0);
    EXPECT_EQ(lib->call("SendMsgNCConnectError"), 0);
    pump();
    EXPECT_EQ(posted.count("KVTIF_MSG_CNC_CONNECT_ERROR"), 1) << "the null handle withdrew the window";
    EXPECT_EQ(trace().find("ERROR_CHECK"), std::string::npos) << "withdrawing is no error";
    ASSERT_EQ(lib->fn<int (*)(HWND)>("WinHandleSet")(window), 0);
    EXPECT_EQ(lib->call("SendMsgNCConnectError"), 0);
    pump();
    EXPECT_EQ(posted.count("KVTIF_MSG_CNC_CONNECT_ERROR"), 2) << "handed over again";
}

// Set-up step codes for settings that cannot reach an NC.
struct StepCase {
    const char* settings;
    int code;
};
class InitSteps : public KvtifOnSimulatedNc, public ::testing::WithParamInterface<StepCase> {
protected:
    std::string settings() const override { return GetParam().settings; }
};

TEST_P(InitSteps, FailWithTheirStepCode) {
    load();
    EXPECT_EQ(lib->call("KvtNcIfInit"), GetParam().code);
    if (GetParam().code == 0x10001c) {
        EXPECT_EQ(lib->call("KvtNcIfQuit"), 0);
        EXPECT_EQ(trace().find("kezSetData"), std::string::npos) << "no NC write after a failed check";
        EXPECT_EQ(lib->call("CycleStart"), -1) << "no item lookup without a controller type";
    }
}

INSTANTIATE_TEST_SUITE_P(Settings, InitSteps, ::testing::Values(
    StepCase{"[KezIoSetting]\r\nDevice=TCP1\r\nController=R31\r\nTCP1=127.0.0.1,683\r\n[LogSetting]\r\nOutputLog=1\r\n",
             0x10001c},
    StepCase{"[KezIoSetting]\r\nDevice=TCP1\r\nController=R5QT\r\nTCP1=no.such.host,683\r\n", 0x100003},
    StepCase{"[KezIoSetting]\r\nDevice=COMX\r\nController=R5QT\r\n", 0x100002},
    StepCase{"[KezIoSetting]\r\nDevice=COM1\r\nController=R5QT\r\n", 0x10001b}));

// A route to the TCP controller on this computer whose address a program of
// another user holds (it listens there first, as any local user may): the
// library sends it nothing, and its set-up fails with a step that says why.
class RouteHeldByAnotherUser : public KvtifOnSimulatedNc {
protected:
    std::string settings() const override { return tcp_settings(); }
};

TEST_F(RouteHeldByAnotherUser, IsNotUsedAndTheSetUpSaysWhy) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root can listen as another user here";
    constexpr std::uint16_t kDataPort = 64758 + 2;
    platform_testing::ForeignListener other(tcp_address(), kDataPort);
    ASSERT_TRUE(other.listening());
    load();
    EXPECT_EQ(lib->call("KvtNcIfInit"), kInitRouteHeldByOther);
    EXPECT_NE(trace().find("NCのアドレス " + tcp_address() + " は他のユーザーのプログラムが待ち受けているため"),
              std::string::npos)
        << trace();
    EXPECT_EQ(other.receives(), 0) << "a request went to the other user's program";
}

class UnknownModel : public KvtifOnSimulatedNc {
protected:
    static sim::MachineSpec odd() {
        auto spec = machine();
        spec.model = "KVNC9999M";
        return spec;
    }
    UnknownModel() : KvtifOnSimulatedNc(odd()) {}
};

TEST_F(UnknownModel, FailsTheModelStep) {
    load();
    EXPECT_EQ(lib->call("KvtNcIfInit"), 0x10001d);
}

// Log settings and rotation.
class TraceLog : public KvtifOnSimulatedNc {};

TEST_F(TraceLog, MissingSwitchIsWrittenBackAsOffAndNothingIsLogged) {
    write_file(kvt_ini(), "[KezIoSetting]\r\nDevice=TCP1\r\n");
    load();
    char value[16] = {};
    GetPrivateProfileString("LogSetting", "OutputLog", "", value, sizeof value, kvt_ini().c_str());
    EXPECT_STREQ(value, "0");
    lib->fn<int (*)(int)>("KvtNcIfCallPinType")(3);
    EXPECT_FALSE(std::filesystem::exists(data_dir() + "/log/KvtifLog.txt"));
}

TEST_F(TraceLog, LimitOutOfRangeBecomesTheDefault) {
    for (const char* limit : {"0", "40000"}) {
        write_file(kvt_ini(), std::string("[LogSetting]\r\nOutputLog=1\r\nOutputline=") + limit + "\r\n");
        load();
        char value[16] = {};
        GetPrivateProfileString("LogSetting", "Outputline", "", value, sizeof value, kvt_ini().c_str());
        EXPECT_STREQ(value, "15000") << limit;
        lib.reset();
    }
}

TEST_F(TraceLog, FullLogMovesAsideAndStartsAgain) {
    write_file(kvt_ini(), "[LogSetting]\r\nOutputLog=1\r\nOutputline=3\r\n");
    load();
    auto pin = lib->fn<int (*)(int)>("KvtNcIfCallPinType");
    for (int i = 1; i <= 4; ++i) pin(i);
    const std::string log = trace();
    EXPECT_EQ(log.substr(0, 14), "#line  00001\r\n");
    EXPECT_NE(log.find("00001 "), std::string::npos);
    EXPECT_NE(log.find("KvtNcIfCallPinType( 4 )"), std::string::npos);
    int rotated = 0;
    for (const auto& e : std::filesystem::directory_iterator(data_dir() + "/log")) {
        const std::string name = e.path().filename().string();
        if (std::regex_match(name, std::regex("KvtifLog_\\d{8}_\\d{6}\\.txt"))) {
            ++rotated;
            const std::string old = read_file(e.path().string());
            EXPECT_EQ(old.substr(0, 14), "#line  00003\r\n");
            EXPECT_NE(old.find("KvtNcIfCallPinType( 3 )"), std::string::npos);
        }
    }
    EXPECT_EQ(rotated, 1);
}

// Error lines name the library's sources, whichever file of this tree made them.
TEST_F(TraceLog, ErrorCheckLinesNameTheLibrarysSourceAndCode) {
    load();
    ASSERT_EQ(init_and_target(), 0);
    const std::size_t before = trace().size();
    int state = 0, system = 0, axis = 0;
    char text[32] = {};
    EXPECT_EQ(lib->fn<int (*)(int, int, int*)>("CheckTuningExecReady")(9, 0, &state), -1);
    EXPECT_NE(lib->fn<int (*)(int, int, const char*, void*, int)>("GetInformation")(9, 0, "AXISNAME", text, 4), 0);
    EXPECT_NE(lib->fn<int (*)(int, int*, int*)>("ConvertSerialAxisToSystemAxis")(99, &system, &axis), 0);
    const std::string log = trace().substr(before);
    const std::regex line("([^\\s]+)\\(\\d+\\): ERROR_CHECK\\( 0x00000001 \\)\r\n");
    std::vector<std::string> named;
    for (auto it = std::sregex_iterator(log.begin(), log.end(), line); it != std::sregex_iterator(); ++it)
        named.push_back((*it)[1]);
    // The export's own check, the information query's, the axis numbering shared by all.
    EXPECT_EQ(named, (std::vector<std::string>{"KVTIF.cpp", "GetInformation.cpp", "Common.cpp"})) << log;
}

// A plug-in's run and its end, as the framework makes them, write no error line.
TEST_F(TraceLog, ARunThatEndsNormallyWritesNoErrorLine) {
    load();
    ASSERT_EQ(init_and_target(), 0);
    EXPECT_EQ(lib->call("KvtStartAdjustment"), 0);
    EXPECT_EQ(lib->fn<int (*)(HWND)>("WinHandleSet")(nullptr), 0);
    EXPECT_EQ(lib->fn<int (*)(int)>("KvtNcIfCallPinType")(3), 0);
    EXPECT_EQ(lib->call("KvtNcIfQuit"), 0);
    EXPECT_EQ(lib->call("KvtIfFreeData"), 0);
    const std::string log = trace();
    EXPECT_NE(log.find("WinHandleSet()"), std::string::npos);
    EXPECT_EQ(log.find("ERROR_CHECK"), std::string::npos) << log;
}

// Communication settings by device kind.
class CommSettings : public KvtifOnSimulatedNc {};

TEST_F(CommSettings, DeviceKindDecidesWhereEachKeyLives) {
    load();
    auto get = lib->fn<int (*)(const char*, char*)>("CommGetParameter");
    auto set = lib->fn<int (*)(const char*, const char*)>("CommSetParameter");
    char value[32];
    const std::string com_ini = data_dir() + "/kvtifcom.ini";

    ASSERT_EQ(set("Device", "COM12"), 0);
    EXPECT_EQ(set("Baudrate", "19200"), 0);
    EXPECT_EQ(get("Baudrate", value), 0);
    EXPECT_STREQ(value, "19200");
    char stored[32] = {};
    GetPrivateProfileString("COM12", "Baudrate", "", stored, sizeof stored, com_ini.c_str());
    EXPECT_STREQ(stored, "19200");

    ASSERT_EQ(set("Device", "COMX"), 0);
    EXPECT_EQ(get("Baudrate", value), -1);
    EXPECT_STREQ(value, "9600");
    EXPECT_EQ(set("Baudrate", "4800"), -1);

    ASSERT_EQ(set("Device", "SERIAL"), 0);
    EXPECT_EQ(get("Device", value), 0);
    EXPECT_STREQ(value, "TCP");
    EXPECT_EQ(get("TCP", value), -1);
    EXPECT_NE(std::strstr(value, ",683"), nullptr);

    ASSERT_EQ(set("Device", "TCP2"), 0);
    EXPECT_EQ(set("TCP", "10.1.2.3,64758"), 0);
    EXPECT_EQ(get("TCP", value), 0);
    EXPECT_STREQ(value, "10.1.2.3,64758");
    GetPrivateProfileString("KezIoSetting", "TCP2", "", stored, sizeof stored, kvt_ini().c_str());
    EXPECT_STREQ(stored, "10.1.2.3,64758");

    EXPECT_EQ(get("Other", value), -1);
    EXPECT_EQ(set("Other", "x"), -1);
}

// Uploads that lose bytes fail and leave no program behind.
TEST_F(KvtifOnSimulatedNc, UploadFailsOnAShortWriteOrAProgramLargerThanTheBuffer) {
    load();
    ASSERT_EQ(init_and_target(), 0);
    auto load_program = lib->fn<int (*)(const char*, int)>("NcLoadProgram");
    const std::string three_blocks = scratch() + "/three_blocks.nc";
    write_file(three_blocks, std::string(600, 'G'));
    g_short_writes = 1;
    EXPECT_EQ(load_program(three_blocks.c_str(), 1), -1);
    EXPECT_EQ(g_short_writes.load(), 0);
    EXPECT_TRUE(user_programs().empty()) << "the cut program is deleted";

    const std::string huge = scratch() + "/huge.nc";
    write_file(huge, std::string(20971520 + 1, 'G'));
    EXPECT_EQ(load_program(huge.c_str(), 1), -1);
    EXPECT_TRUE(user_programs().empty());
    std::filesystem::remove(huge);
    pump();
    EXPECT_EQ(posted.count("KVTIF_MSG_WAITCYCLE"), 0) << "no run was started";
}

// The run time-out: the sampling time the NC is set to (items 13, 14, 20),
// the set duration (item 33, in ticks of 16/9 ms) and 10 s.
TEST_F(KvtifOnSimulatedNc, RunTimesOutAfterTheSamplingTimeAndItsMargin) {
    load();
    ASSERT_EQ(init_and_target(), 0);
    set_nc_item(0, 74, 2, 2);       // 13: period multiple
    set_nc_item(0, 74, 3, 4);       // 14: values per line
    set_nc_item(0, 74, 51, 9);      // 20: blocks
    set_nc_item(0, 74, 71, 1125);   // 33: 2 s
    const std::string slow = scratch() + "/slow.nc";
    write_file(slow, "G91 G01 X5. F1\r\nM30\r\n%");
    const auto start = clock.now();
    EXPECT_EQ(lib->fn<int (*)(const char*, int)>("NcLoadProgram")(slow.c_str(), 1), -1);
    const double seconds = std::chrono::duration<double>(clock.now() - start).count();
    // 2 x (9 x 1024 / 4) / 562.5 + 1125 / 562.5 + 10 = 20.192 s after the start, then
    // three retries 1 s apart to delete the program that the NC still runs.
    EXPECT_GT(seconds, 20.192 + 3);
    EXPECT_LT(seconds, 24.0);
    EXPECT_NE(trace().find("Sapmling Timeout"), std::string::npos);
}

TEST_F(KvtifOnSimulatedNc, EmergencyStopWhileWaitingForTheOperatorKeepsItsCode) {
    nc.set_auto_operator(false);
    load();
    ASSERT_EQ(init_and_target(), 0);
    nc.set_emergency_stop(true);
    EXPECT_EQ(lib->fn<int (*)(const char*, int)>("NcLoadProgram")(program_file().c_str(), 1), -2);
    EXPECT_TRUE(user_programs().empty());
}

// Time-series runs: the test plays the NC's side of item 110 from the
// progress messages that the run's wait delivers while it pumps.
class TimeSeries : public KvtifOnSimulatedNc {
protected:
    void SetUp() override {
        KvtifOnSimulatedNc::SetUp();
        load();
        ASSERT_EQ(init_and_target(), 0);
        run = lib->fn<decltype(run)>("NcLoadProgramForTimeSeries");
    }
    void set_run_state(int value) { set_nc_item(1, 74, 110, value); }
    int (*run)(const char*, int, int, int, int, const char*) = nullptr;
};

TEST_F(TimeSeries, FollowsTheNcFromWaitingToEndAndKeepsTheProgramForItsDeletion) {
    on_post = [this](UINT m) {
        if (is(m, "KVTIF_MSG_WAITSMP")) set_run_state(1);
        if (is(m, "KVTIF_MSG_WAITTRG")) set_run_state(2);
        if (is(m, "KVTIF_MSG_UPDATE_STATUS")) set_run_state(3);
    };
    EXPECT_EQ(run(program_file().c_str(), 1, 5, 6, 7, "X0010"), 0);
    pump();
    EXPECT_EQ(nc_item(0, 74, 52), 5);   // 105
    EXPECT_EQ(nc_item(0, 74, 54), 6);   // 22
    EXPECT_EQ(nc_item(0, 74, 55), 7);   // 106
    sim::Datum device;
    ASSERT_EQ(nc.get_data(0, 0, 74, 56, 16, device), 0);
    EXPECT_EQ(device.text, "X0010");
    EXPECT_GE(posted.count("KVTIF_MSG_WAITSMP"), 1);
    EXPECT_GE(posted.count("KVTIF_MSG_WAITTRG"), 1);
    EXPECT_EQ(posted.count("KVTIF_MSG_SAMPLING"), 1);
    EXPECT_EQ(posted.count("KVTIF_MSG_SAMPEND"), 1);
    EXPECT_NE(trace().find("SamplingManualEnd()"), std::string::npos);
    // The uploaded program stays on the NC until the host's name of it is used to delete it.
    EXPECT_EQ(user_programs(), std::vector<std::string>{"99999999"});
    char name[640] = {};
    ASSERT_TRUE(CKVTCommonData::m_lpcKvtCommData.GetProcessingProgramName(name));
    EXPECT_STREQ(name, "M01:\\PRG\\USER\\99999999");
    auto delete_program = [this] { return lib->call("DeleteProcessingProgramFile"); };
    EXPECT_EQ(delete_program(), 0);
    EXPECT_TRUE(user_programs().empty());
    EXPECT_FALSE(CKVTCommonData::m_lpcKvtCommData.GetProcessingProgramName(name));
    const auto lines = trace().size();
    EXPECT_EQ(delete_program(), 0) << "no name stored any more";
    EXPECT_EQ(trace().size(), lines) << "and no NC call made";
}

TEST_F(TimeSeries, CancelDeletesOnlyTheUploadedProgram) {
    ASSERT_EQ(nc.put_file("M01:\\LOG\\X0010", "keep"), 0);
    on_post = [this](UINT m) {
        int one = 1;
        if (is(m, "KVTIF_MSG_WAITSMP")) lib->fn<int (*)(int*)>("SetMesCanceledFlg")(&one);
    };
    EXPECT_EQ(run(program_file().c_str(), 1, 0, 0, 0, "M01:\\LOG\\X0010"), -1);
    EXPECT_TRUE(user_programs().empty());
    EXPECT_EQ(nc.get_file("M01:\\LOG\\X0010"), std::optional<std::string>("keep")) << "a file named by item 107 stays";
    const auto lines = trace().size();
    EXPECT_EQ(lib->call("DeleteProcessingProgramFile"), 0) << "the deleted program's name went with it";
    EXPECT_EQ(trace().size(), lines);
    pump();
    EXPECT_EQ(posted.count("KVTIF_MSG_SAMPEND"), 0);
}

TEST_F(TimeSeries, ManualStartEndsTheWaitAfterThreeSeconds) {
    int one = 1;
    lib->fn<int (*)(const int*)>("SetSmpManualStartFlg")(&one);
    const auto start = clock.now();
    EXPECT_EQ(run(program_file().c_str(), 1, 0, 0, 0, ""), 0);
    const double seconds = std::chrono::duration<double>(clock.now() - start).count();
    EXPECT_GE(seconds, 3.0);
    EXPECT_LT(seconds, 4.0);
    pump();
    EXPECT_EQ(posted.count("KVTIF_MSG_SAMPLING"), 0) << "the NC never reached state 2";
    EXPECT_EQ(posted.count("KVTIF_MSG_SAMPEND"), 1);
    // The manual-start flag was cleared: a second run waits for the NC again.
    on_post = [this](UINT m) {
        if (is(m, "KVTIF_MSG_WAITSMP")) set_run_state(3);
    };
    EXPECT_EQ(run(program_file().c_str(), 1, 0, 0, 0, ""), 0);
}

TEST_F(TimeSeries, AManualSeriesThatStartedRunsUntilItsEnd) {
    int one = 1;
    lib->fn<int (*)(const int*)>("SetSmpManualStartFlg")(&one);
    const auto start = clock.now();
    constexpr double kSeriesSeconds = 6.0;  // well past the manual start's delay
    on_post = [this, start](UINT m) {
        if (is(m, "KVTIF_MSG_WAITSMP")) set_run_state(2);
        if (is(m, "KVTIF_MSG_UPDATE_STATUS") &&
            std::chrono::duration<double>(clock.now() - start).count() >= kSeriesSeconds) {
            set_run_state(3);
        }
    };
    EXPECT_EQ(run(program_file().c_str(), 1, 0, 0, 0, ""), 0);
    const double seconds = std::chrono::duration<double>(clock.now() - start).count();
    EXPECT_GE(seconds, kSeriesSeconds) << "the series ran to the NC's end, not to the manual start's delay";
    EXPECT_LT(seconds, kSeriesSeconds + 2.0);
    pump();
    EXPECT_EQ(posted.count("KVTIF_MSG_SAMPLING"), 1);
    EXPECT_NE(trace().find("SamplingManualEnd()"), std::string::npos) << "state 3 ends the series";
}

// An emergency stop (an NC alarm stands as one) ends the wait at once, with
// the stop's code: -2 while the series still waits, -4 once it samples. The
// series is not said to have ended, and the program stays for the host's
// deletion.
TEST_F(TimeSeries, AnEmergencyStopEndsTheSeriesWithItsCode) {
    struct Case {
        int state_when_stopped;
        int expected;
    };
    for (const Case c : {Case{0, -2}, Case{1, -2}, Case{2, -4}}) {
        SCOPED_TRACE(c.state_when_stopped);
        posted = Posted{};
        const auto start = clock.now();
        on_post = [this, c](UINT m) {
            if (is(m, "KVTIF_MSG_WAITSMP")) {
                if (c.state_when_stopped > 0) set_run_state(c.state_when_stopped);
                else nc.set_emergency_stop(true);
            }
            if (is(m, "KVTIF_MSG_WAITTRG") || is(m, "KVTIF_MSG_UPDATE_STATUS")) nc.set_emergency_stop(true);
        };
        EXPECT_EQ(run(program_file().c_str(), 1, 0, 0, 0, ""), c.expected);
        EXPECT_LT(std::chrono::duration<double>(clock.now() - start).count(), 5.0);
        pump();
        EXPECT_EQ(posted.count("KVTIF_MSG_SAMPEND"), 0);
        EXPECT_EQ(user_programs(), std::vector<std::string>{"99999999"});
        EXPECT_EQ(lib->call("DeleteProcessingProgramFile"), 0);
        on_post = nullptr;
        nc.set_emergency_stop(false);
        nc.reset();
        set_run_state(0);
    }
}

TEST_F(TimeSeries, FailedUploadPostsTheConnectErrorAndWritesNothing) {
    nc.set_program_area_full(true);
    const auto before = trace().size();
    EXPECT_EQ(run(program_file().c_str(), 1, 5, 6, 7, "X0010"), -6);
    pump();
    EXPECT_EQ(posted.count("KVTIF_MSG_CNC_CONNECT_ERROR"), 1);
    const std::string log = trace().substr(before);
    EXPECT_EQ(log.find("大区分:74, 小区分:52"), std::string::npos) << "item 105 not written";
    // The run is over: a sampling stop now gives the NC its stop command.
    nc.set_program_area_full(false);
    EXPECT_EQ(lib->call("SamplingStop"), 0);
    EXPECT_NE(trace().substr(before).find("大区分:74, 小区分:1, 値:9"), std::string::npos);
}

// Every trace line also goes to a log viewer that listened when the library was loaded.
TEST_F(KvtifOnSimulatedNc, TraceLinesReachTheLogViewer) {
    const std::string path = logviewer::socket_path("Axiotune log viewer");
    const int viewer = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_NONBLOCK, 0);
    ASSERT_GE(viewer, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(path.size(), sizeof address.sun_path);
    std::memcpy(address.sun_path, path.data(), path.size());
    std::filesystem::remove(path);
    ASSERT_EQ(::bind(viewer, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    load();
    lib->fn<int (*)(int)>("KvtNcIfCallPinType")(7);
    char value[32];
    lib->fn<int (*)(const char*, char*)>("CommGetParameter")("100%s", value);

    std::vector<std::string> texts;
    char record[2048];
    for (ssize_t n; (n = ::recv(viewer, record, sizeof record, 0)) >= 12;) {
        std::int32_t head[3];
        std::memcpy(head, record, sizeof head);
        EXPECT_EQ(head[0], 5);
        EXPECT_EQ(head[1], 0);
        EXPECT_EQ(head[2], 1);
        texts.emplace_back(record + 12, static_cast<std::size_t>(n - 12));
    }
    ::close(viewer);
    std::filesystem::remove(path);
    EXPECT_NE(std::find(texts.begin(), texts.end(), "KvtNcIfCallPinType( 7 )"), texts.end());
    EXPECT_NE(std::find(texts.begin(), texts.end(), "CommGetParameter (100%s, ...)"), texts.end());
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Function parameter error:name=100%s"), texts.end());
}

TEST_F(KvtifOnSimulatedNc, ConnectErrorWithoutAWindowGoesNowhere) {
    load();
    EXPECT_EQ(lib->call("SendMsgNCConnectError"), 0) << "before any window was set";
    ASSERT_EQ(init_and_target(), 0);
    // A fresh set-up forgets the window until the plug-in sets it again.
    lib->call("KvtNcIfReset");
    ASSERT_EQ(lib->call("KvtNcIfInit"), 0);
    EXPECT_EQ(lib->call("SendMsgNCConnectError"), 0);
    pump();
    EXPECT_EQ(posted.count("KVTIF_MSG_CNC_CONNECT_ERROR"), 0);
}

std::string connect_check() {
    char value[8] = {};
    GetPrivateProfileString("LinkConfig", "NCConnectCheck", "", value, sizeof value, kvt_ini().c_str());
    return value;
}

// Controller type 1: every item access goes through ZpkLink to the TCP controller.
class TcpController : public OnTcpController<> {
protected:
    TcpController() : OnTcpController(as_tcp_controller(machine())) {}
    long long tcp_item(int system, int major, int minor) {
        sim::Datum d;
        EXPECT_EQ(nc.get_data(system, 0, major, minor, 3, d), 0);
        return d.number;
    }
};

// The NC's address as the settings may hold it, every part zero-padded: the
// set-up reaches the NC there.
class TcpControllerAtPaddedAddress : public TcpController {
protected:
    std::string settings() const override { return tcp_settings(zero_padded(tcp_address())); }
};

TEST_F(TcpControllerAtPaddedAddress, SetUpReachesTheNc) {
    ASSERT_EQ(zero_padded("127.1.20.3"), "127.001.020.003");
    load();
    ASSERT_EQ(init_and_target(), 0) << trace();
    int state = -1;
    nc.set_mode(1, sim::kModeMdi);
    EXPECT_EQ(lib->fn<int (*)(int, int, int*)>("CheckTuningExecReady")(0, 0, &state), 0);
    EXPECT_EQ(state, 0x103) << "the NC's own mode word";
}

TEST_F(TcpController, SetUpStateAndRestoreWritesGoThroughZpkLink) {
    load();
    ASSERT_EQ(init_and_target(), 0);
    const std::string log = trace();
    EXPECT_NE(log.find("##### R47 MACHINENAME = NCPORT ok!"), std::string::npos);
    EXPECT_NE(log.find("##### g_nNcType       = [1]"), std::string::npos);
    EXPECT_EQ(log.find("ERROR_CHECK"), std::string::npos) << log;

    auto ready = lib->fn<int (*)(int, int, int*)>("CheckTuningExecReady");
    int state = -1;
    EXPECT_EQ(ready(0, 2, &state), 0);
    EXPECT_EQ(state, 0) << "memory mode";
    EXPECT_EQ(ready(0, 3, &state), -1) << "the layout read the part system's three axes";
    nc.set_mode(1, sim::kModeMdi);
    EXPECT_EQ(ready(0, 0, &state), 0);
    EXPECT_EQ(state, 0x103) << "the mode word's bit 3";

    // Cycle start and the run status word.
    EXPECT_EQ(lib->call("CycleStart"), 0);
    EXPECT_NE(trace().find("大区分:1, 小区分:31172, 値:0(0x00000000)"), std::string::npos) << "item 34";
    nc.set_emergency_stop(true);
    EXPECT_EQ(lib->call("CycleStart"), -2);
    nc.set_emergency_stop(false);
    nc.reset();

    // The axes count as present and not excluded: item 54 comes as a number and
    // is read as its decimal text, so each part-system axis is released (item 80).
    const auto before = trace().size();
    EXPECT_EQ(lib->call("ReleaseTran"), 0);
    const std::string released = trace().substr(before);
    for (int axis = 1; axis <= 3; ++axis) {
        const std::string write = "系統:1, 軸:" + std::to_string(axis) + ", 大区分:27, 小区分:22199, 値:0(";
        EXPECT_NE(released.find(write), std::string::npos) << write;
    }

    set_nc_item(0, 1, 31176, 7);
    EXPECT_EQ(lib->call("KvtNcIfQuit"), 0);
    EXPECT_EQ(tcp_item(0, 1, 31176), 1) << "item 38 closes the restore writes";
    EXPECT_EQ(tcp_item(0, 1, 31177), 0) << "item 39";
}

TEST_F(TcpController, LostLinkFailsTheAccessAsATimeOut) {
    load();
    ASSERT_EQ(init_and_target(), 0);
    nc.set_link_down(true);
    EXPECT_NE(lib->call("CycleStart"), 0);
    EXPECT_EQ(lib->call("GetTimeOutFlg"), 1);
    nc.set_link_down(false);
    EXPECT_EQ(lib->call("CycleStart"), 0);
    EXPECT_EQ(lib->call("GetTimeOutFlg"), 0);
}

// Controller type 0 probes ZpkLink before its reads while NCConnectCheck is 0;
// the probe decides only that setting, never what a read gives. A TCP
// controller of its own answers the probe here.
class ConnectionProbe : public KvtifOnSimulatedNc {
protected:
    static sim::MachineSpec tcp() {
        auto spec = machine();
        spec.controller_type = 1;
        return spec;
    }
    ConnectionProbe() : probe_nc(tcp()), zpk_server(probe_nc) {}
    // The probe asks at the configured port plus 2, at this process's own loopback address.
    std::string settings() const override {
        return "[KezIoSetting]\r\nDevice=TCP1\r\nController=R5QT\r\nTCP1=" + tcp_address() +
               ",683\r\n[LogSetting]\r\nOutputLog=1\r\nOutputline=15000\r\n";
    }
    void TearDown() override {
        KvtifOnSimulatedNc::TearDown();
        zpk_server.stop();
    }
    sim::Nc probe_nc;
    sim::ZpkServer zpk_server;
};

TEST_F(ConnectionProbe, SettingRecordsWhetherTheProbeReachedTheNc) {
    load();
    ASSERT_EQ(init_and_target(), 0);
    EXPECT_EQ(connect_check(), "1") << "nothing answers at port 683 + 2";

    WritePrivateProfileString("LinkConfig", "NCConnectCheck", "0", kvt_ini().c_str());
    std::string error;
    ASSERT_TRUE(zpk_server.start(683, error, tcp_address())) << error;
    lib->call("KvtNcIfReset");
    ASSERT_EQ(init_and_target(), 0) << trace();
    EXPECT_EQ(connect_check(), "0");
    // The reads still give their own items, not the probe's part-system count.
    auto ready = lib->fn<int (*)(int, int, int*)>("CheckTuningExecReady");
    int state = -1;
    EXPECT_EQ(ready(0, 2, &state), 0);
    EXPECT_EQ(ready(0, 3, &state), -1);
    nc.set_mode(1, sim::kModeJog);
    EXPECT_EQ(ready(0, 0, &state), 0);
    EXPECT_EQ(state, 0x106);
}

// Layouts of several part systems, and one beyond the library's 32 axes.
class Layout : public KvtifOnSimulatedNc {
protected:
    static sim::MachineSpec systems(std::vector<int> axes, int plc, int spindles) {
        sim::MachineSpec spec = machine();
        const sim::AxisSpec axis = spec.systems.at(0).axes.at(0);
        spec.systems.clear();
        for (int count : axes) {
            sim::SystemSpec system;
            for (int j = 0; j < count; ++j) {
                system.axes.push_back(axis);
                system.axes.back().name = std::string(1, static_cast<char>('A' + j));
            }
            spec.systems.push_back(system);
        }
        spec.plc_axes.assign(static_cast<std::size_t>(plc), axis);
        const sim::AxisSpec spindle = spec.spindles.at(0);
        spec.spindles.assign(static_cast<std::size_t>(spindles), spindle);
        return spec;
    }
    explicit Layout(sim::MachineSpec spec) : KvtifOnSimulatedNc(std::move(spec)) {}
};

class TwoPartSystems : public Layout {
protected:
    TwoPartSystems() : Layout(systems({3, 2}, 1, 1)) {}
};

TEST_F(TwoPartSystems, GroupsFollowThePartSystems) {
    load();
    ASSERT_EQ(init_and_target(), 0);
    auto ready = lib->fn<int (*)(int, int, int*)>("CheckTuningExecReady");
    struct Case {
        int system, axis, result;
    };
    for (const Case c : {Case{0, 2, 0}, Case{0, 3, -1}, Case{1, 1, 0}, Case{1, 2, -1}, Case{2, 0, 0},
                         Case{2, 1, -1}, Case{3, 0, 0}, Case{3, 1, -1}, Case{4, 0, -1}}) {
        int state = -1;
        EXPECT_EQ(ready(c.system, c.axis, &state), c.result) << c.system << "," << c.axis;
    }
    nc.set_mode(2, sim::kModeJog);
    int state = -1;
    EXPECT_EQ(ready(1, 0, &state), 0);
    EXPECT_EQ(state, 0x106) << "system 1 is read at system field 2";
    EXPECT_EQ(ready(0, 0, &state), 0);
    EXPECT_EQ(state, 0);
}

class ThirtyFiveAxes : public Layout {
protected:
    ThirtyFiveAxes() : Layout(systems({7, 7, 7, 7, 7}, 0, 1)) {}
};

TEST_F(ThirtyFiveAxes, FailTheLayoutStepClearly) {
    load();
    EXPECT_EQ(lib->call("KvtNcIfInit"), 0x100004);
    EXPECT_NE(trace().find("Too many axes"), std::string::npos);
}

// The release stops at the first time-out and keeps going past other failures.
TEST_F(KvtifOnSimulatedNc, ReleaseTranStopsOnlyAtATimeOut) {
    load();
    ASSERT_EQ(init_and_target(), 0);
    auto release_writes = [this](std::size_t from) {
        // Item 80: minor 199, 1199 for the spindle group, 2199 for the PLC group.
        const std::string log = trace().substr(from);
        const std::regex write("kezSetData\\(0, [^\\n]*大区分:200, 小区分:[12]?199, 値:0\\(");
        return static_cast<int>(std::distance(std::sregex_iterator(log.begin(), log.end(), write), std::sregex_iterator()));
    };
    auto before = trace().size();
    EXPECT_EQ(lib->call("ReleaseTran"), 0);
    const int axes = release_writes(before);
    ASSERT_GE(axes, 2);

    nc.inject(sim::Fault{sim::Fault::Kind::refuse_write, nc_item::kTransfer, 0x12345, -1});
    before = trace().size();
    EXPECT_EQ(lib->call("ReleaseTran"), 0x12345);
    EXPECT_EQ(release_writes(before), axes) << "every axis is still released";

    nc.clear_faults();
    nc.set_link_down(true);
    before = trace().size();
    EXPECT_EQ(lib->call("ReleaseTran"), 0);
    EXPECT_EQ(release_writes(before), 1);
}

TEST_F(KvtifOnSimulatedNc, TestEiaGoesToTheMdiProgramAndStartsNothing) {
    nc.set_auto_operator(false);
    load();
    ASSERT_EQ(init_and_target(), 0);
    std::filesystem::create_directories(scratch() + "/any");
    const std::string path = scratch() + "/any/TEST.EIA";
    write_file(path, "G91 G01 X1. F100\r\n%");
    EXPECT_EQ(lib->fn<int (*)(const char*, int)>("NcLoadProgram")(path.c_str(), 1), 0);
    EXPECT_EQ(nc.get_file("M01:\\PRG\\MDI\\MDI.PRG"), std::optional<std::string>("G91 G01 X1. F100\r\n%"));
    EXPECT_NE(trace().find("NcLoadProgram -> MDI.prg"), std::string::npos);
    EXPECT_TRUE(user_programs().empty());
    nc.advance(sim::kTicksPerSecond);
    pump();
    EXPECT_EQ(posted.count("KVTIF_MSG_WAITCYCLE"), 0);
    EXPECT_EQ(nc.runs_started(1), 0);
    EXPECT_EQ(trace().find("CycleStart()"), std::string::npos);
}

// The closing writes of a measurement plug-in (type 13) on an NC without the
// tuning functions: only the release of each axis (item 80).
class NoTuningFunctions : public KvtifOnSimulatedNc {
protected:
    static sim::MachineSpec plain() {
        auto spec = machine();
        spec.function_support = 0;
        return spec;
    }
    NoTuningFunctions() : KvtifOnSimulatedNc(plain()) {}
};

TEST_F(NoTuningFunctions, MeasurementPluginQuitOnlyReleasesTheAxes) {
    load();
    ASSERT_EQ(init_and_target(), 0);
    lib->fn<int (*)(int)>("KvtNcIfCallPinType")(13);
    const auto before = trace().size();
    ASSERT_EQ(lib->call("KvtNcIfQuit"), 0);
    const std::string log = trace().substr(before);
    EXPECT_NE(log.find("大区分:200, 小区分:199, 値:0("), std::string::npos) << "item 80";
    for (const char* other : {"大区分:74, 小区分:73,", "大区分:74, 小区分:76,", "大区分:74, 小区分:77,",
                              "大区分:74, 小区分:82,", "大区分:200, 小区分:2,"})
        EXPECT_EQ(log.find(other), std::string::npos) << other;
}

// An NC in the wrong mode is reported once while the run waits for its start.
TEST_F(KvtifOnSimulatedNc, WrongModeIsPostedOnceWhileTheStartWaits) {
    nc.set_auto_operator(false);
    load();
    ASSERT_EQ(init_and_target(), 0);
    nc.set_mode(1, sim::kModeJog);
    // The operator turns back to memory mode once the run has read the mode
    // (item 5, major 35 minor 11) while it waits, then presses cycle start.
    const auto from = trace().size();
    std::thread operator_panel([this, from] {
        for (int i = 0; i < 4000 && trace().find("大区分:35, 小区分:11,", from) == std::string::npos; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        nc.set_mode(1, sim::kModeMem);
        Sleep(1000);
        nc.press_cycle_start(1);
    });
    const int result = lib->fn<int (*)(const char*, int)>("NcLoadProgram")(program_file().c_str(), 1);
    operator_panel.join();
    EXPECT_EQ(result, 0);
    pump();
    EXPECT_EQ(posted.count("KVTIF_MSG_WRONGMODE"), 1);
    for (std::size_t i = 0; i < posted.messages.size(); ++i) {
        if (is(posted.messages[i], "KVTIF_MSG_WRONGMODE")) {
            EXPECT_EQ(posted.wparams[i], 1u) << "part system 1";
        }
    }
}

// A listing that fails is no empty program folder: nothing is uploaded, and
// the program 99999999 already there is not overwritten.
TEST_F(KvtifOnSimulatedNc, FailedProgramListingFailsTheUpload) {
    ASSERT_EQ(nc.put_file("M01:\\PRG\\USER\\99999999", "(theirs)"), 0);
    load();
    ASSERT_EQ(init_and_target(), 0);
    g_failed_listing_reads = 1;
    EXPECT_EQ(lib->fn<int (*)(const char*, int)>("NcLoadProgram")(program_file().c_str(), 1), -1);
    g_failed_listing_reads = 0;
    EXPECT_EQ(nc.get_file("M01:\\PRG\\USER\\99999999"), std::optional<std::string>("(theirs)"));
    EXPECT_EQ(user_programs(), std::vector<std::string>{"99999999"});
}

// The fixtures' ticker moves the NC from the first sleep after it is made on,
// however late its thread first comes to wait on the clock.
TEST(NcTicker, MovesTheNcFromTheFirstSleepOn) {
    constexpr int kTickers = 20;  // fresh threads, each racing the first sleep
    constexpr auto kSlept = std::chrono::milliseconds(100);
    for (int i = 0; i < kTickers; ++i) {
        platform::clock::VirtualClock clock;
        sim::Nc nc(kvtif_testing::machine());
        const long long start = nc.now();
        kvtif_testing::NcTicker ticker(clock, nc);
        clock.advance(kSlept);
        ASSERT_EQ(nc.now() - start, sim::kTicksPerSecond * kSlept.count() / 1000) << "ticker " << i;
    }
}

}  // namespace
