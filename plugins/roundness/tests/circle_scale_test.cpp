// The circle region's scale step, magnification and axis limit, by the rule
// the graph library rescales a circle region with itself.
#include <gtest/gtest.h>

#include "plugins/roundness/roundness_measurement.h"

namespace {

struct ScaleCase {
    const char* rule;
    int autoScale, autoRadius;
    double deviation, setRadius, measuredRadius, stored;
    double step, magnification, limit;
};

class CircleScaleRule : public ::testing::TestWithParam<ScaleCase> {};

TEST_P(CircleScaleRule, GivesTheStepMagnificationAndLimit) {
    const ScaleCase& c = GetParam();
    const roundness::CircleScale s =
        roundness::ComputeCircleScale(c.autoScale, c.autoRadius, c.deviation, c.setRadius, c.measuredRadius, c.stored);
    EXPECT_NEAR(s.step, c.step, 1e-15) << c.rule;
    EXPECT_DOUBLE_EQ(s.magnification, c.magnification) << c.rule;
    EXPECT_NEAR(s.limit, c.limit, 1e-12) << c.rule;
}

INSTANTIATE_TEST_SUITE_P(
    Rules, CircleScaleRule,
    ::testing::Values(
        // A third of the largest deviation, rounded up to whole micrometres.
        ScaleCase{"deviation", 1, 1, 5.5e-6, 0.02, 0.01999, 0, 2e-6, 500, (500 * 2e-6 * 3 + 0.02) * 1.1},
        ScaleCase{"no deviation at all", 1, 1, 0, 0.02, 0.02, 0, 0, 0, 0.022},
        // Half the difference between set and measured radius, in micrometres.
        ScaleCase{"radius difference", 1, 0, 0, 0.02, 0.020009, 0, 5e-6, 334, (334 * 5e-6 * 3 + 0.02) * 1.1},
        ScaleCase{"equal radii", 1, 0, 0, 0.02, 0.02, 0, 1e-6, 1500, (1500 * 1e-6 * 3 + 0.02) * 1.1},
        // The stored step, or 2 um when none is stored.
        ScaleCase{"stored step", 0, 1, 9e-6, 0.01, 0.01, 1e-6, 1e-6, 500, 0.01265},
        ScaleCase{"nothing stored", 0, 1, 9e-6, 0.001, 0.001, 0, 2e-6, 42, (42 * 2e-6 * 3 + 0.001) * 1.1}));

}  // namespace
