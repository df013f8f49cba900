// drivemath/tests/auto_tuning_test.cpp
// Loop gains of a tuning level, by formula and as the amplifier computes them,
// and the cost map over a grid of gain pairs.
#include <gtest/gtest.h>

#include <cmath>

#include "drivemath/drivemath.h"
#include "drivemath/tests/support.h"

using namespace drivemath_test;

// These tests check the level gains, the amplifier's integer gains and the weighted cost map
// against formulas, tables and small hand-made grids. Matrices are plain double arrays: two counts
// first, then the values row by row, so index 2 is the first value. Each call's status is checked
// before its results are trusted. Output arrays come prefilled with -12345, which lets the refusal
// tests see whether a value was written.
TEST(AutoTuningGains, FollowTheClosedFormulas) {
    Flat out = Buffer(8);
    ASSERT_EQ(atu_gain(out.data(), 1, 1, 1), DRIVEMATH_OK);
    EXPECT_EQ(out[0], 1.0);
    EXPECT_EQ(out[1], 6.0);
    // At level 1 and ratio 1 the square root in the formula below is 1, so out[3] equals 10 *
    // 6.03185664 / 3 = 20.1061888, and out[2] is two thirds of it.
    EXPECT_NEAR(out[2], 13.40412587, 1e-7);
    EXPECT_NEAR(out[3], 20.1061888, 1e-7);
    EXPECT_NEAR(out[4], 59.3261, 1e-3);
    EXPECT_DOUBLE_EQ(out[4], out[5]);
    EXPECT_NEAR(out[6], 16.08495104, 1e-7);
    EXPECT_NEAR(out[7], 62.16991, 1e-4);
    // Level 4.5 takes level 4's base value and the plain branch; 5.0 the corrected one.
    Flat l45 = Buffer(8), l5 = Buffer(8);
    ASSERT_EQ(atu_gain(l45.data(), 4.5, 3, 1), DRIVEMATH_OK);
    ASSERT_EQ(atu_gain(l5.data(), 5.0, 3, 1), DRIVEMATH_OK);
    // Ratio 3 makes the root sqrt(1.3 / 3), about 0.658, which gives o45 about 18.93.
    const double o45 = std::sqrt((0.15 * 3 + 0.85) / 3) * 14.3 * 6.03185664 / 3;
    EXPECT_NEAR(l45[3], o45, 1e-9);
    EXPECT_NEAR(l45[4], std::pow(14.3, 0.16844) * o45 * 1.885, 1e-9);
    const double o5 = std::sqrt((0.15 * 3 + 0.85) / 3) * 16.1 * 6.03185664 / 3;
    // The correction factor in parentheses comes to about 0.894 here, so leaving the branch out
    // would miss the 1e-9 tolerance by far.
    const double w5 = (1 - 0.096856 * (24 - 10) * 2 * std::pow(24.0, -0.67983) *
                               std::pow(3.0, -0.98497)) *
                      std::pow(24.0, 0.16844);
    EXPECT_NEAR(l5[4], w5 * o5 * 1.885, 1e-9);
    // Elements 4 and 5 differ by exactly the ratio, here 3, which is why they are equal in the
    // ratio 1 cases.
    EXPECT_NEAR(l5[5], 3 * w5 * o5 * 1.885, 1e-9);
    // At an inertia ratio of 1 the correction vanishes at every level.
    ASSERT_EQ(atu_gain(out.data(), 20, 2, 2), DRIVEMATH_OK);
    EXPECT_DOUBLE_EQ(out[4], out[5]);
}

TEST(AutoTuningGains, RefuseLevelsAndRatiosOutsideTheTable) {
    Flat out = Buffer(8);
    // Both ends of the level range are accepted: 32 here and 1 in the test above.
    EXPECT_EQ(atu_gain(out.data(), 32.0, 1, 1), DRIVEMATH_OK);
    for (double level : {32.0001, 0.9999}) {
        EXPECT_EQ(atu_gain(out.data(), level, 1, 1), 108) << level;
    }
    // A zero on either side of the ratio b / c has no gains.
    EXPECT_EQ(atu_gain(out.data(), 3, 0, 1), 108);
    EXPECT_EQ(atu_gain(out.data(), 3, 1, 0), 108);
    EXPECT_EQ(atu_gain(out.data(), 3, -1, 1), 108);
    Flat amp = Buffer(6);
    // Only a negative ratio is refused here; ratio 0 is valid for the amplifier and appears in the
    // table below.
    EXPECT_EQ(atu_gain_amp(amp.data(), 3, -0.1), DRIVEMATH_PARAMETER);
    EXPECT_EQ(atu_gain_amp(amp.data(), 33, 1), DRIVEMATH_PARAMETER);
    EXPECT_EQ(amp[0], -12345.0);
}

struct AmpCase {
    double level, ratio;
    Flat gains;
};
class AmplifierGains : public ::testing::TestWithParam<AmpCase> {};
TEST_P(AmplifierGains, AreTheFixedPointValuesTheAmplifierUses) {
    const AmpCase& c = GetParam();
    Flat out = Buffer(6);
    ASSERT_EQ(atu_gain_amp(out.data(), c.level, c.ratio), DRIVEMATH_OK);
    EXPECT_EQ(out[0], 1.0);
    EXPECT_EQ(out[1], 4.0);
    for (int k = 0; k < 4; ++k) {
        // The first three gains are whole numbers and the last is a multiple of 0.1, so the
        // tolerance only absorbs the floating-point error of that 0.1 step.
        EXPECT_NEAR(out[2 + k], c.gains[std::size_t(k)], 1e-12) << k;
    }
}
// In the last gain the 8 is a constant, not the level: level 16 with second gain 68 gives 1000 /
// (0.1 * 8 * 68) = 18.38, cut to 18.3. The level 8 row works out to 14, 22, 557 and 56.8; its last
// gain uses the already truncated 22.
INSTANTIATE_TEST_SUITE_P(Table, AmplifierGains, ::testing::Values(
    AmpCase{1, 0, {13, 20, 59, 62.5}},
    AmpCase{1, 0.05, {13, 20, 59, 62.5}},        // still row 0
    AmpCase{16, 4, {45, 68, 951, 18.3}},
    AmpCase{32, 300, {209, 314, 50000, 3.9}},   // integral gain capped
    AmpCase{32, 1000, {209, 314, 50000, 3.9}},  // ratio capped at 300
    // Row 60 (ratios 7.7 to 7.9), level 8 (table value 23.0, group 1).
    AmpCase{8, 7.8, {683 * 22 >> 10, 1022 * 1472 >> 16, 1472 * 776 >> 11, std::floor(1000 / (0.1 * 8 * 22) * 10) * 0.1}}));

namespace {

// The number of values is not compared with rows * cols, so the caller must pass a matching list.
Flat Map(std::initializer_list<double> values, int rows = 3, int cols = 3) {
    Flat m{double(rows), double(cols)};
    m.insert(m.end(), values);
    return m;
}

}  // namespace

TEST(GainSearch, NormalisesWeightsMasksAndSmooths) {
    const Flat s1 = Map({5, 5, 5, 5, 5, 5, 5, 5, 5});        // flat: contributes 0
    const Flat s2 = Map({0, 1, 2, 3, 4, 5, 6, 7, 8});        // 0 .. 100 by 12.5
    const Flat s3 = Map({0, 0, 0, 0, 0, 0, 0, 0, 0});
    const Flat s4 = Map({1, 2, 3, 4, 5, 6, 7, 8, 9});        // limit 5: scaled to 100 at 5
    const Flat mask = Map({0, 0, 0, 0, 0, 0, 0, 0, 0.5});
    const Flat weights{1, 5, 1, 2, 1, 0.5, 1};
    Flat sum = Buffer(11), smooth = Buffer(11);
    ASSERT_EQ(gain_search(sum.data(), smooth.data(), s1.data(), s2.data(), s3.data(), s4.data(),
                          mask.data(), weights.data(), 5),
              DRIVEMATH_OK);
    Flat expected{3, 3};
    for (int k = 0; k < 9; ++k) {
        const double from_s2 = 2.0 * 100.0 * k / 8.0;
        const double e = k + 1;
        // The scale runs from the minimum 1 to the limit 5, not to the maximum 9. Above the limit
        // the term is a full 100 without the weight 0.5: e = 5 adds 50, e = 6 adds 100.
        const double from_s4 = e > 5 ? 100.0 : 0.5 * 100.0 * (e - 1) / 4.0;
        // For k = 2 the sum is 50 + 25 = 75. The last cell has a non-zero mask and must be 400,
        // where the two terms alone would give 300.
        expected.push_back(k == 8 ? 400.0 : from_s2 + from_s4);
    }
    EXPECT_TRUE(FlatNear(sum, expected, 1e-12));
    auto at = [&](int i, int j) { return expected[std::size_t(2 + 3 * i + j)]; };
    // Corner: three neighbours; edge: five; centre: eight.
    EXPECT_NEAR(smooth[2], at(0, 0) + (at(0, 1) + at(1, 0) + at(1, 1)) / 3.0, 1e-9);
    EXPECT_NEAR(smooth[3], at(0, 1) + (at(0, 0) + at(0, 2) + at(1, 0) + at(1, 1) + at(1, 2)) / 5.0,
                1e-9);
    double ring = 0;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            if (i != 1 || j != 1) ring += at(i, j);
    // A smoothed cell is its own value plus the mean of its neighbours, not a mean that includes
    // itself. The masked 400 counts as a neighbour: 150 + 1375 / 8 = 321.875.
    EXPECT_NEAR(smooth[6], at(1, 1) + ring / 8.0, 1e-9);
}

TEST(GainSearch, RefusesMapsThatDoNotFormOneGrid) {
    const Flat m = Map({1, 2, 3, 4, 5, 6, 7, 8, 9});
    const Flat w{1, 5, 1, 1, 1, 1, 1};
    Flat a = Buffer(11), b = Buffer(11);
    // Only the fourth map and the weights vary; the other maps stay a valid 3 x 3, so each status
    // comes from the argument under test.
    auto run = [&](const Flat& s4, const Flat& weights) {
        return gain_search(a.data(), b.data(), m.data(), m.data(), m.data(), s4.data(), m.data(),
                           weights.data(), 5);
    };
    EXPECT_EQ(run(m, Flat{5, 1, 1, 1, 1, 1, 1}), DRIVEMATH_SHAPE_CLASS);  // a column
    EXPECT_EQ(run(m, Flat{1, 4, 1, 1, 1, 1}), DRIVEMATH_SHAPE_CLASS);
    EXPECT_EQ(run(Flat{0, 0}, w), DRIVEMATH_SHAPE_CLASS);
    EXPECT_EQ(run(Flat{3, -3, 0, 0, 0, 0, 0, 0, 0, 0, 0}, w), DRIVEMATH_OPPOSITE_SIGNS);
    // A different row count and a different column count give two different statuses, whatever
    // their names suggest.
    EXPECT_EQ(run(Map({1, 2, 3, 4, 5, 6}, 2, 3), w), DRIVEMATH_NOT_SQUARE);
    EXPECT_EQ(run(Map({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, 3, 4), w), DRIVEMATH_NOT_VECTOR);
    // All the runs share this array, so one check at the end covers every refusal above.
    EXPECT_EQ(a[0], -12345.0);
}
