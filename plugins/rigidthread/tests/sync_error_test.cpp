// The synchronisation error and the speeds of a sampled tap, on tracks made
// here: a perfect tap has no error, the speeds follow the time row the NC
// sampled at, the spindle's sense comes from the cycle and the hole, and the
// auto-scaled ranges keep 0.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "graph/graph_info.h"
#include "platform/string_table.h"
#include "plugin_framework/strings.h"
#include "plugin_libs/measurement/strings.h"
#include "plugins/rigidthread/rigid_thread_measurement.h"
#include "plugins/rigidthread/strings.h"

AXIOTUNE_STRING_TABLE("RigidThreadTest", rigidthread::RigidThreadStrings(), measure::Strings(), framework::Strings())

namespace {

using rigidthread::CRigidThreadMeasurement;

constexpr double kBasePeriodMs = 1.7777777777777777;

// A measurement whose raw data the test sets: z in metres, the spindle in
// degrees / 1000, one sample every `periodMs`.
class TrackedTap : public CRigidThreadMeasurement {
public:
    void SetTrack(const std::vector<double>& z, const std::vector<double>& theta, double periodMs) {
        const int n = static_cast<int>(z.size());
        m_mtxRawData.ReNew(3, n);
        for (int i = 0; i < n; ++i) {
            m_mtxRawData[0][i] = i * periodMs / 1000.0;
            m_mtxRawData[1][i] = z[static_cast<std::size_t>(i)];
            m_mtxRawData[2][i] = theta[static_cast<std::size_t>(i)];
        }
    }
};

// The spindle at `rpm` for n samples, and the axis `follow` x the travel its
// pitch gives (1: in step with the spindle's positive sense).
void MakeTap(TrackedTap& tap, double rpm, double pitchMm, double periodMs, int n, double follow) {
    std::vector<double> z, theta;
    for (int i = 0; i < n; ++i) {
        const double degrees = rpm * 360.0 / 60000.0 * periodMs * i;
        theta.push_back(degrees / 1000.0);
        z.push_back(follow * degrees / 360.0 * pitchMm / 1000.0);
    }
    tap.SetTrack(z, theta, periodMs);
}

TEST(SyncError, APerfectTapHasNoErrorAndItsSpeedsAreTheSpindles) {
    TrackedTap tap;
    ASSERT_EQ(tap.SetScrew(1.0), 1);
    MakeTap(tap, 1000.0, 1.0, kBasePeriodMs, 50, 1.0);
    EXPECT_EQ(tap.ComputeSyncError(), 0);
    for (int i = 0; i < 50; ++i) EXPECT_NEAR(tap.SyncError()[0][i], 0.0, 1e-9) << i;
    for (int i = 0; i < 49; ++i) {
        EXPECT_NEAR(tap.SpindleSpeed()[0][i], 1000.0, 1e-6) << i;
        EXPECT_NEAR(tap.TappingSpeed()[0][i], 1000.0, 1e-6) << i;
    }
    EXPECT_EQ(tap.SpindleSpeed()[0][49], 0.0) << "the last column stays 0";
}

// The NC samples at a multiple of its own base period, not at the cycle asked
// for: the speeds come from the time row.
TEST(SyncError, TheSpeedsTakeThePeriodTheNcSampledAt) {
    TrackedTap tap;
    tap.SetScrew(1.0);
    ASSERT_EQ(tap.SetSamplingCycle(1), 1);
    MakeTap(tap, 100.0, 1.0, 2 * kBasePeriodMs, 20, 1.0);
    tap.ComputeSyncError();
    EXPECT_NEAR(tap.SamplePeriodMs(), 2 * kBasePeriodMs, 1e-9);
    EXPECT_NEAR(tap.SpindleSpeed()[0][5], 100.0, 1e-6);
    EXPECT_NEAR(tap.TappingSpeed()[0][5], 100.0, 1e-6);
}

// The spindle counted against the axis travel: a reversed spindle, or a
// cycle and a hole that turn it so. rpm < 0: the spindle angle falls.
TEST(SyncError, TheSpindlesSenseFollowsItsPolarityTheCycleAndTheHole) {
    struct Case {
        const char* name;
        int reverse;
        int rotation;   // of the cycle; 0 none known
        double rpm;     // as the spindle counts
        double follow;  // the axis's travel per counted spindle travel
    } cases[] = {
        {"reversed spindle, no cycle known", 1, 0, 500.0, -1.0},
        {"forward cycle into a hole below", 0, 1, 500.0, -1.0},
        {"reverse cycle into a hole below", 0, -1, -500.0, 1.0},
        {"forward cycle into a hole above", 0, 1, 500.0, 1.0},
        {"reversed spindle on a forward cycle into a hole below", 1, 1, -500.0, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TrackedTap tap;
        tap.SetScrew(1.0);
        tap.SetSpindleReverse(c.reverse);
        tap.SetTappingRotation(c.rotation);
        MakeTap(tap, c.rpm, 1.0, kBasePeriodMs, 30, c.follow);
        tap.ComputeSyncError();
        for (int i = 0; i < 30; ++i) EXPECT_NEAR(tap.SyncError()[0][i], 0.0, 1e-9) << i;
        EXPECT_NEAR(tap.SpindleSpeed()[0][3], tap.TappingSpeed()[0][3], 1e-6) << "the two speeds overlay";
        EXPECT_NEAR(std::fabs(tap.SpindleSpeed()[0][3]), 500.0, 1e-6);
    }
    // The same reversed track without the reverse switch: the spindle term
    // counts the other way, twice the travel.
    TrackedTap tap;
    tap.SetScrew(1.0);
    MakeTap(tap, 500.0, 1.0, kBasePeriodMs, 30, -1.0);
    tap.ComputeSyncError();
    EXPECT_NEAR(tap.SyncError()[0][29], -2.0 * 500.0 * 360.0 / 60000.0 * kBasePeriodMs * 29, 1e-6);
    EXPECT_NEAR(tap.SpindleSpeed()[0][3], 500.0, 1e-6);
    EXPECT_NEAR(tap.TappingSpeed()[0][3], -500.0, 1e-6);
}

// Both cycle kinds into a hole below and above, the spindle lagging behind
// the angle the travel demands (the model under tests/oracle/rigidthread/):
// with the cycle's turn the error is that lag, signed along the travel, in
// every case. A spindle sign fixed at +1 reads it only where the cycle turns
// the spindle the way the axis goes, and twice the whole travel as an angle
// where it does not.
TEST(SyncError, BothCycleKindsReadTheSpindlesLagWhereverTheHoleIs) {
    std::ifstream in(CYCLE_SIGN_REFERENCE);
    ASSERT_TRUE(in) << CYCLE_SIGN_REFERENCE;
    int cases = 0;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream head(line);
        std::string word, name;
        int rotation = 0, hole = 0, samples = 0;
        double pitch = 0, period = 0;
        head >> word >> name >> word >> rotation >> word >> hole >> word >> samples >> word >> pitch >> word >> period;
        ASSERT_EQ(word, "period_ms") << line;
        SCOPED_TRACE(name);
        std::vector<double> z, theta, expected;
        for (int i = 0; i < samples && std::getline(in, line); ++i) {
            std::istringstream row(line);
            int index = 0;
            double a = 0, b = 0, e = 0;
            row >> index >> a >> b >> e;
            z.push_back(a);
            theta.push_back(b);
            expected.push_back(e);
        }
        ASSERT_EQ(static_cast<int>(z.size()), samples);
        std::getline(in, line);
        std::istringstream fixedLine(line);
        double fixedMaxError = 0;
        fixedLine >> word >> fixedMaxError;
        ASSERT_EQ(word, "fixed_sign_max_error_deg");

        TrackedTap tap;
        ASSERT_EQ(tap.SetScrew(pitch), 1);
        tap.SetTappingRotation(rotation);
        tap.SetTrack(z, theta, period);
        tap.ComputeSyncError();
        for (int i = 0; i < samples; ++i) EXPECT_NEAR(tap.SyncError()[0][i], expected[i], 1e-6) << i;

        TrackedTap fixed;
        fixed.SetScrew(pitch);
        fixed.SetTrack(z, theta, period);
        fixed.ComputeSyncError();
        EXPECT_NEAR(fixed.SyncError().GetMax(0) - fixed.SyncError().GetMin(0), fixedMaxError, 1e-6);
        ++cases;
    }
    EXPECT_EQ(cases, 4);
}

TEST(SyncError, TheInchPitchIsInInches) {
    TrackedTap tap;
    tap.SetScrew(0.05);
    tap.SetNcInch(1);
    MakeTap(tap, 200.0, 1.27, kBasePeriodMs, 10, 1.0);
    tap.ComputeSyncError();
    EXPECT_NEAR(tap.SyncError()[0][9], 0.0, 1e-9) << "0.05 inch is 1.27 mm";
    EXPECT_NEAR(tap.TappingSpeed()[0][2], 200.0, 1e-6);
}

TEST(SyncError, TheCycleWordGivesTheSpindlesTurn) {
    const struct {
        const char* program;
        int rotation;
    } cases[] = {
        {"(smptime=6.00)\r\nG91G94G64G49G40\r\nS100\r\nG74Z-5.R0.P0F1.L1,R1\r\nG04X1.\r\nM30\r\n", -1},
        {"G91\r\nS100\r\nG84Z-5.R0.P0F1.L1,R1\r\n", 1},
        {"S100\r\nG84.1Z-5.R0.P0F1.K1,R1\r\n", -1},
        {"G19\r\nG88X-5.R0.P0F1.K1,R1\r\n", 1},
        {"G88.1X-5.R0.P0F1.K1,R1\r\n", -1},
        {"(G84 in a comment)\r\nG01X1.F100\r\n", 0},
        {"G840X1.\r\n", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(rigidthread::TappingRotation(c.program), c.rotation) << c.program;
}

// The side of the hole is the cycle's own, from its R point to its bottom, in
// the coordinate mode the program sets (on a machining centre; the table
// below holds both machine kinds).
TEST(SyncError, TheCycleBlockGivesTheSideOfTheHole) {
    const struct {
        const char* program;
        int direction;
    } cases[] = {
        {"(smptime=6.00)\r\nG91G94G64G49G40\r\nS100\r\nG84Z-5.R3.P0F1.L1,R1\r\nM30\r\n", -1},
        {"G91\r\nG74Z5.R-3.F1.L1,R1\r\n", 1},
        {"G90\r\nG84Z-5.R3.F1,R1\r\n", -1},
        {"G90\r\nG84Z2.R3.F1,R1\r\n", -1},  // the bottom below the R point, above 0
        {"G90\r\nG84Z4.R3.F1,R1\r\n", 1},
        {"G84Z-5000R3.F1,R1\r\n", -1},   // no point: least increments; G90 by default
        {"G90G84W-5.R3.F1,R1\r\n", -1},  // W: from the R point
        {"G91(G90)\r\nG84Z-5.R3.F1,R1\r\n", -1},
        {"g91\r\ng84z5.r-3.f1,r1\r\n", 1},
        {"G19\r\nG84X-5.R0.P0F1.L1,R1\r\n", -1},
        {"G91G84R3.F1,R1\r\n", 0},      // no hole axis word
        {"G91G84X-5.R3.F1,R1\r\n", 0},  // in G17 X only positions the hole
        {"(G84Z-5.)\r\nG01X1.F100\r\n", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(rigidthread::TappingHoleDirection(c.program, false), c.direction) << c.program;
}

// The cycle blocks of the table under tests/oracle/rigidthread/, which the
// simulated NC's tests run as well: the side each program's text tells (none
// where a lathe's bottom is a position and its R point counts from where the
// axis stood), and a perfect tap along the strokes the table gives, from the
// start to the R point with the spindle still, into the hole and back with
// it turning the cycle's way, and back to the start, reads no error: where
// the text cannot tell the side, the samples do.
TEST(SyncError, EveryCycleBlockOfTheSharedTableReadsAPerfectTapAsOne) {
    std::ifstream in(HOLE_SIDE_REFERENCE);
    ASSERT_TRUE(in) << HOLE_SIDE_REFERENCE;
    constexpr double kPitchMm = 1.0;  // every case's F1.
    constexpr int kSamplesPerStroke = 25;
    double start = 0;
    int cases = 0;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string word, name, machine, axis;
        words >> word;
        if (word == "start_mm") words >> start;
        if (word != "case") continue;
        int rotation = 0, side = 0, textSide = 0;
        double rPoint = 0, bottom = 0;
        words >> name >> word >> machine >> word >> rotation >> word >> axis >> word >> rPoint >> word >> bottom >>
            word >> side >> word >> textSide;
        ASSERT_EQ(word, "text_side") << line;
        ASSERT_TRUE(std::getline(in, line));
        ASSERT_EQ(line.rfind("program ", 0), 0u) << line;
        std::string program = line.substr(std::string("program ").size());
        for (std::size_t cut; (cut = program.find(" / ")) != std::string::npos;) program.replace(cut, 3, "\r\n");
        SCOPED_TRACE(name + ": " + program);

        const bool lathe = machine == "lathe";
        EXPECT_EQ(rigidthread::TappingRotation(program.c_str()), rotation);
        const int read = rigidthread::TappingHoleDirection(program.c_str(), lathe);
        EXPECT_EQ(read, textSide);

        // The strokes in millimetres and the spindle's turn in degrees.
        std::vector<double> z, theta;
        const auto stroke = [&](double from, double to, bool turning) {
            for (int i = 1; i <= kSamplesPerStroke; ++i) {
                const double at = from + (to - from) * i / kSamplesPerStroke;
                const double turned = theta.empty() ? 0.0 : theta.back() * 1000.0;
                z.push_back(at / 1000.0);
                const double step = turning ? std::fabs(to - from) / kSamplesPerStroke * 360.0 / kPitchMm : 0.0;
                const double into = (to - from) * side > 0 ? 1.0 : -1.0;
                theta.push_back((turned + into * rotation * step) / 1000.0);
            }
        };
        z.push_back(start / 1000.0);
        theta.push_back(0.0);
        stroke(start, rPoint, false);
        stroke(rPoint, bottom, true);
        stroke(bottom, rPoint, true);
        stroke(rPoint, start, false);

        TrackedTap tap;
        ASSERT_EQ(tap.SetScrew(kPitchMm), 1);
        tap.SetTappingRotation(rigidthread::TappingRotation(program.c_str()));
        tap.SetHoleDirection(read);
        tap.SetTrack(z, theta, kBasePeriodMs);
        tap.ComputeSyncError();
        // The error follows the axis while it goes to the R point with the
        // spindle still; from there on the tap adds none.
        const double toRPoint = (rPoint - start) * 360.0 / kPitchMm;
        for (int i = kSamplesPerStroke; i <= 3 * kSamplesPerStroke; ++i)
            ASSERT_NEAR(tap.SyncError()[0][i], toRPoint, 1e-6) << "sample " << i;
        ++cases;
    }
    EXPECT_GE(cases, 10);
}

// With the hole's side from the cycle, a track whose axis went farther up to
// its R point than down into the hole reads as the perfect tap it is.
TEST(SyncError, TheCyclesHoleSideTakesPrecedenceOverTheFarthestTravel) {
    TrackedTap tap;
    tap.SetScrew(1.0);
    tap.SetTappingRotation(1);
    tap.SetHoleDirection(-1);
    // Up 3 mm to the R point with the spindle still, then 2 mm down tapping.
    std::vector<double> z, theta;
    for (int i = 0; i <= 30; ++i) {
        z.push_back(3.0 * i / 30 / 1000.0);
        theta.push_back(0.0);
    }
    for (int i = 1; i <= 20; ++i) {
        z.push_back((3.0 - 2.0 * i / 20) / 1000.0);
        theta.push_back(360.0 * 2.0 * i / 20 / 1000.0);
    }
    tap.SetTrack(z, theta, kBasePeriodMs);
    tap.ComputeSyncError();
    // The stroke to the R point moves the axis with the spindle at rest: the
    // error follows the axis there; from the R point on the tap adds none.
    const int n = static_cast<int>(z.size());
    const double atRPoint = tap.SyncError()[0][30];
    EXPECT_NEAR(tap.SyncError()[0][n - 1], atRPoint, 1e-6);
}

// A lagging spindle: every error below 0 except the first.
TEST(SyncError, AutoScaledRangesKeepZero) {
    TrackedTap tap;
    tap.SetScrew(1.0);
    std::vector<double> z, theta;
    for (int i = 0; i < 10; ++i) {
        z.push_back(i * 1e-5);
        theta.push_back(i * 3.6e-3 + i * 1e-4);
    }
    tap.SetTrack(z, theta, kBasePeriodMs);
    double xMin[2] = {}, xMax[2] = {}, yMin[2] = {}, yMax[2] = {};
    ASSERT_EQ(tap.SetRangePointers(xMin, xMax, yMin, yMax), 1);
    tap.SetAutoScale(1);
    tap.ComputeSyncError();
    const CGraphInfo error = tap.BuildErrorGraph();
    EXPECT_DOUBLE_EQ(yMax[0], 0.0);
    EXPECT_NEAR(yMin[0], -0.9 * 1.05, 1e-9);
    EXPECT_NEAR(error.m_AxisY.GetMaxValue(), 0.9 * 1.05, 1e-9) << "drawn about 0";
    EXPECT_NEAR(error.m_AxisY.GetMinValue(), -0.9 * 1.05, 1e-9);
    EXPECT_NEAR(xMax[0], 9 * kBasePeriodMs / 1000.0, 1e-12);
    tap.BuildSpeedGraph();
    EXPECT_DOUBLE_EQ(yMin[1], 0.0) << "the speeds' last column is 0";
}

TEST(SyncError, SettersRefuseWhatCannotBeMeasured) {
    CRigidThreadMeasurement tap;
    const int systems[2] = {0, 0}, axes[2] = {2, 0}, codes[2] = {32, 48}, negative[2] = {-1, 0};
    EXPECT_EQ(tap.SetTargets(systems, axes, codes), 1);
    EXPECT_EQ(tap.SetTargets(negative, axes, codes), 0);
    EXPECT_EQ(tap.SetTargets(nullptr, axes, codes), 0);
    EXPECT_EQ(tap.SetSamplingCycle(0), 0);
    EXPECT_EQ(tap.SetSamplingCycle(256), 0);
    EXPECT_EQ(tap.SetScrew(0.0), 0);
    EXPECT_EQ(tap.SetFeedRate(-1.0), 0);
    double r[2] = {};
    EXPECT_EQ(tap.SetRangePointers(r, r, nullptr, r), 0);
}

}  // namespace
