// The feedback circle of the Roundness plug-in on the simulated NC: without
// friction its radius falls short of the command's by what the position
// loop's response loses at the circle's frequency (the loop model under
// tests/oracle/roundness/); with friction each reversal leaves a glitch in
// proportion to the friction.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "roundness_fixture.h"

namespace {

using roundness_test::MachineWithFriction;
using roundness_test::ReadReference;
using roundness_test::RoundnessOnSimulatedNc;

constexpr int kFeedbackEntry = 2;

class FrictionlessCircle : public RoundnessOnSimulatedNc {
protected:
    FrictionlessCircle() : RoundnessOnSimulatedNc(MachineWithFriction(0.0)) {}
};

TEST_F(FrictionlessCircle, TheFeedbackRadiusLosesWhatThePositionLoopLoses) {
    ChooseConditions(kFeedbackEntry);
    FollowWizard();
    ASSERT_EQ(sheet.RunModal(), 1);
    ASSERT_EQ(sheet.ExecutePage().IsDone(), 1);
    const double command = ReadReference(COMMAND_RADIUS_REFERENCE, "radius_m");
    const double loss = ReadReference(FEEDBACK_RADIUS_REFERENCE, "loss_m");
    EXPECT_NEAR(command - MeasuredRadius(), loss, 0.1 * loss);
}

// Y made a copy of X in mechanics and gains, with twice X's friction: the
// glitches where Y reverses are twice those where X does.
sim::MachineSpec TwinAxes() {
    sim::MachineSpec spec = kvtif_testing::machine();
    auto& axes = spec.systems[0].axes;
    axes[1].plant = axes[0].plant;
    axes[1].servo = axes[0].servo;
    axes[0].plant.coulomb = 4.0;
    axes[1].plant.coulomb = 8.0;
    return spec;
}

class FrictionCircle : public RoundnessOnSimulatedNc {
protected:
    FrictionCircle() : RoundnessOnSimulatedNc(TwinAxes()) {}
};

// The largest radial deviation from the circle's median radius within 20
// degrees after each angle at which an axis reverses.
double Glitch(const CPlot& plot, std::initializer_list<double> reversals) {
    const LONG n = plot.GetDPointArraySize();
    std::vector<double> radii;
    for (LONG i = 0; i < n; ++i) radii.push_back(std::hypot(plot.GetDPointAryElementAt(i).x, plot.GetDPointAryElementAt(i).y));
    std::vector<double> sorted = radii;
    std::nth_element(sorted.begin(), sorted.begin() + n / 2, sorted.end());
    const double median = sorted[static_cast<std::size_t>(n / 2)];
    double largest = 0;
    for (LONG i = 0; i < n; ++i) {
        const tagDPOINT& p = plot.GetDPointAryElementAt(i);
        double angle = std::atan2(p.y, p.x) * 180 / std::numbers::pi;
        if (angle < 0) angle += 360;
        for (double at : reversals) {
            const double after = std::fmod(angle - at + 360, 360);
            if (after < 20) largest = std::max(largest, std::fabs(radii[static_cast<std::size_t>(i)] - median));
        }
    }
    return largest;
}

TEST_F(FrictionCircle, TheQuadrantGlitchGrowsWithTheFriction) {
    ChooseConditions(kFeedbackEntry);
    FollowWizard();
    ASSERT_EQ(sheet.RunModal(), 1);
    ASSERT_EQ(sheet.ExecutePage().IsDone(), 1);
    const CGraphInfo* region = Region();
    ASSERT_NE(region, nullptr);
    const CPlot& plot = region->m_GraphData.GetAt(0);
    // X reverses where it is farthest out, at 0 and 180 degrees; Y at 90 and 270.
    const double x = Glitch(plot, {0, 180});
    const double y = Glitch(plot, {90, 270});
    EXPECT_GT(x, 1e-6) << "a glitch well above the encoder's 0.1 um";
    EXPECT_NEAR(y / x, 2.0, 0.3);
}

}  // namespace
