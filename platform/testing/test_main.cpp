// platform/testing/test_main.cpp
// The main() of every unit test program. Each test process gets per-user and
// system folders of its own under a fresh temporary folder, so no test reads
// or writes the user's files (Qt's own settings included), and parallel test
// processes never share one. What a test process leaves behind goes when it
// ends, and what a test process that crashed left goes at the next start.
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <sys/types.h>

// Defined by test programs declared with extra environment entries.
extern "C" const char* const* axiotune_test_environment() __attribute__((weak));

namespace {

// Named objects are files in this folder, each named after the prefix of the
// process that made it: "axiotest<pid>_".
constexpr const char* kNamedObjectFolder = "/dev/shm";
constexpr std::string_view kNamePrefixStem = "axiotest";

std::string own_name_prefix() { return std::string(kNamePrefixStem) + std::to_string(::getpid()) + "_"; }

// The process a named object of a test process belongs to, or 0 when the
// name is not one of a test process.
pid_t owner_of_named_object(std::string_view name) {
    if (name.substr(0, kNamePrefixStem.size()) != kNamePrefixStem) return 0;
    name.remove_prefix(kNamePrefixStem.size());
    pid_t pid = 0;
    std::size_t digits = 0;
    while (digits < name.size() && name[digits] >= '0' && name[digits] <= '9') {
        pid = pid * 10 + (name[digits] - '0');
        ++digits;
    }
    return digits > 0 && digits < name.size() && name[digits] == '_' ? pid : 0;
}

bool process_has_ended(pid_t pid) { return ::kill(pid, 0) != 0 && errno == ESRCH; }

// Removes the named objects of this process, and those of test processes that
// have ended without removing theirs.
void remove_left_named_objects() {
    std::error_code error;
    const std::string own = own_name_prefix();
    for (const auto& entry : std::filesystem::directory_iterator(kNamedObjectFolder, error)) {
        const std::string name = entry.path().filename().string();
        const pid_t owner = owner_of_named_object(name);
        if (owner == 0) continue;
        if (name.rfind(own, 0) == 0 || process_has_ended(owner)) {
            std::error_code ignored;
            std::filesystem::remove(entry.path(), ignored);
        }
    }
}

// Scratch folders are named after their process too: "axiotune-test-<pid>-XXXXXX".
constexpr std::string_view kScratchStem = "axiotune-test-";

// Removes the scratch folders of test processes that have ended without
// removing theirs.
void remove_left_scratch_folders(const std::filesystem::path& folder) {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(kScratchStem, 0) != 0) continue;
        const std::size_t dash = name.find('-', kScratchStem.size());
        if (dash == std::string::npos) continue;
        const std::string digits = name.substr(kScratchStem.size(), dash - kScratchStem.size());
        if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos) continue;
        std::error_code ignored;
        if (process_has_ended(static_cast<pid_t>(std::stol(digits))) &&
            std::filesystem::is_directory(entry.symlink_status(ignored))) {
            std::filesystem::remove_all(entry.path(), ignored);
        }
    }
}

std::string make_scratch_root() {
    const std::filesystem::path temp = std::filesystem::temp_directory_path();
    if (std::getenv("AXIOTUNE_KEEP_SCRATCH") == nullptr) remove_left_scratch_folders(temp);
    std::string pattern = (temp / (std::string(kScratchStem) + std::to_string(::getpid()) + "-XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        return {};
    }
    return pattern;
}

class ScratchFolders : public ::testing::Environment {
public:
    void SetUp() override {
        root_ = make_scratch_root();
        ASSERT_FALSE(root_.empty()) << "cannot create a temporary folder";
        const std::string data = root_ + "/data";
        const std::string system = root_ + "/system";
        std::filesystem::create_directories(data);
        std::filesystem::create_directories(system);
        ::setenv("AXIOTUNE_DATA_HOME", data.c_str(), 1);
        ::setenv("AXIOTUNE_SYSTEM_DIR", system.c_str(), 1);
        ::setenv("AXIOTUNE_SCRATCH_DIR", root_.c_str(), 1);
        // Qt keeps its own settings (the file dialogs' history) and caches
        // under these; a test never writes the user's.
        for (const char* variable : {"XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"}) {
            const std::string folder = root_ + "/" + variable;
            std::filesystem::create_directories(folder);
            ::setenv(variable, folder.c_str(), 1);
        }
        if (std::getenv("AXIOTUNE_NAME_PREFIX") == nullptr) {
            // Named mutexes, shared memory and events of this process only.
            owns_name_prefix_ = true;
            remove_left_named_objects();
            ::setenv("AXIOTUNE_NAME_PREFIX", own_name_prefix().c_str(), 1);
        }
    }
    void TearDown() override {
        if (owns_name_prefix_) remove_left_named_objects();
        if (!root_.empty() && std::getenv("AXIOTUNE_KEEP_SCRATCH") == nullptr) {
            std::error_code ignored;
            std::filesystem::remove_all(root_, ignored);
        }
    }

private:
    std::string root_;
    bool owns_name_prefix_ = false;
};

}  // namespace

int main(int argc, char** argv) {
    if (axiotune_test_environment != nullptr) {
        for (const char* const* entry = axiotune_test_environment(); *entry != nullptr; ++entry) {
            const std::string text(*entry);
            const auto eq = text.find('=');
            if (eq != std::string::npos) {
                ::setenv(text.substr(0, eq).c_str(), text.substr(eq + 1).c_str(), 1);
            }
        }
    }
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new ScratchFolders);
    return RUN_ALL_TESTS();
}
