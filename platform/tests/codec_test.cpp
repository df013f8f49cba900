/*
 * Tests the conversion between UTF-8 and CP932 in its strict and lenient forms, and the check for
 * well-formed UTF-8. The strict functions return false on the first character they cannot convert
 * and report its byte offset; the lenient ones put a question mark in its place and go on. The
 * table of text pairs drives both directions, so each pair must convert without loss either way.
 */
#include "platform/codec.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace codec = platform::codec;

namespace {

struct TextCase {
    std::string utf8;
    std::string cp932;
};

// Bytes from the CP932 code table.
const std::vector<TextCase> kTexts = {
    {"ｷｬﾝｾﾙ", "\xb7\xac\xdd\xbe\xd9"},
    {"決定", "\x8c\x88\x92\xe8"},
    {"無効な値が入力されています。",
     "\x96\xb3\x8c\xf8\x82\xc8\x92\x6c\x82\xaa\x93\xfc\x97\xcd\x82\xb3\x82\xea\x82\xc4"
     "\x82\xa2\x82\xdc\x82\xb7\x81\x42"},
    {"表\\", "\x95\x5c\x5c"},
    {"位置ﾙｰﾌﾟｹﾞｲﾝ調整", "\x88\xca\x92\x75\xd9\xb0\xcc\xdf\xb9\xde\xb2\xdd\x92\xb2\x90\xae"},
    {"VGN1(=%d)が上限値(=%d)に達しました.",
     "VGN1(=%d)\x82\xaa\x8f\xe3\x8c\xc0\x92\x6c(=%d)\x82\xc9\x92\x42\x82\xb5\x82\xdc\x82\xb5\x82\xbd."},
    {"plain ASCII ~\\", "plain ASCII ~\\"},
    {"", ""},
};

}  // namespace

TEST(Codec, ConvertsJapaneseTextsBothWays) {
    for (const auto& c : kTexts) {
        std::string cp932;
        ASSERT_TRUE(codec::utf8_to_cp932(c.utf8, cp932)) << c.utf8;
        EXPECT_EQ(cp932, c.cp932) << c.utf8;
        std::string utf8;
        ASSERT_TRUE(codec::cp932_to_utf8(c.cp932, utf8)) << c.utf8;
        EXPECT_EQ(utf8, c.utf8);
        // For text that converts fully, the lenient forms must give the same bytes as the strict
        // ones.
        EXPECT_EQ(codec::to_cp932(c.utf8), c.cp932);
        EXPECT_EQ(codec::to_utf8(c.cp932), c.utf8);
    }
}

TEST(Codec, ReportsTheOffsetOfTheFirstCharacterThatDoesNotConvert) {
    struct Case {
        std::string input;
        bool from_utf8;
        std::size_t offset;
    };
    // Offsets count bytes of the input, not characters: each of the two kanji before the emoji
    // takes three bytes in UTF-8, hence 6.
    const std::vector<Case> cases = {
        {"ab€c", true, 2},                      // no euro sign in CP932
        {"決定😀", true, 6},                    // outside the code page
        {std::string("ok\xc3("), true, 2},      // malformed UTF-8
        {std::string("ab\xe6\xb1"), true, 2},   // UTF-8 cut at the end
        {std::string("\x8c\x88\x80"), false, 2},  // 0x80 is unassigned
        {std::string("a\x85\x40"), false, 1},   // an unassigned double-byte code
        {std::string("ab\x95"), false, 2},      // a lead byte with no trail byte
    };
    for (const auto& c : cases) {
        // Both outputs start with values no case expects, so the checks show that a failed call
        // empties the text and sets the offset.
        std::string out = "stale";
        codec::ConversionError error{99};
        const bool ok = c.from_utf8 ? codec::utf8_to_cp932(c.input, out, &error)
                                    : codec::cp932_to_utf8(c.input, out, &error);
        EXPECT_FALSE(ok) << c.input;
        EXPECT_EQ(error.offset, c.offset) << c.input;
        EXPECT_TRUE(out.empty());
    }
}

TEST(Codec, LenientFormsReplaceEachBadCharacterOnce) {
    // One mark per character, not per byte: the emoji is four bytes and the euro sign three.
    EXPECT_EQ(codec::to_cp932("a😀b€c"), "a?b?c");
    // 85 40 is one unassigned double-byte code and gives one mark, x stays, 80 gives another, and
    // 95 5C still converts because the pairing is not lost.
    EXPECT_EQ(codec::to_utf8("\x85\x40x\x80" "\x95\x5c"), "?x?表");
    // A lead byte at the very end also counts as one bad character.
    EXPECT_EQ(codec::to_utf8("end\x95"), "end?");
}

TEST(Codec, TellsWellFormedUtf8FromOtherBytes) {
    const struct {
        std::string bytes;
        bool utf8;
    } cases[] = {
        {"", true},
        {"plain ASCII", true},
        {"日本語のメモ😀", true},
        {"\xb7\xac\xdd\xbe\xd9", false},       // CP932 half-width kana
        {"\x8c\x88\x92\xe8", false},           // CP932 kanji
        {"\xe6\x97", false},                   // a sequence cut at the end
        {"\xc0\x80", false},                   // an overlong NUL
        {"\xed\xa0\x80", false},               // a surrogate
        {"\xf4\x90\x80\x80", false},           // past U+10FFFF
        {"\x80" "abc", false},                 // a stray continuation byte
    };
    for (const auto& c : cases) EXPECT_EQ(codec::is_utf8(c.bytes), c.utf8) << c.bytes;
}
