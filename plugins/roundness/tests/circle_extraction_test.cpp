// The circle of a sampled track: synthetic tracks of known radius and centre.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "matwrap/matrix.h"
#include "plugins/roundness/circle_extraction.h"

namespace {

constexpr double kRadius = 0.02;  // 20 mm, in metres
constexpr int kPerTurn = 400;     // a multiple of 4: the extremes are sampled

// A track that approaches the circle's start along x, goes `turns` times
// round a circle about (cx, cy) counter-clockwise from angle 0, and leaves
// along x again: raw rows time, x, y.
CMatrix Track(double turns, double cx = 0.1, double cy = -0.05, int approach = 50) {
    const int around = static_cast<int>(std::lround(turns * kPerTurn));
    const int n = approach + around + 1 + approach;
    CMatrix raw(3, n);
    int i = 0;
    for (int k = 0; k < approach; ++k, ++i) {  // from the centre out to the start
        raw[1][i] = cx + kRadius * k / approach;
        raw[2][i] = cy;
    }
    for (int k = 0; k <= around; ++k, ++i) {
        const double a = 2.0 * std::numbers::pi * k / kPerTurn;
        raw[1][i] = cx + kRadius * std::cos(a);
        raw[2][i] = cy + kRadius * std::sin(a);
    }
    const double endX = raw[1][i - 1], endY = raw[2][i - 1];
    for (int k = 1; k <= approach; ++k, ++i) {  // back towards the centre
        raw[1][i] = endX + (cx - endX) * k / approach;
        raw[2][i] = endY + (cy - endY) * k / approach;
    }
    for (int k = 0; k < n; ++k) raw[0][k] = k * 0.0017777777777777776;
    return raw;
}

TEST(ExtractCircle, TwoTurnsGiveTheRadiusAndTheTrackAboutTheCentre) {
    const CMatrix raw = Track(2.0);
    CMatrix circle;
    double radius = 0;
    ASSERT_EQ(roundness::ExtractCircle(raw, circle, radius), 0);
    EXPECT_NEAR(radius, kRadius, 1e-12);
    ASSERT_EQ(circle.Col(), 3);
    ASSERT_GT(circle.Row(), kPerTurn);
    for (int i = 0; i < circle.Row(); ++i)
        ASSERT_NEAR(std::hypot(circle[i][1], circle[i][2]), kRadius, 1e-9) << "row " << i << ": no approach kept";
    // The rows are the samples from the start limit on, with their times.
    const double t0 = circle[0][0];
    EXPECT_NEAR(circle[1][0] - t0, 0.0017777777777777776, 1e-15);
}

TEST(ExtractCircle, TracksShortOfAWholeTurnBetweenTheLimitsHaveNoCircle) {
    // One turn: the limits 135 degrees in from both ends keep a quarter of it.
    // A quarter arc never leaves the cone around its ends at all.
    for (double turns : {1.0, 1.2, 0.25}) {
        CMatrix circle;
        double radius = -1;
        EXPECT_EQ(roundness::ExtractCircle(Track(turns), circle, radius), roundness::kNoCompleteCircle) << turns;
        EXPECT_EQ(radius, -1) << turns;
    }
}

TEST(ExtractCircle, AStandingAxisHasNoCircle) {
    CMatrix raw(3, 100);
    for (int i = 0; i < 100; ++i) {
        raw[0][i] = i;
        raw[1][i] = 0.01;
        raw[2][i] = 0.02;
    }
    CMatrix circle;
    double radius = 0;
    EXPECT_EQ(roundness::ExtractCircle(raw, circle, radius), roundness::kNoCompleteCircle);
}

TEST(FindCircleLimit, FindsTheFirstSampleBeyondTheConeEitherWay) {
    // Eight samples, 45 degrees apart, round the unit circle.
    CMatrix p(8, 2);
    for (int i = 0; i < 8; ++i) {
        p[i][0] = std::cos(i * std::numbers::pi / 4);
        p[i][1] = std::sin(i * std::numbers::pi / 4);
    }
    EXPECT_EQ(roundness::FindCircleLimit(p, 0, roundness::kCircleLimitAngle, false), 4);
    EXPECT_EQ(roundness::FindCircleLimit(p, 7, roundness::kCircleLimitAngle, true), 3);
    EXPECT_EQ(roundness::FindCircleLimit(p, 5, roundness::kCircleLimitAngle, false), -1) << "runs off the end";
}

}  // namespace
