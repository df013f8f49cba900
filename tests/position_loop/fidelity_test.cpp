// The position tuning and the acceleration tuning on the shipped default
// machine with the shipped KVT.ini, through the NC interface library: what
// they read off the after-interpolation rapid of each axis against the
// position-loop model of tests/oracle/position_loop (the droop at the steady
// feed, the current at the end of the acceleration, the overshoot figures).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/message_box.h"
#include "plugin_framework/kvtif.h"
#include "plugin_framework/plugin_frame.h"
#include "plugin_framework/position_loop/disp_program_page.h"
#include "plugin_framework/program_files.h"
#include "plugin_framework/tests/wrapper_on_nc.h"
#include "plugin_libs/test_program_model/program_catalogue.h"
#include "plugins/placegain/overshoot_tuning.h"
#include "plugin_libs/position_loop_result/tests/project_fixture.h"
#include "plugins/ramptune/acceleration_tuning.h"
#include "plugins/ramptune/tests/ramp_fixture.h"

namespace {

using placegain::COvershootTuning;
using ramptune::CAccelerationTuning;

// One axis at one position gain in the model's output.
struct ModelAxis {
    double speed = 0;          // mm/s, the rapid feed
    double droopClosed = 0;    // mm, v / PGN1
    double droopModel = 0;     // mm, the stepped loops' at the steady feed
    double torque = 0;         // %, the plant's torque at the end of the acceleration over the rated torque
    double peakCommand = 0;    // %, the stepped loops' largest current command as recorded
    double peakFeedback = 0;   // %, and current
    double overshoot[4] = {};  // m: acc+, acc-, dec+, dec-; -2 where the plateau is too short
    double plateau[2] = {};    // s, the speed command above 95 % of its peak, + and -
};

// By axis name and PGN1.
std::map<std::pair<std::string, int>, ModelAxis> Model() {
    std::ifstream in(POSITION_LOOP_MODEL);
    std::map<std::pair<std::string, int>, ModelAxis> axes;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream row(line);
        std::string name;
        int pgn1 = 0;
        ModelAxis a;
        row >> name >> pgn1 >> a.speed >> a.droopClosed >> a.droopModel >> a.torque >> a.peakCommand >>
            a.peakFeedback;
        for (double& o : a.overshoot) {
            row >> o;
            if (o != placegain::kNotMeasurable) o /= 1e6;
        }
        row >> a.plateau[0] >> a.plateau[1];
        if (row) axes[{name, pgn1}] = a;
    }
    return axes;
}

std::string ShippedSettings() {
    std::ifstream in(SHIPPED_KVT_INI, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The shipped defaults the wizards hand their procedures (no PlaceGain or
// RampTune sections are shipped: every key takes its default).
constexpr double kGainTable[] = {1, 2, 5, 10, 15, 23, 26, 33, 38, 47, 60, 70, 80, 90, 100};
constexpr double kAccelerateLimit = 4.0e-6;  // m, OvershotAclG0
constexpr double kTolerance = 0.5e-6;        // m, OvershootTolerance
constexpr double kTargetPercent = 80;        // TimeConst1_Current

constexpr int kShippedGain = 33;              // PGN1 of every axis of the default machine

struct AxisCase {
    const char* name;   // as the model names it
    const char* label;  // as the project names it
    int axis;           // of part system 1
    int pgn1;
};

void PrintTo(const AxisCase& c, std::ostream* os) { *os << c.name << " PGN1 " << c.pgn1; }

class PositionLoopOnTheDefaultMachine
    : public framework_testing::WrapperOnNc<framework::kPinPlaceGain>,
      public ::testing::WithParamInterface<AxisCase> {
protected:
    std::string settings() const override { return ShippedSettings(); }
    void SetUp() override {
        WrapperOnNc::SetUp();
        // The rapid programs as the generator's page writes them: 350 mm out and back for the
        // position tuning, 300 mm for the time constants, 0.5 s dwell.
        m_strProject = pgtest::WriteProject({"$1-X", "$1-Y", "$1-Z"},
                                            {pathwriter::kKindPositionRapid, pathwriter::kKindTimeConstantRapid},
                                            pgtest::kProject, true);
        ASSERT_EQ(framework::Kvtif().GetInformation(0, GetParam().axis, "MAX_CURRENT_ORG", &m_dMaxCurrent, 5), 0);
    }

    void Programs(const char* kind, CStringArray& paths, double* seconds) {
        ramptest::ReadPrograms(framework::FindKindFolder(m_strProject + "\\" + GetParam().label + "\\", kind), paths,
                               seconds);
    }

    // The position tuning's after-interpolation rapid, as the wizard sets it up.
    void Configure(COvershootTuning& t) {
        EXPECT_EQ(t.SetTarget(0, GetParam().axis), 1);
        EXPECT_EQ(t.SetAccelerateOvershootLimit(kAccelerateLimit), 1);
        EXPECT_EQ(t.SetDecelerateOvershootLimit(0), 1);
        EXPECT_EQ(t.SetOvershootTolerance(kTolerance), 1);
        t.SetAdjustBasis(0);
        t.SetEvaluationVariant(1);
        t.SetGainTable(kGainTable);
        t.SetGainTableCount(15);
        t.SetDroopReturn(1);
        t.SetDroopReturnWidth(50);
        t.SetPosGainLimit(47);
        t.SetPosGainMin(1);
        t.SetPosGainMax(100);
        EXPECT_EQ(t.SetFeedMode(1, 0), 1);
        EXPECT_EQ(t.SetCurrentReference(m_dMaxCurrent), 1);
        CStringArray paths;
        double seconds[2] = {};
        Programs("Position", paths, seconds);
        EXPECT_EQ(t.SetPrograms(paths, seconds), 1);
    }

    // The acceleration tuning's after-interpolation rapid, as its wizard sets it up.
    void Configure(CAccelerationTuning& t) {
        EXPECT_EQ(t.SetTarget(0, GetParam().axis), 1);
        EXPECT_EQ(t.SetFeedMode(0), 1);
        EXPECT_EQ(t.SetComplementMode(1), 1);
        EXPECT_EQ(t.SetCurrentLimit(m_dMaxCurrent), 1);
        EXPECT_EQ(t.SetTimeConst1TuningParameters(5, 5), 1);
        EXPECT_EQ(t.SetAdjustBasis(ramptune::kBasisTargetCurrentFixed), 1);
        EXPECT_EQ(t.SetTargetCurrentPercent(kTargetPercent), 1);
        EXPECT_EQ(t.SetFixedCurrentPercent(kTargetPercent), 1);
        EXPECT_EQ(t.SetTimeConst2Setting(0), 1);
        EXPECT_EQ(t.SetTimeConst2Percent(20), 1);
        EXPECT_EQ(t.SetTimeConstCoe(1.05), 1);
        EXPECT_EQ(t.SetDroopReturnWidth(50), 1);
        CStringArray paths;
        double seconds[2] = {};
        Programs("TimeConstant", paths, seconds);
        EXPECT_EQ(t.SetTestPrograms(paths, seconds), 1);
    }

    CString m_strProject;
    double m_dMaxCurrent = 0;
    platform::message_box::ScopedResponder m_boxes;
};

// How long the speed command stays above 95 % of its peak in one direction [s].
double Plateau(const CMatrix& data, int sign) {
    double peak = 0;
    for (int j = 0; j < data.Col(); ++j) peak = std::max(peak, sign * data[4][j]);
    int first = -1, last = -1;
    for (int j = 0; j < data.Col(); ++j) {
        if (sign * data[4][j] > 0.95 * peak) {
            if (first < 0) first = j;
            last = j;
        }
    }
    return first < 0 ? 0 : data[0][last] - data[0][first];
}

// The droop where the speed command stands at the rapid feed [m], the median over that stretch.
double SteadyDroop(const CMatrix& data, double rapidRpm) {
    std::vector<double> droop;
    for (int j = 0; j < data.Col(); ++j) {
        if (std::fabs(std::fabs(data[4][j]) - rapidRpm) < 0.001 * rapidRpm) droop.push_back(std::fabs(data[3][j]));
    }
    if (droop.empty()) return 0;
    std::nth_element(droop.begin(), droop.begin() + static_cast<std::ptrdiff_t>(droop.size() / 2), droop.end());
    return droop[droop.size() / 2];
}

TEST_P(PositionLoopOnTheDefaultMachine, DroopCurrentAndOvershootMeetTheModel) {
    const AxisCase& c = GetParam();
    const auto model = Model();
    ASSERT_EQ(model.count({c.name, c.pgn1}), 1u) << POSITION_LOOP_MODEL;
    const ModelAxis& m = model.at({c.name, c.pgn1});
    constexpr double kPitch = 10.0;  // mm per motor turn on every axis of the default machine
    const double rapidRpm = m.speed / kPitch * 60.0;

    if (c.pgn1 != kShippedGain) {
        for (const auto& [name, value] : {std::pair{"PGN1", c.pgn1}, {"PGN2", c.pgn1 * 8 / 3}, {"VQJC", c.pgn1 * 6}})
            ASSERT_EQ(framework::Kvtif().ServoSetParameter(0, c.axis, name, value), 0);
    }
    COvershootTuning position;
    Configure(position);
    ASSERT_EQ(position.Measure(), 0);
    const CMatrix& data = position.m_mtxData;
    ASSERT_EQ(data.Row(), 5);

    // Steady feed: the droop is v / PGN1, in metres.
    const double droop = SteadyDroop(data, rapidRpm);
    EXPECT_NEAR(droop, m.droopClosed / 1000.0, 0.05 * m.droopClosed / 1000.0) << "v / PGN1";
    EXPECT_NEAR(droop, m.droopModel / 1000.0, 0.01 * m.droopModel / 1000.0) << "the stepped loops";

    // The current feedback in percent of the rated current; at the shipped
    // gain the loops follow the command closely enough for it to be the
    // plant's torque over the rated torque.
    const double feedbackPeak = data.GetFabsMax(2);
    if (c.pgn1 == kShippedGain) {
        EXPECT_NEAR(feedbackPeak, m.torque, 0.10 * m.torque);
    }
    EXPECT_NEAR(feedbackPeak, m.peakFeedback, 0.05 * m.peakFeedback);
    EXPECT_NEAR(position.GetCurrentPeakPercent(), feedbackPeak / m_dMaxCurrent * 100.0, 1e-9);

    // The overshoot figures. An acceleration figure is told only from a
    // plateau of 0.3 s or more: the measured plateau follows the model's
    // within two records, and where both lie on one side of 0.3 s the figure
    // is the model's (or, like it, not measurable).
    position.EvaluateOvershoot();
    const double* figures = position.GetOvershoot();
    constexpr double kShortestPlateau = 0.3;           // s
    constexpr double kRecord = 16.0 / 9000.0;          // s, one record
    // One count of the NC's droop record (0.5 um), inclusive: the figures are
    // differences of readings in millimetres, so one count comes out a few
    // 1e-18 m either side of it.
    constexpr double kOvershootTolerance = 0.5e-6 + 1e-12;  // m
    const double plateau[2] = {Plateau(data, 1), Plateau(data, -1)};
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        if (k < 2) {
            EXPECT_NEAR(plateau[k], m.plateau[k], 2 * kRecord);
            EXPECT_EQ(figures[k] == placegain::kNotMeasurable, plateau[k] < kShortestPlateau);
            if ((plateau[k] < kShortestPlateau) != (m.plateau[k] < kShortestPlateau)) continue;
        }
        if (m.overshoot[k] == placegain::kNotMeasurable) {
            EXPECT_EQ(figures[k], placegain::kNotMeasurable);
        } else {
            EXPECT_NEAR(figures[k], m.overshoot[k], kOvershootTolerance + 0.1 * m.overshoot[k]);
        }
    }
    std::printf("%s PGN1 %d: droop %.4f mm (v/PGN1 %.4f), current feedback %.2f %% (model %.2f, torque %.2f), "
                "overshoot %g %g %g %g um (model %g %g %g %g), plateau %.3f %.3f s (model %.3f %.3f)\n",
                c.name, c.pgn1, droop * 1000.0, m.droopClosed, feedbackPeak, m.peakFeedback, m.torque,
                figures[0] * 1e6, figures[1] * 1e6, figures[2] * 1e6, figures[3] * 1e6, m.overshoot[0] * 1e6,
                m.overshoot[1] * 1e6, m.overshoot[2] * 1e6, m.overshoot[3] * 1e6, plateau[0], plateau[1],
                m.plateau[0], m.plateau[1]);
    if (c.pgn1 != kShippedGain) return;

    // The acceleration tuning's current command on the same move: one figure with the feedback.
    CAccelerationTuning ramp;
    Configure(ramp);
    ASSERT_EQ(ramp.Measure(1), 0);
    const double commandPeak = ramp.MaxCurrent();
    EXPECT_NEAR(commandPeak, m.torque, 0.10 * m.torque);
    EXPECT_NEAR(commandPeak, m.peakCommand, 0.05 * m.peakCommand);
    EXPECT_NEAR(commandPeak, feedbackPeak, 0.10 * feedbackPeak) << "command and feedback of one move";
    std::printf("%s: current command %.2f %% (model %.2f)\n", c.name, commandPeak, m.peakCommand);
}

INSTANTIATE_TEST_SUITE_P(Axes, PositionLoopOnTheDefaultMachine,
                         ::testing::Values(AxisCase{"X", "$1-X", 0, 33}, AxisCase{"X", "$1-X", 0, 47},
                                           AxisCase{"X", "$1-X", 0, 80}, AxisCase{"Y", "$1-Y", 1, 33},
                                           AxisCase{"Y", "$1-Y", 1, 47}, AxisCase{"Y", "$1-Y", 1, 80},
                                           AxisCase{"Z", "$1-Z", 2, 33}, AxisCase{"Z", "$1-Z", 2, 47},
                                           AxisCase{"Z", "$1-Z", 2, 80}),
                         [](const auto& info) {
                             return std::string(info.param.name) + "_PGN1_" + std::to_string(info.param.pgn1);
                         });

}  // namespace
