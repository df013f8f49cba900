// zpklink/tests/typed_value_test.cpp
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "zpklink/result_codes.h"
#include "zpklink/testnc/test_nc.h"
#include "zpklink/typed_value.h"
#include "zpklink/zpklink.h"

namespace {

using namespace zpklink;
using testnc::DoubleValue;
using testnc::FormattedValue;
using testnc::I16Value;
using testnc::I32Value;
using testnc::TextValue;

// Reads an NC value into a text type with the given capacity; the text, or the code.
struct TextResult {
    int rc;
    // Stays empty when the conversion failed, so a failing case expects an empty text next to its
    // code.
    std::string text;
};
TextResult ReadText(int nc_type, const std::vector<std::uint8_t>& value, int wanted, int capacity) {
    // Eight guard bytes follow the capacity. The whole buffer is filled with a marker, so a write
    // just past the stated capacity shows up as a changed byte.
    std::vector<char> buffer(static_cast<std::size_t>(capacity) + 8, '#');
    ZpkText record{capacity, buffer.data()};
    const int rc = value::Store(nc_type, value, wanted, &record);
    // Nothing beyond the capacity may be touched.
    for (std::size_t i = static_cast<std::size_t>(capacity); i < buffer.size(); ++i) {
        EXPECT_EQ(buffer[i], '#') << "written past the capacity at " << i;
    }
    return {rc, rc == 0 ? std::string(buffer.data()) : std::string()};
}

// Does the same for the formatted type, where w is the number of integer columns and d the number
// of decimal places. The text also has a sign column and, when d is not zero, a point: w = 4 and d
// = 3 give 1 + 4 + 1 + 3 = 9 characters, so a capacity of 10 is needed.
TextResult ReadFormatted(int nc_type, const std::vector<std::uint8_t>& value, short w, short d,
                         unsigned char flags, int capacity) {
    std::vector<char> buffer(static_cast<std::size_t>(capacity) + 8, '#');
    ZpkFormatted record{w, d, flags, capacity, buffer.data()};
    const int rc = value::Store(nc_type, value, ZPK_TYPE_FORMATTED, &record);
    for (std::size_t i = static_cast<std::size_t>(capacity); i < buffer.size(); ++i) {
        EXPECT_EQ(buffer[i], '#') << "written past the capacity at " << i;
    }
    return {rc, rc == 0 ? std::string(buffer.data()) : std::string()};
}

struct TextCase {
    // Also becomes the suffix of the test's name, so it has to be unique and made of characters
    // that GoogleTest accepts there.
    const char* name;
    int nc_type;
    std::vector<std::uint8_t> value;
    int wanted;
    int capacity;
    int rc;
    std::string text;
};
// GoogleTest finds this by argument-dependent lookup and prints the case name; otherwise it would
// dump the raw bytes of the struct.
void PrintTo(const TextCase& c, std::ostream* os) { *os << c.name; }
class TextConversion : public ::testing::TestWithParam<TextCase> {};

TEST_P(TextConversion, StoresTheTextOrRefusesIt) {
    const TextCase& c = GetParam();
    const TextResult r = ReadText(c.nc_type, c.value, c.wanted, c.capacity);
    EXPECT_EQ(r.rc, c.rc);
    EXPECT_EQ(r.text, c.text);
}

// The capacities count the terminator. As hex, -1 takes eight digits and needs 9. As binary, -2 in
// a capacity of 9 fills all eight digits, 11111110. A negative binary number must show at least
// one leading 1 as its sign: -5 ends in 1011, which does not fit the two digits that a capacity of
// 3 leaves. Text values begin with a length, so a bare 32-bit integer serves to present a negative
// length or one that is too large.
INSTANTIATE_TEST_SUITE_P(
    Rules, TextConversion,
    ::testing::Values(
        TextCase{"IntAsDecimal", 3, I32Value(-5), 17, 3, 0, "-5"},
        TextCase{"DecimalNeedsRoomForTheTerminator", 3, I32Value(-5), 17, 2, code::kValueTooLong, ""},
        TextCase{"IntAsHexIsUpperCaseTwosComplement", 3, I32Value(-1), 18, 9, 0, "FFFFFFFF"},
        TextCase{"IntAsBinary", 3, I32Value(5), 19, 4, 0, "101"},
        TextCase{"ZeroAsBinary", 3, I32Value(0), 19, 2, 0, "0"},
        TextCase{"NegativeBinaryFillsTheWidth", 3, I32Value(-2), 19, 9, 0, "11111110"},
        TextCase{"NegativeBinaryNeedsItsSignDigit", 3, I32Value(-5), 19, 3, code::kValueTooLong, ""},
        TextCase{"SameTypeText", 16, TextValue("RST"), 16, 4, 0, "RST"},
        TextCase{"SameTypeTextOfExactCapacityIsRefused", 16, TextValue("RST"), 16, 3, code::kValueTooLong, ""},
        TextCase{"NegativeTextLengthIsRefused", 16, I32Value(-4), 16, 16, code::kValueTooLong, ""},
        TextCase{"TextLengthBeyondTheFrameIsRefused", 16, I32Value(200), 16, 256, code::kValueTooLong, ""},
        TextCase{"DecimalTextKeptAsText", 17, TextValue("0042"), 16, 8, 0, "0042"},
        TextCase{"HexTextAsDecimal", 18, TextValue("1F"), 17, 8, 0, "31"},
        TextCase{"IntegerIsNoText", 3, I32Value(7), 16, 8, code::kValueNoConversion, ""},
        TextCase{"FormattedAsTextTakesItsIntegerColumns", 20, FormattedValue(4, 2, 0, "   12.50"), 16, 8, 0, "   1"},
        TextCase{"DoubleAsDecimalTruncates", 5, DoubleValue(-2.5), 17, 8, 0, "-2"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TypedValue, IntegersConvertBetweenWidthsAndFromDoubles) {
    std::int16_t i16 = 0;
    EXPECT_EQ(value::Store(3, I32Value(-5), 2, &i16), 0);
    EXPECT_EQ(i16, -5);
    // Narrowing between integers drops the high bits without an error: 74565 becomes 9029. A
    // double outside the integer range is refused instead, as the 1e12 below shows.
    EXPECT_EQ(value::Store(3, I32Value(0x12345), 2, &i16), 0);
    EXPECT_EQ(i16, 0x2345) << "the low 16 bits";
    std::int32_t i32 = 0;
    EXPECT_EQ(value::Store(5, DoubleValue(2.5), 3, &i32), 0);
    EXPECT_EQ(i32, 2);
    // Conversion from a double cuts toward zero, so -2.5 gives -2 and not -3.
    EXPECT_EQ(value::Store(5, DoubleValue(-2.5), 3, &i32), 0);
    EXPECT_EQ(i32, -2);
    EXPECT_EQ(value::Store(5, DoubleValue(1e12), 3, &i32), code::kValueTooLong) << "no undefined truncation";
    std::int8_t i8 = 0;
    EXPECT_EQ(value::Store(2, I16Value(-3), 1, &i8), 0);
    EXPECT_EQ(i8, -3);
    double d = 0;
    EXPECT_EQ(value::Store(2, I16Value(-300), 5, &d), 0);
    EXPECT_EQ(d, -300.0);
    // Plain text is not read as a number even when it consists of digits; the decimal text type,
    // 17, is the one that is parsed.
    EXPECT_EQ(value::Store(16, TextValue("12"), 3, &i32), code::kValueNoConversion);
    // Type 4 yields different codes depending on its side: as the type of the NC value it is
    // unknown, as the wanted type it means there is no conversion.
    EXPECT_EQ(value::Store(4, DoubleValue(1.0), 3, &i32), code::kValueUnknownType);
    EXPECT_EQ(value::Store(3, I32Value(1), 4, &d), code::kValueNoConversion);
    EXPECT_EQ(value::Store(3, std::vector<std::uint8_t>{0x01}, 3, &i32), code::kValueTooLong) << "a value shorter than its type";
}

TEST(TypedValue, FormattedNumbersReadAsNumbers) {
    double d = 0;
    EXPECT_EQ(value::Store(20, FormattedValue(4, 3, 0, "   12.5  "), 5, &d), 0);
    EXPECT_DOUBLE_EQ(d, 12.5) << "blank decimal places stand for zeros";
    // The integer part alone reads as zero and would lose its sign, giving +0.25, if the two
    // halves were converted separately.
    EXPECT_EQ(value::Store(20, FormattedValue(4, 2, 0, "   -0.25"), 5, &d), 0);
    EXPECT_DOUBLE_EQ(d, -0.25) << "the sign belongs to the whole number";
    std::int32_t x = 0;
    EXPECT_EQ(value::Store(20, FormattedValue(4, 2, 0, "  -12.75"), 3, &x), 0);
    EXPECT_EQ(x, -12);
}

TEST(TypedValue, NumbersFormatIntoTheCallersColumns) {
    // Without flags, trailing zeros of the decimal places become blanks. Flag 1 keeps them as
    // zeros, and flag 2 writes a plus sign in front of a positive number.
    EXPECT_EQ(ReadFormatted(5, DoubleValue(12.5), 4, 3, 0, 10).text, "   12.5  ");
    EXPECT_EQ(ReadFormatted(5, DoubleValue(12.5), 4, 3, 1, 10).text, "   12.500");
    EXPECT_EQ(ReadFormatted(3, I32Value(7), 3, 2, 2, 8).text, "  +7.  ");
    // With no decimal places the point is left out as well: one sign column and three digit
    // columns make four characters, and the terminator fills the capacity of 5.
    EXPECT_EQ(ReadFormatted(3, I32Value(-42), 3, 0, 0, 5).text, " -42");
    EXPECT_EQ(ReadFormatted(5, DoubleValue(12.5), 4, 3, 0, 9).rc, code::kValueTooLong)
        << "a capacity equal to the text's length leaves no room for the terminator";
    EXPECT_EQ(ReadFormatted(3, I32Value(12345), 4, 0, 0, 16).rc, code::kValueTooLong) << "five digits in four columns";
    EXPECT_EQ(ReadFormatted(16, TextValue("1"), 4, 0, 0, 16).rc, code::kValueNoConversion);
}

TEST(TypedValue, FormattedCopyAlignsToTheCallersWidth) {
    // The source has 3 integer columns and the target 5, so two blanks are added on the left to
    // make 9 characters. The formatting flags are the caller's: 0 blanks the trailing zero, 3
    // keeps it and adds the plus sign.
    EXPECT_EQ(ReadFormatted(20, FormattedValue(3, 2, 0, "  12.50"), 5, 2, 0, 16).text, "    12.5 ");
    EXPECT_EQ(ReadFormatted(20, FormattedValue(3, 2, 0, "  12.50"), 5, 2, 3, 16).text, "   +12.50");
    EXPECT_EQ(ReadFormatted(20, FormattedValue(3, 2, 0, " -12.50"), 3, 2, 2, 16).text, " -12.5 ")
        << "a minus sign is kept";
    // The number 12 would fit two columns, but the source is three wide and a narrower target is
    // refused by its width.
    EXPECT_EQ(ReadFormatted(20, FormattedValue(3, 2, 0, "  12.50"), 2, 2, 0, 16).rc, code::kValueTooLong);
    // The widths match here; the text is 1 + 3 + 1 + 2 = 7 characters long, so a capacity of 7
    // lacks the place for the terminator.
    EXPECT_EQ(ReadFormatted(20, FormattedValue(3, 2, 0, "  12.50"), 3, 2, 0, 7).rc, code::kValueTooLong);
}

TEST(TypedValue, ToFrameWritesTheWireFormAndRefusesWhatDoesNotFit) {
    // The fill of 0xAA differs from the bytes expected below, so bytes that were never written
    // cannot pass for output.
    std::vector<std::uint8_t> out(value::kFrameValueSize, 0xAA);
    std::size_t size = 0;
    const std::int16_t v = -2;
    ASSERT_EQ(value::ToFrame(2, &v, out, &size), 0);
    EXPECT_EQ(size, 2u);
    // The wire form is little-endian: -2 is 0xFFFE, sent as FE and then FF.
    EXPECT_EQ(out[0], 0xFE);
    EXPECT_EQ(out[1], 0xFF);

    char text[] = "G01X1";
    // On the way into a frame the capacity field serves as the length of the text and no
    // terminator is counted. Five characters behind a four-byte length make the nine bytes checked
    // below.
    const ZpkText record{5, text};
    ASSERT_EQ(value::ToFrame(16, &record, out, &size), 0);
    EXPECT_EQ(size, 9u);
    EXPECT_EQ(std::vector<std::uint8_t>(out.begin(), out.begin() + 9),
              (std::vector<std::uint8_t>{5, 0, 0, 0, 'G', '0', '1', 'X', '1'}));

    std::string long_text(255, 'x');
    const ZpkText too_long{255, long_text.data()};
    EXPECT_EQ(value::ToFrame(16, &too_long, out, &size), code::kValueTooLong);
    // A negative length must be refused before it is used as a size, since converted to an
    // unsigned type it would become enormous.
    const ZpkText negative{-1, text};
    EXPECT_EQ(value::ToFrame(16, &negative, out, &size), code::kValueTooLong);
    EXPECT_EQ(value::ToFrame(6, &v, out, &size), code::kValueUnknownType);
}

struct ParseCase {
    const char* text;
    int rc;
    // Compared only when the parse is expected to succeed and does; in failing cases it is a mere
    // filler.
    std::int32_t value;
};
void PrintTo(const ParseCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }
class DecimalParser : public ::testing::TestWithParam<ParseCase> {};
TEST_P(DecimalParser, ReadsDigitsAndSkipsOtherCharacters) {
    value::Parsed p;
    // The parser is given the length explicitly. None of the texts contains a zero byte, so strlen
    // covers each one whole.
    const int rc = value::ParseDecimal(GetParam().text, std::strlen(GetParam().text), &p);
    EXPECT_EQ(rc, GetParam().rc);
    if (rc == 0) {
        EXPECT_EQ(p.value, GetParam().value);
    }
}
// Blanks and letters are skipped, so "1 2" reads as 12. The byte 0x01 ends the number, which
// leaves the 9 behind it unread; that literal is split because the 9 would otherwise be taken as
// part of the hex escape. The value 4294967295 has just ten digits but exceeds 32 signed bits, so
// it is refused like the eleven-digit text.
INSTANTIATE_TEST_SUITE_P(Texts, DecimalParser,
                         ::testing::Values(ParseCase{"1 2", 0, 12}, ParseCase{"12x", 0, 12},
                                           ParseCase{"-2147483647", 0, -2147483647},
                                           ParseCase{"12345678901", value::kParseTooLong, 0},
                                           ParseCase{"4294967295", value::kParseTooLong, 0},
                                           ParseCase{"1\x01" "9", 0, 1}, ParseCase{"1\x85", value::kParseBadByte, 0},
                                           ParseCase{"   -5", 0, -5}));

TEST(TypedValue, HexAndBinaryParsersHaveTheirWidths) {
    std::int32_t v = 0;
    EXPECT_EQ(value::ParseHex("1F", 2, &v), 0);
    EXPECT_EQ(v, 31);
    EXPECT_EQ(value::ParseHex("1fFf", 4, &v), 0);
    EXPECT_EQ(v, 0x1FFF);
    // Four hex digits are accepted in either case and a fifth is refused, although 0x12345 would
    // fit the 32-bit result.
    EXPECT_EQ(value::ParseHex("12345", 5, &v), value::kParseTooLong);
    EXPECT_EQ(value::ParseBinary("1010", 4, &v), 0);
    EXPECT_EQ(v, 10);
    EXPECT_EQ(value::ParseBinary("10101010101010101", 17, &v), value::kParseTooLong);
    ZpkText record{8, nullptr};
    char buffer[8];
    record.text = buffer;
    // The parser's refusal of five hex digits comes out of Store as its own code. The buffer is
    // not the cause: 74565 and its terminator would fit into 8 characters.
    EXPECT_EQ(value::Store(18, TextValue("12345"), 17, &record), code::kValueTooLong);
    EXPECT_EQ(value::Store(17, TextValue("1\xA0"), 3, &v), code::kValueBadByte);
}

}  // namespace
