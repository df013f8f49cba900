// Libraries load by absolute path only, resolve names, and really unload.
#include "platform/dynamic_library.h"

#include <dlfcn.h>
#include <elf.h>
#include <gtest/gtest.h>
#include <link.h>

#include <algorithm>
#include <cstring>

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

// Where the probe's loaded segments end: the file beyond holds only what the
// loader never maps (symbols, debug information).
std::size_t loaded_end(const std::string& image) {
    ElfW(Ehdr) header{};
    std::memcpy(&header, image.data(), sizeof header);
    std::size_t end = 0;
    for (int i = 0; i < header.e_phnum; ++i) {
        ElfW(Phdr) segment{};
        std::memcpy(&segment, image.data() + header.e_phoff + static_cast<std::size_t>(i) * sizeof segment, sizeof segment);
        if (segment.p_type == PT_LOAD) end = std::max<std::size_t>(end, segment.p_offset + segment.p_filesz);
    }
    return end;
}

// A module cut short (a copy that broke off) is refused with a reason instead
// of the loader faulting on a page past the end of the file. The row is where
// the cut falls, as a share of the loaded part of the file.
class TruncatedModule : public ::testing::TestWithParam<double> {};

TEST_P(TruncatedModule, IsRefusedWithAReason) {
    std::ifstream in(probe(), std::ios::binary);
    const std::string whole{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const std::size_t end = loaded_end(whole);
    ASSERT_GT(end, 4096u);
    const auto keep = std::max<std::size_t>(1, static_cast<std::size_t>(static_cast<double>(end) * GetParam()));
    const std::filesystem::path cut = std::filesystem::path(std::getenv("AXIOTUNE_SCRATCH_DIR")) / "cut.pin";
    std::ofstream(cut, std::ios::binary).write(whole.data(), static_cast<std::streamsize>(keep));
    EXPECT_EQ(platform::dl::open(cut), nullptr);
    EXPECT_NE(platform::dl::last_error().find("cut.pin"), std::string::npos) << platform::dl::last_error();
}

// Inside the ELF header, inside the program headers, between and inside the
// loaded segments, one byte short of the end of the last.
INSTANTIATE_TEST_SUITE_P(CutPoints, TruncatedModule, ::testing::Values(0.001, 0.03, 0.3, 0.6, 0.9999));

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
