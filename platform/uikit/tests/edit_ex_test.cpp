// Filtering edits: byte limits in CP932 and the character filter, for typed
// characters and pasted text.
#include <gtest/gtest.h>

#include <string>

#include "platform/mbcs.h"
#include "platform/uikit/clipboard.h"
#include "platform/uikit/driver.h"
#include "platform/uikit/edit_ex.h"

namespace {

using platform::uikit::Driver;
using platform::uikit::Kind;
namespace editex = platform::uikit::editex;

constexpr UINT kNumber = 100;  // CEditEx2
constexpr UINT kName = 101;    // CEditEx limited to 32 bytes
constexpr UINT kPlain = 102;   // an edit without filter

// A double-byte character: "あ" in CP932.
const std::string kA = "\x82\xa0";

// Holds one edit of each sort. kPlain is not attached to an object, so it has neither the filter
// nor the limit of the other two.
class EditDialog : public CDialogLogic {
public:
    EditDialog() : CDialogLogic(1) {
        AddControls({{kNumber, Kind::Edit}, {kName, Kind::Edit}, {kPlain, Kind::Edit}});
    }
    void DoDataExchange(CDataExchange* pDX) override {
        DDX_Control(pDX, kNumber, m_number);
        DDX_Control(pDX, kName, m_name);
    }
    BOOL OnInitDialog() override {
        // The base call runs the exchange, and with it DDX_Control attaches the two objects to
        // their controls.
        CDialogLogic::OnInitDialog();
        // Replaces the default of 16 bytes, so that k31 leaves room for exactly one more byte.
        m_name.SetMaxLength(32);
        return TRUE;
    }
    CEditEx2 m_number;
    CEditEx m_name;
};

TEST(EditExFilter, TypedCharactersPassDigitsAndListedCharactersOnly) {
    struct Case { bool filter; std::string list; unsigned char c; bool accepted; };
    // With the filter on, digits pass whatever the list says. A typed letter is compared in upper
    // case: 'e' matches a listed "E" but not a listed "e". 0x16 is the character Ctrl+V sends, so
    // it has to be listed for pasting by key. With the filter off everything passes.
    const Case cases[] = {
        {true, "-.\x16", '7', true},   {true, "-.\x16", '-', true},  {true, "-.\x16", '.', true},
        {true, "-.\x16", 0x16, true},  {true, "-.\x16", 'a', false}, {true, "-.\x16", '+', false},
        {true, "", '5', true},         {true, "", 'x', false},       {true, "E", 'e', true},
        {true, "e", 'e', false},       {true, "-", 0x82, false},     {false, "", 'a', true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(editex::accepts_typed(c.filter, c.list, c.c), c.accepted)
            << "list '" << c.list << "' char " << int(c.c);
    }
}

TEST(EditExFilter, PastedTextPassesOnlyWhenEveryByteDoes) {
    struct Case { std::string pasted; bool accepted; };
    // One refused byte refuses the whole text: the blank in "1 2" is enough, and so are the bytes
    // of the double-byte character. Empty text has no byte to refuse.
    const Case cases[] = {{"123", true}, {"-1.5", true}, {"12a", false}, {"", true},
                          {kA, false},   {"1 2", false}};
    for (const Case& c : cases) {
        EXPECT_EQ(editex::accepts_pasted(true, "-.\x16", c.pasted), c.accepted) << c.pasted;
    }
    EXPECT_TRUE(editex::accepts_pasted(false, "", "12a"));
}

TEST(EditExFilter, CuttingNeverSplitsADoubleByteCharacter) {
    // The text is 5 bytes long, and a cut at 4 would fall inside the last character, so the cut
    // moves back to 3.
    EXPECT_EQ(editex::cut_to_bytes("abc" + kA, 4), "abc");
    EXPECT_EQ(editex::cut_to_bytes("abc" + kA, 5), "abc" + kA);
    EXPECT_EQ(editex::cut_to_bytes(kA + kA, 3), kA);
    EXPECT_EQ(editex::cut_to_bytes("abc", 0), "");
    // A negative limit acts like zero.
    EXPECT_EQ(editex::cut_to_bytes("abc", -3), "");
}

TEST(EditExPresets, NumberEditAcceptsSeventeenBytesOfDigitsSignAndPoint) {
    CEditEx2 number;
    EXPECT_EQ(number.GetMaxLength(), 17);
    EXPECT_TRUE(number.IsFilterOn());
    EXPECT_EQ(number.GetAcceptedChars(), "-.\x16");
    CEditEx plain;
    EXPECT_EQ(plain.GetMaxLength(), 16);
    EXPECT_FALSE(plain.IsFilterOn());
    plain.SetAcceptedChars("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ");  // 36 bytes
    // The list of accepted characters has a limit of its own: 36 bytes are cut to 32.
    EXPECT_EQ(plain.GetAcceptedChars().size(), 32u);
}

// Typing into an edit: start text, selection, the bytes typed, and the text
// and caret that result.
struct TypeCase {
    // Printed when a case fails, to tell which rule was broken.
    const char* rule;
    UINT id;
    std::string start;
    // Positions count bytes, not characters, so a double-byte character takes up two.
    int selStart, selEnd;
    std::string typed;
    std::string text;
    int caret;
};

class EditExTyping : public ::testing::TestWithParam<TypeCase> {};

TEST_P(EditExTyping, KeepsTheByteLimitAndTheFilter) {
    const TypeCase& c = GetParam();
    EditDialog dialog;
    Driver driver;
    ASSERT_TRUE(driver.open(dialog));
    // The start text is set by the program, and the selection is made afterwards so that typing
    // begins exactly there.
    dialog.SetDlgItemText(c.id, c.start.c_str());
    ASSERT_TRUE(driver.select_text(c.id, c.selStart, c.selEnd));
    ASSERT_TRUE(driver.type(c.id, c.typed));
    EXPECT_EQ(dialog.Controls().GetText(c.id).str(), c.text) << c.rule;
    int start = 0, end = 0;
    dialog.Controls().GetSel(c.id, start, end);
    EXPECT_EQ(start, c.caret) << c.rule;
    // Both ends must match the caret: typing leaves no selection behind.
    EXPECT_EQ(end, c.caret) << c.rule;
}

// k17 fills the number edit exactly; k31 is one byte short of the name edit's 32.
const std::string k17 = "12345678901234567";
const std::string k31(31, 'x');

// Selected bytes are freed before the limit is applied: 17 less the 3 selected plus 1 typed gives
// 15, with the caret at 2 + 1 = 3. A double-byte character on k31 would need 33 bytes and is
// dropped whole, never leaving half of it. Backspace passes although the filter does not list it.
INSTANTIATE_TEST_SUITE_P(Rules, EditExTyping, ::testing::Values(
    TypeCase{"a full number edit drops a digit", kNumber, k17, 17, 17, "8", k17, 17},
    TypeCase{"a selection makes room", kNumber, k17, 2, 5, "9", "129678901234567", 3},
    TypeCase{"letters are dropped", kNumber, "1", 1, 1, "a", "1", 1},
    TypeCase{"digits, minus and point pass", kNumber, "", 0, 0, "-1.5", "-1.5", 4},
    TypeCase{"backspace always works", kNumber, k17, 17, 17, "\b", "1234567890123456", 16},
    TypeCase{"backspace removes a whole double-byte character", kName, "a" + kA, 3, 3, "\b",
             "a", 1},
    TypeCase{"a double-byte character that does not fit is dropped whole", kName, k31, 31, 31,
             kA, k31, 31},
    TypeCase{"a single byte still fits", kName, k31, 31, 31, "y", k31 + "y", 32},
    TypeCase{"a double-byte character in the middle that does not fit", kName, k31, 10, 10,
             kA, k31, 10},
    TypeCase{"a double-byte character that fits", kName, "ab", 1, 1, kA, "a" + kA + "b", 3},
    TypeCase{"without filter letters pass", kName, "", 0, 0, "Axis", "Axis", 4}));

struct PasteCase {
    const char* rule;
    std::string start;
    int selStart, selEnd;
    std::string pasted;
    std::string text;
    int caret;
};

class EditExPasting : public ::testing::TestWithParam<PasteCase> {};

TEST_P(EditExPasting, CutsThePastedTextToTheLimit) {
    const PasteCase& c = GetParam();
    EditDialog dialog;
    Driver driver;
    ASSERT_TRUE(driver.open(dialog));
    dialog.SetDlgItemText(kNumber, c.start.c_str());
    ASSERT_TRUE(driver.select_text(kNumber, c.selStart, c.selEnd));
    // paste returns true even when the filter ignores the text, so only the resulting text tells
    // what happened.
    ASSERT_TRUE(driver.paste(kNumber, c.pasted));
    EXPECT_EQ(dialog.Controls().GetText(kNumber).str(), c.text) << c.rule;
    int start = 0, end = 0;
    dialog.Controls().GetSel(kNumber, start, end);
    EXPECT_EQ(start, c.caret) << c.rule;
}

const std::string k14 = "12345678901234";

// Filter first, then length: "12a" is ignored entirely, not stripped of its letter. k14 leaves 3
// of 17 bytes, so "123456" is cut to "123"; pasted at 4, it pushes the rest along and puts the
// caret at 7. The existing text is never shortened to make room.
INSTANTIATE_TEST_SUITE_P(Rules, EditExPasting, ::testing::Values(
    PasteCase{"at the end only what fits", k14, 14, 14, "123456", k14 + "123", 17},
    PasteCase{"in the middle only what fits", k14, 4, 4, "123456", "1234123567890123" "4", 7},
    PasteCase{"text with a letter is ignored", "5", 1, 1, "12a", "5", 1},
    PasteCase{"what fits is pasted as it is", "5", 0, 1, "-0.25", "-0.25", 5},
    PasteCase{"a selection is replaced", k17, 0, 17, "42", "42", 2}));

TEST(EditExPasting, CtrlVTypedPastesThroughTheFilter) {
    EditDialog dialog;
    Driver driver;
    ASSERT_TRUE(driver.open(dialog));
    platform::uikit::clipboard::set_text("12a");
    // The key itself passes the filter because 0x16 is listed; the clipboard text is then checked
    // separately and refused.
    ASSERT_TRUE(driver.type(kNumber, "\x16"));
    EXPECT_EQ(driver.text(kNumber), "");
    platform::uikit::clipboard::set_text("3.5");
    ASSERT_TRUE(driver.type(kNumber, "\x16"));
    EXPECT_EQ(driver.text(kNumber), "3.5");
}

TEST(EditExLimits, NoInputMakesTheTextLongerThanTheLimit) {
    EditDialog dialog;
    Driver driver;
    ASSERT_TRUE(driver.open(dialog));
    // The first rounds add 4 or 5 bytes each, so the field is soon full and the later rounds press
    // against the limit with one-byte and two-byte characters.
    for (int round = 0; round < 40; ++round) {
        ASSERT_TRUE(driver.type(kName, round % 3 == 0 ? kA : "z"));
        ASSERT_TRUE(driver.paste(kName, kA + "q"));
        ASSERT_LE(dialog.Controls().GetText(kName).GetLength(), 32);
    }
    // A full field must end on a whole character. It may also stop a byte short, when only a
    // double-byte character was left to add.
    EXPECT_TRUE(platform::mbcs::is_boundary(dialog.Controls().GetText(kName).view(), 32) ||
                dialog.Controls().GetText(kName).GetLength() < 32);
}

TEST(EditLimits, APlainEditKeepsItsOwnLimitInBytes) {
    EditDialog dialog;
    Driver driver;
    ASSERT_TRUE(driver.open(dialog));
    dialog.Controls().SetLimitText(kPlain, 3);
    // After "ab" one byte is left: the double-byte character is skipped, and the "c" behind it
    // still fits.
    ASSERT_TRUE(driver.type(kPlain, "ab" + kA + "c"));
    EXPECT_EQ(driver.text(kPlain), "abc");
    dialog.Controls().SetReadOnly(kPlain, true);
    // A read-only edit ignores even backspace, which a full edit accepts.
    ASSERT_TRUE(driver.type(kPlain, "\b"));
    EXPECT_EQ(driver.text(kPlain), "abc");
}

}  // namespace
