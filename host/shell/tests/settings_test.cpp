// host/shell/tests/settings_test.cpp
#include <gtest/gtest.h>

#include "host/shell/kvt_ini_accessor.h"
#include "host/shell/memo_view.h"
#include "host/shell/recent_file_list.h"
#include "platform/codec.h"
#include "platform/profile.h"
#include "shell_fixture.h"

namespace {

// Checks how single settings are read from and written to an ini file, how memo text is cut into a
// bounded list of lines, and how the recent-file list changes when a path is added. The read cases
// and the recent-file cases each rewrite accessor.ini before loading it, so none sees the keys of
// an earlier one. The memo tests pass their text directly.
CString ini_path() { return CString((shell_test::data_dir() / "accessor.ini").string()); }

struct ReadCase {
    const char* text;  // null: the key is missing
    int strictResult, strictValue;
    int boolResult, boolValue;
    int doubleResult;
    double doubleValue;
};

class AccessorReads : public ::testing::TestWithParam<ReadCase> {};

TEST_P(AccessorReads, ReadEachKeyByItsOwnRule) {
    const auto& c = GetParam();
    shell_test::write_file(shell_test::data_dir() / "accessor.ini",
                           c.text != nullptr ? std::string("[S]\r\nK=") + c.text + "\r\n" : "[S]\r\n");
    const CKvtIniAccessor ini(ini_path());
    // No case text yields -7, so finding it afterwards shows that the getter left its argument
    // untouched. GetDouble differs: for a missing key it returns 0 yet sets the number to 0.0.
    int strict = -7, flag = -7;
    double number = -7.0;
    EXPECT_EQ(ini.GetIntStrict("S", "K", strict), c.strictResult);
    EXPECT_EQ(strict, c.strictValue);
    EXPECT_EQ(ini.GetBool("S", "K", flag), c.boolResult);
    EXPECT_EQ(flag, c.boolValue);
    EXPECT_EQ(ini.GetDouble("S", "K", number), c.doubleResult);
    EXPECT_DOUBLE_EQ(number, c.doubleValue);
}

// For "12" the bool read returns 0 but still sets its flag to 0. "-3" and "0.25" fail the strict
// read and pass as doubles, and "abc" passes as 0.0. The text "NotFound" gives the same results as
// a missing key.
INSTANTIATE_TEST_SUITE_P(Texts, AccessorReads, ::testing::Values(
    ReadCase{nullptr, 0, -7, 0, -7, 0, 0.0},
    ReadCase{"12", 1, 12, 0, 0, 1, 12.0},
    ReadCase{"1", 1, 1, 1, 1, 1, 1.0},
    ReadCase{"0", 1, 0, 1, 0, 1, 0.0},
    ReadCase{"-3", 0, -7, 0, 0, 1, -3.0},
    ReadCase{"0.25", 0, -7, 0, 0, 1, 0.25},
    ReadCase{"abc", 0, -7, 0, 0, 1, 0.0},
    ReadCase{"NotFound", 0, -7, 0, -7, 0, 0.0}),
    [](const ::testing::TestParamInfo<ReadCase>& info) { return "Case" + std::to_string(info.index); });

TEST(Accessor, NumericStringsAreDigitsOnly) {
    EXPECT_TRUE(CKvtIniAccessor::IsNumericString("0123"));
    EXPECT_FALSE(CKvtIniAccessor::IsNumericString(""));
    EXPECT_FALSE(CKvtIniAccessor::IsNumericString("+1"));
    EXPECT_FALSE(CKvtIniAccessor::IsNumericString("1 2"));
}

TEST(Accessor, WritesDoublesWithSixDecimals) {
    const CKvtIniAccessor ini(ini_path());
    ASSERT_TRUE(ini.WriteDouble("Splitter", "Rate", 0.7));
    char buffer[64] = {};
    // Read back as raw text, because GetDouble would not show how many decimals were written.
    GetPrivateProfileString("Splitter", "Rate", "", buffer, sizeof buffer, ini_path());
    EXPECT_STREQ(buffer, "0.700000");
}

TEST(MemoLines, KeepsTheLimitOfLinesAndBytesWithoutSplittingACharacter) {
    std::string text;
    for (int i = 0; i < 150; ++i) text += "line\r\n";
    CStringArray lines;
    shell::memo_lines(text, 100, lines);
    EXPECT_EQ(lines.GetSize(), 100);
    EXPECT_STREQ(lines[0], "line");

    // 150 double-byte characters: 255 bytes would end inside the 128th.
    std::string wide;
    for (int i = 0; i < 150; ++i) wide += platform::codec::to_cp932("あ");
    CStringArray cut;
    shell::memo_lines(wide + "\r\nnext", 100, cut);
    ASSERT_EQ(cut.GetSize(), 2);
    EXPECT_EQ(cut[0].GetLength(), 254);
    EXPECT_STREQ(cut[1], "next");

    CStringArray ascii;
    // Of 300 single-byte characters 255 are kept; the other 45 are dropped, not carried into a
    // second entry, though the limit of 5 leaves room.
    shell::memo_lines(std::string(300, 'x'), 5, ascii);
    ASSERT_EQ(ascii.GetSize(), 1);
    EXPECT_EQ(ascii[0].GetLength(), 255);
}

// The recent-file list: what an added path does to the entries, and what
// the profile holds afterwards.
struct RecentCase {
    std::vector<const char*> before;  // as stored, File1 first; "" a missing key
    const char* added;
    // Needs four entries, with "" for an empty slot, since the test also reads after[3].
    std::vector<const char*> after;
};

class RecentFiles : public ::testing::TestWithParam<RecentCase> {};

TEST_P(RecentFiles, TheAddedPathLeadsAndTheListKeepsFourEntries) {
    const auto& c = GetParam();
    std::string ini = "[Recent File List]\r\n";
    for (size_t i = 0; i < c.before.size(); ++i) {
        if (*c.before[i] != '\0') ini += "File" + std::to_string(i + 1) + "=" + c.before[i] + "\r\n";
    }
    shell_test::write_file(shell_test::data_dir() / "accessor.ini", ini);
    shell::RecentFileList list(shell::kRecentFileCount);
    list.Load(ini_path());
    list.Add(c.added);
    list.Save(ini_path());
    // A second list loads the file, so the comparison covers what Save wrote, not what the first
    // list holds in memory.
    shell::RecentFileList reread(shell::kRecentFileCount);
    reread.Load(ini_path());
    std::vector<std::string> entries;
    for (int i = 0; i < reread.GetSize(); ++i) entries.push_back(reread[i].str());
    EXPECT_EQ(entries, std::vector<std::string>(c.after.begin(), c.after.end()));
    // Empty entries leave no key behind.
    char buffer[64] = {};
    GetPrivateProfileString("Recent File List", "File4", "<missing>", buffer, sizeof buffer, ini_path());
    EXPECT_STREQ(buffer, *c.after[3] != '\0' ? c.after[3] : "<missing>");
}

// Adding "/c" again moves it to the front and keeps "/d", while the new "/e" pushes "/d" out. In
// the last case the gap at File2 shifts to File3 and is not closed up.
INSTANTIATE_TEST_SUITE_P(Adds, RecentFiles, ::testing::Values(
    RecentCase{{}, "/d/new.kvt", {"/d/new.kvt", "", "", ""}},
    RecentCase{{"/a", "/b"}, "/d/new.kvt", {"/d/new.kvt", "/a", "/b", ""}},
    RecentCase{{"/a", "/b", "/c", "/d"}, "/e", {"/e", "/a", "/b", "/c"}},
    RecentCase{{"/a", "/b", "/c", "/d"}, "/c", {"/c", "/a", "/b", "/d"}},
    RecentCase{{"/a", "/b", "/c", "/d"}, "/a", {"/a", "/b", "/c", "/d"}},
    RecentCase{{"/a", "", "/c"}, "/e", {"/e", "/a", "", "/c"}}));

}  // namespace
