// plugin_libs/lost_motion/tests/lmc3_optimization_test.cpp
// The lost-motion-3 model objective: what it accepts as data, its ramp
// friction around a reversal, its data check, and a fit on windows made
// from the model itself.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/paths.h"
#include "plugin_libs/lost_motion/lmc3_optimization.h"
#include "model_windows.h"

namespace {

using backlash::CLmc3Optimization;
using backlash_test::Model;

TEST(Lmc3Data, RefusesWindowsOfTheWrongShapeOrPlace) {
    CLmc3Optimization opt;
    const CMatrix good(10, 5);
    EXPECT_EQ(opt.SetData(good, 0, 0, 0), 1);
    EXPECT_EQ(opt.SetData(good, 9, 1, 3), 1);
    EXPECT_EQ(opt.SetData(good, 10, 0, 0), 0);
    EXPECT_EQ(opt.SetData(good, -1, 0, 0), 0);
    EXPECT_EQ(opt.SetData(good, 2, 0, 4), 0);
    EXPECT_EQ(opt.SetData(CMatrix(10, 4), 2, 0, 0), 0);
    EXPECT_EQ(opt.SetData(CMatrix(0, 5), 0, 0, 0), 0);
}

TEST(Lmc3Data, InertiaOnlyAboveZeroAndBothStartAtZero) {
    CLmc3Optimization opt;
    EXPECT_EQ(opt.GetInertia(), 0.0);
    EXPECT_EQ(opt.GetOffset(), 0.0);
    EXPECT_EQ(opt.SetInertia(0.0), 0);
    EXPECT_EQ(opt.SetInertia(-2.0), 0);
    EXPECT_EQ(opt.GetInertia(), 0.0);
    EXPECT_EQ(opt.SetInertia(3.5), 1);
    EXPECT_EQ(opt.SetInertia(-1.0), 0);
    EXPECT_EQ(opt.GetInertia(), 3.5);
    EXPECT_EQ(opt.SetOffset(-7.8), 1);
    EXPECT_EQ(opt.GetOffset(), -7.8);
}

TEST(Lmc3Residual, FrictionHoldsBeforeTheReversalAndSaturatesAfterIt) {
    // Zero current and acceleration: the residual is -g row by row.
    CMatrix w(6, 5);
    const double position[6] = {0.3, 0.2, 0.0, 0.1, 0.4, 0.05};
    for (int i = 0; i < 6; ++i) w[i][CLmc3Optimization::kColPosition] = position[i];
    CLmc3Optimization opt;
    for (unsigned k = 0; k < 4; ++k) ASSERT_EQ(opt.SetData(w, 3, 0, k), 1);
    const double x[3] = {-10.0, 0.0, -2.0};  // the signs of the point do not matter
    opt.Residual(x, 0);
    // The residual is -g. Rows 0 and 1 lie before the reversal (g = -2); from
    // row 2 g ramps with the distance, row 4 reaches the level 2 and row 5
    // stays there although its own ramp would be lower.
    const double residual[6] = {2.0, 2.0, 2.0, 1.0, -2.0, -2.0};
    for (int i = 0; i < 6; ++i) EXPECT_DOUBLE_EQ(opt.ErrData(0)[i][0], residual[i]) << i;

    const double flat[3] = {0.0, 0.0, 0.0};
    opt.Residual(flat, 1);  // no level: saturated at the reversal row at once
    for (int i = 0; i < 6; ++i) EXPECT_DOUBLE_EQ(opt.ErrData(1)[i][0], 0.0);
}

TEST(Lmc3Check, LogsEveryBadSetAndTheMinimisationRefuses) {
    const auto logDir = platform::fs::user_data_dir() / "log";
    std::filesystem::remove_all(logDir);
    std::filesystem::create_directories(logDir);
    CLmc3Optimization opt;
    ASSERT_EQ(opt.SetData(CMatrix(8, 5), 4, 0, 0), 1);
    EXPECT_EQ(opt.CheckData(), 0);  // sets 1 to 3 are empty
    std::ifstream in(logDir / "UILog.txt", std::ios::binary);
    const std::string log(std::istreambuf_iterator<char>(in), {});
    for (const char* line : {"m_mOptimData[1].Col()=0, m_mOptimData[1].Row()=0", "m_mErrData[2].Col()=0, m_mErrData[2].Row()=0",
                             "m_iRevIndex[3]=0, m_mOptimData[3].Row()=0"})
        EXPECT_NE(log.find(line), std::string::npos) << line;
    EXPECT_EQ(log.find("[0]"), std::string::npos);
    std::filesystem::remove_all(logDir);
    double x[3] = {1e4, 10.0, 1.0};
    EXPECT_EQ(opt.Minimize(x, 3, nullptr, nullptr), backlash::kOptimizationBadData);
    for (unsigned k = 1; k < 4; ++k) ASSERT_EQ(opt.SetData(CMatrix(8, 5), 4, 0, k), 1);
    EXPECT_EQ(opt.CheckData(), 1);
}

TEST(Lmc3Fit, RecoversTheModelFromItsOwnWindows) {
    const Model truth{310.0, -4.0, 2.0e5, 1.0e3, 20.0};
    CLmc3Optimization opt;
    ASSERT_TRUE(backlash_test::load_model_windows(opt, truth, 200));
    ASSERT_EQ(opt.SetInertia(truth.J), 1);
    ASSERT_EQ(opt.SetOffset(truth.C), 1);
    double x[3] = {1e4, 10.0, 24.0};
    int evaluations = 0;
    double value = 0.0;
    ASSERT_EQ(opt.Minimize(x, 3, &evaluations, &value), 0);
    ASSERT_EQ(opt.Minimize(x, 3, &evaluations, &value), 0);
    EXPECT_NEAR(std::fabs(x[2]), truth.Fc, 0.01 * truth.Fc);
    EXPECT_NEAR(std::fabs(x[0]), truth.Kp, 0.05 * truth.Kp);
    EXPECT_LT(value, 0.05);
}

}  // namespace
