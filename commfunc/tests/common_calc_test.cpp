// commfunc/tests/common_calc_test.cpp
#include "commfunc/common_calc.h"

#include <gtest/gtest.h>

#include <tuple>
#include <vector>

using CommFunc::CCommonCalc;

// Checks the arithmetic of CCommonCalc against values worked out by hand, with tables of cases for
// the two rounding rules.
TEST(CommonCalc, SamplingCycleCountsTicksOfTwoToTheNTimes125Over9Microseconds) {
    EXPECT_DOUBLE_EQ(CCommonCalc::CalcSamplingCycle(0, 9), 0.000125);
    EXPECT_DOUBLE_EQ(CCommonCalc::CalcSamplingCycle(7, 1), 128.0 * 125.0 / 9.0 / 1e6);
}

TEST(CommonCalc, SpeedAndAccelerationAreDifferenceQuotients) {
    const tagDPOINT p1{0.0, 1.0}, p2{0.5, 4.0}, p3{1.0, 11.0};
    EXPECT_DOUBLE_EQ(CCommonCalc::Calc2PointSpeed(p1, p2, 0.5), 6.0);
    // The two speeds are (4 - 1) / 0.5 = 6 and (11 - 4) / 0.5 = 14.
    EXPECT_DOUBLE_EQ(CCommonCalc::CalcAcceleration(p1, p2, p3, 0.5), (14.0 - 6.0) / 0.5);
}

TEST(CommonCalc, DivisionArithmeticWorksOnTenDivisions) {
    EXPECT_DOUBLE_EQ(CCommonCalc::CalcOneDivVal(-3.0, 7.0), 1.0);
    EXPECT_DOUBLE_EQ(CCommonCalc::CalcMaxValFromOneDiv(-5.0, 2.0), 15.0);
    // The two results, 7 and -13, lie 20 apart, which is ten divisions of 2.
    EXPECT_DOUBLE_EQ(CCommonCalc::CalcMaxValFromStdInfo(2.0, 3.0, 1.0), 7.0);
    EXPECT_DOUBLE_EQ(CCommonCalc::CalcMinValFromStdInfo(2.0, 3.0, 1.0), -13.0);
}

TEST(CommonCalc, ValidDigitAlwaysRaisesToTheNextStep) {
    // Even an exact 1.0 moves up to 1.1, and a negative value moves away from zero; only 0 stays.
    const std::vector<std::tuple<double, int, double>> cases = {
        {0.0, 2, 0.0}, {1.0, 2, 1.1}, {1.2345, 2, 1.3}, {-0.0423, 2, -0.043}, {950.0, 2, 960.0},
    };
    for (const auto& [x, n, expected] : cases) {
        EXPECT_DOUBLE_EQ(CCommonCalc::CalcValidDigit(x, n), expected) << x << ", " << n;
    }
}

TEST(CommonCalc, FloatRoundRoundsHalfUpToDecimalsOrTens) {
    // A half goes towards plus infinity, so -2.5 gives -2. A negative n rounds left of the point:
    // -2 means hundreds.
    const std::vector<std::tuple<double, int, double>> cases = {
        {2.25, 1, 2.3}, {1234.5, -2, 1200.0}, {-2.5, 0, -2.0}, {0.125, 2, 0.13}, {7.0, 0, 7.0},
    };
    for (const auto& [x, n, expected] : cases) {
        EXPECT_DOUBLE_EQ(CCommonCalc::CalcFloatRound(x, n), expected) << x << ", " << n;
    }
}
