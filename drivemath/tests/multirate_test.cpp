// drivemath/tests/multirate_test.cpp
// Responses estimated from synthetic records of known systems: a two-mass
// axis (anti-resonance 150 Hz, resonance 250 Hz) and a current loop (a lag at
// 400 Hz behind a transport delay).
#include <gtest/gtest.h>

#include <cmath>

#include "drivemath/drivemath.h"
#include "drivemath/tests/support.h"

using namespace drivemath_test;

namespace {

constexpr int kGrid = 400;
constexpr double kSentinelValue = -12345.0;
// One step of the 400-point grid from 0.1 Hz to 4.5 kHz, as a ratio.
const double kGridStep = std::pow(28274.333885135573 / 0.6283185307179586, 1.0 / (kGrid - 1));

::testing::AssertionResult WithinSteps(double found, double expected, double step, double n) {
    const double ratio = found / expected;
    if (ratio > 0 && std::fabs(std::log(ratio)) <= n * std::log(step) * (1 + 1e-9)) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << found << " is not within " << n << " grid steps of "
                                         << expected;
}

struct Records {
    Flat x1, x2, x3, y1, y2, y3;
};

Records Load(const std::string& prefix) {
    return {Ref(prefix + ".x1"), Ref(prefix + ".x2"), Ref(prefix + ".x3"),
            Ref(prefix + ".y1"), Ref(prefix + ".y2"), Ref(prefix + ".y3")};
}

}  // namespace

TEST(MultiRate, FindsTheTwoMassPairWithinOneGridStep) {
    Records r = Load("twomass");
    Flat out = Buffer(3 * kGrid + 2);
    double resonance = -1, anti = -1;
    ASSERT_EQ(QzMx_FRS(out.data(), &resonance, &anti, r.x1.data(), r.x2.data(), r.x3.data(),
                       r.y1.data(), r.y2.data(), r.y3.data(), kGrid),
              DRIVEMATH_OK);
    EXPECT_EQ(out[0], 3.0);
    EXPECT_EQ(out[1], double(kGrid));
    EXPECT_TRUE(WithinSteps(resonance, RefScalar("twomass.peak"), kGridStep, 1));
    EXPECT_TRUE(WithinSteps(anti, RefScalar("twomass.valley"), kGridStep, 1));
    // The joined curve follows the gain the records hold through every band
    // (the seams blend two rates' views of the notch), and has no step there.
    const Flat& truth = Ref("twomass.gain");
    const Flat& smooth = Ref("twomass.gain.continuous");
    for (int k = 0; k < kGrid; ++k) {
        const double w = out[2 + 2 * kGrid + k];
        if (w > 6.0 && w < 20000.0) {
            EXPECT_NEAR(out[2 + k], truth[2 + k], 2.5) << "at " << w << " rad/s";
            // Sampling moves the notch itself, so its flanks are left out here.
            if (w < 800.0 || w > 1100.0) {
                EXPECT_NEAR(out[3 + k] - out[2 + k], smooth[3 + k] - smooth[2 + k], 0.5)
                    << "step at " << w << " rad/s";
            }
        }
    }
    // The band export picks the same pair from the estimated gain.
    Flat gain(out.begin(), out.begin() + 2 + kGrid);
    gain[0] = 1;
    Flat freq(2 + kGrid);
    freq[0] = 1;
    freq[1] = kGrid;
    std::copy(out.begin() + 2 + 2 * kGrid, out.begin() + 2 + 3 * kGrid, freq.begin() + 2);
    double wr = -1, wa = -1;
    ASSERT_EQ(ReAnalyzData(&wr, &wa, gain.data(), freq.data(), 50, 1000), DRIVEMATH_OK);
    EXPECT_EQ(wr, resonance);
    EXPECT_EQ(wa, anti);
    // A band above the pair finds nothing and reports zeros.
    ASSERT_EQ(ReAnalyzData(&wr, &wa, gain.data(), freq.data(), 1000, 2000), DRIVEMATH_OK);
    EXPECT_EQ(wr, 0.0);
    EXPECT_EQ(wa, 0.0);
    EXPECT_EQ(ReAnalyzData(&wr, &wa, gain.data(), freq.data(), 100, 50), DRIVEMATH_FAILED);
}

TEST(MultiRate, RefusesRecordsOfTheWrongFormAndShortGrids) {
    Records r = Load("twomass");
    Flat out = Buffer(3 * kGrid + 2);
    double a = 0, b = 0;
    Flat complex_x1 = r.x1;
    complex_x1[0] = -1;
    complex_x1[1] = -256;  // 256 complex values take the room of 512
    EXPECT_EQ(QzMx_FRS(out.data(), &a, &b, complex_x1.data(), r.x2.data(), r.x3.data(),
                       r.y1.data(), r.y2.data(), r.y3.data(), kGrid),
              DRIVEMATH_COMPLEX);
    EXPECT_EQ(QzMx_FRS(out.data(), &a, &b, r.x2.data(), r.x2.data(), r.x3.data(), r.y1.data(),
                       r.y2.data(), r.y3.data(), kGrid),
              DRIVEMATH_SIZE);
    EXPECT_EQ(QzMx_FRS(out.data(), &a, &b, r.x1.data(), r.x2.data(), r.x3.data(), r.y1.data(),
                       r.y2.data(), r.y3.data(), 99),
              DRIVEMATH_TOO_FEW_POINTS);
}

TEST(MultiRate, AJoinAgainstAnEqualFasterBandIsAPlainCopy) {
    // A type-1 call over values that already are its own estimate changes nothing.
    Records r = Load("twomass");
    const int n = 200;
    Flat grid(2 + n);
    grid[0] = 1;
    grid[1] = n;
    for (int k = 0; k < n; ++k) {
        grid[2 + k] = 0.6283185307179586 * std::pow(45000.0, k / double(n - 1));
    }
    const int orders[5] = {1, 3, 20, 20, 20};
    const double t = 8.0 / 9000.0;
    Flat g0 = Buffer(2 + n), p0 = Buffer(2 + n);
    int upper = n + 1;
    ASSERT_EQ(QzMx_FR(g0.data(), p0.data(), grid.data(), r.x2.data(), r.y2.data(), orders, &upper,
                      n, t, 0),
              DRIVEMATH_OK);
    // The band handed back ends below pi / (24T).
    int c3 = 0;
    while (c3 < n && grid[2 + c3] < 3.141592653589793 / (24 * t)) ++c3;
    EXPECT_EQ(upper, c3 - 1);
    Flat g1 = g0, p1 = p0;
    int again = n + 1;
    ASSERT_EQ(QzMx_FR(g1.data(), p1.data(), grid.data(), r.x2.data(), r.y2.data(), orders, &again,
                      n, t, 1),
              DRIVEMATH_OK);
    for (int k = 2; k < n + 2; ++k) {
        if (g0[k] != -12345.0) {
            EXPECT_NEAR(g1[k], g0[k], 1e-9) << k;
            EXPECT_NEAR(p1[k], p0[k], 1e-9) << k;
        }
    }
    EXPECT_EQ(QzMx_FR(g1.data(), p1.data(), grid.data(), r.x2.data(), r.y2.data(), orders, &again,
                      n, t, 3),
              DRIVEMATH_PARAMETER);
}

TEST(MultiRate, LoopVariantsReportTheirCrossover) {
    // The current-loop records in the 512/1024 forms the loop exports take.
    Records r = Load("iloop");
    const double t = 1.0 / 30000.0;
    const int g = 200;
    const double step = std::pow(28274.33388230814 / 0.6283185307179586, 1.0 / (g - 1));
    Flat out = Buffer(3 * g + 2);
    double w = -1, phase = -1;
    // One stage at period T: the -3 dB point of the closed loop.
    ASSERT_EQ(QzMx_FRS_iloop(out.data(), &w, &phase, r.x1.data(), r.x2.data(), r.x3.data(),
                             r.y1.data(), r.y2.data(), r.y3.data(), t, 0, g),
              DRIVEMATH_OK);
    EXPECT_TRUE(WithinSteps(w, RefScalar("iloop.bandwidth"), step, 1));
    EXPECT_LT(phase, 180.0);
    EXPECT_GT(phase, 90.0);
    // Open loop: the loop error x - y as input, the 0 dB crossover.
    ASSERT_EQ(QzMx_FRS_iloop(out.data(), &w, &phase, r.x1.data(), r.x2.data(), r.x3.data(),
                             r.y1.data(), r.y2.data(), r.y3.data(), t, 1, g),
              DRIVEMATH_OK);
    EXPECT_TRUE(WithinSteps(w, RefScalar("iloop.error.crossover"), step, 1));
    EXPECT_EQ(QzMx_FRS_iloop(out.data(), &w, &phase, r.x1.data(), r.x2.data(), r.x3.data(),
                             r.y1.data(), r.y2.data(), r.y3.data(), t, 40, g),
              DRIVEMATH_PARAMETER);
    EXPECT_EQ(QzMx_FRS_iloop(out.data(), &w, &phase, r.x1.data(), r.x2.data(), r.x3.data(),
                             r.y1.data(), r.y2.data(), r.y3.data(), 0.0, 0, g),
              DRIVEMATH_PARAMETER);
}

TEST(CurrentLoopAnalyzer, FindsBandwidthAndOpenLoopCrossover) {
    Records r = Load("iloop");
    const double t = 1.0 / 30000.0;
    const int f = 200;
    const double step = std::pow(28274.33388230814 / 0.6283185307179586, 1.0 / (f - 1));
    struct Case {
        int mode;
        const char* expected;
    };
    for (const Case c : {Case{0, "iloop.bandwidth"}, Case{20, "iloop.bandwidth"},
                         Case{30, "iloop.bandwidth"}, Case{11, "iloop.crossover"}}) {
        Flat out = Buffer(3 * f + 2);
        double w = -1, phase = -1;
        ASSERT_EQ(Kx7_IloopAnalyzer(out.data(), &w, &phase, r.x1.data(), r.x2.data(),
                                    r.x3.data(), r.y1.data(), r.y2.data(), r.y3.data(), t,
                                    c.mode, f),
                  DRIVEMATH_OK)
            << c.mode;
        EXPECT_TRUE(WithinSteps(w, RefScalar(c.expected), step, 1)) << c.mode;
        // An integrator's open loop crosses 0 dB at a phase near -90 degrees.
        if (c.mode == 11) {
            EXPECT_NEAR(phase, 90.0, 10.0);
        }
    }
    Flat out = Buffer(3 * f + 2);
    double w = 0, phase = 0;
    EXPECT_EQ(Kx7_IloopAnalyzer(out.data(), &w, &phase, r.x1.data(), r.x2.data(), r.x3.data(),
                                r.y1.data(), r.y2.data(), r.y3.data(), t, 2, f),
              DRIVEMATH_PARAMETER);
    EXPECT_EQ(Kx7_IloopAnalyzer(out.data(), &w, &phase, r.x1.data(), r.x2.data(), r.x3.data(),
                                r.y1.data(), r.y2.data(), r.y3.data(), t, 40, f),
              DRIVEMATH_PARAMETER);
    EXPECT_EQ(Kx7_IloopAnalyzer(out.data(), &w, &phase, r.x1.data(), r.x2.data(), r.x3.data(),
                                r.y1.data(), r.y2.data(), r.y3.data(), t, 0, 99),
              DRIVEMATH_TOO_FEW_POINTS);
    Flat short_x = r.x1;
    short_x[1] = 500;
    EXPECT_EQ(Kx7_IloopAnalyzer(out.data(), &w, &phase, short_x.data(), r.x2.data(), r.x3.data(),
                                r.y1.data(), r.y2.data(), r.y3.data(), t, 0, f),
              DRIVEMATH_SIZE);
}

TEST(MultiRate, BlendsTwoRatesOfShortRecords) {
    // 256-sample records: the slow rate 8T below pi / (32T), the fast one above pi / (16T).
    Records r = Load("iloop");
    r.x2 = Ref("iloop.x8");
    r.y2 = Ref("iloop.y8");
    for (Flat* rec : {&r.x1, &r.x3, &r.y1, &r.y3}) {
        (*rec)[1] = 256;
    }
    const double t = 1.0 / 30000.0;
    const int count = 150;
    Flat out = Buffer(3 * count + 2);
    double w = -1, phase = -1;
    ASSERT_EQ(Wq4_Qvl_FRS_iloop(out.data(), &w, &phase, r.x1.data(), r.x2.data(), r.x3.data(),
                                r.y1.data(), r.y2.data(), r.y3.data(), t, 0, count),
              DRIVEMATH_OK);
    const double step = std::pow(14137.16694115407 / 0.6283185307179586, 1.0 / (count - 1));
    EXPECT_TRUE(WithinSteps(w, RefScalar("iloop.bandwidth"), step, 1));
    // Far below both the lag and the blend band the loop passes at 0 dB.
    EXPECT_NEAR(out[2], 0.0, 0.5);
    EXPECT_EQ(Wq4_Qvl_FRS_iloop(out.data(), &w, &phase, r.x1.data(), r.x2.data(), r.x3.data(),
                                r.y1.data(), r.y2.data(), r.y3.data(), t, 10, count),
              DRIVEMATH_PARAMETER);
    EXPECT_EQ(Wq4_Qvl_FRS_iloop(out.data(), &w, &phase, r.x1.data(), r.x2.data(), r.x3.data(),
                                r.y1.data(), r.y2.data(), r.y3.data(), t, 0, 99),
              DRIVEMATH_TOO_FEW_POINTS);
    r.x1[1] = 255;
    EXPECT_EQ(Wq4_Qvl_FRS_iloop(out.data(), &w, &phase, r.x1.data(), r.x2.data(), r.x3.data(),
                                r.y1.data(), r.y2.data(), r.y3.data(), t, 0, count),
              DRIVEMATH_SIZE);
}

TEST(ModelFit, GivesADiscreteModelWithTheMeasuredPair) {
    Records r = Load("twomass");
    Flat response = Buffer(3 * kGrid + 2);
    double wr = 0, wa = 0;
    ASSERT_EQ(QzMx_FRS(response.data(), &wr, &wa, r.x1.data(), r.x2.data(), r.x3.data(),
                       r.y1.data(), r.y2.data(), r.y3.data(), kGrid),
              DRIVEMATH_OK);
    auto row = [&](int i) {
        Flat v(2 + kGrid);
        v[0] = 1;
        v[1] = kGrid;
        std::copy(response.begin() + 2 + i * kGrid, response.begin() + 2 + (i + 1) * kGrid,
                  v.begin() + 2);
        return v;
    };
    const Flat gain = row(0), phase = row(1), freq = row(2);
    const double t = 1.0 / 9000.0;
    const int room = 60;
    Flat a = Buffer(2 + room * room), b = Buffer(2 + room), c = Buffer(2 + room), d = Buffer(3);
    double q = -1, k = -1;
    ASSERT_EQ(QzMx_F2DSS(a.data(), b.data(), c.data(), d.data(), &q, &k, r.x3.data(), r.y3.data(),
                         t, gain.data(), phase.data(), freq.data(), kGrid),
              DRIVEMATH_OK);
    // Mechanics of one pair (order 3) in series with the residual model: ARX
    // order 25 and its first-order gain correction.
    const int n = int(a[0]);
    EXPECT_EQ(n, 3 + 26);
    EXPECT_EQ(a[1], n);
    EXPECT_GT(q, 0.0);
    EXPECT_GT(k, 0.0);
    Flat model = Buffer(3 * kGrid + 2);
    Flat w = freq;
    ASSERT_EQ(ss_dbode(model.data(), a.data(), b.data(), c.data(), d.data(), t, w.data()),
              DRIVEMATH_OK);
    Flat model_gain(model.begin(), model.begin() + 2 + kGrid);
    model_gain[0] = 1;
    double mr = 0, ma = 0;
    ASSERT_EQ(ReAnalyzData(&mr, &ma, model_gain.data(), freq.data(), 50, 1000), DRIVEMATH_OK);
    EXPECT_TRUE(WithinSteps(mr, wr, kGridStep, 2));
    EXPECT_TRUE(WithinSteps(ma, wa, kGridStep, 2));
    // Refusals come before any work.
    EXPECT_EQ(QzMx_F2DSS(a.data(), b.data(), c.data(), d.data(), &q, &k, r.x1.data(), r.y3.data(),
                         t, gain.data(), phase.data(), freq.data(), kGrid),
              DRIVEMATH_SHAPE_CLASS);
    EXPECT_EQ(QzMx_F2DSS(a.data(), b.data(), c.data(), d.data(), &q, &k, r.x3.data(), r.y3.data(),
                         0.0, gain.data(), phase.data(), freq.data(), kGrid),
              DRIVEMATH_PARAMETER);
    EXPECT_EQ(QzMx_F2DSS(a.data(), b.data(), c.data(), d.data(), &q, &k, r.x3.data(), r.y3.data(),
                         t, gain.data(), phase.data(), freq.data(), kGrid - 1),
              DRIVEMATH_TOO_FEW_POINTS);
    // No grid point strictly between 10 Hz and 100 Hz: no gain factor to fit.
    Flat high = freq;
    for (int i = 0; i < kGrid; ++i) high[2 + i] = 700.0 + i;
    EXPECT_EQ(QzMx_F2DSS(a.data(), b.data(), c.data(), d.data(), &q, &k, r.x3.data(), r.y3.data(),
                         t, gain.data(), phase.data(), high.data(), kGrid),
              DRIVEMATH_FAILED);
}

TEST(MultiRate, BandsStayInsideTheRowsWhateverTheRate) {
    Records r = Load("twomass");
    const int n = 120;
    const int orders[5] = {1, 3, 10, 10, 10};
    // A grid wholly above pi / (8T): every band's lower position would fall below 2.
    Flat grid(2 + n);
    grid[0] = 1;
    grid[1] = n;
    for (int k = 0; k < n; ++k) grid[2 + k] = 4000.0 + 100.0 * k;
    const double t = 1.0 / 9000.0;
    Flat g(2 + n + 30, kSentinelValue), p(2 + n + 30, kSentinelValue);
    int upper = n + 1;
    ASSERT_EQ(QzMx_FR(g.data(), p.data(), grid.data(), r.x3.data(), r.y3.data(), orders, &upper, n,
                      t, 0),
              DRIVEMATH_OK);
    EXPECT_EQ(g[0], 1.0);
    EXPECT_EQ(g[1], double(n));
    // A join at the very end of the grid: the fade above it has no points to pull.
    upper = n + 1;
    ASSERT_EQ(QzMx_FR(g.data(), p.data(), grid.data(), r.x3.data(), r.y3.data(), orders, &upper, n,
                      t, 1),
              DRIVEMATH_OK);
    EXPECT_EQ(g[0], 1.0);
    EXPECT_EQ(p[1], double(n));
    for (std::size_t k = 2 + n; k < g.size(); ++k) {
        EXPECT_EQ(g[k], kSentinelValue) << k;
        EXPECT_EQ(p[k], kSentinelValue) << k;
    }
    // A join whose ramp would span no points has no slope: refused, not NaN.
    Flat low(2 + n);
    low[0] = 1;
    low[1] = n;
    for (int k = 0; k < n; ++k) low[2 + k] = 10.0 * std::pow(1.07, k);
    int c1 = 0;
    while (c1 < n && low[2 + c1] < 3.141592653589793 / (8 * t)) ++c1;
    upper = c1;
    EXPECT_EQ(QzMx_FR(g.data(), p.data(), low.data(), r.x3.data(), r.y3.data(), orders, &upper, n,
                      t, 1),
              DRIVEMATH_NO_RESULT);
}

TEST(ResonanceBand, ChoosesTheFirstPairDeeperThanTenDecibels) {
    // Two pairs: a shallow one (4 dB) below a deep one (15 dB), and a valley
    // at the end with no peak after it.
    const Flat gain{1, 12, 0, -2, -4, 0, -3, -10, 5, 1, 0, -2, -4, -5};
    Flat freq{1, 12};
    for (int k = 0; k < 12; ++k) freq.push_back(100.0 * (k + 1));
    double wr = -1, wa = -1;
    ASSERT_EQ(ReAnalyzData(&wr, &wa, gain.data(), freq.data(), 0, 1e4), DRIVEMATH_OK);
    EXPECT_EQ(wa, 600.0);
    EXPECT_EQ(wr, 700.0);
    // Above the shallow pair only the deep one is in the band; below it, only the shallow.
    ASSERT_EQ(ReAnalyzData(&wr, &wa, gain.data(), freq.data(), 0, 300 / (2 * 3.141592653589793)),
              DRIVEMATH_OK);
    EXPECT_EQ(wa, 300.0);
    EXPECT_EQ(wr, 400.0);
    const Flat column{12, 1, 0, -2, -4, 0, -3, -10, 5, 1, 0, -2, -4, -5};
    EXPECT_EQ(ReAnalyzData(&wr, &wa, column.data(), freq.data(), 0, 1e4), DRIVEMATH_SHAPE_CLASS);
    const Flat shorter{1, 3, 0, 1, 2};
    EXPECT_EQ(ReAnalyzData(&wr, &wa, gain.data(), shorter.data(), 0, 1e4), DRIVEMATH_SIZE);
}
