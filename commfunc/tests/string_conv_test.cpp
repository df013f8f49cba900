// commfunc/tests/string_conv_test.cpp
#include "commfunc/string_conv.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

using CommFunc::CStringConv;

// Checks the cutting of printed numbers, the strict integer parse and the token reader, including
// their edge cases. The token test reads one stream from start to end, so its calls depend on
// their order.
TEST(StringConv, DoubleToStrCutKeepsThePointAndNMinusOneDecimals) {
    EXPECT_EQ(CStringConv::ConvDoubleToStrCut(3.14159265, 2), "3.1");
    EXPECT_EQ(CStringConv::ConvDoubleToStrCut(-0.5, 5), "-0.5000");
    EXPECT_EQ(CStringConv::ConvDoubleToStrCut(12, 7), "12.000000");
    EXPECT_EQ(CStringConv::ConvDoubleToStrCut(1.99999999, 3), "2.00");  // "%f" rounded first
    // With n = 0 nothing is kept from the point onwards.
    EXPECT_EQ(CStringConv::ConvDoubleToStrCut(5.25, 0), "5");
}

TEST(StringConv, StrToLongNeedsTheWholeTextInRange) {
    struct Case {
        const char* text;
        bool ok;
        LONG value;
    };
    // The lowest value is written as -2147483647 - 1 because 2147483648 does not fit a 32-bit int
    // literal.
    const std::vector<Case> cases = {
        {"12a", false, 0},        {"-7", true, -7},          {"99999999999", false, 0},
        {"", true, 0},            {"2147483647", true, 2147483647},
        {"-2147483648", true, -2147483647 - 1},           {"2147483648", false, 0},
        {" 42", true, 42},        {"4 2", false, 0},
    };
    for (const auto& c : cases) {
        // Starting from 99 shows that a failed parse resets the value to 0.
        LONG value = 99;
        EXPECT_EQ(CStringConv::ConvStrToLong(c.text, value), c.ok) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
    }
}

TEST(StringConv, KvtFileTagIsTheNextTokenAndItsBlanksAreConsumed) {
    FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    // 70 characters split into a piece of 63 and a rest of 7.
    const std::string longToken(70, 'x');
    const std::string text = "[GraphInfo]\r\n  [Plot] \n" + longToken + "\n";
    std::fwrite(text.data(), 1, text.size(), file);
    std::rewind(file);

    EXPECT_TRUE(CStringConv::CheckKvtFileTagStr(file, "[GraphInfo]"));
    EXPECT_FALSE(CStringConv::CheckKvtFileTagStr(file, "[plot]"));  // case-sensitive; token used up
    // A token longer than 63 bytes is read in pieces.
    EXPECT_TRUE(CStringConv::CheckKvtFileTagStr(file, CString(std::string(63, 'x'))));
    EXPECT_TRUE(CStringConv::CheckKvtFileTagStr(file, "xxxxxxx"));
    // The read fails before any comparison, so even an empty tag does not match.
    EXPECT_FALSE(CStringConv::CheckKvtFileTagStr(file, ""));  // end of file
    std::fclose(file);
}
