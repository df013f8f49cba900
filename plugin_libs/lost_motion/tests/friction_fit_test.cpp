// plugin_libs/lost_motion/tests/friction_fit_test.cpp
// The least-squares friction identification through the signal-processing
// library: equal to NumPy's lstsq on the same columns, and its two codes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/paths.h"
#include "plugin_libs/lost_motion/friction_fit.h"

namespace {

using namespace backlash;

// Builds the n by 1 matrix that FitFriction takes for one signal; an empty vector gives a matrix
// without rows.
CMatrix column(const std::vector<double>& v) {
    CMatrix m(static_cast<int>(v.size()), 1);
    for (int i = 0; i < m.Row(); ++i) m[i][0] = v[static_cast<std::size_t>(i)];
    return m;
}

class FrictionFitTest : public ::testing::Test {
protected:
    // FitFriction works through the signal-processing library, so the program folder has to point
    // at the distribution before a test calls it.
    void SetUp() override { platform::fs::set_program_dir_override(AXIOTUNE_DIST_DIR); }
    void TearDown() override { platform::fs::set_program_dir_override(""); }
};

TEST_F(FrictionFitTest, EqualsNumPysLeastSquaresOnTheSameColumns) {
    std::ifstream in(BACKLASH_ORACLE_DIR "/friction_fit_reference.txt");
    ASSERT_TRUE(in) << "missing friction_fit_reference.txt";
    double dt = 0.0;
    std::vector<double> speed, current, theta;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream s(line);
        std::string name;
        s >> name;
        // A dt line holds one value, while the other lines hold a count and then that many
        // numbers. After dt is read, target is null and the loop moves on.
        if (name == "dt") s >> dt;
        std::vector<double>* target = name == "speed"     ? &speed
                                      : name == "current" ? &current
                                      : name == "theta"   ? &theta
                                                          : nullptr;
        if (target == nullptr) continue;
        int n = 0;
        s >> n;
        target->resize(static_cast<std::size_t>(n));
        for (double& v : *target) s >> v;
    }
    ASSERT_EQ(theta.size(), 4u);

    FrictionFit fit;
    ASSERT_EQ(FitFriction(column(speed), column(current), dt, &fit), 0);
    // The order J, Fc, C, B has to match the order of theta in the reference file, as the
    // comparison goes by index alone.
    const double got[4] = {fit.J, fit.Fc, fit.C, fit.B};
    // The tolerance is relative above 1 and absolute below: a theta of 300 may differ by 3e-5, one
    // of 0.2 by 1e-7.
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_NEAR(got[i], theta[i], 1e-7 * std::max(1.0, std::fabs(theta[i]))) << "theta " << i;
}

TEST_F(FrictionFitTest, TooFewSamplesOrNoStepOrNoMotionAreRefused) {
    FrictionFit fit;
    // A marker value: the check at the end shows that no refused fit has written to Fc.
    fit.Fc = 99.0;
    EXPECT_EQ(FitFriction(column({0.1}), column({1.0}), 0.01, &fit), kFitTooFewSamples);
    EXPECT_EQ(FitFriction(CMatrix(0, 1), CMatrix(0, 1), 0.01, &fit), kFitTooFewSamples);
    // Three samples are enough here, so the refusal comes from the time step. A step of 0 and one
    // of 1e-17 share the code for too few samples.
    EXPECT_EQ(FitFriction(column({0.1, 0.2, 0.3}), column({1.0, 2.0, 3.0}), 0.0, &fit), kFitTooFewSamples);
    EXPECT_EQ(FitFriction(column({0.1, 0.2, 0.3}), column({1.0, 2.0, 3.0}), 1e-17, &fit), kFitTooFewSamples);
    // At a standstill the sign, speed and acceleration columns are all 0.
    EXPECT_EQ(FitFriction(column(std::vector<double>(40, 0.0)), column(std::vector<double>(40, 3.0)), 0.007, &fit),
              kFitSingular);
    EXPECT_EQ(fit.Fc, 99.0);
}

}  // namespace
