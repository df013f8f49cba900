/*
 * Checks that texts stored as UTF-8 entries can be looked up by number and come out in CP932. The
 * program registers a table under its module name; lookups go either through CString, which uses
 * the calling module's table or one handed to it, or by module name. Registration lasts as long as
 * the Table object, and the tests follow this through nested tables and through a shared object
 * that is loaded and closed. One test lets several threads ask for the same texts at once.
 */
#include "platform/string_table.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/codec.h"
#include "platform/string.h"

namespace {

constexpr platform::strings::Entry kOwnStrings[] = {
    {1, u8"位置ﾙｰﾌﾟｹﾞｲﾝ調整"},
    {3, u8"There are no appointed data"},
    {61545, u8"無効な値が入力されています。"},
};
// Id 3 is in both arrays to show which one wins; id 2000 is found here alone.
constexpr platform::strings::Entry kSharedStrings[] = {
    {3, u8"shadowed by the module's own text"},
    {2000, u8"ﾌｧｲﾙ書き込みに失敗しました。"},
};

}  // namespace

// The order of the arrays is the order of search, so a module's own texts go before shared ones.
AXIOTUNE_STRING_TABLE("platform_text_test", kOwnStrings, kSharedStrings)

namespace {

// Keeps a missing id or module apart from a text that is empty.
std::optional<std::string> by_name(const char* module, UINT id) {
    std::string text;
    if (!platform::strings::load_string(module, id, text)) return std::nullopt;
    return text;
}

}  // namespace

TEST(StringTable, LoadsTheCallingModulesTextsAsCp932) {
    CString s;
    ASSERT_TRUE(s.LoadString(1));
    // The kanji take two bytes each and the half-width kana one: 4 + 8 + 4 = 16 bytes.
    EXPECT_EQ(s.str(), "\x88\xca\x92\x75\xd9\xb0\xcc\xdf\xb9\xde\xb2\xdd\x92\xb2\x90\xae");
    ASSERT_TRUE(s.LoadString(61545));
    // Fourteen full-width characters, the closing mark included, at two bytes each.
    EXPECT_EQ(s.GetLength(), 28);
    // The first array holding an id wins; later arrays fill in the rest.
    ASSERT_TRUE(s.LoadString(3));
    EXPECT_STREQ(s, "There are no appointed data");
    ASSERT_TRUE(s.LoadString(2000));
    EXPECT_EQ(s.Left(2).str(), "\xcc\xa7");

    s = "kept";
    // A failed load must leave the old text in place.
    EXPECT_FALSE(s.LoadString(4));
    EXPECT_STREQ(s, "kept");
}

TEST(StringTable, IsRegisteredUnderItsModuleNameFromLoadOn) {
    EXPECT_EQ(by_name("platform_text_test", 3), "There are no appointed data");
    EXPECT_EQ(by_name("platform_text_test", 4), std::nullopt);
    EXPECT_EQ(by_name("Graph", 3), std::nullopt);
}

TEST(StringTable, UnloadingAModuleRemovesItsTable) {
    constexpr platform::strings::Entry first[] = {{7, u8"first"}};
    constexpr platform::strings::Entry second[] = {{7, u8"second"}};
    // Held in an optional so that reset() can end its registration in the middle of the test, as
    // unloading a module would.
    std::optional<platform::strings::Table> older(std::in_place, "plugin", std::initializer_list<std::span<const platform::strings::Entry>>{first});
    EXPECT_EQ(by_name("plugin", 7), "first");
    {
        // A module loaded later under the same name is found first.
        const platform::strings::Table newer("plugin", {second});
        EXPECT_EQ(by_name("plugin", 7), "second");
        CString s;
        EXPECT_TRUE(s.LoadString(newer, 7));
        EXPECT_STREQ(s, "second");
    }
    // The newer table went out of scope, which uncovers the older one under the same name.
    EXPECT_EQ(by_name("plugin", 7), "first");
    older.reset();
    EXPECT_EQ(by_name("plugin", 7), std::nullopt);
}

TEST(StringTable, GivesEveryThreadTheSameTextsWhileTheyAreFirstAskedFor) {
    // Texts are converted when first asked for: threads asking together each
    // get the whole text, the same one.
    constexpr platform::strings::Entry texts[] = {
        {1, u8"位置ﾙｰﾌﾟｹﾞｲﾝ調整"}, {2, u8"速度ﾙｰﾌﾟ"}, {3, u8"加減速時定数"}, {4, u8"ﾛｽﾄﾓｰｼｮﾝ"},
        {5, u8"周波数応答"}, {6, u8"真円度"}, {7, u8"同期ﾀｯﾌﾟ"}, {8, u8"ﾊﾟﾗﾒｰﾀ設定"},
    };
    const platform::strings::Table table("threads", {texts});
    // One list per thread, all made before the first thread starts, so the references stay valid
    // and no thread writes to another's list.
    std::vector<std::vector<std::string>> seen(8);
    std::vector<std::thread> threads;
    for (auto& mine : seen) {
        threads.emplace_back([&table, &mine] {
            for (int round = 0; round < 50; ++round) {
                for (UINT id = 1; id <= 8; ++id) {
                    CString s;
                    mine.push_back(s.LoadString(table, id) ? s.str() : std::string("<none>"));
                }
            }
        });
    }
    for (auto& thread : threads) thread.join();
    for (const auto& mine : seen) {
        // 50 rounds of 8 ids.
        ASSERT_EQ(mine.size(), 400u);
        for (std::size_t i = 0; i < mine.size(); ++i) {
            // Ids run from 1 to 8 in array order, so i = 10 is id 3 of the second round, texts[2].
            EXPECT_EQ(mine[i], platform::codec::to_cp932(reinterpret_cast<const char*>(texts[i % 8].text))) << i;
        }
    }
}

TEST(StringTable, ComesAndGoesWithItsSharedObject) {
    // The shared object is expected beside the test program, whatever the working folder is.
    const std::filesystem::path module =
        std::filesystem::read_symlink("/proc/self/exe").parent_path() / "platform_text_test_module.so";
    ASSERT_TRUE(std::filesystem::exists(module)) << module;
    EXPECT_EQ(by_name("platform_text_test_module", 1), std::nullopt);

    void* handle = ::dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr) << ::dlerror();
    using LoadModuleText = int (*)(UINT, char*, int);
    const auto load = reinterpret_cast<LoadModuleText>(::dlsym(handle, "LoadModuleText"));
    ASSERT_NE(load, nullptr);
    // Each module reads its own table, though both have an id 1.
    char buffer[64];
    // Six half-width characters of one byte each; the voicing mark counts as one.
    ASSERT_EQ(load(1, buffer, sizeof buffer), 6);
    EXPECT_STREQ(buffer, "\xd3\xbc\xde\xad\xb0\xd9");  // ﾓｼﾞｭｰﾙ
    // This id is in the test program's table, and the module must not fall back on it.
    EXPECT_EQ(load(61545, buffer, sizeof buffer), -1);
    EXPECT_EQ(by_name("platform_text_test_module", 1), "\xd3\xbc\xde\xad\xb0\xd9");
    CString own;
    ASSERT_TRUE(own.LoadString(1));
    EXPECT_EQ(own.GetLength(), 16);

    ASSERT_EQ(::dlclose(handle), 0);
    // RTLD_NOLOAD gives a handle just when the object is still in memory. Without this check, a
    // lookup that fails below could not be put down to a real unload.
    EXPECT_EQ(::dlopen(module.c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr) << "module stayed loaded";
    EXPECT_EQ(by_name("platform_text_test_module", 1), std::nullopt);
}
