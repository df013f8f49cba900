// graph/tests/axis_test.cpp
#include "graph/axis_info.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Copies the strings, so a result stays valid after the axis generates its labels anew.
std::vector<std::string> texts(const CAxisInfo& axis) {
    std::vector<std::string> out;
    for (int i = 0; i < axis.GetLabelArraySize(); ++i) {
        out.emplace_back(axis.GetLabelArrayAt(i).GetText().view());
    }
    return out;
}

std::vector<double> positions(const CAxisInfo& axis) {
    std::vector<double> out;
    for (int i = 0; i < axis.GetLabelArraySize(); ++i) {
        out.push_back(axis.GetLabelArrayAt(i).GetPos());
    }
    return out;
}

// Sets only the range and the dimension; the label count, grid count and exponent flag stay at the
// defaults of CAxisInfo, on which several expectations below depend.
CAxisInfo axis(double min, double max, AxisStyle::Dim dim = AxisStyle::X) {
    CAxisInfo a(dim);
    a.SetMinValue(min);
    a.SetMaxValue(max);
    return a;
}

}  // namespace

TEST(AxisLabels, StandardLabelsInFixedAndExponentNotation) {
    // No label count is set: the default of five intervals over 0 to 10 gives a step of 2 and,
    // with both ends, six labels.
    CAxisInfo a = axis(0, 10);
    a.SetLabelArray();
    EXPECT_EQ(texts(a), (std::vector<std::string>{"0.000", "2.000", "4.000", "6.000", "8.000",
                                                  "10.000"}));
    EXPECT_EQ(positions(a), (std::vector<double>{0, 2, 4, 6, 8, 10}));

    a.SetExponent(1);
    a.SetLabelArray();
    EXPECT_EQ(texts(a), (std::vector<std::string>{"0.00e+000", "2.00e+000", "4.00e+000",
                                                  "6.00e+000", "8.00e+000", "1.00e+001"}));
    // Works on the texts already generated: e+000 is dropped, and 1.00e+001 loses one zero.
    a.LabelCheck();
    EXPECT_EQ(texts(a),
              (std::vector<std::string>{"0.00", "2.00", "4.00", "6.00", "8.00", "1.00e+01"}));
}

TEST(AxisLabels, GeneratorsRespectTheLabelGenerationFlag) {
    CAxisInfo a = axis(0, 10);
    a.SetLabelArray();
    // Moving the minimum makes the flag's effect visible: a generator that ignored it would no
    // longer start with 0.000.
    a.SetMinValue(-5);
    a.SetMakeLabelFlag(0);
    a.SetLabelArray();
    a.SetLogLabelArray();
    a.SetStdLabelArrayXYMode();
    a.SetLabelArrayTimeMode();
    EXPECT_EQ(texts(a).front(), "0.000");
    a.SetLabelArraySig();  // does not look at the flag
    EXPECT_EQ(texts(a), (std::vector<std::string>{" 0", " 1"}));
    EXPECT_EQ(positions(a), (std::vector<double>{0.0, 1.0}));
}

TEST(AxisLabels, XYModeDecimalsFollowTheSpan) {
    CAxisInfo a = axis(0, 0.5);
    a.SetStdLabelArrayXYMode();
    EXPECT_EQ(texts(a), (std::vector<std::string>{" 0.000", " 0.100", " 0.200", " 0.300",
                                                  " 0.400", " 0.500"}));
    CAxisInfo wide = axis(0, 2000);
    // The number counts intervals, not labels: 2 over a span of 2000 gives ticks at 0, 1000 and
    // 2000.
    wide.SetLabelNum(2);
    wide.SetStdLabelArrayXYMode();
    EXPECT_EQ(texts(wide), (std::vector<std::string>{" 0", " 1000", " 2000"}));
}

TEST(AxisLabels, XYModeWithExponentRoundsToFiveDigits) {
    CAxisInfo a = axis(0, 300);
    a.SetExponent(1);
    a.SetLabelNum(2);
    a.SetStdLabelArrayXYMode();
    // The zero exponent has two digits here, while 1.50e+002 keeps three. LabelCheck would leave
    // this 0.00e+00 alone, as it shortens only three-digit exponents.
    EXPECT_EQ(texts(a), (std::vector<std::string>{" 0.00e+00", " 1.50e+002", " 3.00e+002"}));
    CAxisInfo small = axis(1, 5);
    small.SetExponent(1);
    small.SetLabelNum(1);
    small.SetStdLabelArrayXYMode();
    EXPECT_EQ(texts(small), (std::vector<std::string>{" 1.00e+00", " 5.00e+00"}));
}

TEST(AxisLabels, ZeroOrReversedSpansStillGiveLabels) {
    CAxisInfo flat = axis(3, 3);
    flat.SetStdLabelArrayXYMode();
    // Has to be an ASSERT, because front() on an empty vector is undefined. With a zero span, the
    // six labels share one position.
    ASSERT_EQ(flat.GetLabelArraySize(), 6);
    EXPECT_EQ(texts(flat).front(), " 3.00000000");  // the digit count clamps at 8
    CAxisInfo reversed = axis(5, 1);
    reversed.SetStdLabelArrayXYMode();
    EXPECT_EQ(texts(reversed).front(), " 1");  // sorted by position; no decimals
}

// -0.9 + 3 x 1.2 / 4 comes out as -1.1e-16, not 0: the tick on 0 must read
// as 0 in every notation, not as a tiny number or a negative zero.
TEST(AxisLabels, TheTickOnZeroReadsZeroDespiteRounding) {
    // Guards the test itself: if this sum came out as exactly 0, the cases below would pass
    // without exercising the rounding.
    ASSERT_NE(-0.9 + 3 * (0.3 - -0.9) / 4, 0.0);  // the residue the labels must not show
    struct Case {
        int exponent;
        void (CAxisInfo::*generate)();
        const char* zero;
    };
    // Member pointers let one loop drive three generators; the last field is the text expected at
    // zero, after LabelCheck where the exponent is on.
    for (const Case& c : {Case{0, &CAxisInfo::SetLabelArray, "0.000"},
                          Case{1, &CAxisInfo::SetLabelArray, "0.00"},
                          Case{0, &CAxisInfo::SetStdLabelArrayXYMode, " 0.00"},
                          Case{1, &CAxisInfo::SetStdLabelArrayXYMode, " 0.00e+00"},
                          Case{1, &CAxisInfo::SetLabelArrayTimeMode, "0.00"}}) {
        CAxisInfo a = axis(-0.9, 0.3);
        a.SetLabelNum(4);
        a.SetExponent(c.exponent);
        (a.*c.generate)();
        if (c.exponent == 1) a.LabelCheck();
        ASSERT_EQ(a.GetLabelArraySize(), 5);
        // Tick 3 is -0.9 + 3 * 0.3. Since -0.0 == 0.0, this line alone would accept a negative
        // zero; the text comparison after it catches the sign.
        EXPECT_EQ(a.GetLabelArrayAt(3).GetPos(), 0.0) << c.zero;
        EXPECT_EQ(texts(a)[3], c.zero);
    }
}

TEST(AxisLabels, TimeModeLabelsOfTheXAxisUseTheFixedFormat) {
    CAxisInfo x = axis(0, 1);
    x.SetLabelNum(2);
    x.SetLabelArrayTimeMode();
    EXPECT_EQ(texts(x), (std::vector<std::string>{"0.000", "0.500", "1.000"}));
}

TEST(AxisLabels, LogarithmicLabelsAtTheDecades) {
    CAxisInfo a = axis(1, 1000);
    a.SetLogLabelArray();
    EXPECT_EQ(texts(a), (std::vector<std::string>{"1", "10", "100", "1000"}));
    // Ends that are no powers of ten get labels of their own. Their text is a whole number, 2.5
    // reading 3 and 4500.7 reading 4500, but the position keeps the exact 2.5.
    CAxisInfo b = axis(2.5, 4500.7);
    b.SetLogLabelArray();
    EXPECT_EQ(texts(b), (std::vector<std::string>{"3", "10", "100", "1000", "4500"}));
    EXPECT_EQ(positions(b).front(), 2.5);
    CAxisInfo c = axis(10, 100);
    c.SetExponent(1);
    c.SetLogLabelArray();
    EXPECT_EQ(texts(c), (std::vector<std::string>{"1.00e+001", "1.00e+002"}));
}

TEST(AxisGrid, LinearGridLeavesTheEndsToTheFrame) {
    CAxisInfo a = axis(-1, 1);
    // Four divisions of a span of 2 are 0.5 wide, so the inner lines fall at -0.5, 0 and 0.5.
    a.SetGridNum(4);
    a.SetGridArray();
    ASSERT_EQ(a.GetGridArraySize(), 3);
    EXPECT_EQ(a.GetGridArrayAt(0).m_dPos, -0.5);
    EXPECT_EQ(a.GetGridArrayAt(2).m_dPos, 0.5);
    EXPECT_EQ(a.GetGridArrayAt(1).GetLogPen().lopnStyle, static_cast<UINT>(PS_DOT));
    EXPECT_EQ(a.GetGridArrayAt(1).GetLogPen().lopnColor, 0xC0C0C0u);
    // Index 3 equals the grid size, so it is the first one out of range. No label generator has
    // run, so even label 0 is missing.
    EXPECT_THROW(a.GetGridArrayAt(3), CInvalidArgException);
    EXPECT_THROW(a.GetLabelArrayAt(0), CInvalidArgException);
}

TEST(AxisGrid, LogarithmicGridMarksEachDecade) {
    CAxisInfo a = axis(1, 1000);
    a.SetLogGridArray();
    std::vector<double> expected;
    std::vector<double> decades;
    // Each loop ends on a decade and the next starts at twice that decade. So 10, 100 and 1000 are
    // expected in the normal colour and once more among the decade lines.
    for (int k = 2; k <= 10; ++k) expected.push_back(k);
    for (int k = 20; k <= 100; k += 10) expected.push_back(k);
    for (int k = 200; k <= 1000; k += 100) expected.push_back(k);
    std::vector<double> normal;
    for (int i = 0; i < a.GetGridArraySize(); ++i) {
        const CGridPoint g = a.GetGridArrayAt(i);
        (g.GetLogPen().lopnColor == 0x8C8C8C ? decades : normal).push_back(g.m_dPos);
    }
    EXPECT_EQ(normal, expected);
    EXPECT_EQ(decades, (std::vector<double>{10, 100, 1000}));

    CAxisInfo beyond = axis(1, 3500);  // multiples of the last decade follow
    beyond.SetLogGridArray();
    EXPECT_EQ(beyond.GetGridArrayAt(beyond.GetGridArraySize() - 1).m_dPos, 3000.0);
    CAxisInfo low = axis(1, 5);  // below one decade: unit steps
    low.SetLogGridArray();
    // The lines are 2, 3 and 4; neither end of the range, 1 or 5, gets one.
    ASSERT_EQ(low.GetGridArraySize(), 3);
    EXPECT_EQ(low.GetGridArrayAt(0).m_dPos, 2.0);
    CAxisInfo huge = axis(1, 1e12);  // decades past 32 bits
    huge.SetLogGridArray();
    EXPECT_EQ(huge.GetGridArrayAt(huge.GetGridArraySize() - 1).m_dPos, 1e12);
}

TEST(LabelCheck, ShortensOnlyThreeDigitExponentsBelowTen) {
    // Beyond plain shortening, the table covers exponents that merely end in zeros, such as e+100,
    // text with no exponent, a bare e+0 that is too short, and an exponent already at two digits.
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"1.23e+000", "1.23"},       {"1.23e+005", "1.23e+05"},   {"1.23e-007", "1.23e-07"},
        {"1.23e+012", "1.23e+012"},  {"1.23e+100", "1.23e+100"},  {"4.00e-200", "4.00e-200"},
        {"12.5", "12.5"},            {"e+0", "e+0"},               {" 5.00e+00", " 5.00e+00"},
    };
    for (const auto& [in, out] : cases) {
        CLabel label;
        label.SetText(in);
        label.LabelCheck();
        EXPECT_EQ(label.GetText(), out) << in;
    }
}

TEST(LabelRecord, WritesFourLinesAndReadsThemBack) {
    CLabel label;
    label.SetText("Gain[dB]");
    label.SetColor(0x00FF8000);
    label.SetPos(-12.3456789);
    // Starts from the font the constructor set, so the record checked below also shows the default
    // face and height, Arial and -12.
    LOGFONT font = label.GetLogFont();
    font.lfWeight = 700;
    font.lfItalic = 1;
    font.lfPitchAndFamily = 0x31;
    label.SetLogFont(font);

    FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(label.WriteFile(file), 1);
    CLabel empty;
    empty.SetText("");
    ASSERT_EQ(empty.WriteFile(file), 1);
    std::rewind(file);
    std::string text(4096, '\0');
    text.resize(std::fread(text.data(), 1, text.size(), file));
    // The cut ends after the line break of the LabelPos line, which leaves the font line to the
    // next check. The colour 0x00FF8000 is 16744448 in decimal, and the position is rounded to six
    // decimals.
    EXPECT_EQ(text.substr(0, text.find("\r\n", text.find("LabelPos")) + 2),
              "Gain[dB],(LabelName)\r\n16744448,(LabelColor)\r\n-12.345679,(LabelPos)\r\n");
    EXPECT_NE(text.find("Arial,1,0,0,-12,1,0,0,49,0,0,0,700,0,(LOGFONT_Data)\r\n"),
              std::string::npos);
    // An empty text still writes its separator and tag, so the second record keeps four lines; the
    // leading line break belongs to the record before it.
    EXPECT_NE(text.find("\r\n,(LabelName)\r\n"), std::string::npos);

    std::rewind(file);
    CLabel back;
    ASSERT_EQ(back.ReadFile(file), 1);
    EXPECT_EQ(back.GetText(), "Gain[dB]");
    EXPECT_EQ(back.GetColor(), 0x00FF8000u);
    EXPECT_DOUBLE_EQ(back.GetPos(), -12.345679);
    // Compares the raw bytes, so the unused tail of the face name must match as well, not just the
    // text before its terminator.
    EXPECT_EQ(std::memcmp(&back.GetLogFont(), &font, sizeof(LOGFONT)), 0);
    CLabel second;
    // The old text shows that an empty field overwrites what the label held instead of being
    // skipped.
    second.SetText("old");
    ASSERT_EQ(second.ReadFile(file), 1);
    EXPECT_EQ(second.GetText(), "");
    EXPECT_EQ(second.ReadFile(file), 0);  // end of file
    std::fclose(file);
}

TEST(LabelRecord, DamagedRecordStaysWithinItsLines) {
    FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    const std::string longLine(3000, 'x');
    // The name is cut to 1023 characters, yet the colour must still come from the following line,
    // so the reader has to discard the rest of the long one.
    const std::string text = longLine + ",(LabelName)\n7\n\nArial,1\nnext\n";
    std::fwrite(text.data(), 1, text.size(), file);
    std::rewind(file);
    CLabel label;
    ASSERT_EQ(label.ReadFile(file), 1);
    EXPECT_EQ(label.GetText().GetLength(), 1023);
    EXPECT_EQ(label.GetColor(), 7u);
    EXPECT_EQ(label.GetPos(), 0.0);
    EXPECT_STREQ(label.GetLogFont().lfFaceName, "Arial");
    EXPECT_EQ(label.GetLogFont().lfCharSet, 1);
    EXPECT_EQ(label.GetLogFont().lfHeight, 0);
    char rest[16] = {};
    // Finding this line intact proves that the record consumed exactly four lines, even with one
    // overlong, one blank and one short of fields.
    ASSERT_NE(std::fgets(rest, sizeof rest, file), nullptr);
    EXPECT_STREQ(rest, "next\n");
    std::fclose(file);
}

TEST(AxisCopy, SetAxisInfoKeepsTickLabelsTheSourceLacks) {
    CAxisInfo target = axis(0, 10, AxisStyle::Y);
    target.SetLabelArray();
    CAxisInfo src = axis(-1, 1);
    src.SetExponent(1);
    src.SetGridArray();
    target.SetAxisInfo(src);
    EXPECT_EQ(target.GetMinValue(), -1.0);
    EXPECT_EQ(target.GetExponent(), 1);
    EXPECT_EQ(target.GetLabelArraySize(), 6);
    // Nine inner lines come from the source's default of ten divisions; unlike the labels, the
    // source's grid replaces the target's.
    EXPECT_EQ(target.GetGridArraySize(), 9);
    EXPECT_EQ(target.GetDim(), AxisStyle::Y);

    target = src;  // assignment takes the empty tick labels too
    EXPECT_EQ(target.GetLabelArraySize(), 0);
    EXPECT_EQ(target.GetDim(), AxisStyle::Y);
    // The dimension is not taken over: the copy of a Y axis falls back to X, just as assignment
    // left the target's Y alone.
    const CAxisInfo copy(target);
    EXPECT_EQ(copy.GetDim(), AxisStyle::X);
}

TEST(Labels, PointFontsAndPrintFonts) {
    CLabel label;
    EXPECT_EQ(label.GetLogFontHeight(), -12);  // 9 points at 96 DPI
    label.Init(120);
    // 120 tenths are 12 points, and 12 * 96 / 72 = 16 pixels; a negative LOGFONT height asks for
    // character height. Printing at 6.25 then gives -16 * 6.25 * 1.5 = -150.
    EXPECT_EQ(label.GetLogFontHeight(), -16);
    EXPECT_EQ(label.GetPrintLogFont(6.25).lfHeight, -150);
    EXPECT_EQ(label.GetPrintLogFont(1e12).lfHeight, -2147483647 - 1);  // clamps
}
