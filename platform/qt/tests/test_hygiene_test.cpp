// What a test process leaves behind: a test program is run as a child in a
// home folder of its own, makes a named object and uses a file dialog (which
// keeps a history in Qt's settings), and either ends normally or crashes.
#include <gtest/gtest.h>

#include <QFileDialog>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "platform/named_objects.h"
#include "qt_app.h"

namespace {

constexpr const char* kChildMode = "AXIOTUNE_HYGIENE_CHILD";

// The child's part, run only when a test below starts this program again.
TEST(TestHygieneChild, DISABLED_MakesANamedObjectAndUsesAFileDialog) {
    const char* mode = std::getenv(kChildMode);
    ASSERT_NE(mode, nullptr);
    std::error_code error;
    bool created = false;
    auto memory = platform::named::SharedMemory::create("hygiene", 64, created, error);
    ASSERT_TRUE(memory);
    platform::qt::testing::app();
    {
        QFileDialog dialog;
        dialog.setDirectory(QString::fromStdString(std::filesystem::temp_directory_path().string()));
    }
    if (std::string(mode) == "crash") {
        std::signal(SIGABRT, SIG_DFL);
        std::abort();
    }
    // A failing test still cleans up after itself.
    ADD_FAILURE() << "the child's test fails on purpose";
}

struct Child {
    pid_t pid = 0;
    int status = 0;
};

// Runs this program's child test with HOME in `home` and no settings folder
// or name prefix of the parent's.
Child run_child(const std::filesystem::path& home, const char* mode) {
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    Child child;
    child.pid = ::fork();
    if (child.pid == 0) {
        ::setenv("HOME", home.c_str(), 1);
        ::setenv(kChildMode, mode, 1);
        for (const char* variable : {"XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME", "AXIOTUNE_NAME_PREFIX",
                                     "AXIOTUNE_DATA_HOME", "AXIOTUNE_SYSTEM_DIR", "AXIOTUNE_SCRATCH_DIR"}) {
            ::unsetenv(variable);
        }
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        const std::string filter = "--gtest_filter=TestHygieneChild.*";
        ::execl(self.c_str(), self.c_str(), filter.c_str(), "--gtest_also_run_disabled_tests", "--gtest_brief=1",
                static_cast<char*>(nullptr));
        std::_Exit(127);
    }
    ::waitpid(child.pid, &child.status, 0);
    return child;
}

std::vector<std::string> named_objects_of(pid_t pid) {
    const std::string prefix = "axiotest" + std::to_string(pid) + "_";
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/dev/shm", error)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(prefix, 0) == 0) names.push_back(name);
    }
    return names;
}

bool holds_files(const std::filesystem::path& folder) {
    std::error_code error;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, error)) {
        if (entry.is_regular_file(error)) return true;
    }
    return false;
}

TEST(TestHygiene, ATestProcessLeavesNoNamedObjectsAndNoUserSettingsEvenWhenItFailsOrCrashes) {
    const std::filesystem::path home = std::string(std::getenv("AXIOTUNE_SCRATCH_DIR")) + "/home";
    std::filesystem::create_directories(home);

    const Child failed = run_child(home, "fail");
    ASSERT_TRUE(WIFEXITED(failed.status));
    EXPECT_NE(WEXITSTATUS(failed.status), 0);
    EXPECT_TRUE(named_objects_of(failed.pid).empty());
    EXPECT_FALSE(holds_files(home)) << "a test wrote into the user's home folder";

    const Child crashed = run_child(home, "crash");
    ASSERT_TRUE(WIFSIGNALED(crashed.status));
    // The next test process to start removes what the crashed one left. In a
    // parallel run that may be another suite's process starting first, so the
    // crashed one's objects are not asserted to be there before the next start.
    run_child(home, "fail");
    EXPECT_TRUE(named_objects_of(crashed.pid).empty());
    EXPECT_FALSE(holds_files(home));
}

}  // namespace
