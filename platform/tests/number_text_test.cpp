/*
 * Checks how numbers become text and text becomes numbers, independent of the process locale. On
 * the writing side format gives printf's text and crt_format the same with exponents of at least
 * three digits, and append_crt_exponent is held against crt_format over many values. On the
 * reading side the strict parse functions take a whole text or nothing, while the lax ones take
 * the leading number and give 0 when there is none. Expected values are written out by hand or
 * taken from the C library.
 */
#include "platform/number_text.h"

#include <gtest/gtest.h>

#include <clocale>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "platform/string.h"

namespace numtext = platform::numtext;

namespace {

// Switches the process to a locale whose decimal point is a comma, and back.
class CommaLocale : public ::testing::Test {
protected:
    // setlocale with a null locale only asks for the current one; the answer is copied because a
    // later call may overwrite the library's buffer. The first name that is installed is used, and
    // without one the test is skipped.
    void SetUp() override {
        previous_ = std::setlocale(LC_ALL, nullptr);
        for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE", "fr_FR.UTF-8"}) {
            if (std::setlocale(LC_ALL, name) != nullptr) return;
        }
        GTEST_SKIP() << "no locale with a decimal comma is installed";
    }
    void TearDown() override { std::setlocale(LC_ALL, previous_.c_str()); }

private:
    std::string previous_;
};


// The next state of a xorshift generator, its bits taken as a double: every
// exponent, subnormals, infinities and NaNs alike.
double random_bits(std::uint64_t& state) {
    // The state must not be 0, which the shifts and xors would map to 0 for ever; both callers
    // start from a non-zero seed.
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    double v = 0.0;
    std::memcpy(&v, &state, sizeof v);
    return v;
}

}  // namespace

TEST_F(CommaLocale, FormatsAndParsesWithADecimalPointRegardless) {
    char probe[32];
    std::snprintf(probe, sizeof probe, "%.1f", 1.5);
    ASSERT_STREQ(probe, "1,5") << "the locale really uses a comma";

    EXPECT_EQ(numtext::format("%.2f;%g;%e", 1.5, 0.25, 2.0), "1.50;0.25;2.000000e+00");
    EXPECT_EQ(numtext::crt_format("%5.2f %e", -0.5, 2.0), "-0.50 2.000000e+000");
    CString s;
    s.Format("%.3f", 3.14159);
    EXPECT_STREQ(s, "3.142");
    s.AppendFormat("|%.1f", 2.25);
    // 2.25 is exact in binary and so a true tie at one digit; half to even gives 2.2, not 2.3.
    EXPECT_STREQ(s, "3.142|2.2");

    EXPECT_EQ(numtext::parse_double("1.5"), 1.5);
    // The comma is no decimal point even in this locale: the strict parser refuses the text, the
    // lax one below stops at it and returns 2.
    EXPECT_EQ(numtext::parse_double("1,5"), std::nullopt);
    EXPECT_EQ(numtext::atof("2.75mm"), 2.75);
    EXPECT_EQ(numtext::atof("2,75"), 2.0);
}

TEST(CrtFormat, WritesThreeDigitExponentsAndPadsToTheLongerText) {
    struct Case {
        std::string expected;
        std::string actual;
    };
    // The width has to be applied after the exponent has grown. %12.3e of 1.0 is 1.000e+000, ten
    // characters, so two spaces go in front; %013.3e of -1.0 has eleven, so two zeros go in after
    // the sign. Text already longer than its width, as with %3.2e, is left as it is.
    const std::vector<Case> cases = {
        {"1.000000e+000", numtext::crt_format("%e", 1.0)},
        {"1.5e-005", numtext::crt_format("%g", 1.5e-5)},
        {"1.234568E+004", numtext::crt_format("%E", 12345.678)},
        {"1.5E-005", numtext::crt_format("%G", 1.5e-5)},
        {"0.00e+000", numtext::crt_format("%3.2e", 0.0)},
        {"-1.00e+001", numtext::crt_format("%3.2e", -10.0)},
        {"1.000000e+100", numtext::crt_format("%e", 1e100)},
        {"1.000000000000000e-300", numtext::crt_format("%18.15e", 1e-300)},
        {"  1.000e+000", numtext::crt_format("%12.3e", 1.0)},
        {"1.000e+000  |", numtext::crt_format("%-12.3e|", 1.0)},
        {"-001.000e+000", numtext::crt_format("%013.3e", -1.0)},
        {"+1.0e+000", numtext::crt_format("%+.1e", 1.0)},
        {"   1.0e+000", numtext::crt_format("%*.*e", 11, 1, 1.0)},
        {"100 0.0001", numtext::crt_format("%g %g", 100.0, 1e-4)},
        {"inf", numtext::crt_format("%e", HUGE_VAL)},
        // Everything else is printf's own text.
        {"x=0042 s=ab 12.50% c=Z 7fffffff -3", numtext::crt_format("x=%04d s=%s %5.2f%% c=%c %x %ld", 42, "ab", 12.5, 'Z', 0x7fffffff, -3L)},
        {"1.50 0x1f 18446744073709551615", numtext::crt_format("%.2f %#x %llu", 1.5, 31u, ~0ULL)},
    };
    for (const auto& c : cases) EXPECT_EQ(c.actual, c.expected);
}

// Random bit patterns cover every exponent, subnormals and rounding ties at
// each precision; the table of values those rarely hit comes first.
TEST(CrtFormat, ExponentAppenderWritesWhatTheFormatDoes) {
    std::vector<double> values = {0.0, -0.0, 1.0, -1.0, 0.5, 9.9999999999995, 1e100, 1e-100,
                                  1e-5, 123456.0, 5e-324, 2.2250738585072014e-308, 1.7976931348623157e308,
                                  HUGE_VAL, -HUGE_VAL, std::nan(""), -std::nan(""), 0.125, 2.5, 1e21,
                                  // half a unit of the 13th digit and just off it
                                  1.0000000000005, 1.00000000000050001, 1.0000000000004999,
                                  9.9999999999995, 9.99999999999951, 0.15, 0.25, 0.35,
                                  // exact ties at the 13th digit: half to even, down and up
                                  std::ldexp(1.0, -20), std::ldexp(1.0, -19), std::ldexp(3.0, -22),
                                  std::ldexp(1.0, -40), 999999999999.5, 1e-10, 1e12, 9.99999999999e11};
    std::uint64_t state = 0x9E3779B97F4A7C15ull;
    for (int i = 0; i < 20000; ++i) {
        values.push_back(random_bits(state));
        values.push_back(static_cast<double>(state % 2000001) / 1000.0 - 1000.0);
        values.push_back(static_cast<double>(state % 100000007) * 1e-7);
    }
    for (const double v : values) {
        for (const int precision : {0, 1, 2, 6, 12, 15, 16, 17, 30}) {
            // The x that is already there must survive, as the function appends. Comparing texts
            // also lets NaN be checked, which equals nothing as a number.
            std::string out = "x";
            numtext::append_crt_exponent(out, v, precision);
            ASSERT_EQ(out, "x" + numtext::crt_format("%.*e", precision, v)) << precision;
        }
    }
}

TEST(StrictParse, AcceptsOnlyAWholeNumberInRange) {
    struct IntCase {
        std::string text;
        int base;
        std::optional<int> value;
    };
    // Surrounding blanks and a sign are accepted, a 0x prefix only with a digit after it.
    // 2147483647 is the last value taken, and 2147483648 is refused rather than clipped.
    const std::vector<IntCase> ints = {
        {"12", 10, 12}, {"  -7\t", 10, -7}, {"+5", 10, 5}, {"2147483647", 10, INT_MAX},
        {"-2147483648", 10, INT_MIN}, {"2147483648", 10, std::nullopt},
        {"99999999999", 10, std::nullopt}, {"12a", 10, std::nullopt}, {"1 2", 10, std::nullopt},
        {"", 10, std::nullopt}, {"  ", 10, std::nullopt}, {"-", 10, std::nullopt},
        {"1F", 16, 31}, {"0x1f", 16, 31}, {"0x", 16, std::nullopt}, {"g", 16, std::nullopt},
        {"1.0", 10, std::nullopt},
    };
    for (const auto& c : ints) {
        EXPECT_EQ(numtext::parse_int(c.text, c.base), c.value) << "'" << c.text << "'";
        // The bounds are those of parse_int, so parse_long keeps to 32 bits even where the
        // compiler's long has 64.
        EXPECT_EQ(numtext::parse_long(c.text, c.base), c.value) << "'" << c.text << "'";
    }

    struct DoubleCase {
        std::string text;
        std::optional<double> value;
    };
    // Underflow and overflow differ: 1e-400 is taken as 0, 1e999 is refused. inf, nan and 0x10,
    // which strtod would read, are refused as well.
    const std::vector<DoubleCase> doubles = {
        {"1.5", 1.5}, {" -2.5e3 ", -2500.0}, {".5", 0.5}, {"5.", 5.0}, {"+1E-3", 0.001},
        {"1e-400", 0.0}, {"0", 0.0},
        {"1e", std::nullopt}, {"abc", std::nullopt}, {"inf", std::nullopt},
        {"nan", std::nullopt}, {"0x10", std::nullopt}, {"1e999", std::nullopt},
        {"1,5", std::nullopt}, {".", std::nullopt}, {"", std::nullopt}, {"1.5 x", std::nullopt},
    };
    for (const auto& c : doubles) {
        EXPECT_EQ(numtext::parse_double(c.text), c.value) << "'" << c.text << "'";
    }
}

TEST(LaxParse, TakesTheLeadingNumberOrZero) {
    EXPECT_EQ(numtext::atoi("  42abc"), 42);
    EXPECT_EQ(numtext::atoi("abc"), 0);
    EXPECT_EQ(numtext::atoi("-0012"), -12);
    EXPECT_EQ(numtext::atoi("99999999999"), INT_MAX);
    EXPECT_EQ(numtext::atoi("-99999999999"), INT_MIN);
    EXPECT_EQ(numtext::atol("123 456"), 123);
    EXPECT_EQ(numtext::atof("3.5xyz"), 3.5);
    EXPECT_EQ(numtext::atof("1e5"), 1e5);
    EXPECT_EQ(numtext::atof("1e+"), 1.0);
    EXPECT_EQ(numtext::atof("inf"), 0.0);
    EXPECT_EQ(numtext::atof("0x10"), 0.0);
    EXPECT_EQ(numtext::atof(""), 0.0);

    // Both start with values other than those first expected, so the checks show that the call
    // wrote them.
    std::size_t used = 99;
    bool clipped = true;
    EXPECT_EQ(numtext::strtol("  ffz", 16, &used, &clipped), 255);
    EXPECT_EQ(used, 4u);
    EXPECT_FALSE(clipped);
    EXPECT_EQ(numtext::strtol("zz", 16, &used), 0);
    EXPECT_EQ(used, 0u);
    EXPECT_EQ(numtext::strtol("0x", 16, &used), 0);
    EXPECT_EQ(used, 1u);  // the "0", as strtol reads it
    EXPECT_EQ(numtext::strtod("-1.25e2,", &used, &clipped), -125.0);
    EXPECT_EQ(used, 7u);
    EXPECT_FALSE(clipped);
    EXPECT_TRUE(std::isinf(numtext::strtod("1e999", &used, &clipped)));
    EXPECT_TRUE(clipped);
    // A subnormal result is returned as it is but counts as clipped, as 1e999 does.
    EXPECT_EQ(numtext::strtod("5e-320", &used, &clipped), std::strtod("5e-320", nullptr));
    EXPECT_TRUE(clipped);
}

// The C library's reading of the same decimal texts is the measure.
TEST(LaxParse, ReadsDecimalTextsToTheSameValueAsTheCLibrary) {
    std::vector<std::string> texts = {"+1.5", "-.5", "5.", "007", "1e-310", "-0", "+0.0e+000",
                                      "1.7976931348623157e308", "4.9406564584124654e-324",
                                      "0.30000000000000004", "123456789012345678901234567890"};
    std::uint64_t state = 0x2545F4914F6CDD1Dull;
    for (int i = 0; i < 5000; ++i) {
        const double v = random_bits(state);
        // Infinities and NaNs are left out because atof reads a text such as inf as 0, while
        // strtod does not.
        if (!std::isfinite(v)) continue;
        texts.push_back(numtext::crt_format("%.12e", v));
        texts.push_back(numtext::format("%.17g", v));
    }
    for (const std::string& text : texts) {
        const double expected = std::strtod(text.c_str(), nullptr);
        const double actual = numtext::atof(text + ",next");
        // Comparing bytes tells -0.0 from 0.0, which == would not, so the sign of "-0" is checked.
        // The added ",next" must not change the value.
        ASSERT_TRUE(std::memcmp(&actual, &expected, sizeof actual) == 0) << text;
    }
}
