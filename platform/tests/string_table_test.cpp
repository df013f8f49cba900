#include "platform/string_table.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/string.h"

namespace {

constexpr platform::strings::Entry kOwnStrings[] = {
    {1, "位置ﾙｰﾌﾟｹﾞｲﾝ調整"},
    {3, "There are no appointed data"},
    {61545, "無効な値が入力されています。"},
};
constexpr platform::strings::Entry kSharedStrings[] = {
    {3, "shadowed by the module's own text"},
    {2000, "ﾌｧｲﾙ書き込みに失敗しました。"},
};

}  // namespace

AXIOTUNE_STRING_TABLE("platform_text_test", kOwnStrings, kSharedStrings)

namespace {

std::optional<std::string> by_name(const char* module, UINT id) {
    std::string text;
    if (!platform::strings::load_string(module, id, text)) return std::nullopt;
    return text;
}

}  // namespace

TEST(StringTable, LoadsTheCallingModulesTextsAsCp932) {
    CString s;
    ASSERT_TRUE(s.LoadString(1));
    EXPECT_EQ(s.str(), "\x88\xca\x92\x75\xd9\xb0\xcc\xdf\xb9\xde\xb2\xdd\x92\xb2\x90\xae");
    ASSERT_TRUE(s.LoadString(61545));
    EXPECT_EQ(s.GetLength(), 28);
    // The first array holding an id wins; later arrays fill in the rest.
    ASSERT_TRUE(s.LoadString(3));
    EXPECT_STREQ(s, "There are no appointed data");
    ASSERT_TRUE(s.LoadString(2000));
    EXPECT_EQ(s.Left(2).str(), "\xcc\xa7");

    s = "kept";
    EXPECT_FALSE(s.LoadString(4));
    EXPECT_STREQ(s, "kept");
}

TEST(StringTable, IsRegisteredUnderItsModuleNameFromLoadOn) {
    EXPECT_EQ(by_name("platform_text_test", 3), "There are no appointed data");
    EXPECT_EQ(by_name("platform_text_test", 4), std::nullopt);
    EXPECT_EQ(by_name("Graph", 3), std::nullopt);
}

TEST(StringTable, UnloadingAModuleRemovesItsTable) {
    constexpr platform::strings::Entry first[] = {{7, "first"}};
    constexpr platform::strings::Entry second[] = {{7, "second"}};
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
    EXPECT_EQ(by_name("plugin", 7), "first");
    older.reset();
    EXPECT_EQ(by_name("plugin", 7), std::nullopt);
}
