#include "platform/mbcs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace mbcs = platform::mbcs;

namespace {

// CP932 bytes of a few real texts.
const std::string kHyo = "\x95\x5c";              // 表: its trail byte is '\'
const std::string kKettei = "\x8c\x88\x92\xe8";    // 決定
const std::string kCancel = "\xb7\xac\xdd\xbe\xd9";  // ｷｬﾝｾﾙ, half-width: one byte each
const std::string kAtai = "\x92\x6c";              // 値: its trail byte is 'l'
const std::string kA = "\x83\x41";                 // ア: its trail byte is 'A'

}  // namespace

TEST(Mbcs, LeadBytesAreTheTwoCp932Ranges) {
    const std::vector<std::pair<unsigned, bool>> cases = {
        {0x40, false}, {0x80, false}, {0x81, true}, {0x9F, true}, {0xA0, false},
        {0xB7, false}, {0xDF, false}, {0xE0, true}, {0xFC, true}, {0xFD, false}};
    for (const auto& [byte, lead] : cases) {
        EXPECT_EQ(mbcs::is_lead_byte(static_cast<unsigned char>(byte)), lead) << std::hex << byte;
    }
}

TEST(Mbcs, FindsCharacterStartsWhenTrailBytesLookLikeLeadBytes) {
    // 0x81 0x81 is one character ("ー"-range), so a run of them pairs up from
    // its start: starts at 0, 2, then the single 'x' at 4.
    const std::string text = "\x81\x81\x81\x81x";
    const std::vector<std::size_t> starts = {0, 0, 2, 2, 4, 5};
    for (std::size_t i = 0; i <= text.size(); ++i) {
        EXPECT_EQ(mbcs::char_start(text, i), starts[i]) << i;
    }
    EXPECT_TRUE(mbcs::is_boundary(text, 2));
    EXPECT_FALSE(mbcs::is_boundary(text, 3));
    EXPECT_EQ(mbcs::prev_char(text, 4), 2u);
    EXPECT_EQ(mbcs::prev_char(text, 0), 0u);
    EXPECT_EQ(mbcs::boundary_after(text, 1), 2u);
    EXPECT_EQ(mbcs::boundary_after(text, 2), 2u);
    // A lead byte at the very end stands alone.
    EXPECT_EQ(mbcs::next_char("a\x95", 1), 2u);
}

TEST(Mbcs, CutsWithoutSplittingACharacter) {
    struct Case {
        std::string text;
        std::size_t max;
        std::size_t kept;
    };
    const std::vector<Case> cases = {
        {kKettei, 3, 2}, {kKettei, 4, 4}, {kKettei, 1, 0}, {kKettei, 10, 4},
        {kCancel, 3, 3}, {"ab" + kHyo, 3, 2}, {"a" + kHyo, 3, 3}, {"", 5, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(mbcs::cut_length(c.text, c.max), c.kept) << c.text << " " << c.max;
        EXPECT_EQ(mbcs::cut(c.text, c.max), c.text.substr(0, c.kept));
    }
}

TEST(Mbcs, SeparatorConversionKeepsA5cTrailByte) {
    const std::string windows = "C:\\" + kHyo + "\\" + kHyo + "x\\file";
    const std::string linux_path = "C:/" + kHyo + "/" + kHyo + "x/file";
    EXPECT_EQ(mbcs::to_slashes(windows), linux_path);
    EXPECT_EQ(mbcs::to_backslashes(linux_path), windows);
}

TEST(Mbcs, ComparesByCharactersAndFoldsOnlyAsciiLetters) {
    EXPECT_EQ(mbcs::compare_no_case("Axis_Name", "aXIS_nAME"), 0);
    // ア (83 41) and チ (83 61) differ only in a trail byte that is a letter.
    EXPECT_NE(mbcs::compare_no_case(kA, "\x83\x61"), 0);
    // A double-byte character sorts after every single byte, including the
    // half-width katakana whose byte value is above the lead byte's.
    EXPECT_GT(mbcs::compare("\x81\x40", "\xb1"), 0);
    EXPECT_LT(mbcs::compare("abc", "abd"), 0);
    EXPECT_LT(mbcs::compare("ab", "abc"), 0);
    EXPECT_EQ(mbcs::compare(kKettei, kKettei), 0);
    // Letters fold to lower case, so they sort after '_' (between the cases).
    EXPECT_GT(mbcs::compare_no_case("A", "_"), 0);
}

TEST(Mbcs, CaseChangeAndReversalLeaveDoubleByteCharactersWhole) {
    std::string upper = kAtai + "abc" + kA + "z";
    mbcs::make_upper(upper);
    EXPECT_EQ(upper, kAtai + "ABC" + kA + "Z");
    std::string lower = kA + "XY";
    mbcs::make_lower(lower);
    EXPECT_EQ(lower, kA + "xy");
    std::string reversed = "a" + kHyo + "b" + kKettei;
    mbcs::reverse(reversed);
    EXPECT_EQ(reversed, std::string("\x92\xe8\x8c\x88") + "b" + kHyo + "a");
}

TEST(Mbcs, SearchesMatchWholeCharactersOnly) {
    const std::string path = kHyo + "\\dir\\" + kHyo;
    EXPECT_EQ(mbcs::find_char(path, '\\'), 2u);
    EXPECT_EQ(mbcs::rfind_char(path, '\\'), 6u);
    EXPECT_EQ(mbcs::find_char(kHyo, '\\'), mbcs::npos);
    EXPECT_EQ(mbcs::find_char(kA, 'A'), mbcs::npos);
    // "\x5c\x83" occurs in the bytes of 表ア but not as characters.
    EXPECT_EQ(mbcs::find(kHyo + kA, "\x5c\x83"), mbcs::npos);
    EXPECT_EQ(mbcs::find("x" + kKettei + "y", "\x92\xe8"), 3u);
    EXPECT_EQ(mbcs::find("abc", "", 2), 2u);
    EXPECT_EQ(mbcs::find("abc", "c", 4), mbcs::npos);
    // Sets hold characters too.
    EXPECT_EQ(mbcs::find_one_of("ab" + kHyo + "\\", "\\/"), 4u);
    EXPECT_EQ(mbcs::find_one_of("ab" + kKettei, "\x92\xe8"), 4u);
    EXPECT_EQ(mbcs::span_including("  " + kKettei + " x", " " + kKettei), 7u);
    EXPECT_EQ(mbcs::span_excluding(kHyo + "a\\b", "\\"), 3u);
}
