// The program itself: start-up through the process manager, what it creates,
// where it listens, and how it ends.
#include "gstatesvc/tests/service_fixture.h"

#include "gstatesvc/client_watch.h"
#include "gstatesvc/sender_filter.h"
#include "gstatesvc/service.h"
#include "outside/kezcfg/kezcfg.h"
#include "outside/kezwin/kezwin.h"
#include "outside/procman/procman.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include <arpa/inet.h>
#include <chrono>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

using namespace gstatetest;
using namespace std::chrono_literals;

namespace {

int free_port() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    ::close(fd);
    return ntohs(addr.sin_port);
}

// The exit status of the process, or -1000 when it has not ended in time.
int wait_exit(pid_t pid, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        int status = 0;
        if (::waitpid(pid, &status, WNOHANG) == pid) {
            return WIFEXITED(status) ? static_cast<signed char>(WEXITSTATUS(status)) : -2000;
        }
        std::this_thread::sleep_for(10ms);
    }
    return -1000;
}

// True when a socket listens on every local address (0.0.0.0) at the port.
bool listens_on_every_address(int port) {
    std::ifstream tcp("/proc/net/tcp");
    std::string line;
    bool any = false;
    char wanted[8];
    std::snprintf(wanted, sizeof wanted, ":%04X", port);
    while (std::getline(tcp, line)) {
        std::istringstream in(line);
        std::string slot, local, remote, state;
        in >> slot >> local >> remote >> state;
        if (state != "0A" || local.size() < 5 || local.substr(local.size() - 5) != wanted) continue;
        if (local.rfind("00000000:", 0) == 0) any = true;
    }
    return any;
}

// The files of this test's named objects under /dev/shm, but the guard.
std::vector<std::string> named_object_files() {
    std::vector<std::string> files;
    const std::string prefix = platform::named::prefix();
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/dev/shm", error)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(prefix, 0) == 0 && name != prefix + "guard") files.push_back(name);
    }
    return files;
}

// Sends this process's stderr, which the service inherits, to a file until
// Stop, and reads it back.
class CapturedStderr {
public:
    CapturedStderr() {
        m_file = ::mkstemp(m_path);
        m_saved = ::dup(STDERR_FILENO);
        if (m_file >= 0) ::dup2(m_file, STDERR_FILENO);
    }
    ~CapturedStderr() {
        Stop();
        if (m_file >= 0) ::close(m_file);
        ::unlink(m_path);
    }
    void Stop() {
        if (m_saved < 0) return;
        ::dup2(m_saved, STDERR_FILENO);
        ::close(m_saved);
        m_saved = -1;
    }
    // The first line that starts with prefix, or "".
    std::string LineStartingWith(const std::string& prefix) const {
        std::ifstream in(m_path);
        std::string line;
        while (std::getline(in, line)) {
            if (line.rfind(prefix, 0) == 0) return line;
        }
        return {};
    }

private:
    char m_path[32] = "/tmp/gstatesvc-log-XXXXXX";
    int m_file = -1;
    int m_saved = -1;
};

class Program : public ::testing::Test {
protected:
    void TearDown() override {
        if (m_pid > 0 && wait_exit(m_pid, 0ms) == -1000) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    int Start(std::vector<std::string> args, std::uint32_t timeout_ms = 10000) {
        return procman::start_service(GSTATESVC_PROGRAM, args, timeout_ms, m_pid);
    }
    pid_t m_pid = 0;
};

TEST_F(Program, ServesOnEveryAddressAndEndsAfterItsLastClient) {
    write_config("ModalService", "UseDeviceTable", "0");
    const int port = free_port();
    ASSERT_EQ(Start({"-P", std::to_string(port)}), 0);
    EXPECT_TRUE(listens_on_every_address(port));

    std::error_code error;
    EXPECT_EQ(platform::named::SharedMemory::open(gstatesvc::kDeviceTableName, error), nullptr);
    auto control = platform::named::SharedMemory::open(gstatesvc::kControlAreaName, error);
    ASSERT_TRUE(control);
    EXPECT_EQ(static_cast<const std::uint32_t*>(control->data())[0], static_cast<std::uint32_t>(m_pid));

    // An NC's registration lands in an area that this process can read.
    NcModalStub stub(PelaroObjectRef(ncmodal::kInterfaceId, "127.0.0.1", static_cast<std::uint16_t>(port),
                                     pelaro::slot_key(1)));
    PelaroEnv env;
    const ncmodal::ModalItemSeq items = {{2, 0, 16000, 3, 0, 0}};
    ASSERT_EQ(stub.modalFirstRegist1(12, 1, 20000, 4, items, {7, 8, 9}, env), 0);
    ASSERT_FALSE(env.HasException());
    AreaReader area("127.0.0.1");
    ASSERT_TRUE(area.Open());
    EXPECT_EQ(area.Owner(), m_pid);
    EXPECT_EQ(area.Tag(), 12);
    EXPECT_EQ(area.Bytes(16000, 3), (std::vector<std::uint8_t>{7, 8, 9}));
    EXPECT_TRUE(event_set(std::to_string(m_pid) + ".evt"));
    PelaroClient::CloseAll();

    ClientProcess first;
    ClientProcess second;
    ASSERT_GT(first.Pid(), 0u);
    ASSERT_GT(second.Pid(), 0u);
    ASSERT_EQ(procman::register_client(first.Pid()), 0);
    std::this_thread::sleep_for(100ms);
    ASSERT_EQ(procman::register_client(second.Pid()), 1);
    std::this_thread::sleep_for(100ms);
    first.End();
    EXPECT_EQ(wait_exit(m_pid, 500ms), -1000);   // one client is left
    second.End();
    EXPECT_EQ(wait_exit(m_pid, 10s), 0);
}

// A service stopped as Linux stops services ends as after its last client:
// exit code 0, and the areas of its sixty devices, the device-use table and
// the control area are gone from /dev/shm.
TEST_F(Program, EndsCleanlyOnSigtermAndSigint) {
    for (const int signal : {SIGTERM, SIGINT}) {
        write_config("ModalService", "UseDeviceTable", "1");
        ASSERT_EQ(Start({"-P", std::to_string(free_port())}, 60000), 0) << signal;
        ASSERT_GT(named_object_files().size(), 100u) << signal;
        ASSERT_EQ(::kill(m_pid, signal), 0);
        EXPECT_EQ(wait_exit(m_pid, 20s), 0) << signal;
        m_pid = 0;
        EXPECT_EQ(named_object_files(), std::vector<std::string>{}) << signal;
    }
}

TEST_F(Program, KeepsADeviceTableThatAClientMadeFirst) {
    write_config("ModalService", "UseDeviceTable", "1");
    ClientTable table(2);
    table.Use(0, "10.9.9.9", 1);
    ASSERT_EQ(Start({"-P", std::to_string(free_port()), "", "-t", "2"}), 0);
    EXPECT_EQ(gstatesvc::load<std::int32_t>(table.View()), 2);
    EXPECT_EQ(table.Record(0).Name(), "10.9.9.9");
    EXPECT_TRUE(AreaReader("MapModalData00").Open());
    EXPECT_TRUE(AreaReader("MapModalData01").Open());
    EXPECT_FALSE(AreaReader("MapModalData02").Open());
}

TEST_F(Program, MakesAFreshDeviceTableOfSixtyDevices) {
    write_config("ModalService", "UseDeviceTable", "1");
    ASSERT_EQ(Start({"-P", std::to_string(free_port())}, 60000), 0);
    std::error_code error;
    auto table = platform::named::SharedMemory::open(gstatesvc::kDeviceTableName, error);
    ASSERT_TRUE(table);
    EXPECT_EQ(gstatesvc::load<std::int32_t>(static_cast<const std::uint8_t*>(table->data())), 60);
}

// The descriptor limit of this test process (and so of the service it
// starts): soft and hard, so the service cannot raise it.
void limit_descriptors(rlim_t count) {
    const rlimit limit{count, count};
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &limit), 0);
}

TEST_F(Program, MakesTheAreasOfSixtyDevicesUnderTheUsualDescriptorLimit) {
    limit_descriptors(1024);
    write_config("ModalService", "UseDeviceTable", "1");
    ASSERT_EQ(Start({"-P", std::to_string(free_port())}, 60000), 0);
    for (const char* name : {"MapModalData00", "MapModalData3B"}) {
        EXPECT_TRUE(AreaReader(name).Open()) << name;
    }
    // The last device's item mutex is the service's: held here, another
    // thread finds it taken.
    const KezMutex item = KezWinCreateMutex("59.511", 0);
    ASSERT_EQ(KezWinWaitMutex(item, 0), 0);
    int other = -9;
    std::thread([&] {
        const KezMutex again = KezWinCreateMutex("59.511", 0);
        other = KezWinWaitMutex(again, 0);
        KezWinCloseMutex(again);
    }).join();
    EXPECT_EQ(other, 1);
    KezWinReleaseMutex(item);
    KezWinCloseMutex(item);
}

TEST_F(Program, SaysSoAndEndsWhenItsAreasCannotBeMade) {
    limit_descriptors(64);   // too few for sixty devices' objects
    write_config("ModalService", "UseDeviceTable", "1");
    CapturedStderr log;
    // A sanitized build's vptr check needs descriptors of its own to read an
    // object; a service at its descriptor limit has none, so every virtual
    // call would read as undefined behaviour: the service goes on past it.
    const char* sanitizer = std::getenv("UBSAN_OPTIONS");
    const std::string kept = sanitizer != nullptr ? sanitizer : "";
    if (sanitizer != nullptr) ::setenv("UBSAN_OPTIONS", (kept + ":halt_on_error=0").c_str(), 1);
    const int started = Start({"-P", std::to_string(free_port())}, 3000);
    if (sanitizer != nullptr) ::setenv("UBSAN_OPTIONS", kept.c_str(), 1);
    log.Stop();
    EXPECT_EQ(started, -2);
    EXPECT_EQ(wait_exit(m_pid, 20s), gstatesvc::kExitAreas);
    m_pid = 0;
    const std::string said = log.LineStartingWith("gstatesvc: the modal-data area of device ");
    EXPECT_NE(said.find("cannot be made"), std::string::npos) << said;
}

TEST_F(Program, StartUpFailuresGiveTheirExitCodesAndSayWhyOnStderr) {
    write_config("ModalService", "UseDeviceTable", "0");
    // A port another socket listens on already.
    const int taken = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(taken, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_EQ(::listen(taken, 1), 0);
    socklen_t len = sizeof addr;
    ::getsockname(taken, reinterpret_cast<sockaddr*>(&addr), &len);
    const std::string taken_port = std::to_string(ntohs(addr.sin_port));
    struct Case {
        std::vector<std::string> args;
        int code;
        const char* why;
    };
    for (const Case& c : {Case{{"-P", "70000"}, -5, "not within 1-65535"}, Case{{"-P", "0"}, -5, "not within 1-65535"},
                          Case{{"-P", std::to_string(free_port()), "-t", "x"}, -5, "worker count"},
                          Case{{"-P", taken_port}, -5, "bind: Address already in use"}}) {
        CapturedStderr log;
        EXPECT_EQ(Start(c.args, 3000), -2) << c.args[1];
        EXPECT_EQ(wait_exit(m_pid, 10s), c.code) << c.args[1];
        m_pid = 0;
        log.Stop();
        const std::string said = log.LineStartingWith("gstatesvc: cannot open the broker's listening socket");
        EXPECT_NE(said.find(c.why), std::string::npos) << c.args[1] << ": " << said;
    }
    // The same lines, stamped, in the log of the user's state folder.
    std::ifstream log(std::filesystem::path(std::getenv("XDG_STATE_HOME")) / "axiotune" / "gstatesvc.log");
    std::string line;
    int lines = 0;
    while (std::getline(log, line)) {
        if (line.find(" gstatesvc: cannot open the broker's listening socket") != std::string::npos) ++lines;
    }
    EXPECT_EQ(lines, 4);
    ::close(taken);
}

TEST(CommandLine, SplitsAtSingleBlanksAndDropsEmptyWords) {
    using gstatesvc::split_command_line;
    EXPECT_EQ(split_command_line(""), std::vector<std::string>{});
    EXPECT_EQ(split_command_line("-P  684 -t"), (std::vector<std::string>{"-P", "684", "-t"}));
    EXPECT_EQ(split_command_line(" \"a b\" "), (std::vector<std::string>{"\"a", "b\""}));
    const std::string longer = std::string(258, 'a') + " bc";
    EXPECT_EQ(split_command_line(longer), (std::vector<std::string>{std::string(258, 'a')}));
}

}  // namespace

// Who may deliver: this PC and the NCs of the configuration; a refused
// address is logged once, however often it comes back.
TEST(SenderFilter, TakesLoopbackAndTheConfiguredNcsAndLogsARefusalOnce) {
    write_config("Machine1", "Device", "0");
    write_config("Machine1", "Name", "192.168.10.5");
    write_config("Machine2", "Device", "1");
    write_config("Machine2", "Name", "not an address");
    write_config("Machine3", "Name", "192.168.10.7");   // no device: not configured
    gstatesvc::SenderFilter filter(kezcfg::machine_names());
    const std::pair<const char*, bool> cases[] = {
        {"127.0.0.1", true}, {"127.8.9.10", true}, {"192.168.10.5", true},
        {"192.168.10.6", false}, {"192.168.10.7", false}, {"", false}, {"not an address", false},
    };
    for (const auto& [peer, accepted] : cases) EXPECT_EQ(filter.Accept(peer), accepted) << peer;
    EXPECT_FALSE(filter.Accept("192.168.10.6"));

    std::ifstream log(std::filesystem::path(std::getenv("XDG_STATE_HOME")) / "axiotune" / "gstatesvc.log");
    int lines = 0;
    for (std::string line; std::getline(log, line);)
        if (line.find("refused a connection from 192.168.10.6") != std::string::npos) ++lines;
    EXPECT_EQ(lines, 1);
}
