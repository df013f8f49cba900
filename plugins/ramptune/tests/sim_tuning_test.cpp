// The acceleration tuning on the simulated NC through the NC interface
// library, on the rapid-traverse programs of a project written by the program
// generator's model: the target-current run against the servo model's peak
// currents (tests/oracle/ramptune), the fixed-time-constant run, the settings
// that must end a run before anything is written, and failing runs.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/message_box.h"
#include "plugin_framework/kvtif.h"
#include "plugin_framework/position_loop/disp_program_page.h"
#include "plugin_framework/program_files.h"
#include "plugins/ramptune/acceleration_tuning.h"
#include "ramp_fixture.h"

namespace {

using ramptest::LoggedSteps;
using ramptest::Step;
using ramptune::CAccelerationTuning;

constexpr const char* kTimeConst1 = "AFTER_INTERP_G0_TIME_CONST1";
constexpr const char* kTimeConst2 = "AFTER_INTERP_G0_TIME_CONST2";
constexpr double kTargetPercent = 80;  // the tuning's default target, of the current limit
constexpr double kCurrentLimit = 300;  // X's MAX_CURRENT_ORG [%]
constexpr double kTarget = kTargetPercent / 100 * kCurrentLimit;
constexpr double kOracleTolerance = 5;  // ms
constexpr int kRefused = -2;

bool LogHas(const char* text) {
    return kvtif_testing::read_file(kvtif_testing::data_dir() + "/log/UILog.txt").find(text) != std::string::npos;
}

class AccelerationOnTheNc : public ramptest::AccelerationOnTheNc {
protected:
    // The X axis's after-interpolation rapid as the wizard configures it.
    void Configure(CAccelerationTuning& t, int basis, double percent) {
        EXPECT_EQ(t.SetTarget(0, 0), 1);
        EXPECT_EQ(t.SetFeedMode(0), 1);
        EXPECT_EQ(t.SetComplementMode(1), 1);
        double limit = 0;
        EXPECT_EQ(framework::Kvtif().GetInformation(0, 0, "MAX_CURRENT_ORG", &limit, 5), 0);
        EXPECT_EQ(t.SetCurrentLimit(limit), 1);
        EXPECT_EQ(t.SetTimeConst1TuningParameters(5, 5), 1);
        EXPECT_EQ(t.SetAdjustBasis(basis), 1);
        EXPECT_EQ(t.SetFixedCurrentPercent(percent), 1);
        EXPECT_EQ(t.SetTargetCurrentPercent(percent), 1);
        EXPECT_EQ(t.SetTimeConst2Setting(0), 1);
        EXPECT_EQ(t.SetTimeConst2Percent(20), 1);
        EXPECT_EQ(t.SetTimeConstCoe(1.05), 1);
        EXPECT_EQ(t.SetDroopReturnWidth(50), 1);
        const CString folder = framework::FindKindFolder(m_strProject + "\\$1-X\\", "TimeConstant");
        CStringArray paths;
        double seconds[2] = {};
        ramptest::ReadPrograms(folder, paths, seconds);
        EXPECT_EQ(t.SetTestPrograms(paths, seconds), 1);
    }

    platform::message_box::ScopedResponder m_boxes;
};

// The peak the tuning reads off a measurement, against the servo model's,
// over the time constants around the target: the loops stepped at the servo
// period read within about 1 % of the model's sampled peak, the speed
// feedback's quantisation scatters a few % about it.
TEST_F(AccelerationOnTheNc, MeasuredPeakCurrentFollowsTheModel) {
    constexpr double kPeakTolerance = 0.05;  // of the model's peak
    CAccelerationTuning t;
    Configure(t, ramptune::kBasisTargetCurrentFixed, kTargetPercent);
    bool first = true;
    for (int tc : {14, 17, 20, 30}) {
        SetNc(kTimeConst1, tc);
        ASSERT_EQ(t.Measure(first ? 1 : 0), 0) << tc;
        first = false;
        const double model = ramptest::OraclePeak(tc);
        EXPECT_NEAR(t.MaxCurrent(), model, kPeakTolerance * model) << tc << " ms";
    }
}

TEST_F(AccelerationOnTheNc, ReachableTargetEndsWhereTheModelsPeakMeetsTheTarget) {
    CAccelerationTuning t;
    Configure(t, ramptune::kBasisTargetCurrentFixed, kTargetPercent);
    ASSERT_EQ(t.Run(), 0);
    const int tc1 = Nc(kTimeConst1);
    EXPECT_NEAR(tc1, ramptest::OracleTargetTimeConstant(), kOracleTolerance);
    const std::vector<Step> steps = LoggedSteps();
    ASSERT_GE(steps.size(), 3u) << "rough, at least one increase and one decrease step";
    EXPECT_LE(steps.back().peak, kTarget) << "the last peak meets the target";
    EXPECT_GT(steps[steps.size() - 2].peak, kTarget) << "the one before was above it";
    EXPECT_EQ(steps.back().tc1, tc1);
    EXPECT_EQ(Nc(kTimeConst2), 0) << "without the S-curve option TIME_CONST2 stays";
    EXPECT_TRUE(m_boxes.responder.boxes().empty());
    EXPECT_TRUE(LogHas("</AccelerationTuning>"));
}

TEST_F(AccelerationOnTheNc, SCurveTimeConstantFollowsItsShareOfTheFirst) {
    CAccelerationTuning t;
    Configure(t, ramptune::kBasisTargetCurrentFixed, kTargetPercent);
    ASSERT_EQ(t.SetTimeConst2Setting(1), 1);
    ASSERT_EQ(t.SetTimeConst2Percent(20), 1);
    ASSERT_EQ(t.Run(), 0);
    const int tc1 = Nc(kTimeConst1);
    EXPECT_EQ(Nc(kTimeConst2), std::max(1, static_cast<int>(0.2 * tc1)));
    for (const Step& s : LoggedSteps()) EXPECT_EQ(s.tc2, std::max(1, static_cast<int>(0.2 * s.tc1)));
}

TEST_F(AccelerationOnTheNc, FixedTimeConstantStepsUpToTheFirstValueUnderTheLimit) {
    SetNc(kTimeConst1, 7);
    CAccelerationTuning t;
    Configure(t, ramptune::kBasisTimeConstantFixed, kTargetPercent);
    const long long runsBefore = nc.runs_started(1);
    ASSERT_EQ(t.Run(), 0);
    std::vector<int> written;
    const std::vector<Step> steps = LoggedSteps();
    for (std::size_t i = 0; i + 1 < steps.size(); ++i) {
        EXPECT_GT(steps[i].peak, kTarget);
        written.push_back(steps[i].tc1);
    }
    // The peak current model (tests/oracle/ramptune) meets the target between
    // 17 and 18 ms: 17 is still above it, 22 below.
    EXPECT_EQ(written, (std::vector<int>{12, 17, 22}));
    ASSERT_FALSE(steps.empty());
    EXPECT_LE(steps.back().peak, kTarget);
    EXPECT_EQ(Nc(kTimeConst1), 22);
    EXPECT_EQ(nc.runs_started(1) - runsBefore, 5) << "one positioning run, then four measurements";
    EXPECT_FALSE(LogHas("<RoughTuningPhase>"));
}

// A factor below 1 on a time constant already at its floor would write 0,
// which takes the acceleration filter off.
TEST_F(AccelerationOnTheNc, RoughPhaseNeverWritesATimeConstantBelowOne) {
    SetNc(kTimeConst1, 1);
    CAccelerationTuning t;
    Configure(t, ramptune::kBasisTargetCurrentFixed, kTargetPercent);
    ASSERT_EQ(t.SetTimeConstCoe(0.5), 1);
    ASSERT_EQ(t.Run(), 0);
    const std::vector<Step> steps = LoggedSteps();
    ASSERT_FALSE(steps.empty());
    EXPECT_EQ(steps.front().tc1, 1) << "the rough step";
    for (const Step& s : steps) EXPECT_GE(s.tc1, 1);
    EXPECT_LE(steps.back().peak, kTarget);
}

// Settings that would divide by zero, never end the decrease phase or take
// the filter off: refused with 259 before anything reaches the NC.
TEST_F(AccelerationOnTheNc, BadSettingsEndWith259AndWriteNothing) {
    struct Case {
        const char* what;
        void (*spoil)(CAccelerationTuning&);
    };
    const Case cases[] = {
        {"no basis", [](CAccelerationTuning& t) { t.m_iAdjustBasis = -1; }},
        {"basis 2", [](CAccelerationTuning& t) { t.m_iAdjustBasis = 2; }},
        {"no target share", [](CAccelerationTuning& t) { t.m_dTargetShare = 0; }},
        {"target above the limit", [](CAccelerationTuning& t) { t.SetTargetCurrentPercent(150); }},
        {"no fixed share", [](CAccelerationTuning& t) {
             t.SetAdjustBasis(0);
             t.m_dFixedShare = 0;
         }},
        {"S-curve without a share", [](CAccelerationTuning& t) {
             t.SetTimeConst2Setting(1);
             t.m_dTimeConst2Share = 0;
         }},
        {"factor 0", [](CAccelerationTuning& t) { t.SetTimeConstCoe(0); }},
        {"factor below 0", [](CAccelerationTuning& t) { t.SetTimeConstCoe(-1.05); }},
        {"no step", [](CAccelerationTuning& t) { t.m_iTimeConst1TuningParameter2 = 0; }},
        {"no current limit", [](CAccelerationTuning& t) { t.m_dCurrentLimit = 0; }},
        {"no droop width", [](CAccelerationTuning& t) { t.m_dDroopReturnWidth = 0; }},
        {"graph without a container", [](CAccelerationTuning& t) { t.SetShowGraph(1); }},
    };
    const std::string before = parameter_snapshot();
    const long long runsBefore = nc.runs_started(1);
    for (const Case& c : cases) {
        CAccelerationTuning t;
        Configure(t, ramptune::kBasisTargetCurrentFixed, kTargetPercent);
        c.spoil(t);
        EXPECT_EQ(t.Run(), ramptune::kResultBadSettings) << c.what;
    }
    EXPECT_EQ(nc.runs_started(1), runsBefore);
    EXPECT_EQ(parameter_snapshot(), before);
    EXPECT_TRUE(LogHas("Ilegal parameter"));
}

TEST_F(AccelerationOnTheNc, RefusedFirstWriteEndsTheRunWithItsCodeAndChangesNothing) {
    const std::string before = parameter_snapshot();
    nc.inject(sim::ParameterFault{"G0tL", kRefused, 1, 1, 0});
    CAccelerationTuning t;
    Configure(t, ramptune::kBasisTargetCurrentFixed, kTargetPercent);
    EXPECT_NE(t.Run(), 0);
    EXPECT_TRUE(LogHas("NCSet Error TimeConstant1:"));
    EXPECT_FALSE(LogHas("</AccelerationTuning>"));
    EXPECT_EQ(parameter_snapshot(), before);
}

TEST_F(AccelerationOnTheNc, CancelledConfirmationEndsWith515AfterTheWrite) {
    CAccelerationTuning t;
    Configure(t, ramptune::kBasisTargetCurrentFixed, kTargetPercent);
    t.SetShowWarningDialog(1);
    // The program runner's own boxes go on; the time constants' box is cancelled.
    m_boxes.responder.answer_with([](const platform::message_box::Box& box) {
        return box.text.find("TimeConstatn1 : ") != std::string::npos ? IDCANCEL
                                                                         : platform::message_box::default_answer(box.style);
    });
    EXPECT_EQ(t.Run(), ramptune::kResultConfirmationCancelled);
    ASSERT_FALSE(m_boxes.responder.boxes().empty());
    EXPECT_NE(m_boxes.responder.boxes().back().text.find("TimeConstatn1 : "), std::string::npos);
    EXPECT_EQ(Nc(kTimeConst1), static_cast<int>(t.TimeConst1())) << "the box comes after the write";
}

// A current that the longest time constant the NC takes cannot bring under
// the limit ends the decrease phase there instead of stepping on forever.
TEST_F(AccelerationOnTheNc, DecreasePhaseStopsAtTheParametersMaximum) {
    int lower = 0, upper = 0, attribute = 0;
    ASSERT_EQ(framework::Kvtif().NcGetLimit("G0tL", &lower, &upper, &attribute), 0);
    SetNc(kTimeConst1, upper - 2);
    CAccelerationTuning t;
    Configure(t, ramptune::kBasisTimeConstantFixed, 1);  // below the friction's share
    EXPECT_EQ(t.Run(), ramptune::kResultTimeConstantAtMaximum);
    EXPECT_EQ(Nc(kTimeConst1), upper - 2) << "nothing past the maximum was tried";
}

}  // namespace
