// platform/testing/test_main.cpp
// The main() of every unit test program. Each test process gets per-user and
// system folders of its own under a fresh temporary folder, so no test reads
// or writes the user's files, and parallel test processes never share one.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

// Defined by test programs declared with extra environment entries.
extern "C" const char* const* axiotune_test_environment() __attribute__((weak));

namespace {

std::string make_scratch_root() {
    std::string pattern = (std::filesystem::temp_directory_path() / "axiotune-test-XXXXXX").string();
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
        if (std::getenv("AXIOTUNE_NAME_PREFIX") == nullptr) {
            // Named mutexes, shared memory and events of this process only.
            const std::string prefix = "axiotest" + std::to_string(::getpid()) + "_";
            ::setenv("AXIOTUNE_NAME_PREFIX", prefix.c_str(), 1);
        }
    }
    void TearDown() override {
        if (!root_.empty() && std::getenv("AXIOTUNE_KEEP_SCRATCH") == nullptr) {
            std::error_code ignored;
            std::filesystem::remove_all(root_, ignored);
        }
    }

private:
    std::string root_;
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
