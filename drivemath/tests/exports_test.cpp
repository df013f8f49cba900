// drivemath/tests/exports_test.cpp
#include <gtest/gtest.h>
#include <dlfcn.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

// Callers load the library by file name and look its functions up by name.
TEST(Exports, EveryListedNameResolvesAndNothingElseIsVisible) {
    void* lib = dlopen(DRIVEMATH_LIBRARY_FILE, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << dlerror();
    std::ifstream map(DRIVEMATH_MAP_FILE);
    const std::string text((std::istreambuf_iterator<char>(map)), std::istreambuf_iterator<char>());
    const std::regex name(R"(^\s+([A-Za-z_][A-Za-z0-9_]*);)", std::regex::multiline);
    std::vector<std::string> names;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), name);
         it != std::sregex_iterator(); ++it) {
        names.push_back((*it)[1]);
    }
    EXPECT_EQ(names.size(), 57u);
    for (const std::string& n : names) {
        EXPECT_NE(dlsym(lib, n.c_str()), nullptr) << n;
    }
    // The internal helpers, C++ or C, stay inside.
    for (const char* hidden : {"get_dims", "fft_core", "unwrap_phase", "tf_c2d",
                               "_ZN9drivemath8get_dimsEPKdRNS_4DimsE"}) {
        EXPECT_EQ(dlsym(lib, hidden), nullptr) << hidden;
    }
    using Fft = int (*)(double*, const double*, double, int, double);
    auto fft = reinterpret_cast<Fft>(dlsym(lib, "fft_win_offset"));
    ASSERT_NE(fft, nullptr);
    const double x[6] = {1, 4, 1, 1, 1, 1};
    double out[10] = {};
    EXPECT_EQ(fft(out, x, 0.0, 0, 0.001), 0);
    EXPECT_EQ(out[2], 2.0);
    dlclose(lib);
}

// A process that links the library (this test does) starts no idle BLAS
// threads beside its own, unless its environment asks for more than one.
TEST(Exports, LinkingTheLibraryStartsNoBlasThreads) {
    if (const char* threads = std::getenv("OPENBLAS_NUM_THREADS"); threads != nullptr && std::string(threads) != "1") {
        GTEST_SKIP() << "the environment asks for " << threads << " BLAS threads";
    }
    std::size_t tasks = 0;
    for ([[maybe_unused]] const auto& task : std::filesystem::directory_iterator("/proc/self/task")) ++tasks;
    EXPECT_EQ(tasks, 1u);
}
