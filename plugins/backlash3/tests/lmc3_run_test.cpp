// The lost-motion-3 tuning on the simulated NC through the NC interface
// library, on the X-Y plane's circle programs written by the program
// generator's model: the fitted friction against the machine file's model
// (tests/oracle/backlash), the quadrant error and the steady current as the
// simulator's own signals show them, and runs that fail part way, each of
// which leaves every parameter and the machine-compensation data as before.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "platform/message_box.h"
#include "plugin_framework/kvtif.h"
#include "plugin_framework/program_files.h"
#include "plugin_framework/run_program.h"
#include "plugin_libs/lost_motion/lmc3_tuning.h"
#include "plugins/backlash3/circle_program.h"
#include "lmc3_fixture.h"

namespace {

using backlash::CLmc3Tuning;
using lmc3_test::kPlane;
using lmc3_test::kPrograms;

constexpr std::int32_t kRefused = static_cast<std::int32_t>(0x82010006u);
constexpr double kQuadrantWindow = 10.0 * std::numbers::pi / 180.0;  // each side of an axis's reversal
// The optimiser's tolerance as the settings store it, and one at which the
// model fit converges: at the stored 0.01 the simplex stops within its first
// steps, with the start table's ramp coefficients barely moved
// (tests/oracle/backlash/make_circle_reference.py).
constexpr double kStoredTolerance = 0.01;
constexpr double kConvergedTolerance = 1e-6;
// The level page's "accuracy first": four refinement passes of LMC1.
constexpr int kAccuracyFirstLevel = 5;

// The machine file's model of the fit (tests/oracle/backlash/circle_reference.txt).
std::map<std::string, double> Oracle() {
    std::map<std::string, double> values;
    std::ifstream in(CIRCLE_REFERENCE);
    std::string key;
    double value = 0;
    while (in >> key >> value) values[key] = value;
    EXPECT_FALSE(values.empty()) << CIRCLE_REFERENCE;
    return values;
}

// What the simulator's own servo signals show of one program run: X and Y
// positions [mm], X's current [%].
struct Trace {
    std::vector<double> x, y, currentX;
};

class Lmc3OnTheNc : public lmc3_test::ProjectOnTheNc {
protected:
    // X and Y of the plane, both TOF flags off, level 2 (one refinement pass).
    void Configure(CLmc3Tuning& t, int level = 2, double tolerance = kStoredTolerance) {
        const int systems[2] = {0, 0};
        const int axes[2] = {0, 1};
        const int flags[2] = {0, 0};
        EXPECT_EQ(t.SetTargets(systems, axes), 1);
        EXPECT_EQ(t.SetTorqueOffsetFlags(flags), 1);
        EXPECT_EQ(t.SetExamAreaAngle(5.0), 1);
        EXPECT_EQ(t.SetMaxIterationNum(5000), 1);
        EXPECT_EQ(t.SetConvergenceTol(tolerance), 1);
        EXPECT_EQ(t.SetTuningLevel(level), 1);
        // The programs as the wizard reads them.
        CStringArray paths;
        double seconds[4] = {};
        backlash3::CProgramInfo circles[2];
        for (int j = 0; j < 4; ++j) {
            backlash3::CProgramData program;
            backlash3::CProgramInfo info;
            EXPECT_EQ(program.Load(Path(j).GetString()), 1) << Path(j).GetString();
            info.Parse(program.GetText());
            seconds[j] = info.m_dSamplingTime;
            if (j % 2 == 1) circles[j / 2] = info;
            paths.Add(Path(j));
        }
        EXPECT_EQ(t.SetTestPrograms(paths, seconds), 1);
        EXPECT_EQ(t.SetRadii(circles[0].m_Radii, circles[1].m_Radii), 1);
        EXPECT_EQ(t.SetFeeds(circles[0].m_Feeds, circles[1].m_Feeds), 1);
    }

    // Runs a program (after an optional start move) on the NC while the
    // simulator's signals are recorded.
    Trace Record(const CString& start, const CString& program, double seconds) {
        Trace trace;
        framework::CRunProgram runner;
        const int none[1] = {0};
        runner.SetTargets(0, none, none, none, none);
        runner.SetSamplingMode(0);
        if (!start.IsEmpty()) {
            runner.SetProgramPath(start.GetString());
            EXPECT_EQ(runner.Run(), 0);
        }
        bool on = true;
        nc.set_sample_hook([&](long long, const std::vector<sim::ServoSignals>& axes, const sim::ServoSignals&) {
            if (!on) return;
            trace.x.push_back(axes[0].position_feedback);
            trace.y.push_back(axes[1].position_feedback);
            trace.currentX.push_back(axes[0].current_command);
        });
        runner.SetProgramPath(program.GetString());
        runner.SetSamplingLength(seconds);
        EXPECT_EQ(runner.Run(), 0);
        nc.set_sample_hook(nullptr);
        on = false;
        return trace;
    }

    // The mean radial spread about the four points where an axis reverses,
    // over the middle of the run (its first and last eighth left out).
    static double QuadrantGlitch(const Trace& t) {
        std::vector<double> x = t.x, y = t.y;
        auto centre = [](std::vector<double>& v) {
            const auto [lo, hi] = std::minmax_element(v.begin(), v.end());
            const double mid = (*lo + *hi) / 2;
            for (double& e : v) e -= mid;
        };
        centre(x);
        centre(y);
        const std::size_t from = x.size() / 8, to = x.size() - x.size() / 8;
        double sum = 0;
        for (int q = 0; q < 4; ++q) {
            const double at = q * std::numbers::pi / 2;
            double lo = INFINITY, hi = -INFINITY;
            for (std::size_t i = from; i < to; ++i) {
                double d = std::fabs(std::atan2(y[i], x[i]) - at);
                if (d > std::numbers::pi) d = 2 * std::numbers::pi - d;
                if (d > kQuadrantWindow) continue;
                const double r = std::hypot(x[i], y[i]);
                lo = std::min(lo, r);
                hi = std::max(hi, r);
            }
            sum += hi - lo;
        }
        return sum / 4;
    }

    // X's mean current over the middle half of a constant-feed stroke.
    double SteadyCurrent() {
        const std::string path = kvtif_testing::scratch() + "/stroke.eia";
        kvtif_testing::write_file(path, "(smptime=2.4)\r\nG91G94G01X-30.F1000\r\nG01X30.\r\nM30\r\n%");
        const Trace t = Record("", path.c_str(), 2.4);
        const std::size_t n = t.currentX.size() / 2;  // the first stroke
        double sum = 0;
        std::size_t count = 0;
        for (std::size_t i = n / 4; i < 3 * n / 4; ++i, ++count) sum += t.currentX[i];
        return count > 0 ? std::fabs(sum / static_cast<double>(count)) : 0;
    }

    platform::message_box::ScopedResponder m_boxes;
};

TEST_F(Lmc3OnTheNc, TunedCompensationMatchesTheFrictionAndHalvesTheQuadrantGlitch) {
    const std::map<std::string, double> oracle = Oracle();
    const std::vector<long long> compensation = Compensation();
    const double currentBefore = SteadyCurrent();
    const double glitchBefore = QuadrantGlitch(Record(Path(0), Path(1), 7.2));
    ASSERT_GT(glitchBefore, 1e-3) << "the friction shows at the quadrants (mm)";

    CLmc3Tuning t;
    Configure(t, kAccuracyFirstLevel, kConvergedTolerance);
    ASSERT_EQ(t.Radii(0), std::vector<double>{0.01}) << "the program's radius in metres";
    ASSERT_EQ(t.Radii(1), std::vector<double>{0.01});
    ASSERT_EQ(t.Run(), 0);
    // Y's slow velocity loop reads lower in the fit (14); the refinement by
    // the quadrant error brings it back.
    EXPECT_NEAR(Servo(0, "LMC1"), oracle.at("LMC1_X"), 2.0);
    EXPECT_NEAR(Servo(1, "LMC1"), oracle.at("LMC1_Y"), 2.0);
    for (int axis : {0, 1}) {
        EXPECT_EQ(Servo(axis, "SSF5") & 0x3, 0x2) << "type 3 on";
        EXPECT_EQ(Servo(axis, "SSF1") & 0x300, 0) << "type 2 off";
        EXPECT_EQ(Servo(axis, "LMC1"), t.Result(axis).LMC1);
        EXPECT_EQ(Servo(axis, "LMCk"), t.Result(axis).LMCk);
        EXPECT_EQ(Servo(axis, "LMCc"), t.Result(axis).LMCc);
        EXPECT_EQ(Servo(axis, "TOF"), 0) << "its flag is off";
    }
    EXPECT_EQ(Compensation(), compensation);

    const double glitchAfter = QuadrantGlitch(Record(Path(0), Path(1), 7.2));
    EXPECT_LE(glitchAfter, 0.6 * glitchBefore) << glitchBefore;
    const double currentAfter = SteadyCurrent();
    EXPECT_NEAR(currentAfter, currentBefore, 0.01 * std::fabs(currentBefore));
    EXPECT_NEAR(currentBefore, oracle.at("STEADY_X"), 0.1 * oracle.at("STEADY_X")) << "the stroke's own friction";
}

TEST_F(Lmc3OnTheNc, TheDefaultMachineOffersTheThreePlanesOfItsPartSystem) {
    CStringArray targets, planes;
    for (const char* t : {"$1-X", "$1-Y", "$1-Z"}) targets.Add(t);
    backlash3::BuildPlaneList(targets, planes);
    ASSERT_EQ(planes.GetSize(), 3);
    EXPECT_STREQ(planes[0].GetString(), "$1-IJ");
    EXPECT_STREQ(planes[1].GetString(), "$1-JK");
    EXPECT_STREQ(planes[2].GetString(), "$1-KI");
}

// Settings the check refuses before anything reaches the NC.
TEST_F(Lmc3OnTheNc, BadSettingsEndWith259AndTouchNothing) {
    struct Case {
        const char* what;
        void (*spoil)(CLmc3Tuning&);
    };
    const Case cases[] = {
        {"no radius of circle 1", [](CLmc3Tuning& t) { t.SetRadii({}, {-10.0}); }},
        {"a zero radius", [](CLmc3Tuning& t) { t.SetRadii({-10.0}, {0.0}); }},
        {"graph without a container", [](CLmc3Tuning& t) { t.SetShowGraph(1); }},
    };
    const std::string before = parameter_snapshot();
    const long long runs = nc.runs_started(1);
    for (const Case& c : cases) {
        CLmc3Tuning t;
        Configure(t);
        c.spoil(t);
        EXPECT_EQ(t.Run(), backlash::kBadSettings) << c.what;
    }
    EXPECT_EQ(nc.runs_started(1), runs);
    EXPECT_EQ(parameter_snapshot(), before);
}

// The circle graph's scale: auto-scaled from the deviation, else the kept
// division (2 um when none is kept); a circle without deviation has scale 0.
TEST(Lmc3CircleScale, DivisionAndMagnificationFromTheDeviation) {
    struct Case {
        double s, radius;
        bool autoScale;
        double kept, division, magnification;
    };
    const Case cases[] = {
        {7.2e-6, 0.1, true, 0.0, 3e-6, 2500.0},
        {0.0, 0.1, true, 0.0, 0.0, 0.0},
        {7.2e-6, 0.1, false, 0.0, 2e-6, 4000.0},
        {7.2e-6, 0.1, false, 5e-6, 5e-6, 1500.0},
        {3e-4, 0.001, true, 0.0, 1e-4, 1.0},  // below one step of 500: rounded up
    };
    for (const Case& c : cases) {
        const CLmc3Tuning::CircleScale got = CLmc3Tuning::ScaleFor(c.s, c.radius, c.autoScale, c.kept);
        EXPECT_NEAR(got.division, c.division, 1e-12) << c.s << " " << c.autoScale;
        EXPECT_DOUBLE_EQ(got.magnification, c.magnification) << c.s << " " << c.autoScale;
    }
}

enum class Fault { RefusedLmc1, RefusedBitClear, EmergencyStop, Reset, Cancel, StraightLine };

struct FaultCase {
    const char* name;
    Fault fault;
    long cancelAtMs;  // how long into the run a cancel comes
};

class Lmc3Fails : public Lmc3OnTheNc, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(Lmc3Fails, EveryParameterAndTheCompensationAreAsBefore) {
    const FaultCase& c = GetParam();
    if (c.fault == Fault::StraightLine) {
        // A "circle" that runs along X only.
        kvtif_testing::write_file(framework::ResolveProgramPath(Path(1).GetString()).string(), "(smptime=2.4)\r\nG91G94G01X-20.F1000\r\nG01X20.\r\nM30\r\n%");
    }
    const std::string before = parameter_snapshot();
    const std::vector<long long> compensation = Compensation();
    CLmc3Tuning t;
    Configure(t, 3);
    if (c.fault == Fault::StraightLine) t.SetRadii({10.0}, {10.0});  // as the program claims
    std::optional<kvtif_testing::WhenOnClock> cancel;
    switch (c.fault) {
    case Fault::RefusedLmc1: nc.inject(sim::ParameterFault{"LMC1", kRefused, 1, -1, 0}); break;
    case Fault::RefusedBitClear: nc.inject(sim::ParameterFault{"SSF5", kRefused, 2, 1, 0}); break;
    case Fault::EmergencyStop: nc.emergency_stop_after_start(sim::kTicksPerSecond * 2); break;
    case Fault::Reset: nc.reset_after_start(sim::kTicksPerSecond * 2); break;
    case Fault::Cancel:
        // On the NC's time from now, the moment fixed however busy the machine.
        cancel.emplace(
            clock, [&, from = clock.now()] { return clock.now() - from >= std::chrono::milliseconds(c.cancelAtMs); },
            [] { framework::Kvtif().RepCanceled(); });
        break;
    case Fault::StraightLine: break;
    }
    const int r = t.Run();
    cancel.reset();
    nc.set_emergency_stop(false);
    nc.clear_faults();
    EXPECT_NE(r, 0);
    if (c.fault == Fault::RefusedLmc1 || c.fault == Fault::RefusedBitClear) {
        EXPECT_EQ(r, kRefused);
    }
    if (c.fault == Fault::StraightLine) {
        EXPECT_TRUE(r == backlash::kBadData || r == backlash::kFitSingular) << r;
    }
    EXPECT_EQ(parameter_snapshot(), before);
    EXPECT_EQ(Compensation(), compensation);
}

INSTANTIATE_TEST_SUITE_P(Faults, Lmc3Fails,
                         ::testing::Values(FaultCase{"RefusedLmc1", Fault::RefusedLmc1, 0},
                                           FaultCase{"RefusedBitClear", Fault::RefusedBitClear, 0},
                                           FaultCase{"EmergencyStop", Fault::EmergencyStop, 0},
                                           FaultCase{"Reset", Fault::Reset, 0},
                                           FaultCase{"CancelInStartMove", Fault::Cancel, 300},
                                           FaultCase{"CancelInFirstCircle", Fault::Cancel, 4000},
                                           FaultCase{"CancelInSecondCircle", Fault::Cancel, 13000},
                                           FaultCase{"CancelInRefinement", Fault::Cancel, 22000},
                                           FaultCase{"StraightLine", Fault::StraightLine, 0}),
                         [](const ::testing::TestParamInfo<FaultCase>& info) { return std::string(info.param.name); });

}  // namespace
