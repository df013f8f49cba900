/*
 * Checks a byte-counted string class with the MFC interface on CP932 text. Lengths and positions
 * are in bytes, yet searching, replacing, trimming and case changes must treat a double-byte
 * character as one unit. The sample characters are chosen for trail bytes that equal '\' or 'l',
 * so a plain byte search would give a wrong answer. Other tests cover clipping of ranges,
 * arguments that point into the string's own text, and the order of calls for direct buffer
 * access.
 */
#include "platform/string.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

const std::string kHyo = "\x95\x5c";            // 表: its trail byte is '\'
const std::string kAtai = "\x92\x6c";           // 値: its trail byte is 'l'
const std::string kKettei = "\x8c\x88\x92\xe8";  // 決定

CString S(const std::string& bytes) { return CString(std::string_view(bytes)); }

}  // namespace

TEST(CString, CountsBytesAndChecksIndices) {
    // Two characters of two bytes each.
    EXPECT_EQ(S(kKettei).GetLength(), 4);
    EXPECT_EQ(CString("ab", 1).str(), "a");
    EXPECT_EQ(CString('-', 3).str(), "---");
    EXPECT_TRUE(CString(static_cast<const char*>(nullptr)).IsEmpty());
    EXPECT_THROW(CString("ab", -1), CInvalidArgException);

    CString s = "abc";
    EXPECT_EQ(s[2], 'c');
    EXPECT_EQ(s.GetAt(3), '\0');  // the terminating zero may be read
    EXPECT_THROW(s.GetAt(4), CInvalidArgException);
    EXPECT_THROW(s.GetAt(-1), CInvalidArgException);
    s.SetAt(0, 'x');
    EXPECT_STREQ(s, "xbc");
    // The position of the terminating zero may be read but not written, as the text would lose its
    // end.
    EXPECT_THROW(s.SetAt(3, 'x'), CInvalidArgException);
}

TEST(CString, ExtractionClipsRangesLikeMfc) {
    const CString s = "abcdef";
    struct Case {
        CString actual;
        const char* expected;
    };
    // A negative start becomes 0 and the count is kept, so Mid(-3, 4) gives four characters and
    // not one. A negative count gives an empty text.
    const std::vector<Case> cases = {
        {s.Mid(2), "cdef"},       {s.Mid(2, 2), "cd"},    {s.Mid(-3, 4), "abcd"},
        {s.Mid(4, 10), "ef"},     {s.Mid(6), ""},         {s.Mid(9, 2), ""},
        {s.Mid(1, -1), ""},       {s.Left(2), "ab"},      {s.Left(-1), ""},
        {s.Left(99), "abcdef"},   {s.Right(2), "ef"},     {s.Right(99), "abcdef"},
        {s.Right(-2), ""},
        {CString("abc,d;e").SpanExcluding(",;"), "abc"},
        {CString("0123x45").SpanIncluding("0123456789"), "0123"},
    };
    for (const auto& c : cases) EXPECT_STREQ(c.actual, c.expected);
}

TEST(CString, DeleteAndInsertClipPositions) {
    CString s = "abcdef";
    EXPECT_EQ(s.Delete(1, 2), 4);
    EXPECT_STREQ(s, "adef");
    // One character is left from position 3, so the count of 10 is clipped. The result is the new
    // length.
    EXPECT_EQ(s.Delete(3, 10), 3);
    EXPECT_STREQ(s, "ade");
    // The start becomes 0 and the default count is one, which removes the 'a'.
    EXPECT_EQ(s.Delete(-5), 2);
    EXPECT_STREQ(s, "de");
    EXPECT_EQ(s.Delete(7), 2);
    EXPECT_EQ(s.Insert(1, "XY"), 4);
    EXPECT_STREQ(s, "dXYe");
    EXPECT_EQ(s.Insert(99, '!'), 5);
    EXPECT_EQ(s.Insert(-1, '<'), 6);
    EXPECT_STREQ(s, "<dXYe!");
    // The argument points into the buffer being changed, so the text has to be copied before the
    // buffer is moved or grown.
    s.Insert(1, s.GetString());  // from its own text
    EXPECT_STREQ(s, "<<dXYe!dXYe!");
}

TEST(CString, FindsOnlyWholeCharacters) {
    // By bytes: the backslashes are at 2, 5 and 9, and the double-byte characters at 3 and 10.
    // Their trail bytes at 4 and 11 have the value of a backslash too.
    const CString path = S("C:\\" + kHyo + "\\sub\\" + kHyo);
    EXPECT_EQ(path.Find('\\'), 2);
    EXPECT_EQ(path.Find('\\', 3), 5);  // not the trail byte at 4
    EXPECT_EQ(path.ReverseFind('\\'), 9);
    EXPECT_EQ(path.Find("sub"), 6);
    EXPECT_EQ(path.Find("sub", 7), -1);
    EXPECT_EQ(path.Find("", 3), 3);
    EXPECT_EQ(path.Find('x', -1), -1);
    EXPECT_EQ(path.Find("C", 99), -1);
    EXPECT_EQ(path.FindOneOf("/\\"), 2);
    EXPECT_EQ(S(kHyo).FindOneOf("\\"), -1);
    EXPECT_EQ(S(kAtai).Find('l'), -1);
}

TEST(CString, ReplaceRemoveAndCaseSkipTrailBytes) {
    CString path = S(kHyo + "\\dir\\" + kHyo);
    EXPECT_EQ(path.Replace('\\', '/'), 2);
    EXPECT_EQ(path.str(), kHyo + "/dir/" + kHyo);

    CString text = S(kHyo + "a\\b\\");
    EXPECT_EQ(text.Remove('\\'), 2);
    EXPECT_EQ(text.str(), kHyo + "ab");

    CString words = "aaa-aaa";
    // Matches are taken from the left and do not overlap: "aaa" holds one "aa" and a remaining
    // 'a'.
    EXPECT_EQ(words.Replace("aa", "b"), 2);
    EXPECT_STREQ(words, "ba-ba");
    EXPECT_EQ(words.Replace("", "x"), 0);
    // A null replacement deletes what it finds.
    EXPECT_EQ(words.Replace("a", nullptr), 2);
    EXPECT_STREQ(words, "b-b");
    CString self = "ab";
    // The search text is the string's own buffer and must outlast the change.
    EXPECT_EQ(self.Replace(self.GetString(), "[ab]"), 1);
    EXPECT_STREQ(self, "[ab]");

    CString mixed = S(kAtai + "value" + kKettei);
    // Changed byte by byte, the 0x6C in the first character would become 0x4C and make it another
    // character.
    mixed.MakeUpper();
    EXPECT_EQ(mixed.str(), kAtai + "VALUE" + kKettei);
    mixed.MakeLower();
    EXPECT_EQ(mixed.str(), kAtai + "value" + kKettei);
    CString reversed = S("ab" + kHyo);
    // The two bytes of a character keep their order while the characters swap places.
    EXPECT_EQ(reversed.MakeReverse().str(), kHyo + "ba");
}

TEST(CString, TrimsWhiteSpaceOrGivenCharactersOnCharacterBoundaries) {
    CString s = " \t value \r\n";
    EXPECT_STREQ(s.Trim(), "value");
    CString left = "  x ";
    EXPECT_STREQ(left.TrimLeft(), "x ");
    CString right = "  x ";
    EXPECT_STREQ(right.TrimRight(), "  x");
    CString zeros = "000120";
    EXPECT_STREQ(zeros.TrimLeft('0'), "120");
    CString dirs = "dir\\/\\";
    EXPECT_STREQ(dirs.TrimRight("\\/"), "dir");
    // A folder name ending in 表 keeps its 0x5C trail byte.
    CString folder = S("C:\\" + kHyo + "\\");
    folder.TrimRight('\\');
    EXPECT_EQ(folder.str(), "C:\\" + kHyo);
    folder.TrimRight("\\");
    EXPECT_EQ(folder.str(), "C:\\" + kHyo);
    // The characters to trim are double-byte as well and are compared whole.
    CString framed = S(kKettei + "x" + kKettei);
    EXPECT_STREQ(framed.Trim(kKettei.c_str()), "x");
}

TEST(CString, TokenizesAndSignalsTheEnd) {
    const CString line = ",a,,b;c;";
    std::vector<std::string> tokens;
    int at = 0;
    // The position becomes -1 in the call that finds no more token, not in the one that returns
    // the last, so "c" is still collected. Runs of delimiters give no empty tokens.
    for (CString t = line.Tokenize(",;", at); at != -1; t = line.Tokenize(",;", at)) {
        tokens.push_back(t.str());
    }
    EXPECT_EQ(tokens, (std::vector<std::string>{"a", "b", "c"}));
    // Delimiter bytes inside a double-byte character do not split it.
    const CString path = S(kHyo + "\\x");
    at = 0;
    EXPECT_EQ(path.Tokenize("\\", at).str(), kHyo);
    EXPECT_STREQ(path.Tokenize("\\", at), "x");
    EXPECT_TRUE(path.Tokenize("\\", at).IsEmpty());
    EXPECT_EQ(at, -1);
    // Without delimiters the rest is one token, and then the end.
    at = 1;
    EXPECT_STREQ(CString("abc").Tokenize("", at), "bc");
    EXPECT_TRUE(CString("abc").Tokenize("", at).IsEmpty());
    EXPECT_EQ(at, -1);
}

TEST(CString, ComparesAndConcatenates) {
    const CString a = "abc";
    EXPECT_TRUE(a == "abc");
    EXPECT_TRUE("abc" == a);
    EXPECT_TRUE(a != "abd");
    EXPECT_TRUE(a < CString("abd"));
    EXPECT_TRUE("abb" < a);
    EXPECT_TRUE(a >= "abc");
    EXPECT_EQ(a.Compare("abc"), 0);
    EXPECT_LT(a.Compare("b"), 0);
    EXPECT_EQ(CString("ABC").CompareNoCase("abc"), 0);
    EXPECT_NE(S("\x83\x41").CompareNoCase("\x83\x61"), 0);  // trail bytes are not letters
    // Characters are compared by their full value: 0x8C88 is greater than 0xB7, although the first
    // byte 0x8C is smaller.
    EXPECT_GT(S(kKettei).Compare("\xb7"), 0);

    CString s = a + "-" + 'x' + CString("y");
    EXPECT_STREQ(s, "abc-xy");
    s += 'z';
    s += "!";
    s += a;
    EXPECT_STREQ(s, "abc-xyz!abc");
    EXPECT_STREQ("<" + a, "<abc");
    EXPECT_STREQ('(' + a, "(abc");
}

TEST(CString, FormatsIntoItselfAndBeyondSmallBuffers) {
    CString s;
    s.Format("%s=%d [%5.2f] %04X", "VGN1", 120, 3.14159, 0xBEEFu);
    EXPECT_STREQ(s, "VGN1=120 [ 3.14] BEEF");
    // Both arguments point into the string that receives the result, so the new text must be
    // complete before the old one is given up.
    s.Format("%s%s", s.GetString(), s.GetString());
    EXPECT_STREQ(s, "VGN1=120 [ 3.14] BEEFVGN1=120 [ 3.14] BEEF");
    s.AppendFormat("|%s", s.GetString());
    // The text was 21 bytes, then 42 after doubling; a bar and another 42 are appended.
    EXPECT_EQ(s.GetLength(), 2 * 42 + 1);
    const std::string longText(1000, 'q');
    s.Format("<%s>", longText.c_str());
    EXPECT_EQ(s.GetLength(), 1002);
    EXPECT_EQ(s[1001], '>');
}

TEST(CString, BufferAccessSetsTheLength) {
    CString s = "old";
    char* p = s.GetBuffer(16);
    std::strcpy(p, "written text");
    // Without an argument the length is found from the terminating zero that strcpy wrote.
    s.ReleaseBuffer();
    EXPECT_STREQ(s, "written text");
    EXPECT_EQ(s.GetLength(), 12);

    // Sets the length at once, so no release is needed: "wri" remains and its last byte is
    // overwritten.
    p = s.GetBufferSetLength(3);
    p[2] = '!';
    EXPECT_STREQ(s, "wr!");
    s.GetBuffer(10);
    // A given length is used as it is and cuts the text there.
    s.ReleaseBuffer(2);
    EXPECT_STREQ(s, "wr");
    s.Truncate(1);
    EXPECT_STREQ(s, "w");
    // Truncating can shorten a text but not lengthen it.
    EXPECT_THROW(s.Truncate(5), CInvalidArgException);
}
