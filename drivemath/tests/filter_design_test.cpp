// drivemath/tests/filter_design_test.cpp
// Fixed-point second-order sections, the closed-form pair, and the search for
// the largest low-frequency boost a PI loop keeps its phase with.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "drivemath/drivemath.h"

TEST(FilterCoefficients, EqualSectionsCancel) {
    double rec[5] = {-1, -1, -1, -1, -1};
    ASSERT_EQ(filt_param(1.0, 2000.0, rec), DRIVEMATH_OK);
    EXPECT_EQ(rec[1], 0.5);
    EXPECT_EQ(rec[2], 0.5);
    EXPECT_LE(rec[0], 13.0);
}

TEST(FilterCoefficients, TheShiftIsTheLargestThatFitsTheFixedPointFormat) {
    for (double r : {0.25, 0.5, 2.0, 4.0, 9.0}) {
        for (double wc : {300.0, 2000.0, 12000.0}) {
            double rec[5];
            ASSERT_EQ(filt_param(r, wc, rec), DRIVEMATH_OK) << r << " " << wc;
            const int b = int(rec[0]);
            const double c0 = (rec[1] - 0.5) / std::ldexp(1.0, b + 7);
            const double c2 = (rec[2] - 0.5) / std::ldexp(1.0, b + 7);
            const double l = (rec[3] - 0.5) / std::ldexp(1.0, b + 10);
            const double h = (rec[4] - 0.5) / 1024.0;
            // Both coefficient sums stay within their integer ranges at this shift...
            EXPECT_LE((std::fabs(c0) + std::fabs(c2)) * std::ldexp(1.0, b), 256.0 + 1e-9);
            EXPECT_LE((2 * std::fabs(h) + std::fabs(l)) * std::ldexp(1.0, b), 32.0 + 1e-9);
            // ...and one more bit would overflow one of them (or reach the cap of 13).
            const bool next_fits =
                (std::fabs(c0) + std::fabs(c2)) * std::ldexp(1.0, b + 1) <= 256.0 &&
                (2 * std::fabs(h) + std::fabs(l)) * std::ldexp(1.0, b + 1) <= 32.0;
            EXPECT_TRUE(b == 13 || !next_fits) << r << " " << wc;
            // The low-frequency sum l is the first section's DC over b0: positive.
            EXPECT_GT(l, 0.0);
        }
    }
}

TEST(FilterCoefficients, RefuseARatioWithoutASecondSection) {
    double rec[5] = {-1, -1, -1, -1, -1};
    EXPECT_EQ(filt_param(0.0, 2000.0, rec), 13);
    EXPECT_EQ(filt_param(-1.0, 2000.0, rec), 13);
    EXPECT_EQ(rec[0], -1.0);
}

TEST(FilterPair, ClosedForm) {
    double first = 0, second = 0;
    ASSERT_EQ(RaduOptParam1(2, 0, 1, &first, &second), DRIVEMATH_OK);
    EXPECT_DOUBLE_EQ(first, 1.0);
    EXPECT_DOUBLE_EQ(second, std::sqrt(2.0));
    ASSERT_EQ(RaduOptParam1(1, 2, 3, &first, &second), DRIVEMATH_OK);
    EXPECT_DOUBLE_EQ(first, 9.0);
    EXPECT_DOUBLE_EQ(second, 2 * std::sqrt(2.0) * 9 * 3);
    // a divides the second result: zero is refused like a negative value.
    for (auto [a, b, c] : {std::tuple{0.0, 1.0, 1.0}, std::tuple{-1.0, 1.0, 1.0},
                           std::tuple{1.0, -1.0, 1.0}, std::tuple{1.0, 1.0, 0.0}}) {
        EXPECT_EQ(RaduOptParam1(a, b, c, &first, &second), 13) << a << " " << b << " " << c;
    }
}

namespace {

struct Plant {
    std::vector<double> gain, phase, freq;
};

Plant ConstantPlant(double phase_deg) {
    Plant p;
    for (int k = 0; k < 300; ++k) {
        p.freq.push_back(std::pow(10.0, 4.0 * k / 299.0));
        p.gain.push_back(-20.0);
        p.phase.push_back(phase_deg);
    }
    return p;
}

}  // namespace

TEST(FilterSearch, RefinesBetweenSevenAndEightWhenEveryFactorPasses) {
    // An open-loop phase below -175 degrees everywhere lets every point pass.
    Plant p = ConstantPlant(-175.0);
    double factor = 0, frequency = 0;
    ASSERT_EQ(RaduOptParam(p.gain.data(), p.phase.data(), p.freq.data(), 300, 10, 1, 10, 1, 1,
                           &factor, &frequency, 1000),
              DRIVEMATH_OK);
    EXPECT_DOUBLE_EQ(factor, 7.9375);
    // The first selected frequency at or above factor times the lowest one.
    const double w0 = std::sqrt(10.0 * 1000 / 10);
    std::size_t i = 0;
    while (p.freq[i] < w0) ++i;
    EXPECT_GE(frequency, 7.9375 * p.freq[i]);
    EXPECT_LT(frequency, 7.9375 * p.freq[i] * 1.1);
}

TEST(FilterSearch, KeepsTheStartWhenNoFactorPasses) {
    // With slope 0 any lag of the filter fails a point whose phase is above -175.
    Plant p = ConstantPlant(0.0);
    double factor = 0, frequency = 0;
    ASSERT_EQ(RaduOptParam(p.gain.data(), p.phase.data(), p.freq.data(), 300, 10, 1, 10, 1, 0,
                           &factor, &frequency, 1000),
              DRIVEMATH_OK);
    EXPECT_EQ(factor, 1.0);
    EXPECT_EQ(frequency, 62.83185307179586);
    EXPECT_EQ(RaduOptParam(p.gain.data(), p.phase.data(), p.freq.data(), 0, 10, 1, 10, 1, 0,
                           &factor, &frequency, 1000),
              13);
    EXPECT_EQ(RaduOptParam(p.gain.data(), p.phase.data(), p.freq.data(), 300, 10, 1, 10, 1, -1,
                           &factor, &frequency, 1000),
              13);
    EXPECT_EQ(RaduOptParam(p.gain.data(), p.phase.data(), p.freq.data(), 300, 10, 1, 0, 1, 1,
                           &factor, &frequency, 1000),
              13);
}
