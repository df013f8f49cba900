// Libraries load by absolute path only, resolve names, and really unload.
#include "platform/dynamic_library.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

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
