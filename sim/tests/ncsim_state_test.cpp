// What ncsim keeps across a kill, as the library and the tools reach it: a
// write it cannot save is refused and taken back, so that what it answered is
// what comes back after a SIGKILL; and its state and log stay in places of its
// user's own, whatever another local user put in their way.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "ncwire/codes.h"
#include "ncwire/wire.h"
#include "sim/machine.h"
#include "sim/servo_axis.h"
#include "sim/state_place.h"
#include "sim/tests/ncsim_process.h"
#include "sim/tests/small_file_system.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
namespace wire = sim::wire;

constexpr int kReplyMs = 10000;
// A servo parameter as the library addresses it on controller type 0: axis
// field serial + 1, major class 96, minor the parameter number, 16 bits.
constexpr int kServoMajor = 96;
constexpr int kServoType = 2;

fs::path scratch() { return fs::path(std::getenv("AXIOTUNE_SCRATCH_DIR")); }

std::string read_text(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A servo parameter of the first axis written over the local socket as the
// library writes it; the NC's answer, or nothing when it did not answer.
std::optional<std::int32_t> write_servo(const std::string& socket, int number, long long value) {
    wire::Client client(socket);
    std::string reply;
    const auto request = wire::Writer(wire::kSetData)
                             .i32(0)
                             .i32(1)
                             .i32(kServoMajor)
                             .i32(number)
                             .i32(kServoType)
                             .i32(0)
                             .i64(value)
                             .bytes({});
    if (!client.transact(request.frame(), reply, kReplyMs)) return std::nullopt;
    return wire::Reader(reply).status();
}

std::optional<long long> read_servo(const std::string& socket, int number) {
    wire::Client client(socket);
    std::string reply;
    const auto request = wire::Writer(wire::kGetData).i32(0).i32(1).i32(kServoMajor).i32(number).i32(kServoType);
    if (!client.transact(request.frame(), reply, kReplyMs)) return std::nullopt;
    wire::Reader r(reply);
    if (r.status() != sim::kOk) return std::nullopt;
    r.i32();  // a number, not a text
    return r.i64();
}

// On a full disk ncsim cannot save a parameter it is asked to change: it
// refuses the write and keeps the value it had, so that a kill right after
// loses nothing it acknowledged; once there is room again writes are kept.
TEST(NcsimOnAFullDisk, RefusesAWriteItCannotSaveSoThatAfterAKillTheNcHoldsWhatItAnswered) {
    if (::getuid() != 0) GTEST_SKIP() << "a full file system needs root here, to mount a small tmpfs";
    const fs::path disk = scratch() / "small-disk";
    simtest::SmallFileSystem small(disk);
    if (!small.mounted()) GTEST_SKIP() << "cannot mount a small tmpfs at " << disk << ": " << small.why();
    const fs::path machine = disk / "ncsim.ini";  // ncsim writes the default machine there
    const std::string socket = (scratch() / "small-disk.sock").string();
    simtest::NcsimProcess ncsim(machine, socket);
    ASSERT_TRUE(ncsim.start());
    ASSERT_EQ(write_servo(socket, sim::sv::PGN1, 33), sim::kOk);

    ASSERT_TRUE(small.fill(disk / "filler"));
    const auto refused = write_servo(socket, sim::sv::PGN1, 77);
    ASSERT_TRUE(refused.has_value()) << "the NC answers";
    EXPECT_EQ(*refused, sim::kRefused) << "a write the NC cannot keep is refused";
    EXPECT_EQ(read_servo(socket, sim::sv::PGN1), 33) << "and taken back at once";
    EXPECT_NE(read_text(machine.string() + ".out").find("cannot save the NC's state"), std::string::npos)
        << "ncsim says why";

    ncsim.kill();
    fs::remove(disk / "filler");
    ASSERT_TRUE(ncsim.start());
    EXPECT_EQ(read_servo(socket, sim::sv::PGN1), 33) << "after the kill: the value the NC answered for";

    // With room again the same write is kept across a kill.
    ASSERT_EQ(write_servo(socket, sim::sv::PGN1, 77), sim::kOk);
    ncsim.kill();
    ASSERT_TRUE(ncsim.start());
    EXPECT_EQ(read_servo(socket, sim::sv::PGN1), 77);
}

// Another local user against ncsim's state folder, as installed: the
// machine file in a folder ncsim cannot write, and neither HOME nor
// XDG_STATE_HOME set, so that the state and the log go to the temporary
// folder every user shares. Run as root, the NC runs as one user made up for
// it and the other user plants as another; otherwise both are the test's own
// user, and only what that user can plant is tried.
class AnotherLocalUser : public ::testing::Test {
protected:
    static constexpr uid_t kVictimAsRoot = 65533;
    static constexpr uid_t kOtherAsRoot = 65534;
    // How long a start may take on a loaded machine.
    static constexpr std::chrono::seconds kBound{20};

    void SetUp() override {
        as_root = ::getuid() == 0;
        victim = as_root ? kVictimAsRoot : ::getuid();
        other = as_root ? kOtherAsRoot : ::getuid();
        // A folder every user can reach (the scratch folder is the test's alone).
        std::string pattern = "/tmp/axiotune-test-" + std::to_string(::getpid()) + "-users-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        base = pattern;
        ::chmod(base.c_str(), 0755);
        tmp = base / "tmp";
        fs::create_directory(tmp);
        ::chmod(tmp.c_str(), 01777);  // as /tmp
        const fs::path machines = base / "machines";
        fs::create_directory(machines);
        // ncsim and the libraries of its own, where the victim can run them: the
        // build folder may be one that only its owner can enter.
        program = base / "bin" / "ncsim";
        fs::create_directory(program.parent_path());
        const fs::path built = fs::path(NCSIM_PROGRAM).parent_path();
        for (const char* file : {"ncsim", "libNcSim.so", "libPlatform.so"}) {
            fs::copy_file(built / file, program.parent_path() / file);
            ::chmod((program.parent_path() / file).c_str(), 0755);
        }
        ::chmod(program.parent_path().c_str(), 0755);
        machine = machines / "ncsim.ini";
        std::ofstream(machine) << sim::default_machine_text();
        ::chmod(machine.c_str(), 0644);
        ::chmod(machines.c_str(), 0555);  // as installed: ncsim cannot write there
        folder = tmp / ("axiotune-ncsim-" + std::to_string(victim));
        place = sim::state_place(machine, false, folder);
        // A file of the victim's that the other user would have ncsim overwrite or append to.
        victim_file = base / "victims-notes.txt";
        ASSERT_TRUE(as_user(victim, [this] {
            std::ofstream(victim_file) << "a file of the victim's own, which nothing but the victim writes\n";
        }));
        notes = read_text(victim_file);
    }
    void TearDown() override {
        // A background ncsim that started where it should have refused: ended by its id.
        if (std::FILE* found = ::popen(("pgrep -f -- '--machine " + machine.string() + "'").c_str(), "r")) {
            for (long pid = 0; std::fscanf(found, "%ld", &pid) == 1;) ::kill(static_cast<pid_t>(pid), SIGKILL);
            ::pclose(found);
        }
        ::chmod((base / "machines").c_str(), 0755);
        std::error_code ignored;
        fs::remove_all(base, ignored);
    }

    // Runs what as the user (in a child process); true when it succeeded.
    bool as_user(uid_t uid, const std::function<void()>& what) const {
        const pid_t pid = ::fork();
        if (pid == 0) {
            if (uid != ::getuid() && (::setgroups(0, nullptr) != 0 || ::setgid(uid) != 0 || ::setuid(uid) != 0))
                ::_exit(1);
            what();
            ::_exit(0);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

    // Starts ncsim as the victim, with the environment of an installed copy;
    // what it says goes to out.
    pid_t start_ncsim(const std::vector<std::string>& options) {
        std::vector<std::string> args = {program.string(),
                                         "--scale",
                                         "0",
                                         "--machine",
                                         machine.string(),
                                         "--socket",
                                         (tmp / ("nc-" + std::to_string(++starts) + ".sock")).string()};
        args.insert(args.end(), options.begin(), options.end());
        std::vector<std::string> env = {"TMPDIR=" + tmp.string(), "LD_LIBRARY_PATH=" + program.parent_path().string()};
        for (char** e = environ; *e; ++e) {
            const std::string v = *e;
            if (v.rfind("HOME=", 0) != 0 && v.rfind("XDG_STATE_HOME=", 0) != 0 && v.rfind("TMPDIR=", 0) != 0 &&
                v.rfind("LD_LIBRARY_PATH=", 0) != 0)
                env.push_back(v);
        }
        out = base / ("ncsim-" + std::to_string(starts) + ".out");
        const pid_t pid = ::fork();
        if (pid == 0) {
            const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            ::dup2(fd, 1);
            ::dup2(fd, 2);
            if (victim != ::getuid() &&
                (::setgroups(0, nullptr) != 0 || ::setgid(victim) != 0 || ::setuid(victim) != 0))
                ::_exit(126);
            std::vector<char*> argv, envp;
            for (std::string& a : args) argv.push_back(a.data());
            for (std::string& e : env) envp.push_back(e.data());
            argv.push_back(nullptr);
            envp.push_back(nullptr);
            ::execve(program.c_str(), argv.data(), envp.data());
            ::_exit(127);
        }
        return pid;
    }
    // ncsim run to its end (a start that fails, or a background start): its
    // exit code; -1 when it did not end within the bound (it serves), and is ended.
    int run_ncsim(const std::vector<std::string>& options) {
        const pid_t pid = start_ncsim(options);
        const auto until = std::chrono::steady_clock::now() + kBound;
        int status = 0;
        while (::waitpid(pid, &status, WNOHANG) != pid) {
            if (std::chrono::steady_clock::now() > until) {
                ::kill(pid, SIGKILL);
                ::waitpid(pid, &status, 0);
                return -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // ncsim started in the foreground until it serves, then ended as a user
    // ends it (it saves its state); false when it never served.
    bool serve_and_stop() {
        const pid_t pid = start_ncsim({});
        const auto until = std::chrono::steady_clock::now() + kBound;
        bool serving = false;
        while (!serving && std::chrono::steady_clock::now() < until) {
            serving = read_text(out).find("ncsim: serving") != std::string::npos;
            int status = 0;
            if (!serving && ::waitpid(pid, &status, WNOHANG) == pid) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ::kill(pid, SIGTERM);
        int status = 0;
        ::waitpid(pid, &status, 0);
        return serving;
    }
    // The victim's folder as an earlier, careless start left it: the victim's, open to all.
    void open_folder_of_the_victims() {
        ASSERT_TRUE(as_user(victim, [this] {
            ::mkdir(folder.c_str(), 0700);
            ::chmod(folder.c_str(), 0777);
        }));
    }
    std::string said() const { return read_text(out); }

    bool as_root = false;
    uid_t victim = 0, other = 0;
    fs::path base, tmp, program, machine, folder, victim_file, out;
    sim::StatePlace place;
    std::string notes;
    int starts = 0;
};

TEST_F(AnotherLocalUser, WhoMakesTheStateFolderFirstWithAStateInItIsRefusedAndNothingOfTheirsIsLoaded) {
    if (!as_root) GTEST_SKIP() << "only root can plant a folder as another user here";
    ASSERT_TRUE(as_user(other, [this] {
        ::mkdir(folder.c_str(), 0777);
        ::chmod(folder.c_str(), 0777);
        std::ofstream(place.state) << "[Axis1]\r\nSV3=99\r\n";
    }));
    EXPECT_EQ(run_ncsim({}), 1) << said();
    EXPECT_NE(said().find(folder.string() + " is another user's"), std::string::npos) << said();
    EXPECT_EQ(run_ncsim({"--daemon"}), 1) << said();
    EXPECT_NE(said().find("another user's"), std::string::npos) << "the background start says it too: " << said();
}

// Links another user put in a folder of the victim's that was left open: the
// victim's ncsim neither appends its log to nor writes its state through what
// they point at; it does not start, and says why.
TEST_F(AnotherLocalUser, ALinkAtTheLogOrTheStateIsNotFollowed) {
    struct Case {
        const char* what;
        fs::path link;
        std::vector<std::string> options;
    };
    const Case cases[] = {
        {"the log", place.log, {"--daemon"}},
        {"the state", place.state, {}},
    };
    for (const Case& c : cases) {
        open_folder_of_the_victims();
        ASSERT_TRUE(as_user(other, [&c, this] { fs::create_symlink(victim_file, c.link); })) << c.what;
        EXPECT_EQ(run_ncsim(c.options), 1) << c.what << ": " << said();
        EXPECT_NE(said().find("is a link, which ncsim does not follow"), std::string::npos) << c.what << ": " << said();
        EXPECT_NE(said().find(c.link.string()), std::string::npos) << c.what << ": names it: " << said();
        EXPECT_EQ(read_text(victim_file), notes) << c.what << ": the file the link points at is untouched";
        struct stat st {};
        ASSERT_EQ(::lstat(folder.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0700u) << c.what << ": the victim's folder is closed to others again";
        fs::remove(c.link);
    }
}

TEST_F(AnotherLocalUser, AStateFileAnotherUserPutInTheVictimsOpenFolderIsNotLoaded) {
    if (!as_root) GTEST_SKIP() << "only root can plant a file as another user here";
    open_folder_of_the_victims();
    ASSERT_TRUE(as_user(other, [this] { std::ofstream(place.state) << "[Axis1]\r\nSV3=99\r\n"; }));
    EXPECT_EQ(run_ncsim({}), 1) << said();
    EXPECT_NE(said().find(place.state.string() + " is another user's file"), std::string::npos) << said();
}

// With nothing in the way the victim's ncsim makes the folder its own and
// keeps its state there, readable by no one else; a state file of its own
// that an older start left open to others is closed again at the next save.
TEST_F(AnotherLocalUser, TheStateFolderIsTheUsersAloneAndTheStateIsWritten0600) {
    ASSERT_TRUE(serve_and_stop()) << said();
    struct stat st {};
    ASSERT_EQ(::lstat(folder.c_str(), &st), 0) << said();
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_uid, victim);
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    ASSERT_EQ(::lstat(place.state.c_str(), &st), 0) << "saved at the stop: " << said();
    EXPECT_EQ(st.st_uid, victim);
    EXPECT_EQ(st.st_mode & 07777, 0600u);

    ASSERT_TRUE(as_user(victim, [this] { ::chmod(place.state.c_str(), 0666); }));
    ASSERT_TRUE(serve_and_stop()) << said();
    ASSERT_EQ(::lstat(place.state.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u) << "an open state file is closed at the next save";
    EXPECT_NE(read_text(place.state).find("[Axis1]"), std::string::npos);
}

}  // namespace
