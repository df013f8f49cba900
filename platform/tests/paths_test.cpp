// Where the system's folders are, and how stored path texts become Linux paths.
#include "platform/paths.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

namespace {

namespace stdfs = std::filesystem;

// Sets environment variables for one test and puts them back afterwards.
class Environment {
public:
    // Remembers the present value before changing it, so a name may be set more than once in a
    // test. A null value removes the variable.
    void set(const char* name, const char* value) {
        const char* old = std::getenv(name);
        saved_.push_back({name, old != nullptr, old != nullptr ? old : ""});
        if (value != nullptr) {
            ::setenv(name, value, 1);
        } else {
            ::unsetenv(name);
        }
    }
    // Undoes the changes newest first. In the first test AXIOTUNE_DATA_HOME is set twice: the
    // first step back gives "/data/home" again, the second gives what was there before the test.
    // In forward order "/data/home" would stay behind.
    ~Environment() {
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            if (it->was_set) {
                ::setenv(it->name.c_str(), it->value.c_str(), 1);
            } else {
                ::unsetenv(it->name.c_str());
            }
        }
    }

private:
    struct Saved {
        std::string name;
        // Tells a variable that was not set from one set to an empty text; value is empty in both
        // cases.
        bool was_set;
        std::string value;
    };
    std::vector<Saved> saved_;
};

TEST(Folders, UserDataFollowsOverrideThenXdgThenHome) {
    Environment env;
    env.set("AXIOTUNE_DATA_HOME", "/data/home");
    env.set("XDG_DATA_HOME", "/xdg");
    env.set("HOME", "/home/u");
    EXPECT_EQ(platform::fs::user_data_dir(), stdfs::path("/data/home"));
    // An empty override counts as none, so the lookup goes on to XDG_DATA_HOME.
    env.set("AXIOTUNE_DATA_HOME", "");
    EXPECT_EQ(platform::fs::user_data_dir(), stdfs::path("/xdg/KORVANE/Axiotune"));
    env.set("XDG_DATA_HOME", nullptr);
    EXPECT_EQ(platform::fs::user_data_dir(), stdfs::path("/home/u/.local/share/KORVANE/Axiotune"));
}

TEST(Folders, UserStateFollowsXdgThenHome) {
    Environment env;
    env.set("XDG_STATE_HOME", "/xdg-state");
    env.set("HOME", "/home/u");
    EXPECT_EQ(platform::fs::user_state_dir(), stdfs::path("/xdg-state/axiotune"));
    env.set("XDG_STATE_HOME", "");
    EXPECT_EQ(platform::fs::user_state_dir(), stdfs::path("/home/u/.local/state/axiotune"));
    // With neither variable the temporary folder takes over. It is asked for here because TMPDIR
    // can move it.
    env.set("HOME", nullptr);
    EXPECT_EQ(platform::fs::user_state_dir(), platform::fs::temp_dir() / "axiotune");
}

TEST(Folders, ProgramAndSystemFolders) {
    Environment env;
    // The test program itself is the running executable.
    EXPECT_TRUE(stdfs::exists(platform::fs::program_dir() / "platform_files_test"));
    platform::fs::set_program_dir_override("/opt/axiotune");
    EXPECT_EQ(platform::fs::program_dir(), stdfs::path("/opt/axiotune"));
    env.set("AXIOTUNE_SYSTEM_DIR", nullptr);
    EXPECT_EQ(platform::fs::system_dir(), stdfs::path("/opt/axiotune/system"));
    env.set("AXIOTUNE_SYSTEM_DIR", "/sys/dir");
    EXPECT_EQ(platform::fs::system_dir(), stdfs::path("/sys/dir"));
    // An empty path ends the override. Environment does not undo it, so without this line it would
    // outlast the test.
    platform::fs::set_program_dir_override({});
    EXPECT_NE(platform::fs::program_dir(), stdfs::path("/opt/axiotune"));
}

TEST(Folders, TemporaryFolderIsTmpdirWhenItExists) {
    Environment env;
    // Must name an existing folder: a path cannot be built from a null pointer, and a missing
    // folder would be passed over for /tmp.
    const char* scratch = std::getenv("AXIOTUNE_SCRATCH_DIR");
    env.set("TMPDIR", scratch);
    EXPECT_EQ(platform::fs::temp_dir(), stdfs::path(scratch));
    env.set("TMPDIR", "/no/such/folder");
    EXPECT_EQ(platform::fs::temp_dir(), stdfs::path("/tmp"));
}

TEST(PathText, BackslashesBecomeSlashesButTrailBytesStay) {
    // "表" is 0x95 0x5C in CP932: its trail byte is no separator.
    EXPECT_EQ(platform::fs::from_system_path("log\\\x95\x5C\\UILog.txt"),
              stdfs::path("log/\xE8\xA1\xA8/UILog.txt"));
    // The flag asks for a closing slash. The final 0x5C belongs to the character, so a slash is
    // still added, while "/a/b/" gets no second one. An empty text stays empty, since a slash
    // alone would name the root.
    EXPECT_EQ(platform::fs::to_system_path("/a/\xE8\xA1\xA8", true), "/a/\x95\x5C/");
    EXPECT_EQ(platform::fs::to_system_path("/a/b/", true), "/a/b/");
    EXPECT_EQ(platform::fs::to_system_path("", true), "");
}

}  // namespace
