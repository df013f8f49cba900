#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <regex>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "platform/clock.h"
#include "platform/dynamic_library.h"
#include "platform/profile.h"
#include "platform/window.h"
#include "sim/machine.h"
#include "sim/motion.h"
#include "sim/nc.h"
#include "sim/server.h"

namespace {

std::string scratch() { return std::getenv("AXIOTUNE_SCRATCH_DIR"); }
std::string data_dir() { return std::getenv("AXIOTUNE_DATA_HOME"); }
std::string kvt_ini() { return data_dir() + "/KVT.ini"; }

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void write_file(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// Moves the simulated NC along with the virtual clock: 45 servo periods for
// every 10 ms that pass on it.
class NcTicker {
public:
    NcTicker(platform::clock::VirtualClock& clock, sim::Nc& nc) : m_clock(clock), m_nc(nc) {
        m_reactor.thread = std::thread::id{};
        m_thread = std::thread([this] { run(); });
    }
    ~NcTicker() {
        {
            std::lock_guard guard(m_mutex);
            m_stop = true;
        }
        m_cv.notify_all();
        m_thread.join();
    }

private:
    void run() {
        m_reactor.thread = std::this_thread::get_id();
        std::unique_lock lock(m_mutex);
        auto next = m_clock.now() + std::chrono::milliseconds(10);
        while (!m_stop) {
            m_clock.wait_until(lock, m_cv, next, &m_reactor);
            if (m_stop) break;
            while (m_clock.now() >= next) {
                m_nc.advance(sim::kTicksPerSecond / 100);
                next += std::chrono::milliseconds(10);
            }
        }
        m_clock.release(m_reactor);
    }
    platform::clock::VirtualClock& m_clock;
    sim::Nc& m_nc;
    platform::clock::Reactor m_reactor;
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_stop = false;
    std::thread m_thread;
};

// The library as a plug-in reaches it: loaded by path, exports by name.
class Library {
public:
    Library() : m_handle(platform::dl::open(KVTIF_LIBRARY)) {}
    ~Library() {
        if (m_handle) platform::dl::close(m_handle);
    }
    bool loaded() const { return m_handle != nullptr; }
    template <typename F> F fn(const char* name) const {
        return reinterpret_cast<F>(platform::dl::symbol(m_handle, name));
    }
    int call(const char* name) const { return fn<int (*)()>(name)(); }

private:
    void* m_handle;
};

sim::MachineSpec machine() {
    sim::MachineSpec spec = sim::default_machine();
    spec.auto_start_delay_ms = 200;
    return spec;
}

struct Posted {
    std::vector<UINT> messages;
    int count(const char* name) const {
        const UINT id = RegisterWindowMessage(name);
        int n = 0;
        for (UINT m : messages) n += m == id;
        return n;
    }
};

class KvtifOnSimulatedNc : public ::testing::Test {
protected:
    explicit KvtifOnSimulatedNc(sim::MachineSpec spec = machine()) : nc(spec), server(nc), ticker(clock, nc) {}

    void SetUp() override {
        socket = scratch() + "/nc-" + std::to_string(::getpid()) + ".sock";
        ::setenv("AXIOTUNE_NCSIM_SOCKET", socket.c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", scratch().c_str(), 1);
        std::string error;
        ASSERT_TRUE(server.start(socket, error)) << error;
        write_file(kvt_ini(), settings());
        window = platform::window::create_window([this](UINT m, WPARAM, LPARAM) {
            posted.messages.push_back(m);
            return LRESULT{0};
        });
    }
    void TearDown() override {
        lib.reset();
        DestroyWindow(window);
        server.stop();
        std::remove(kvt_ini().c_str());
        std::filesystem::remove_all(data_dir() + "/log");
    }
    virtual std::string settings() const {
        return "[KezIoSetting]\r\nDevice=TCP1\r\nController=R5QT\r\nTCP1=127.0.0.1,683\r\n"
               "[LogSetting]\r\nOutputLog=1\r\nOutputline=15000\r\n";
    }
    void load() {
        lib = std::make_unique<Library>();
        ASSERT_TRUE(lib->loaded()) << platform::dl::last_error();
    }
    int init_and_target() {
        const int r = lib->call("KvtNcIfInit");
        if (r == 0) lib->fn<int (*)(HWND)>("WinHandleSet")(window);
        return r;
    }
    std::string trace() const { return read_file(data_dir() + "/log/KvtifLog.txt"); }
    std::string program_file(const std::string& name = "prog.nc") {
        const std::string path = scratch() + "/" + name;
        write_file(path, "(smptime=1)\r\nG91 G01 X1. F1000\r\nM30\r\n%");
        return path;
    }
    void pump() { platform::window::pump_pending(); }

    platform::clock::VirtualClock clock;
    platform::clock::ScopedClock use_clock{clock};
    sim::Nc nc;
    sim::Server server;
    NcTicker ticker;
    std::string socket;
    HWND window = nullptr;
    Posted posted;
    std::unique_ptr<Library> lib;
};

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
    EXPECT_EQ(lib->fn<int (*)(HWND)>("WinHandleSet")(nullptr), -1);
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
    }
}

INSTANTIATE_TEST_SUITE_P(Settings, InitSteps, ::testing::Values(
    StepCase{"[KezIoSetting]\r\nDevice=TCP1\r\nController=R31\r\nTCP1=127.0.0.1,683\r\n[LogSetting]\r\nOutputLog=1\r\n",
             0x10001c},
    StepCase{"[KezIoSetting]\r\nDevice=COMX\r\nController=R5QT\r\n", 0x100002},
    StepCase{"[KezIoSetting]\r\nDevice=COM1\r\nController=R5QT\r\n", 0x10001b}));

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

TEST_F(TraceLog, ErrorCheckLineNamesTheSourceFileAndCode) {
    load();
    lib->fn<int (*)(HWND)>("WinHandleSet")(nullptr);
    EXPECT_TRUE(std::regex_search(trace(), std::regex("lifecycle\\.cpp\\(\\d+\\): ERROR_CHECK\\( 0x00000001 \\)\r\n")));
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

}  // namespace
