// The result regions' value axes: ranges rounded outward to two digits and
// the droop region's fixed return width.
#include <gtest/gtest.h>

#include <cmath>

#include "graph/axis_info.h"
#include "matwrap/matrix.h"
#include "plugin_libs/position_loop_result/result_drawing.h"

namespace {

struct RangeCase {
    double min, max;
    int grids;
    double wantMin, wantMax;
    int wantGrids;
};

class AxisRange : public ::testing::TestWithParam<RangeCase> {};

TEST_P(AxisRange, RoundsOutwardToTwoDigits) {
    const RangeCase& c = GetParam();
    double min = c.min, max = c.max;
    int grids = c.grids, labels = c.grids;
    placegain::CalcAxisRange(min, max, grids, labels);
    EXPECT_DOUBLE_EQ(min, c.wantMin);
    EXPECT_DOUBLE_EQ(max, c.wantMax);
    EXPECT_EQ(grids, c.wantGrids);
    EXPECT_EQ(labels, c.wantGrids);
}

INSTANTIATE_TEST_SUITE_P(Ranges, AxisRange, ::testing::Values(
    // Across 0: symmetric, the counts made even.
    RangeCase{-40, 100, 9, -110, 110, 8},
    RangeCase{20, 100, 9, 19, 110, 9},
    RangeCase{-100, -20, 8, -110, -19, 8},
    // Touching 0: left as it is.
    RangeCase{0, 100, 9, 0, 100, 9}));

TEST(DroopAxis, AFixedReturnWidthSetsTheRangeAndItsExponent) {
    struct Case {
        double width;
        double max;
        int exponent;
    };
    for (const Case c : {Case{50, 50, 0}, Case{20000, 20000, 1}, Case{0.5, 0.5, 1}}) {
        CMatrix data(4, 3);
        for (int j = 0; j < 3; ++j) {
            data[0][j] = j * 0.01;
            data[3][j] = (j - 1) * 1e-5;  // droop in metres
        }
        CAxisInfo axis;
        const CString title =
            placegain::SetSignalAxis(axis, data, placegain::kSignalDroop, placegain::DroopScale{1, c.width});
        EXPECT_EQ(std::string(title.GetString()), "Position Droop");
        EXPECT_DOUBLE_EQ(axis.GetMaxValue(), c.max) << c.width;
        EXPECT_DOUBLE_EQ(axis.GetMinValue(), -c.max) << c.width;
        EXPECT_EQ(axis.GetExponent(), c.exponent) << c.width;
        EXPECT_EQ(axis.GetGridNum(), 10);
        // The droop row is in um now, folded into the return width.
        EXPECT_NEAR(data[3][2], std::fmod(10.0, c.width), 1e-9) << c.width;
    }
}

}  // namespace
