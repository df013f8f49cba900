// graph/tests/text_wrap_test.cpp
// How a text line wider than the text view is broken into rows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graph/text_info.h"
#include "platform/codec.h"

namespace {

// A fixed-pitch font: a half-width character is one column, a full-width one
// two, which is the byte count of CP932 text.
int columns(const CString& text) { return text.GetLength(); }

struct WrapCase {
    const char* name;
    const char* line;  // UTF-8
    int width;         // columns
    std::vector<std::string> rows;
};

class TextWrap : public ::testing::TestWithParam<WrapCase> {};

TEST_P(TextWrap, BreaksBeforeTheWordThatDoesNotFit) {
    const WrapCase& c = GetParam();
    std::vector<std::string> rows;
    for (const CString& row : CTextInfo::WrapLine(CString(platform::codec::to_cp932(c.line)), c.width, columns)) {
        rows.push_back(platform::codec::to_utf8(row.view()));
        EXPECT_LE(row.GetLength(), c.width) << rows.back();
    }
    EXPECT_EQ(rows, c.rows);
}

// The note that results were not left in the NC: 33 + 35 columns, no blanks.
constexpr const char* kNote = "※ﾊﾟﾗﾒｰﾀは調整前の値に戻しました｡以下の結果はNCに設定されていません｡";
constexpr const char* kSecondSentence = "以下の結果はNCに設定されていません｡";  // 35 columns

INSTANTIATE_TEST_SUITE_P(
    Rows, TextWrap,
    ::testing::Values(
        WrapCase{"WholeWhenItFits", "  Gain Margin : 12.50dB  ", 25, {"  Gain Margin : 12.50dB  "}},
        WrapCase{"AtBlanksWhichTheBreakLeavesOut", "Gain Margin     : 12.50dB", 12, {"Gain Margin", ": 12.50dB"}},
        // All but the stop fits: the last phrase goes on with its stop.
        WrapCase{"TheStopStaysWithItsWord", kSecondSentence, 34, {"以下の結果はNCに", "設定されていません｡"}},
        // The row is full inside "ません": the phrase goes on whole.
        WrapCase{"AWordIsNotSplit", kSecondSentence, 30, {"以下の結果はNCに", "設定されていません｡"}},
        WrapCase{"RowsFilledPhraseByPhrase", kNote, 40,
                 {"※ﾊﾟﾗﾒｰﾀは調整前の値に戻しました｡以下の", "結果はNCに設定されていません｡"}},
        WrapCase{"AfterAStop", kNote, 36, {"※ﾊﾟﾗﾒｰﾀは調整前の値に戻しました｡", kSecondSentence}},
        // Continuation rows start at the indent of the line.
        WrapCase{"TheIndentIsKept", "    ﾉｯﾁﾌｨﾙﾀの周波数を設定しました｡", 26,
                 {"    ﾉｯﾁﾌｨﾙﾀの周波数を", "    設定しました｡"}},
        WrapCase{"TheIndentIsKeptAtBlanks", "  VGN1 : 30 -> 25 (changed)", 14,
                 {"  VGN1 : 30 ->", "  25 (changed)"}},
        // A word wider than the row is cut where the row is full, but the
        // stop and a voicing mark stay with the character before them.
        WrapCase{"ALongWordIsCutButNotBeforeItsStop", "ABCDEFGH｡", 8, {"ABCDEFG", "H｡"}},
        WrapCase{"NorBeforeAVoicingMark", "ﾃﾞｰﾀﾊﾟﾗﾒｰﾀ", 4, {"ﾃﾞｰﾀ", "ﾊﾟﾗ", "ﾒｰﾀ"}},
        WrapCase{"NeverInsideACharacter", "調整前調整前", 5, {"調整", "前調", "整前"}}),
    [](const ::testing::TestParamInfo<WrapCase>& info) { return std::string(info.param.name); });

}  // namespace
