// Libraries load by absolute path only, resolve names, and really unload.
#include "platform/dynamic_library.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "platform/paths.h"

namespace {

// Built beside the test program.
std::filesystem::path probe() { return platform::fs::program_dir() / "dl_probe.so"; }

TEST(DynamicLibrary, LoadsLooksUpAndUnloads) {
    void* library = platform::dl::open(probe());
    ASSERT_NE(library, nullptr) << platform::dl::last_error();
    auto* answer = reinterpret_cast<int (*)()>(platform::dl::symbol(library, "probe_answer"));
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer(), 42);
    EXPECT_EQ(platform::dl::symbol(library, "no_such_entry"), nullptr);
    EXPECT_NE(platform::dl::last_error().find("no_such_entry"), std::string::npos);
    EXPECT_TRUE(platform::dl::close(library));
    EXPECT_EQ(::dlopen(probe().c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr) << "still loaded";
}

TEST(DynamicLibrary, RefusesRelativeNamesAndReportsLoaderErrors) {
    EXPECT_EQ(platform::dl::open("dl_probe.so"), nullptr);
    EXPECT_NE(platform::dl::last_error().find("relative"), std::string::npos);
    const auto missing = probe().parent_path() / "missing.pin";
    EXPECT_EQ(platform::dl::open(missing), nullptr);
    EXPECT_NE(platform::dl::last_error().find("missing.pin"), std::string::npos);
    EXPECT_FALSE(platform::dl::close(nullptr));
}

// A module cut short (a copy that broke off) is refused with a reason instead
// of the loader faulting on a page past the end of the file.
class TruncatedModule : public ::testing::TestWithParam<double> {};

TEST_P(TruncatedModule, IsRefusedWithAReason) {
    std::ifstream in(probe(), std::ios::binary);
    const std::string whole{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    ASSERT_GT(whole.size(), 4096u);
    const auto keep = static_cast<std::size_t>(static_cast<double>(whole.size()) * GetParam());
    const std::filesystem::path cut = std::filesystem::path(std::getenv("AXIOTUNE_SCRATCH_DIR")) / "cut.pin";
    std::ofstream(cut, std::ios::binary).write(whole.data(), static_cast<std::streamsize>(std::max<std::size_t>(keep, 1)));
    EXPECT_EQ(platform::dl::open(cut), nullptr);
    EXPECT_NE(platform::dl::last_error().find("cut.pin"), std::string::npos) << platform::dl::last_error();
}

// Inside the ELF header, inside the program headers, before a loaded segment, inside the last one.
INSTANTIATE_TEST_SUITE_P(CutPoints, TruncatedModule, ::testing::Values(0.001, 0.02, 0.2, 0.5, 0.75));

TEST(DynamicLibrary, WindowsStyleCallsTakeSystemPathTexts) {
    EXPECT_EQ(LoadLibrary("dl_probe.so"), nullptr);
    std::string text = platform::fs::to_system_path(probe());
    for (char& c : text) if (c == '/') c = '\\';
    HMODULE module = LoadLibrary(text.c_str());
    ASSERT_NE(module, nullptr) << platform::dl::last_error();
    FARPROC entry = GetProcAddress(module, "probe_answer");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(reinterpret_cast<int (*)()>(entry)(), 42);
    EXPECT_EQ(GetProcAddress(module, "missing"), nullptr);
    EXPECT_TRUE(FreeLibrary(module));
}

}  // namespace
