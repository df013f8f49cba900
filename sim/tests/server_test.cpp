// ncsim's local server under clients that misbehave: each is served without
// waiting on the others, no request holds the NC for long, and what a client
// holds is bounded and given back when it leaves.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <csignal>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <spawn.h>
#include <sys/wait.h>
#include <sys/stat.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "ncwire/codes.h"
#include "ncwire/wire.h"
#include "sim/nc.h"
#include "sim/server.h"
#include "sim/zpk_server.h"
#include "sim/tests/ncsim_process.h"
#include "sim/tests/sim_test_util.h"

extern char** environ;

namespace {

using sim::Server;
namespace wire = sim::wire;

// Longer than any answer takes here, far shorter than what one stalled client
// used to hold every other client for.
constexpr int kPromptMs = 3000;
// A user other than the test's, for what another local user may do.
constexpr uid_t kOtherUser = 65534;

int connect_raw(const std::string& path) {
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path.c_str());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

class ServedNc : public ::testing::Test {
protected:
    ServedNc() : nc(spec()), server(nc) {}
    static sim::MachineSpec spec() {
        auto s = simtest::machine();
        s.auto_operator = false;
        return s;
    }
    void SetUp() override {
        path = std::string(std::getenv("AXIOTUNE_SCRATCH_DIR")) + "/srv.sock";
        std::string error;
        ASSERT_TRUE(server.start(path, error)) << error;
    }
    void TearDown() override {
        server.stop();
        for (int fd : raw) ::close(fd);
    }
    // One exchange on a connection of its own; the reply's status, or nothing.
    std::optional<std::int32_t> ask(wire::Client& client, const wire::Writer& request, wire::Reader* out = nullptr) {
        std::string reply;
        if (!client.transact(request.frame(), reply, kPromptMs)) return std::nullopt;
        wire::Reader r(reply);
        if (out) *out = r;
        return r.status();
    }
    std::optional<std::int32_t> ask(const wire::Writer& request) {
        wire::Client client(path);
        return ask(client, request);
    }
    bool status_answered() { return ask(wire::Writer(wire::kStatus).i32(1)) == sim::kOk; }
    int open_raw() {
        const int fd = connect_raw(path);
        if (fd >= 0) raw.push_back(fd);
        return fd;
    }

    sim::Nc nc;
    Server server;
    std::string path;
    std::vector<int> raw;
};

TEST_F(ServedNc, AClientDrippingAFrameDoesNotHoldTheOthers) {
    const int dripper = open_raw();
    ASSERT_GE(dripper, 0);
    const std::string frame = wire::Writer(wire::kStatus).i32(1).frame();
    std::atomic<bool> done{false};
    std::thread drip([&] {
        // One byte at a time, each just inside what a blocking read would wait for.
        for (std::size_t i = 0; i + 1 < frame.size() && !done; ++i) {
            ::send(dripper, frame.data() + i, 1, MSG_NOSIGNAL);
            for (int k = 0; k < 15 && !done; ++k) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(status_answered()) << "request " << i;
    done = true;
    drip.join();
}

TEST_F(ServedNc, ClientsThatNeverReadTheirRepliesDoNotHoldTheOthers) {
    // Replies large enough to fill each never-reading client's socket.
    ASSERT_EQ(nc.put_file("M01:\\PRG\\USER\\1", std::string(30000, 'G')), sim::kOk);
    const std::string request = wire::Writer(wire::kGetFile).bytes("M01:\\PRG\\USER\\1").frame();
    for (int c = 0; c < 20; ++c) {
        const int fd = open_raw();
        ASSERT_GE(fd, 0);
        for (int i = 0; i < 40; ++i) {
            if (::send(fd, request.data(), request.size(), MSG_NOSIGNAL | MSG_DONTWAIT) < 0) break;
        }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(status_answered()) << "request " << i;
}

TEST_F(ServedNc, AFullServerClosesTheLongestIdleClientForANewOne) {
    wire::Client first(path);
    ASSERT_EQ(ask(first, wire::Writer(wire::kStatus).i32(1)), sim::kOk);
    for (std::size_t i = 0; i < Server::kMaxClients + 8; ++i) ASSERT_GE(open_raw(), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_TRUE(status_answered()) << "a new client is served while the table is full";
    // The first client was idle longest: its connection was closed, and it connects anew.
    EXPECT_EQ(ask(first, wire::Writer(wire::kStatus).i32(1)), std::nullopt);
    EXPECT_EQ(ask(first, wire::Writer(wire::kStatus).i32(1)), sim::kOk);
}

// A flood above the cap closes idle clients and strangers for the newcomers,
// never a client whose request is under way; with only such clients left,
// the newcomer is refused.
TEST_F(ServedNc, AFloodAboveTheCapLeavesARequestInFlightAlone) {
    const std::string frame = wire::Writer(wire::kStatus).i32(1).frame();
    const auto rest = static_cast<ssize_t>(frame.size() - 10);
    auto read_reply = [](int fd) {
        unsigned char length[2];
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, kPromptMs) != 1 || ::recv(fd, length, 2, MSG_WAITALL) != 2) return false;
        std::string body(static_cast<std::size_t>(length[0] | length[1] << 8), '\0');
        return ::recv(fd, body.data(), body.size(), MSG_WAITALL) == static_cast<ssize_t>(body.size());
    };
    // A client: one request answered, and the first bytes of the next.
    auto start_second_request = [&](int fd) {
        return ::send(fd, frame.data(), frame.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(frame.size()) &&
               read_reply(fd) && ::send(fd, frame.data(), 10, MSG_NOSIGNAL) == 10;
    };
    auto finish_request = [&](int fd) {
        return ::send(fd, frame.data() + 10, static_cast<std::size_t>(rest), MSG_NOSIGNAL) == rest && read_reply(fd);
    };
    const int established = open_raw();
    ASSERT_TRUE(start_second_request(established));
    for (std::size_t i = 0; i < Server::kMaxClients + 8; ++i) {
        const int stranger = open_raw();
        ASSERT_GE(stranger, 0);
        if (i % 2 == 0) {
            ASSERT_EQ(::send(stranger, frame.data(), 10, MSG_NOSIGNAL), 10);
        }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_TRUE(status_answered()) << "idle connections and strangers give way to a newcomer";
    EXPECT_TRUE(finish_request(established)) << "the request in flight was answered";

    for (int fd : raw) ::close(fd);
    raw.clear();
    for (std::size_t i = 0; i < Server::kMaxClients; ++i) ASSERT_TRUE(start_second_request(open_raw()));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(status_answered()) << "every client is mid-request: the newcomer is refused";
    EXPECT_TRUE(finish_request(raw.front()));
}

TEST(ServerAtTheDescriptorLimit, ClosesTheLongestIdleClientSoThatANewOneIsServed) {
    const std::string path = std::string(std::getenv("AXIOTUNE_SCRATCH_DIR")) + "/limit.sock";
    ::unlink(path.c_str());
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // A server with a few descriptors to spare once it listens.
        sim::Nc nc(simtest::machine());
        Server server(nc);
        std::string error;
        if (!server.start(path, error)) ::_exit(1);
        const rlimit few{32, 32};
        ::setrlimit(RLIMIT_NOFILE, &few);
        [[maybe_unused]] const auto n = ::write(ready[1], "x", 1);
        for (;;) ::pause();
    }
    char c = 0;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    std::vector<int> idle;
    for (int i = 0; i < 40; ++i) idle.push_back(connect_raw(path));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    std::string reply;
    {
        wire::Client client(path);
        EXPECT_TRUE(client.transact(wire::Writer(wire::kStatus).i32(1).frame(), reply, kPromptMs));
    }
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    for (int fd : idle) ::close(fd);
    ::close(ready[0]);
    ::close(ready[1]);
}

// Each row: a request whose work is bounded, and what it answers.
struct BoundCase {
    const char* name;
    wire::Command command;
    std::int64_t ticks;
    std::int32_t status;
    long long advanced;  // simulated ticks the request moved the clock by
};

void PrintTo(const BoundCase& c, std::ostream* os) { *os << c.name; }

class RequestWork : public ServedNc, public ::testing::WithParamInterface<BoundCase> {};

TEST_P(RequestWork, IsBoundedAndAnsweredPromptly) {
    const auto& c = GetParam();
    const long long before = nc.now();
    EXPECT_EQ(ask(wire::Writer(c.command).i64(c.ticks)), c.status);
    EXPECT_EQ(nc.now() - before, c.advanced);
    EXPECT_TRUE(status_answered());
}

INSTANTIATE_TEST_SUITE_P(Requests, RequestWork, ::testing::Values(
    BoundCase{"AdvanceAtTheBound", wire::kAdvance, Server::kMaxTicksPerRequest, sim::kOk, Server::kMaxTicksPerRequest},
    BoundCase{"AdvanceOfABillionTicks", wire::kAdvance, 1000000000, sim::kBadArgument, 0},
    BoundCase{"AdvanceBackwards", wire::kAdvance, -5, sim::kBadArgument, 0},
    BoundCase{"RunUntilIdleWhenIdle", wire::kRunUntilIdle, Server::kMaxTicksPerRequest, sim::kOk, 0},
    BoundCase{"RunUntilIdleOfABillionTicks", wire::kRunUntilIdle, 1000000000, sim::kBadArgument, 0},
    BoundCase{"EmergencyAfterStartAtTheBound", wire::kEmergencyAfterStart, Server::kMaxFaultDelayTicks, sim::kOk, 0},
    BoundCase{"EmergencyAfterStartPastTheBound", wire::kEmergencyAfterStart, Server::kMaxFaultDelayTicks + 1,
              sim::kBadArgument, 0},
    BoundCase{"ResetAfterStartOfTheLargestCount", wire::kResetAfterStart, INT64_MAX, sim::kBadArgument, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// A child process that is killed when the test leaves it running, also on a failed assertion.
struct ChildProcess {
    pid_t pid = 0;
    ~ChildProcess() {
        if (pid <= 0) return;
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
    // The exit status once it has ended within the time, or nothing.
    std::optional<int> wait_for(int milliseconds) {
        int status = 0;
        for (int waited = 0; waited <= milliseconds; waited += 10) {
            if (::waitpid(pid, &status, WNOHANG) == pid) {
                pid = 0;
                return status;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return std::nullopt;
    }
};

// ncsim as its own process: a request for endless work is refused, and a
// SIGTERM right after the longest request it takes ends the process at once.
TEST(NcsimProcess, RefusesEndlessWorkAndStopsPromptlyOnSigterm) {
    const std::string dir = std::getenv("AXIOTUNE_SCRATCH_DIR");
    const std::string sock = dir + "/ncsim-stop.sock";
    std::vector<std::string> args{NCSIM_PROGRAM, "--machine", dir + "/stop.ini", "--socket", sock, "--scale", "0"};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    ChildProcess ncsim;
    ASSERT_EQ(::posix_spawn(&ncsim.pid, NCSIM_PROGRAM, nullptr, nullptr, argv.data(), environ), 0);
    wire::Client client(sock);
    std::string reply;
    // Starting may take long on a loaded machine or a sanitized build; it is not what is measured.
    bool up = false;
    for (int i = 0; i < 1500 && !up; ++i) {
        up = client.transact(wire::Writer(wire::kStatus).i32(1).frame(), reply, kPromptMs);
        if (!up) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_TRUE(up) << "ncsim did not start";
    ASSERT_TRUE(client.transact(wire::Writer(wire::kAdvance).i64(1000000000).frame(), reply, kPromptMs));
    EXPECT_EQ(wire::Reader(reply).status(), sim::kBadArgument);
    ASSERT_TRUE(client.transact(wire::Writer(wire::kAdvance).i64(Server::kMaxTicksPerRequest).frame(), reply, kPromptMs));
    // Far longer than stopping takes, even loaded; far shorter than the work a billion ticks would be.
    constexpr int kStopMs = 10000;
    ::kill(ncsim.pid, SIGTERM);
    const auto status = ncsim.wait_for(kStopMs);
    ASSERT_TRUE(status.has_value()) << "ncsim ended on SIGTERM";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
}

TEST_F(ServedNc, AClientHoldsABoundedNumberOfHandlesAndGivesThemBackWhenItLeaves) {
    const std::string file = "M01:\\PRG\\USER\\7";
    ASSERT_EQ(nc.put_file(file, std::string(1000, 'X')), sim::kOk);
    {
        wire::Client holder(path);
        for (std::size_t i = 0; i < Server::kMaxHandlesPerClient; ++i) {
            ASSERT_EQ(ask(holder, wire::Writer(wire::kOpenFile).bytes(file)), sim::kOk) << "handle " << i;
        }
        EXPECT_EQ(ask(holder, wire::Writer(wire::kOpenFile).bytes(file)), sim::kNoHandle);
        EXPECT_EQ(ask(holder, wire::Writer(wire::kOpenDirectory).bytes("M01:\\PRG\\USER\\")), sim::kNoHandle);
        // A file being written when its client leaves.
        wire::Client writer(path);
        wire::Reader created{std::string()};
        ASSERT_EQ(ask(writer, wire::Writer(wire::kCreateFile).bytes("M01:\\PRG\\USER\\8"), &created), sim::kOk);
        const std::int32_t handle = created.i32();
        ASSERT_EQ(ask(writer, wire::Writer(wire::kWriteFile).i32(handle).bytes("G04 X1")), sim::kOk);
        EXPECT_EQ(nc.remove_file(file), sim::kFileBusy) << "held open";
    }
    // The server notices both have gone at its next look at their sockets.
    for (int i = 0; i < 50 && nc.remove_file(file) == sim::kFileBusy; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_FALSE(nc.get_file(file)) << "every handle of the gone client was closed, so the file could go";
    EXPECT_FALSE(nc.get_file("M01:\\PRG\\USER\\8")) << "a half-written file is not committed";
}

TEST(ServedTcpController, AnItemAddressedWithAPartSystemThatIsNotThereIsAnsweredAndServingGoesOn) {
    sim::Nc nc(simtest::machine(1));
    Server server(nc);
    const std::string path = std::string(std::getenv("AXIOTUNE_SCRATCH_DIR")) + "/tcp-nc.sock";
    std::string error;
    ASSERT_TRUE(server.start(path, error)) << error;
    wire::Client client(path);
    std::string reply;
    // Axis items addressed with part systems no machine has, the last as a fuzzer found it.
    for (const int system : {-1, -7, 1000, -1006630400}) {
        for (const int type : {3, 6422528}) {
            const auto request = wire::Writer(wire::kGetData).i32(system).i32(14).i32(2).i32(0).i32(type);
            EXPECT_TRUE(client.transact(request.frame(), reply, kPromptMs)) << "system " << system << ", type " << type;
        }
    }
    EXPECT_TRUE(client.transact(wire::Writer(wire::kStatus).i32(1).frame(), reply, kPromptMs));
}

TEST_F(ServedNc, AClosedHandleIsFreeForTheNextOpen) {
    const std::string file = "M01:\\PRG\\USER\\7";
    ASSERT_EQ(nc.put_file(file, "%"), sim::kOk);
    wire::Client client(path);
    for (std::size_t i = 0; i < Server::kMaxHandlesPerClient + 4; ++i) {
        wire::Reader opened{std::string()};
        ASSERT_EQ(ask(client, wire::Writer(wire::kOpenFile).bytes(file), &opened), sim::kOk) << "open " << i;
        ASSERT_EQ(ask(client, wire::Writer(wire::kCloseFile).i32(opened.i32())), sim::kOk);
    }
}

// The socket's folder outside XDG_RUNTIME_DIR has a name another user can
// guess and take first: it is used only as a real folder of this user's that
// no one else may enter, made so when it is missing.
TEST(PrivateSocketFolder, IsMadeTheUsersAloneAndRefusedWhenAnotherCouldHaveMadeOrEnterIt) {
    namespace fs = std::filesystem;
    const fs::path root = fs::path(std::getenv("AXIOTUNE_SCRATCH_DIR")) / "socket-folders";
    fs::remove_all(root);
    fs::create_directories(root);
    const fs::path own = root / "own";
    fs::create_directory(own);
    fs::permissions(own, fs::perms::owner_all, fs::perm_options::replace);
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> make;  // what stands at the name first; none: nothing
        bool taken;
    };
    const Case cases[] = {
        {"missing", nullptr, true},
        {"the user's, 0700", [](const fs::path& p) { ::mkdir(p.c_str(), 0700); }, true},
        {"open to the group and others",
         [](const fs::path& p) {
             ::mkdir(p.c_str(), 0700);
             ::chmod(p.c_str(), 0755);
         },
         false},
        {"a link to a folder of the user's", [&own](const fs::path& p) { fs::create_directory_symlink(own, p); },
         false},
        {"a file", [](const fs::path& p) { std::ofstream(p) << "x"; }, false},
        {"another user's",
         [](const fs::path& p) {
             ::mkdir(p.c_str(), 0700);
             if (::getuid() == 0) [[maybe_unused]]
                 const int r = ::chown(p.c_str(), kOtherUser, kOtherUser);
         },
         ::getuid() != 0},  // only root can give a folder away
    };
    int n = 0;
    for (const Case& c : cases) {
        const fs::path folder = root / ("folder" + std::to_string(n++));
        if (c.make) c.make(folder);
        std::string error;
        EXPECT_EQ(wire::make_private_folder(folder.string(), error), c.taken) << c.what << ": " << error;
        if (!c.taken) {
            EXPECT_NE(error.find(folder.string()), std::string::npos) << c.what << ": the reason names it";
            continue;
        }
        struct stat st {};
        ASSERT_EQ(::lstat(folder.c_str(), &st), 0) << c.what;
        EXPECT_TRUE(S_ISDIR(st.st_mode)) << c.what;
        EXPECT_EQ(st.st_mode & 07777, 0700u) << c.what;
    }
}

// A server of another user on the socket's name (one that took the name
// first) is not talked to: the client checks the server's user as the
// server checks the client's.
TEST(ServerOfAnotherUser, IsNotTalkedTo) {
    if (::getuid() != 0) GTEST_SKIP() << "only root can serve as another user here";
    namespace fs = std::filesystem;
    const fs::path folder = fs::path(std::getenv("AXIOTUNE_SCRATCH_DIR")) / "impostor";
    fs::create_directories(folder);
    const std::string path = (folder / "nc.sock").string();
    ::unlink(path.c_str());
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    ChildProcess impostor;
    impostor.pid = ::fork();
    ASSERT_GE(impostor.pid, 0);
    if (impostor.pid == 0) {
        // Answers every request with success, as a server that wants to be
        // believed. It binds first (the scratch folder is the test's), and
        // listens as the other user: the user a client sees is the listener's.
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path.c_str());
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        if (::bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) ::_exit(1);
        if (::setgid(kOtherUser) != 0 || ::setuid(kOtherUser) != 0 || ::listen(fd, 4) != 0) ::_exit(1);
        [[maybe_unused]] const auto w = ::write(ready[1], "r", 1);
        for (;;) {
            const int c = ::accept(fd, nullptr, nullptr);
            std::string request;
            while (c >= 0 && wire::receive_frame(c, request, kPromptMs))
                wire::send_frame(c, wire::Writer::reply(wire::Reader(request).command(), 0).frame(), kPromptMs);
            ::close(c);
        }
    }
    ::close(ready[1]);
    char c = 0;
    ASSERT_EQ(::read(ready[0], &c, 1), 1) << "the other user's server listens";
    wire::Client client(path);
    std::string reply;
    EXPECT_FALSE(client.transact(wire::Writer(wire::kStatus).i32(1).frame(), reply, kPromptMs));
    ::close(ready[0]);
}

// The TCP controller's ports take writes from anyone who reaches them, as a
// real controller's do on its network: the simulated one is reached on
// loopback only, never on an address another machine could use.
TEST(ServedTcpController, ListensOnLoopbackOnly) {
    sim::Nc nc(simtest::machine(1));
    sim::ZpkServer tcp(nc);
    constexpr int kConfiguredPort = 64758;
    for (const char* address : {"0.0.0.0", "192.168.0.10", "10.0.0.1", "not an address"}) {
        std::string error;
        EXPECT_FALSE(tcp.start(kConfiguredPort, error, address)) << address;
        EXPECT_NE(error.find("loopback"), std::string::npos) << address << ": " << error;
    }
}

}  // namespace

// An ncsim that has answered once may be ended at once, and that end saves
// what it holds: its SIGTERM handling is in place before its first answer.
TEST(NcsimProcess, AStopRightAfterItsFirstAnswerSavesItsState) {
    const std::string dir = std::getenv("AXIOTUNE_SCRATCH_DIR");
    constexpr int kRounds = 12;
    for (int round = 0; round < kRounds; ++round) {
        simtest::NcsimProcess ncsim(dir + "/first-stop.ini", dir + "/ncsim-first-stop.sock");
        std::filesystem::remove(dir + "/first-stop.ini.state");
        ASSERT_TRUE(ncsim.start()) << round;
        ncsim.stop();
        EXPECT_NE(ncsim.state_file().find("[System1]"), std::string::npos) << "round " << round;
    }
}
