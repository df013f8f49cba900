// plugin_libs/lost_motion/tests/lmc3_model_fit_test.cpp
// The model search over the nine starts and the conversion of a model to
// parameter values within the servo's limits, read through the real NC
// interface library on the simulated NC.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "plugin_libs/lost_motion/lmc3_model_fit.h"
#include "model_windows.h"
#include "plugin_framework/kvtif.h"
#include "plugin_framework/plugin_frame.h"
#include "plugin_framework/tests/wrapper_on_nc.h"

namespace {

using namespace backlash;
using backlash_test::Model;

class Lmc3Limits : public framework_testing::WrapperOnNc<framework::kPinBacklash3> {
protected:
    Lmc3Limits() : WrapperOnNc(kvtif_testing::machine()) {}
    // A failed ASSERT leaves only this helper, not the calling test, which then goes on with
    // whatever lower and upper hold.
    void limits(const char* name, int& lower, int& upper) {
        int attribute = 0;
        ASSERT_EQ(framework::Kvtif().ServoGetLimit(0, 0, name, &lower, &upper, &attribute), 0) << name;
    }
};

TEST_F(Lmc3Limits, TruncatesTheModelAndKeepsTheOffsetsSign) {
    // The expected values follow by truncation: 2 * 2.6 = 5.2 gives LMC1 5, 3.9e7 / 1e4 gives LMCk
    // 3900, 125.7 / 10 gives LMCc 12, and the offset -7.8 gives TOF -7. The model's signs drop
    // out, the offset's stays.
    const double model[3] = {3.9e7, -125.7, -2.6};
    Lmc3Parameters p;
    ASSERT_EQ(CLmc3ModelFit::ConvertToParameters(0, 0, model, -7.8, &p), 0);
    int lower = 0, upper = 0;
    limits("LMC1", lower, upper);
    // With 5 inside the limits, the next check can only pass through truncation and not through a
    // clamp. LMCk and LMCc have no such guard, so their expected values are clamped.
    ASSERT_TRUE(lower <= 5 && 5 <= upper);
    EXPECT_EQ(p.LMC1, 5);
    limits("LMCk", lower, upper);
    EXPECT_EQ(p.LMCk, std::clamp(3900, lower, upper));
    limits("LMCc", lower, upper);
    EXPECT_EQ(p.LMCc, std::clamp(12, lower, upper));
    limits("TOF", lower, upper);
    ASSERT_LE(lower, -7);
    EXPECT_EQ(p.TOF, -7);

    // 9999 / 1e4 is just below 1 and truncates to 0; a lower limit above 0 would then raise it.
    const double weak[3] = {9999.0, 0.0, 0.0};
    ASSERT_EQ(CLmc3ModelFit::ConvertToParameters(0, 0, weak, 0.0, &p), 0);
    limits("LMCk", lower, upper);
    EXPECT_EQ(p.LMCk, std::max(0, lower));
}

TEST_F(Lmc3Limits, ValuesOutsideTheServosRangeTakeItsLimits) {
    // 1e30 does not fit an int, so the limits have to act while the value is still a double. The
    // negative offset tests the lower end, the model values the upper.
    const double huge[3] = {1e30, 1e30, 1e30};
    Lmc3Parameters p;
    // The conversion runs for axis 1 while limits() reads axis 0, so the comparison relies on both
    // axes having the same limits.
    ASSERT_EQ(CLmc3ModelFit::ConvertToParameters(0, 1, huge, -1e30, &p), 0);
    int lower = 0, upper = 0;
    limits("LMC1", lower, upper);
    EXPECT_EQ(p.LMC1, upper);
    limits("LMCk", lower, upper);
    EXPECT_EQ(p.LMCk, upper);
    limits("LMCc", lower, upper);
    EXPECT_EQ(p.LMCc, upper);
    limits("TOF", lower, upper);
    EXPECT_EQ(p.TOF, lower);
}

TEST_F(Lmc3Limits, AFailingLimitReadEndsTheConversionWithItsCode) {
    const double model[3] = {1e4, 10.0, 2.0};
    Lmc3Parameters p;
    p.LMC1 = 77;
    int lower = 0, upper = 0, attribute = 0;
    // The expected code comes from the same limit read made directly, so the test does not fix its
    // value, only that it is not 0.
    const int expected = framework::Kvtif().ServoGetLimit(0, 40, "LMC1", &lower, &upper, &attribute);
    ASSERT_NE(expected, 0);
    EXPECT_EQ(CLmc3ModelFit::ConvertToParameters(0, 40, model, 0.0, &p), expected);
    // The marker 77 is still there, so LMC1 is not written when its limit cannot be read.
    EXPECT_EQ(p.LMC1, 77);
}

// A circle's raw data whose currents follow the friction model exactly:
// current = J a + Fc sign(v) + C + B v per axis, on the decimated samples.
CMatrix model_circle(double period, const FrictionFit truth[kPlaneAxes], int samples) {
    // Row 0 is time; each axis then has three rows, position, speed and current: rows 1 to 3 for
    // the first axis, 4 to 6 for the second.
    CMatrix raw(7, samples);
    const double dt = 0.0017777777777777779;
    for (int i = 0; i < samples; ++i) raw[0][i] = i * dt;
    for (int k = 0; k < kPlaneAxes; ++k) {
        const int row = 1 + 3 * k;
        for (int i = 0; i < samples; ++i) {
            // Adding k shifts the second axis by one radian, so the two do not reverse at the same
            // samples.
            const double phase = 2.0 * 3.141592653589793 * raw[0][i] / period + k;
            raw[row][i] = 0.01 * std::sin(phase);
            raw[row + 1][i] = 0.05 * std::cos(phase);
        }
        // The fit sees the acceleration as the forward difference of the kept samples.
        for (int i = 0; i < samples; ++i) {
            // The fit keeps every fourth sample, so the difference has to span four. With 801
            // samples the last kept index is 800, and only there is next equal to i; the
            // acceleration is then 0 instead of 0 / 0.
            const int next = std::min(i + 4, samples - 1);
            const double a = next > i ? (raw[row + 1][next] - raw[row + 1][i]) / (raw[0][next] - raw[0][i]) : 0.0;
            const double v = raw[row + 1][i];
            const double s = v > 0 ? 1.0 : (v < 0 ? -1.0 : 0.0);
            raw[row + 2][i] = truth[k].J * a + truth[k].Fc * s + truth[k].C + truth[k].B * v;
        }
    }
    return raw;
}

TEST_F(Lmc3Limits, IdentifiesEachAxisFromItsFasterCircle) {
    // The values stand in the order J, Fc, C, B.
    const FrictionFit truth[kPlaneAxes] = {{300.0, 18.0, -4.0, 260.0}, {150.0, 9.0, 2.0, 120.0}};
    const FrictionFit wrong[kPlaneAxes] = {{1.0, 1.0, 1.0, 1.0}, {2.0, 2.0, 2.0, 2.0}};
    const CMatrix raw[2] = {model_circle(0.9, truth, 801), model_circle(0.9, wrong, 801)};
    // Indexed by circle, then axis. Axis 0 has 0.05 in both circles and the tie goes to the first,
    // which holds truth; axis 1 has 0.04 against 0.02 and takes the second, so its Fc is 2 from
    // wrong and not 9.
    double peaks[2][kPlaneAxes] = {{0.05, 0.02}, {0.05, 0.04}};  // axis 2 ran faster in circle 2
    CLmc3ModelFit fit;
    ASSERT_EQ(fit.IdentifyFriction(raw, peaks), 0);
    EXPECT_NEAR(fit.Identification(0).J, 300.0, 1e-6);
    EXPECT_NEAR(fit.Identification(0).Fc, 18.0, 1e-6);
    EXPECT_NEAR(fit.Identification(0).C, -4.0, 1e-6);
    EXPECT_NEAR(fit.Identification(0).B, 260.0, 1e-6);
    EXPECT_NEAR(fit.Identification(1).Fc, 2.0, 1e-6);

    CMatrix still[2] = {CMatrix(7, 400), CMatrix(7, 400)};
    EXPECT_EQ(fit.IdentifyFriction(still, peaks), kFitTooFewSamples);  // no time step
    // A time row in steps of 2 ms removes the first reason for refusal, so what remains is the
    // missing motion.
    for (CMatrix& c : still)
        for (int i = 0; i < c.Col(); ++i) c[0][i] = i * 0.002;
    EXPECT_EQ(fit.IdentifyFriction(still, peaks), kFitSingular);  // no motion
}

TEST(Lmc3Windows, PositionsCountFromTheReversalAndANegativeStartIsNegated) {
    CLmc3ModelFit fit;
    CMatrix w(3, 5);
    // Row 1 is the reversal, so 0.4 is taken from the position in column 1: 0.5 becomes 0.1.
    // Column 2 starts at -0.2, so all columns but the time are then negated and 0.1 is stored as
    // -0.1.
    const double rows[3][5] = {{0.0, 0.5, -0.2, 4.0, -1.0}, {0.1, 0.4, 0.0, 3.0, -1.0}, {0.2, 0.6, 0.2, -2.0, -1.0}};
    for (int i = 0; i < 3; ++i)
        for (int c = 0; c < 5; ++c) w[i][c] = rows[i][c];
    ASSERT_EQ(fit.PrepareDataSet(w, 1, 1, 2), 1);
    const CMatrix& stored = fit.Optimizer(1).OptimData(2);
    EXPECT_EQ(fit.Optimizer(1).DirectionSign(2), -1.0);
    const double expected[3][5] = {{0.0, -0.1, 0.2, -4.0, 1.0}, {0.1, 0.0, 0.0, -3.0, 1.0}, {0.2, -0.2, -0.2, 2.0, 1.0}};
    for (int i = 0; i < 3; ++i)
        for (int c = 0; c < 5; ++c) EXPECT_DOUBLE_EQ(stored[i][c], expected[i][c]) << i << "," << c;

    w[0][2] = 0.3;  // a positive start is stored as it is, but for the positions
    // The reversal is now row 0 with position 0.5, so row 2 is stored as 0.6 - 0.5 = 0.1 and
    // column 3 keeps its sign.
    ASSERT_EQ(fit.PrepareDataSet(w, 0, 0, 0), 1);
    EXPECT_EQ(fit.Optimizer(0).DirectionSign(0), 1.0);
    EXPECT_DOUBLE_EQ(fit.Optimizer(0).OptimData(0)[2][1], 0.1);
    EXPECT_DOUBLE_EQ(fit.Optimizer(0).OptimData(0)[2][3], -2.0);
    // Index 3 is one past the last of three rows and is refused.
    EXPECT_EQ(fit.PrepareDataSet(w, 3, 0, 0), 0);
}

TEST(Lmc3Search, RefusedSettingsEndTheSearchWithBadSettings) {
    CLmc3ModelFit fit;
    double best[kPlaneAxes][kModelValues] = {};
    fit.SetMaxIterationNum(0);
    EXPECT_EQ(fit.SearchModel(best), kBadSettings);
    // A valid count is put back first, so the second refusal can only come from the tolerance.
    fit.SetMaxIterationNum(100);
    fit.SetConvergenceTol(0.0);
    EXPECT_EQ(fit.SearchModel(best), kBadSettings);
}

TEST(Lmc3Search, StartsFromTheTableWithTheIdentifiedFriction) {
    CLmc3ModelFit fit;
    FrictionFit ls;
    ls.J = 2.0;
    ls.Fc = 13.0;
    ls.C = -1.5;
    // Only axis 1 gets an identification; axis 0 keeps the default one, whose J of 0 the optimizer
    // refuses.
    fit.SetIdentification(1, ls);
    double start[kPlaneAxes][kModelValues];
    ASSERT_EQ(fit.SetupOptimizers(6, start), 0);
    // The first two values come from the table's start 6, the third is the identified Fc.
    EXPECT_EQ(start[1][0], 1e8);
    EXPECT_EQ(start[1][1], 10.0);
    EXPECT_EQ(start[1][2], 13.0);
    EXPECT_EQ(fit.Optimizer(1).GetInertia(), 2.0);
    EXPECT_EQ(fit.Optimizer(1).GetOffset(), -1.5);
    EXPECT_EQ(fit.Optimizer(0).GetInertia(), 0.0);  // J = 0 from the fit is not taken
    EXPECT_EQ(fit.Optimizer(0).GetTolerance(), CLmc3ModelFit::kDefaultConvergenceTol);
}

TEST(Lmc3Search, TheNineStartSearchRecoversTheModelOfBothAxes) {
    const Model axes[kPlaneAxes] = {{310.0, -4.0, 2.0e5, 1.0e3, 20.0}, {120.0, 6.0, 5.0e5, 3.0e3, 9.0}};
    CLmc3ModelFit fit;
    fit.SetConvergenceTol(1e-10);
    for (int k = 0; k < kPlaneAxes; ++k) {
        // The windows go straight into the optimizers, without PrepareDataSet, so they have to be
        // loaded before SearchModel runs.
        ASSERT_TRUE(backlash_test::load_model_windows(fit.Optimizer(k), axes[k], 120));
        FrictionFit ls;
        ls.J = axes[k].J;
        ls.C = axes[k].C;
        // The search therefore starts at 24 for a true 20 and at 10.8 for a true 9, and has to
        // find its way back.
        ls.Fc = axes[k].Fc * 1.2;  // the identification sees friction only roughly
        fit.SetIdentification(k, ls);
    }
    double best[kPlaneAxes][kModelValues] = {};
    ASSERT_EQ(fit.SearchModel(best), 0);
    for (int k = 0; k < kPlaneAxes; ++k) {
        // The model's signs carry no meaning, so magnitudes are compared. Friction has to come
        // within 1 percent, 0.2 on axis 0 and 0.09 on axis 1; Kp may be off by 5 percent.
        EXPECT_NEAR(std::fabs(best[k][2]), axes[k].Fc, 0.01 * axes[k].Fc) << "axis " << k;
        EXPECT_NEAR(std::fabs(best[k][0]), axes[k].Kp, 0.05 * axes[k].Kp) << "axis " << k;
    }
}

}  // namespace
