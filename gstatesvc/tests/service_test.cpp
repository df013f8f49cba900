// The program itself: start-up through the process manager, what it creates,
// where it listens, and how it ends.
#include "gstatesvc/tests/service_fixture.h"
#include "gstatesvc/tests/giop_wire.h"

#include "gstatesvc/client_watch.h"
#include "gstatesvc/sender_filter.h"
#include "gstatesvc/service_log.h"
#include "gstatesvc/service.h"
#include "outside/kezcfg/kezcfg.h"
#include "outside/kezwin/kezwin.h"
#include "outside/procman/procman.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

using namespace gstatetest;
using namespace std::chrono_literals;

namespace {

// A port free on every local address, as the service binds it: one free on
// 127.0.0.1 alone may be held on another loopback address (a tcp NC's).
int free_port() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_ANY);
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

bool guard_file_exists() {
    std::error_code error;
    return std::filesystem::exists(platform::named::guard_file(), error);
}

// Runs body in a child process as another local user; true when it returned 0.
template <typename Body>
bool as_other_user(Body body) {
    constexpr uid_t kOtherUser = 65534;
    const pid_t child = ::fork();
    if (child == 0) {
        if (::setgid(kOtherUser) != 0 || ::setuid(kOtherUser) != 0) ::_exit(2);
        ::_exit(body() ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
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

// The first line of a file that holds text, or "".
std::string line_with(const std::filesystem::path& file, const std::string& text) {
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);)
        if (line.find(text) != std::string::npos) return line;
    return {};
}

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
    // Starts the program without the process manager (which would wait for
    // its ready signal) and waits for its end: the exit code and how long
    // it ran.
    std::pair<int, std::chrono::milliseconds> RunToEnd(std::vector<std::string> args) {
        std::vector<std::string> words{GSTATESVC_PROGRAM};
        words.insert(words.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (auto& w : words) argv.push_back(w.data());
        argv.push_back(nullptr);
        const auto start = std::chrono::steady_clock::now();
        if (::posix_spawn(&m_pid, words[0].c_str(), nullptr, nullptr, argv.data(), environ) != 0) return {-1000, {}};
        const int code = wait_exit(m_pid, 20s);
        const auto took =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
        if (code != -1000) m_pid = 0;
        return {code, took};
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
        // Nor is the guard file of the name prefix left behind.
        EXPECT_FALSE(guard_file_exists()) << signal;
    }
}

// A pipe that another user put at the log's path (its folder left open to
// others) holds up neither the start, which has a line to log, nor the end
// on SIGTERM: the service serves, writes no log, and ends cleanly.
TEST_F(Program, APipeAtTheLogsPathHoldsUpNeitherTheStartNorTheEnd) {
    const auto folder = std::filesystem::path(std::getenv("XDG_STATE_HOME")) / "axiotune";
    std::filesystem::create_directories(folder);
    ::chmod(folder.c_str(), 0777);
    ASSERT_EQ(::mkfifo((folder / "gstatesvc.log").c_str(), 0666), 0);
    write_config("ModalService", "UseDeviceTable", "0");
    write_config("Machine1", "Device", "0");
    write_config("Machine1", "Name", "10.1.5");  // said to be ignored at the start
    ASSERT_EQ(Start({"-P", std::to_string(free_port())}, 5000), 0);
    ASSERT_EQ(::kill(m_pid, SIGTERM), 0);
    EXPECT_EQ(wait_exit(m_pid, 5s), 0);
    m_pid = 0;
    EXPECT_EQ(named_object_files(), std::vector<std::string>{});
    ::unlink((folder / "gstatesvc.log").c_str());
}

// A start that fails ends at once, not after waiting for a client watch that
// has no reason to end, and takes its objects out of /dev/shm: the next start
// finds none of them. An object that another user made first (or a link
// planted in its place) is named in the message with its owner.
TEST_F(Program, AFailedStartEndsAtOnceAndLeavesNoneOfItsObjects) {
    write_config("ModalService", "UseDeviceTable", "1");
    const int taken = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    ASSERT_EQ(::bind(taken, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_EQ(::listen(taken, 1), 0);
    socklen_t len = sizeof addr;
    ::getsockname(taken, reinterpret_cast<sockaddr*>(&addr), &len);
    const std::string taken_port = std::to_string(ntohs(addr.sin_port));
    const std::string control =
        platform::named::object_file(platform::named::ObjectKind::shared_memory, gstatesvc::kControlAreaName);
    const std::string area = platform::named::object_file(platform::named::ObjectKind::shared_memory, "MapModalData05");
    const std::string victim = std::string(std::getenv("AXIOTUNE_SCRATCH_DIR")) + "/victim";
    std::ofstream(victim) << "kept\n";
    struct Case {
        const char* what;
        std::function<bool()> plant;  // what is in the way before the start
        int code;
        std::string said;  // in the failure's message
    };
    const Case cases[] = {
        {"port taken", [] { return true; }, gstatesvc::kExitAdapterInit, "bind: Address already in use"},
        {"control area planted as a link", [&] { return ::symlink(victim.c_str(), control.c_str()) == 0; },
         gstatesvc::kExitWatchStart, control + " is a link of user "},
        {"control area made first by another user",
         [&] {
             return as_other_user([&] {
                 const int fd = ::open(control.c_str(), O_RDWR | O_CREAT | O_EXCL, 0666);
                 return fd >= 0 && ::fchmod(fd, 0666) == 0 && ::ftruncate(fd, 264) == 0;
             });
         },
         gstatesvc::kExitWatchStart, control + " belongs to user nobody (65534), not to this user"},
        {"a device area planted as a link", [&] { return ::symlink(victim.c_str(), area.c_str()) == 0; },
         gstatesvc::kExitAreas, area + " is a link of user "},
    };
    for (const Case& c : cases) {
        if (std::string(c.what) == "control area made first by another user" && ::geteuid() != 0) {
            std::printf("skipped \"%s\": needs root to act as another user\n", c.what);
            continue;
        }
        ASSERT_TRUE(c.plant()) << c.what;
        CapturedStderr log;
        const auto [code, took] =
            RunToEnd({"-P", c.code == gstatesvc::kExitAdapterInit ? taken_port : std::to_string(free_port())});
        log.Stop();
        EXPECT_EQ(code, c.code) << c.what;
        EXPECT_LT(took, 1500ms) << c.what;
        const std::string said = log.LineStartingWith("gstatesvc: ");
        EXPECT_NE(said.find(c.said), std::string::npos) << c.what << ": " << said;
        std::vector<std::string> left = named_object_files();
        for (const std::string& planted : {control, area}) {
            std::erase(left, std::filesystem::path(planted).filename().string());
            ::unlink(planted.c_str());
        }
        EXPECT_EQ(left, std::vector<std::string>{}) << c.what;
    }
    std::ifstream in(victim);
    std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(content, "kept\n");
    ::close(taken);

    // With the way clear, the service starts.
    ASSERT_EQ(Start({"-P", std::to_string(free_port())}, 60000), 0);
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

// One of this PC's own IPv4 addresses that is not loopback, or "".
std::string own_network_address() {
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) return {};
    std::string found;
    for (const ifaddrs* i = list; i != nullptr && found.empty(); i = i->ifa_next) {
        if (i->ifa_addr == nullptr || i->ifa_addr->sa_family != AF_INET) continue;
        const in_addr address = reinterpret_cast<const sockaddr_in*>(i->ifa_addr)->sin_addr;
        if ((ntohl(address.s_addr) >> 24) == 127) continue;
        char text[INET_ADDRSTRLEN] = {};
        if (::inet_ntop(AF_INET, &address, text, sizeof text) != nullptr) found = text;
    }
    ::freeifaddrs(list);
    return found;
}

// A program of this PC that reaches the service through the PC's address on
// the machine network (as one configured with that address does) is served,
// as a program on loopback is; it comes from that address, not loopback.
TEST_F(Program, ServesThisPcThroughItsOwnNetworkAddress) {
    const std::string address = own_network_address();
    if (address.empty()) GTEST_SKIP() << "this machine has no network address besides loopback";
    write_config("ModalService", "UseDeviceTable", "0");
    const int port = free_port();
    ASSERT_EQ(Start({"-P", std::to_string(port)}), 0);
    NcModalStub stub(
        PelaroObjectRef(ncmodal::kInterfaceId, address, static_cast<std::uint16_t>(port), pelaro::slot_key(1)));
    PelaroEnv env;
    const ncmodal::ModalItemSeq items = {{2, 0, 16000, 3, 0, 0}};
    EXPECT_EQ(stub.modalFirstRegist1(12, 1, 20000, 4, items, {7, 8, 9}, env), 0);
    EXPECT_FALSE(env.HasException());
    AreaReader area(address);
    ASSERT_TRUE(area.Open());
    EXPECT_EQ(area.Bytes(16000, 3), (std::vector<std::uint8_t>{7, 8, 9}));
    PelaroClient::CloseAll();
    const auto log = std::filesystem::path(std::getenv("XDG_STATE_HOME")) / "axiotune" / "gstatesvc.log";
    EXPECT_EQ(line_with(log, "refused a connection"), "");
}

// A loopback socket connected to the port from a loopback address of its own
// (127.0.0.x), so that the service counts it apart from other peers; -1 when
// it cannot connect within a second. With abort_on_close, its close resets
// the connection.
int connect_from(const char* own_address, int port, bool abort_on_close = false) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const timeval connect_limit{1, 0};   // a full backlog would hold connect for minutes
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &connect_limit, sizeof connect_limit);
    if (abort_on_close) {
        const linger reset{1, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
    }
    sockaddr_in own{};
    own.sin_family = AF_INET;
    ::inet_pton(AF_INET, own_address, &own.sin_addr);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<std::uint16_t>(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&own), sizeof own) != 0 ||
        ::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// One two-way request to the service's object and its answer (an operation
// it does not have: answered by the broker's dispatch, changing nothing);
// false when no answer came within the time.
bool ask(int fd, std::uint32_t id, int timeout_ms) {
    PelaroBuffer request;
    gstatetest::begin_request(request, id, true, pelaro::slot_key(1), "noSuchOperation");
    return gstatetest::send_bytes(fd, gstatetest::message_bytes(request)) &&
           gstatetest::recv_message(fd, timeout_ms).has_value();
}

// Threads that each do something to the service over and over until they go.
class Busy {
public:
    template <typename Body> Busy(int threads, Body body) {
        for (int i = 0; i < threads; ++i) m_threads.emplace_back([this, body] { body(m_bStop); });
    }
    ~Busy() {
        m_bStop = true;
        for (auto& thread : m_threads) thread.join();
    }
    Busy(const Busy&) = delete;
    Busy& operator=(const Busy&) = delete;

private:
    std::atomic<bool> m_bStop{false};
    std::vector<std::thread> m_threads;
};

// True once the process follows the other process through a descriptor of
// its own (a pidfd), within the time.
bool watches_process(pid_t watcher, std::uint32_t watched, std::chrono::milliseconds limit) {
    namespace fs = std::filesystem;
    const std::string wanted = "Pid:\t" + std::to_string(watched);
    const auto until = std::chrono::steady_clock::now() + limit;
    do {
        std::error_code error;
        const fs::path fds = "/proc/" + std::to_string(watcher) + "/fd";
        for (const auto& fd : fs::directory_iterator(fds, error)) {
            if (fs::read_symlink(fd.path(), error).string() != "anon_inode:[pidfd]") continue;
            std::ifstream info("/proc/" + std::to_string(watcher) + "/fdinfo/" + fd.path().filename().string());
            for (std::string line; std::getline(info, line);)
                if (line == wanted) return true;
        }
        std::this_thread::sleep_for(1ms);
    } while (std::chrono::steady_clock::now() < until);
    return false;
}

// How many ends the test of ends under traffic runs: GSTATESVC_TEST_ENDS, or
// a count that keeps the suite's time short.
int ends_to_run() {
    constexpr int kSuiteEnds = 50;
    const char* wanted = std::getenv("GSTATESVC_TEST_ENDS");
    return wanted != nullptr && std::atoi(wanted) > 0 ? std::atoi(wanted) : kSuiteEnds;
}

// The service's end, by SIGTERM or after its last client, while eight peers
// keep asking every 200 us on connections of their own, and connect again
// when theirs goes: every end comes, within the time, with exit code 0, and
// leaves nothing in /dev/shm.
TEST_F(Program, EndsOnceAndCleanlyWhilePeersKeepAsking) {
    constexpr int kPeers = 8;
    constexpr auto kPause = 200us;
    constexpr auto kEndLimit = 10s;
    write_config("ModalService", "UseDeviceTable", "0");
    const int ends = ends_to_run();
    int hung = 0, failed = 0, left_objects = 0;
    for (int end = 0; end < ends; ++end) {
        const bool by_signal = end % 2 == 0;
        const int port = free_port();
        ASSERT_EQ(Start({"-P", std::to_string(port)}), 0) << end;
        ClientProcess client;
        if (!by_signal) {
            ASSERT_GE(procman::register_client(client.Pid()), 0) << end;
            // A client killed before the service has looked was never one
            // of its clients, and the service would wait for another: it is
            // killed only once it is watched.
            ASSERT_TRUE(watches_process(m_pid, client.Pid(), 5s)) << end;
        }
        {
            // An NC's area, which the end must take out of /dev/shm too.
            NcModalStub stub(PelaroObjectRef(ncmodal::kInterfaceId, "127.0.0.1", static_cast<std::uint16_t>(port),
                                             pelaro::slot_key(1)));
            PelaroEnv env;
            ASSERT_EQ(stub.modalFirstRegist1(12, 1, 20000, 4, {{2, 0, 16000, 3, 0, 0}}, {7, 8, 9}, env), 0) << end;
            PelaroClient::CloseAll();
        }
        std::atomic<int> answered{0};
        {
            Busy peers(kPeers, [&](const std::atomic<bool>& stop) {
                std::uint32_t id = 0;
                while (!stop) {
                    const int fd = connect_from("127.0.0.1", port);
                    while (fd >= 0 && !stop && ask(fd, ++id, 1000)) {
                        ++answered;
                        std::this_thread::sleep_for(kPause);
                    }
                    if (fd >= 0) ::close(fd);
                    else std::this_thread::sleep_for(1ms);
                }
            });
            const auto until = std::chrono::steady_clock::now() + 2s;
            while (answered < 10 * kPeers && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(1ms);
            if (by_signal) ::kill(m_pid, SIGTERM);
            else client.End();
            const int code = wait_exit(m_pid, kEndLimit);
            if (code == -1000) {
                ++hung;
                ::kill(m_pid, SIGKILL);
                ::waitpid(m_pid, nullptr, 0);
            } else if (code != 0) {
                ++failed;
                std::printf("end %d (%s): exit %d\n", end, by_signal ? "SIGTERM" : "last client", code);
            }
            m_pid = 0;
        }
        if (const auto left = named_object_files(); !left.empty()) {
            ++left_objects;
            for (const std::string& name : left) std::filesystem::remove(std::filesystem::path("/dev/shm") / name);
        }
    }
    std::printf("ends under traffic: %d of %d hung, %d ended otherwise than with 0, %d left objects\n", hung, ends,
                failed, left_objects);
    EXPECT_EQ(hung, 0) << "of " << ends;
    EXPECT_EQ(failed, 0) << "of " << ends;
    EXPECT_EQ(left_objects, 0) << "of " << ends;
}

// One local program that connects over and over: a peer that was connected
// before is answered as ever, so is one that connects meanwhile, and SIGTERM
// still ends the service at once. "As ever" is measured in the same run,
// before the flood, so that a machine kept busy by other work slows both: the
// flood's threads, competing for the processors, may add a few hundred
// milliseconds to the slowest answer (at twice the processors' load, under
// the address sanitizer), which is still half a connect tried again (a
// second) and far less than a stalled loop.
TEST_F(Program, AFloodOfConnectionsStopsNeitherTheServingNorTheEnd) {
    constexpr int kFlooders = 4;
    constexpr int kRounds = 10;
    constexpr auto kFloodAllowance = 500ms;
    constexpr auto kEndLimit = 1s;
    write_config("ModalService", "UseDeviceTable", "0");
    const int port = free_port();
    ASSERT_EQ(Start({"-P", std::to_string(port)}), 0);
    const int peer = connect_from("127.0.0.2", port);
    ASSERT_GE(peer, 0);
    ASSERT_TRUE(ask(peer, 1, 3000));
    const auto since = [](std::chrono::steady_clock::time_point start) {
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    };
    // The slowest answer to the connected peer and to a newcomer over the rounds.
    std::uint32_t id = 1;
    const auto slowest_answers = [&] {
        auto slowest = 0ms;
        auto slowest_newcomer = 0ms;
        for (int round = 0; round < kRounds; ++round) {
            ++id;
            auto start = std::chrono::steady_clock::now();
            EXPECT_TRUE(ask(peer, id, 5000)) << id;
            slowest = std::max(slowest, since(start));
            start = std::chrono::steady_clock::now();
            const int newcomer = connect_from("127.0.0.4", port);
            EXPECT_TRUE(newcomer >= 0 && ask(newcomer, id, 5000)) << id;
            slowest_newcomer = std::max(slowest_newcomer, since(start));
            if (newcomer >= 0) ::close(newcomer);
            std::this_thread::sleep_for(10ms);
        }
        return std::pair{slowest, slowest_newcomer};
    };
    const auto [quiet, quiet_newcomer] = slowest_answers();
    std::atomic<int> connects{0};
    Busy flood(kFlooders, [&](const std::atomic<bool>& stop) {
        while (!stop) {
            const int fd = connect_from("127.0.0.3", port, true);
            if (fd >= 0) {
                ++connects;
                ::close(fd);
            }
        }
    });
    std::this_thread::sleep_for(300ms);
    const auto [flooded, flooded_newcomer] = slowest_answers();
    std::printf(
        "slowest answers, peer / newcomer: %lld / %lld ms before the flood, %lld / %lld ms in it (%d connects)\n",
        static_cast<long long>(quiet.count()), static_cast<long long>(quiet_newcomer.count()),
        static_cast<long long>(flooded.count()), static_cast<long long>(flooded_newcomer.count()), connects.load());
    EXPECT_LT(flooded, quiet + kFloodAllowance) << connects << " connections meanwhile";
    EXPECT_LT(flooded_newcomer, quiet_newcomer + kFloodAllowance) << connects << " connections meanwhile";
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(::kill(m_pid, SIGTERM), 0);
    const int code = wait_exit(m_pid, 10s);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(code, 0);
    if (code != -1000) m_pid = 0;
    EXPECT_LT(took, kEndLimit) << connects << " connections meanwhile";
    ::close(peer);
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

// A machine's name of digits and dots is its address, each part decimal
// whatever its leading zeros, as the machine table reads it; digits and dots
// that make no address of four parts name no machine at all (the resolver
// would read "001.010" as octal and "10.1.5" as 10.1.0.5).
TEST(SenderFilter, ReadsEachPartOfADottedNameAsDecimal) {
    const char* names[] = {"192.168.001.010", "010.000.000.009", "10.1.5", "10.2.0.256", "10.3.0.1."};
    for (int i = 0; i < 5; ++i) {
        const std::string section = "Machine" + std::to_string(i + 1);
        write_config(section.c_str(), "Device", std::to_string(i).c_str());
        write_config(section.c_str(), "Name", names[i]);
    }
    const auto log = std::filesystem::path(std::getenv("XDG_STATE_HOME")) / "axiotune" / "gstatesvc.log";
    std::filesystem::remove(log);
    gstatesvc::SenderFilter filter(kezcfg::machine_names());
    const std::pair<const char*, bool> cases[] = {
        {"192.168.1.10", true}, {"192.168.1.8", false}, {"10.0.0.9", true}, {"8.0.0.9", false},
        {"10.1.0.5", false},    {"10.1.5.0", false},    {"10.3.0.1", false},
    };
    for (const auto& [peer, accepted] : cases) EXPECT_EQ(filter.Accept(peer), accepted) << peer;
    for (const char* ignored : {"\"10.1.5\"", "\"10.2.0.256\"", "\"10.3.0.1.\""})
        EXPECT_NE(line_with(log, ignored).find("is ignored"), std::string::npos) << ignored;
    EXPECT_EQ(line_with(log, "\"192.168.001.010\""), "");
}

// A name longer than a device's record holds would be cut into another
// NC's address, and one the resolver reads as a number in another base names
// another NC than it seems to: each is refused, and said to be ignored. A
// name of the most the record holds is taken whole.
TEST(SenderFilter, RefusesANameTheRecordCannotHoldWholeAndAnAddressNotInDecimal) {
    struct Case {
        const char* name;
        const char* says;  // in the log line, empty when taken
    };
    const Case names[] = {
        {"010.000.000.0090", "is longer than the 15 characters"},
        {"nc-of-a-long-name", "is longer than the 15 characters"},
        {"0x0A.0.0.9", "with other than decimal digits"},
        {"0x0a000008", "with other than decimal digits"},
        {"010.000.000.091", ""},
    };
    int machine = 0;
    for (const Case& c : names) {
        const std::string section = "Machine" + std::to_string(++machine);
        write_config(section.c_str(), "Device", std::to_string(machine).c_str());
        write_config(section.c_str(), "Name", c.name);
    }
    const auto log = std::filesystem::path(std::getenv("XDG_STATE_HOME")) / "axiotune" / "gstatesvc.log";
    std::filesystem::remove(log);
    gstatesvc::SenderFilter filter(kezcfg::machine_names());
    const std::pair<const char*, bool> peers[] = {
        {"10.0.0.9", false},
        {"10.0.0.90", false},
        {"10.0.0.8", false},
        {"10.0.0.91", true},
    };
    for (const auto& [peer, accepted] : peers) EXPECT_EQ(filter.Accept(peer), accepted) << peer;
    for (const Case& c : names) {
        const std::string line = line_with(log, std::string("\"") + c.name + "\"");
        if (*c.says == '\0') {
            EXPECT_EQ(line, "") << c.name;
        } else {
            EXPECT_NE(line.find(c.says), std::string::npos) << c.name << ": " << line;
            EXPECT_NE(line.find("is ignored"), std::string::npos) << c.name << ": " << line;
        }
    }
}

// A machine named by host name is resolved when the service starts; a name
// that resolves to nothing is said to be ignored, at the start.
TEST(SenderFilter, ResolvesAHostNameAtStartAndSaysWhenANameIsIgnored) {
    write_config("Machine1", "Device", "0");
    write_config("Machine1", "Name", "nc-by-name");
    write_config("Machine2", "Device", "1");
    write_config("Machine2", "Name", "nc-gone.invalid");
    const auto log = std::filesystem::path(std::getenv("XDG_STATE_HOME")) / "axiotune" / "gstatesvc.log";

    // The name resolves through the hosts file of a mount namespace of the
    // child's own, where the NC has a machine-network address.
    const pid_t child = ::fork();
    if (child == 0) {
        const std::string hosts = std::string(std::getenv("AXIOTUNE_SCRATCH_DIR")) + "/hosts";
        std::ofstream(hosts) << "192.0.2.77 nc-by-name\n";
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount(hosts.c_str(), "/etc/hosts", nullptr, MS_BIND, nullptr) != 0)
            ::_exit(77);
        gstatesvc::SenderFilter filter(kezcfg::machine_names());
        ::_exit(filter.Accept("192.0.2.77") && !filter.Accept("192.0.2.78") ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77) {
        std::printf("not checked that a host name resolves: no mount namespace of its own here (needs root)\n");
    } else {
        EXPECT_EQ(WEXITSTATUS(status), 0) << "the NC named by host name is not served";
    }
    // Here, a name that resolves (to loopback) is taken without a word.
    write_config("Machine1", "Name", "localhost");
    std::filesystem::remove(log);
    gstatesvc::SenderFilter filter(kezcfg::machine_names());
    const std::string ignored = line_with(log, "\"nc-gone.invalid\"");
    EXPECT_NE(ignored.find("is ignored"), std::string::npos) << ignored;
    EXPECT_EQ(line_with(log, "\"localhost\""), "");
}

// The service's log is kept in a folder of the user's alone and never written
// through a link: another local user who could make the folder first, or
// plant a link at the log's path, cannot make the service append to a file
// of the user's. Where the log cannot be so kept, the service says so on
// stderr and goes on without it.
TEST(ServiceLog, IsNeverWrittenThroughALinkNorIntoAFolderOfAnotherUser) {
    namespace fs = std::filesystem;
    const fs::path scratch = std::getenv("AXIOTUNE_SCRATCH_DIR");
    const fs::path victim = scratch / "victim.txt";
    struct Case {
        const char* what;
        std::function<bool(const fs::path& folder)> prepare;  // the log's folder before the first line
        bool logged;
    };
    const Case cases[] = {
        {"fresh", [](const fs::path&) { return true; }, true},
        {"a folder of the user's open to others",
         [](const fs::path& folder) { return fs::create_directories(folder) && ::chmod(folder.c_str(), 0777) == 0; },
         true},
        {"a link planted at the log's path",
         [&](const fs::path& folder) {
             return fs::create_directories(folder) &&
                    ::symlink(victim.c_str(), (folder / "gstatesvc.log").c_str()) == 0;
         },
         false},
        {"a second name of the user's file planted at the log's path",
         [&](const fs::path& folder) {
             return fs::create_directories(folder) && ::link(victim.c_str(), (folder / "gstatesvc.log").c_str()) == 0;
         },
         false},
        {"the folder made first by another user, with a link in it",
         [&](const fs::path& folder) {
             return as_other_user([&] {
                 return ::mkdir(folder.c_str(), 0777) == 0 && ::chmod(folder.c_str(), 0777) == 0 &&
                        ::symlink(victim.c_str(), (folder / "gstatesvc.log").c_str()) == 0;
             });
         },
         false},
        {"the folder made first by another user",
         [&](const fs::path& folder) {
             return as_other_user(
                 [&] { return ::mkdir(folder.c_str(), 0777) == 0 && ::chmod(folder.c_str(), 0777) == 0; });
         },
         false},
        {"a pipe planted at the log's path",
         [](const fs::path& folder) {
             return fs::create_directories(folder) && ::mkfifo((folder / "gstatesvc.log").c_str(), 0666) == 0;
         },
         false},
    };
    // State homes open to all, as /tmp is, where another user can make the
    // folder: under a folder that other users may pass through.
    char open_root[] = "/tmp/gstatesvc-state-XXXXXX";
    ASSERT_NE(::mkdtemp(open_root), nullptr);
    ::chmod(open_root, 0755);
    int n = 0;
    for (const Case& c : cases) {
        const bool other_user = std::string(c.what).find("another user") != std::string::npos;
        if (other_user && ::geteuid() != 0) {
            std::printf("skipped \"%s\": needs root to act as another user\n", c.what);
            continue;
        }
        std::ofstream(victim) << "kept\n";
        const fs::path home = fs::path(open_root) / ("state" + std::to_string(++n));
        fs::create_directories(home);
        ::chmod(home.c_str(), 01777);
        ::setenv("XDG_STATE_HOME", home.c_str(), 1);
        const fs::path folder = home / "axiotune";
        ASSERT_TRUE(c.prepare(folder)) << c.what;

        CapturedStderr said;
        std::atomic<bool> logged{false};
        std::thread writer([&] {
            gstatesvc::log_line("first line", false);
            gstatesvc::log_line("second line", false);
            logged = true;
        });
        const auto until = std::chrono::steady_clock::now() + 5s;
        while (!logged && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(1ms);
        EXPECT_TRUE(logged) << c.what << ": the log lines hung";
        // A writer held in its open is let go by a reader of the pipe.
        const int reader = logged ? -1 : ::open((folder / "gstatesvc.log").c_str(), O_RDONLY | O_NONBLOCK);
        writer.join();
        if (reader >= 0) ::close(reader);
        said.Stop();

        std::ifstream in(victim);
        const std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(content, "kept\n") << c.what;
        // (A pipe is not read: that would wait for a writer.)
        const std::string second = fs::is_regular_file(folder / "gstatesvc.log")
                                       ? line_with(folder / "gstatesvc.log", "gstatesvc: second line")
                                       : std::string();
        struct stat st {};
        if (c.logged) {
            EXPECT_NE(second, "") << c.what;
            ASSERT_EQ(::stat(folder.c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 0777, 0700u) << c.what;
        } else {
            EXPECT_EQ(second, "") << c.what;
            EXPECT_NE(said.LineStartingWith("gstatesvc: writes no log: "), "") << c.what;
        }
        ::unlink((folder / "gstatesvc.log").c_str());
    }
    std::error_code ignored;
    fs::remove_all(open_root, ignored);
}

// Without XDG_STATE_HOME and HOME the log goes to a folder of the user's own
// in the temporary folder, axiotune-<uid>: each user has a log, and what
// another user put at a user's name is refused, said for what it is.
TEST(ServiceLog, WithoutAStateHomeEachUserLogsInAFolderOfTheirOwn) {
    namespace fs = std::filesystem;
    constexpr uid_t kOtherUser = 65534;
    char open_root[] = "/tmp/gstatesvc-tmp-XXXXXX";
    ASSERT_NE(::mkdtemp(open_root), nullptr);
    ::chmod(open_root, 01777);   // as /tmp
    const fs::path tmp = open_root;
    // The environment as the test found it, again at the end.
    struct Kept {
        std::vector<std::pair<std::string, std::optional<std::string>>> values;
        Kept() {
            for (const char* name : {"XDG_STATE_HOME", "HOME", "TMPDIR"}) {
                const char* value = std::getenv(name);
                values.emplace_back(name, value != nullptr ? std::optional<std::string>(value) : std::nullopt);
            }
        }
        ~Kept() {
            for (const auto& [name, value] : values)
                value ? ::setenv(name.c_str(), value->c_str(), 1) : ::unsetenv(name.c_str());
        }
    } kept;
    ::unsetenv("XDG_STATE_HOME");
    ::unsetenv("HOME");
    ::setenv("TMPDIR", open_root, 1);
    const fs::path mine = tmp / ("axiotune-" + std::to_string(::getuid()));
    const auto line_said = [](const fs::path& folder, const std::string& text) {
        return line_with(folder / "gstatesvc.log", "gstatesvc: " + text);
    };

    gstatesvc::log_line("the user's line", false);
    EXPECT_NE(line_said(mine, "the user's line"), "");
    struct stat st {};
    ASSERT_EQ(::stat(mine.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    const bool root = ::geteuid() == 0;
    if (root) {
        const fs::path others = tmp / ("axiotune-" + std::to_string(kOtherUser));
        EXPECT_TRUE(as_other_user([] {
            gstatesvc::log_line("the other user's line", false);
            return true;
        }));
        EXPECT_NE(line_said(others, "the other user's line"), "") << "a second user has a log too";
        EXPECT_EQ(line_said(mine, "the other user's line"), "");
    } else {
        std::printf("not checked that a second user has a log: needs root to act as another user\n");
    }

    // What another user could put at a user's name first: a link, or a
    // folder of their own, which the user may not even open. Each is refused
    // and said for what it is.
    const fs::path victim = tmp / "victim";
    struct Case {
        const char* what;
        uid_t user;                                          // who logs
        std::function<bool(const fs::path& folder)> plant;   // as this test's user
        const char* said;
        bool a_link;
    };
    const Case cases[] = {
        {"a link", ::geteuid(), [&](const fs::path& folder) { return ::symlink(victim.c_str(), folder.c_str()) == 0; },
         " is a link, which is not followed", true},
        {"another user's folder", kOtherUser, [](const fs::path& folder) { return ::mkdir(folder.c_str(), 0700) == 0; },
         " is not this user's folder: another user may have made it", false},
    };
    for (const Case& c : cases) {
        const bool as_other = c.user != ::geteuid();
        if (as_other && !root) {
            std::printf("skipped \"%s\": needs root to act as another user\n", c.what);
            continue;
        }
        const fs::path folder = tmp / ("axiotune-" + std::to_string(c.user));
        fs::remove_all(folder);
        fs::create_directory(victim);
        ASSERT_TRUE(c.plant(folder)) << c.what;
        const auto log = [&] {
            gstatesvc::log_line(std::string("a line past ") + c.what, false);
            return true;
        };
        CapturedStderr said;
        if (as_other) EXPECT_TRUE(as_other_user(log)) << c.what;
        else log();
        said.Stop();
        EXPECT_EQ(line_said(victim, "a line past"), "") << c.what;
        EXPECT_EQ(line_said(folder, "a line past"), "") << c.what;
        const std::string why = said.LineStartingWith("gstatesvc: writes no log: ");
        EXPECT_NE(why.find(folder.string() + c.said), std::string::npos) << c.what << ": " << why;
        EXPECT_EQ(why.find("link") != std::string::npos, c.a_link) << c.what << ": " << why;
        fs::remove_all(victim);
        fs::remove_all(folder);
    }
    std::error_code ignored;
    fs::remove_all(tmp, ignored);
}
