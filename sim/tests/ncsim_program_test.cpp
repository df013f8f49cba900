// ncsim's command line as a user meets it: its help and version, refused
// options, a background start that fails and one that succeeds, and where it
// keeps its state and log.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <vector>

#include "ncwire/wire.h"
#include "sim/state_place.h"

namespace {

namespace fs = std::filesystem;

struct Outcome {
    // Stays -1 when the command did not exit normally, so such a run matches none of the codes 0,
    // 1 and 2 the tests expect.
    int code = -1;
    std::string out;
    std::string err;
};

// A file that cannot be opened reads as empty text, so a missing log shows up as a failed search
// in the caller and not as an error here.
std::string read_text(const fs::path& file) {
    std::ifstream in(file);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The variable must be set before the tests run: getenv gives null otherwise, and a path cannot be
// built from null.
fs::path scratch() { return fs::path(std::getenv("AXIOTUNE_SCRATCH_DIR")); }

// Runs ncsim with the given arguments (test-made, no quoting needed).
Outcome run_ncsim(const std::vector<std::string>& args) {
    std::string command = NCSIM_PROGRAM;
    for (const std::string& a : args) command += " '" + a + "'";
    // Every run writes the same two files, and the redirections empty them first, so the texts are
    // read into the Outcome before the next run replaces them.
    const fs::path out = scratch() / "ncsim.out";
    const fs::path err = scratch() / "ncsim.err";
    command += " >'" + out.string() + "' 2>'" + err.string() + "'";
    const int status = std::system(command.c_str());
    Outcome outcome;
    // system() returns a wait status, not the exit code: on Linux an exit with 2 arrives as 512,
    // and WEXITSTATUS turns it back into 2.
    outcome.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    outcome.out = read_text(out);
    outcome.err = read_text(err);
    return outcome;
}

TEST(NcsimCommandLine, HelpAndVersionPrintAndSucceedBadOptionsPrintTheUsageAndFailWith2) {
    struct Case {
        std::vector<std::string> args;
        int code;
        const char* out;  // expected in stdout, or null
        const char* err;  // expected in stderr, or null
    };
    const Case cases[] = {
        {{"--help"}, 0, "usage: ncsim", nullptr},
        {{"-h"}, 0, "--version", nullptr},
        {{"--version"}, 0, "ncsim (Axiotune) ", nullptr},
        {{"--bogus"}, 2, nullptr, "unknown option: --bogus"},
        {{"--scale", "abc"}, 2, nullptr, "not a time scale: abc"},
        {{"--scale", "-1"}, 2, nullptr, "not a time scale: -1"},
        {{"--machine"}, 2, nullptr, "a value is missing after: --machine"},
        {{"--socket"}, 2, nullptr, "a value is missing after: --socket"},
    };
    for (const Case& c : cases) {
        const Outcome o = run_ncsim(c.args);
        // Labels a failure with the option and its value if it has one, such as "--scale abc".
        const std::string name = c.args.front() + (c.args.size() > 1 ? " " + c.args[1] : "");
        EXPECT_EQ(o.code, c.code) << name;
        if (c.out != nullptr) {
            EXPECT_NE(o.out.find(c.out), std::string::npos) << name << ": " << o.out;
        }
        if (c.err != nullptr) {
            EXPECT_NE(o.err.find(c.err), std::string::npos) << name << ": " << o.err;
            // A refused option brings the usage on stderr after the reason, while --help prints it
            // on stdout.
            EXPECT_NE(o.err.find("usage: ncsim"), std::string::npos) << name << ": the usage follows";
        }
    }
}

// A background start whose serving fails is a failed command, with the reason
// on stderr, not a success for a process that ends at once.
TEST(NcsimCommandLine, ABackgroundStartThatCannotServeFailsWithTheReason) {
    const fs::path machine = scratch() / "unserved.ini";
    // The socket cannot be made in a folder that does not exist, which is what makes serving fail;
    // the machine file's own folder is writable, so the log can still be written beside it.
    const fs::path socket = scratch() / "no-such-folder" / "ncsim.sock";
    const Outcome o = run_ncsim({"--daemon", "--scale", "0", "--machine", machine.string(), "--socket", socket.string()});
    // 1 is a start that failed, apart from the 2 of a command line that was refused.
    EXPECT_EQ(o.code, 1);
    EXPECT_NE(o.err.find("ncsim: "), std::string::npos) << o.err;
    EXPECT_NE(o.err.find((machine.string() + ".log")), std::string::npos) << "names its log: " << o.err;
    EXPECT_NE(read_text(machine.string() + ".log").find("ncsim: "), std::string::npos) << "the log says why too";
}

TEST(NcsimCommandLine, ABackgroundStartServesAndKeepsItsLogAndStateBesideAWritableMachineFile) {
    const fs::path machine = scratch() / "served.ini";
    const fs::path socket = scratch() / "served.sock";
    // The order of these options matters further down: the process is looked up by exactly this
    // command line.
    const Outcome o = run_ncsim({"--daemon", "--scale", "0", "--machine", machine.string(), "--socket", socket.string()});
    ASSERT_EQ(o.code, 0) << o.err;
    sim::wire::Client client(socket.string());
    std::string reply;
    EXPECT_TRUE(client.transact(sim::wire::Writer(sim::wire::kStatus).i32(1).frame(), reply, 10000));
    // The background process, found by its whole command line.
    const std::string line = std::string(NCSIM_PROGRAM) + " --daemon --scale 0 --machine " + machine.string() +
                             " --socket " + socket.string();
    // With -f the whole command line is compared and with -x it must match from end to end, so the
    // shell that popen starts, whose own command line merely contains this text, is not taken for
    // ncsim.
    std::FILE* pgrep = ::popen(("pgrep -x -f -- '" + line + "'").c_str(), "r");
    ASSERT_NE(pgrep, nullptr);
    long pid = 0;
    // Gives 1 only when a process id was read; with no match the output is empty and fscanf
    // returns EOF. The result is checked after pclose, so the pipe is closed in either case.
    const int found = std::fscanf(pgrep, "%ld", &pid);
    ::pclose(pgrep);
    ASSERT_EQ(found, 1) << "the background ncsim runs";
    // SIGTERM and not SIGKILL, since the state is saved on the way out.
    ASSERT_EQ(::kill(static_cast<pid_t>(pid), SIGTERM), 0);
    const fs::path state = machine.string() + ".state";
    // The background process is not a child of this test, so waitpid cannot wait for it; the state
    // file is polled for instead, for up to 500 times 20 ms, or 10 seconds.
    for (int i = 0; i < 500 && !fs::exists(state); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_TRUE(fs::exists(state)) << "saved beside the machine file when it stops";
    const std::string log = read_text(machine.string() + ".log");
    EXPECT_NE(log.find("serving " + machine.string()), std::string::npos) << log;
}

TEST(NcsimStatePlace, BesideAWritableMachineFileElseInTheUsersStateFolderOnePerMachineFile) {
    struct Case {
        const char* machine;
        bool writable;
        const char* folder;  // the state's folder
    };
    const Case cases[] = {
        {"/opt/at/lib/axiotune/ncsim.ini", true, "/opt/at/lib/axiotune"},
        {"/opt/at/lib/axiotune/ncsim.ini", false, "/state/axiotune/ncsim"},
        {"/opt/at/lib/axiotune/machines/tandem.ini", true, "/opt/at/lib/axiotune/machines"},
        {"/opt/at/lib/axiotune/machines/tandem.ini", false, "/state/axiotune/ncsim"},
    };
    for (const Case& c : cases) {
        // The last argument is the user's state folder, which counts only when the machine file's
        // folder is not writable: the first case ignores it, the second lands in it.
        const sim::StatePlace place = sim::state_place(c.machine, c.writable, "/state/axiotune/ncsim");
        EXPECT_EQ(place.state.parent_path(), fs::path(c.folder)) << c.machine << " " << c.writable;
        EXPECT_EQ(place.log.parent_path(), fs::path(c.folder));
        EXPECT_EQ(place.state.extension(), ".state");
        EXPECT_EQ(place.log.extension(), ".log");
        // stem() drops only the last extension, so "ncsim.ini.state" and "ncsim.ini.log" both
        // leave "ncsim.ini".
        EXPECT_EQ(place.state.stem(), place.log.stem()) << "the log sits by its state";
        if (c.writable) {
            // The exact name is checked only here; in the user's folder the name also carries a
            // part that depends on the machine file's path.
            EXPECT_EQ(place.state, fs::path(std::string(c.machine) + ".state"));
        }
    }
    // Two read-only copies of one machine file name keep apart states.
    const auto a = sim::state_place("/usr/lib/axiotune/ncsim.ini", false, "/state/ncsim");
    // The same file name in another folder: both states go to /state/ncsim, so only the rest of
    // the name can keep them from overwriting each other.
    const auto b = sim::state_place("/opt/axiotune/lib/axiotune/ncsim.ini", false, "/state/ncsim");
    EXPECT_NE(a.state, b.state);
    // rfind from position 0 can match only at the start, so this is a test for the prefix.
    EXPECT_EQ(a.state.filename().string().rfind("ncsim.ini-", 0), 0u) << a.state;
    // The same path must give the same name again, or a restarted ncsim would not find the state
    // it saved.
    EXPECT_EQ(sim::state_place("/usr/lib/axiotune/ncsim.ini", false, "/state/ncsim").state, a.state) << "stable";

    EXPECT_TRUE(sim::folder_writable(scratch()));
    EXPECT_FALSE(sim::folder_writable(scratch() / "no-such-folder"));
}

}  // namespace
