// drivemath/tests/identification_test.cpp
// ARX identification, loop models, stability margins and the amplifier filters.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "drivemath/drivemath.h"
#include "drivemath/tests/support.h"

using namespace drivemath_test;

// The reference fits cover orders where the output lags dominate and orders where the input lags
// do, because the larger of the two sets the width of the result.
TEST(Arx, MatchesTheLeastSquaresFitForRowAndColumnRecords) {
    struct Case {
        int na, nb;
        const char* expected;
    };
    // Longer lags than the record's first samples cover, from either order.
    for (const Case c : {Case{2, 3, "arx.2.3"}, Case{4, 2, "arx.4.2"}, Case{8, 3, "arx.8.3"},
                         Case{6, 9, "arx.6.9"}}) {
        // The result has two rows, numerator then denominator, padded to a common length. For na =
        // 2, nb = 3 that is max(2, 2) + 1 = 3 columns; for na = 6, nb = 9 it is max(6, 8) + 1 = 9.
        Flat out = Buffer(2 * (std::max(c.na, c.nb - 1) + 1) + 2);
        ASSERT_EQ(arx(out.data(), Ref("arx.y").data(), Ref("arx.u").data(), c.na, c.nb),
                  DRIVEMATH_OK);
        EXPECT_TRUE(FlatNear(out, Ref(c.expected), 1e-9)) << c.expected;
    }
}

TEST(Arx, RecoversAnExactFirstOrderModel) {
    // y(k) = 0.5 y(k-1) + u(k) with a rich input.
    const int n = 200;
    Flat u(2 + n), y(2 + n);
    u[0] = y[0] = 1;
    u[1] = y[1] = n;
    double prev = 0;
    for (int k = 0; k < n; ++k) {
        // Two unrelated oscillations, one with a changing frequency, keep the regressors
        // independent so that the fit has a unique solution.
        u[2 + k] = std::sin(0.7 * k) + std::cos(2.3 * k * k);
        // The record starts from rest: prev is 0 at k = 0, so y(0) = u(0). There is no noise, and
        // the fit can be held to 1e-10.
        y[2 + k] = 0.5 * prev + u[2 + k];
        prev = y[2 + k];
    }
    Flat out = Buffer(6);
    ASSERT_EQ(arx(out.data(), y.data(), u.data(), 1, 1), DRIVEMATH_OK);
    // The model is z / (z - 0.5). The numerator 1 gets a trailing zero to match the denominator's
    // length, and the pole appears with its sign changed, as -0.5.
    EXPECT_TRUE(FlatNear(out, {2, 2, 1, 0, 1, -0.5}, 1e-10));
}

TEST(Arx, RefusesWhatItCannotFit) {
    // Input and output are both constant 1, so the columns for y(k-1) and u(k) are multiples of
    // each other and their coefficients cannot be told apart.
    Flat u(102, 1.0), y(102, 1.0);
    u[0] = y[0] = 1;
    u[1] = y[1] = 100;
    Flat out = Buffer(400);
    // No excitation: the normal matrix is singular.
    EXPECT_EQ(arx(out.data(), y.data(), u.data(), 1, 1), DRIVEMATH_SINGULAR);
    // The first element still holds Buffer's fill value, so the singular fit did not write even a
    // header.
    EXPECT_EQ(out[0], -12345.0);
    // 151 lags also reach beyond the 100 samples. The expected status shows that the limit on the
    // order is reported ahead of the length of the record.
    EXPECT_EQ(arx(out.data(), y.data(), u.data(), 151, 1), DRIVEMATH_TOO_MANY);
    EXPECT_EQ(arx(out.data(), y.data(), u.data(), -1, 2), DRIVEMATH_PARAMETER);
    EXPECT_EQ(arx(out.data(), y.data(), u.data(), 2, -3), DRIVEMATH_PARAMETER);
    // Only the header changes; the array still holds 100 values. The column count alone decides
    // the length of the record.
    Flat shorter = u;
    shorter[1] = 99;
    EXPECT_EQ(arx(out.data(), y.data(), shorter.data(), 1, 1), DRIVEMATH_LENGTH);
    const Flat square{2, 2, 1, 2, 3, 4};
    EXPECT_EQ(arx(out.data(), square.data(), square.data(), 1, 1), DRIVEMATH_SIZE);
    // Fewer samples than the orders reach back.
    const Flat three{1, 3, 1, 2, 3};
    // A fourth-order model needs y(k-4), which three samples never provide.
    EXPECT_EQ(arx(out.data(), three.data(), three.data(), 4, 1), DRIVEMATH_LENGTH);
}

TEST(Margins, TakeTheSampleBeforeEachCrossing) {
    const Flat gain{1, 4, 10, 5, -5, -10};
    const Flat phase{1, 4, -90, -120, -150, -200};
    const Flat freq{1, 4, 1, 2, 3, 4};
    Flat gm = Buffer(4), pm = Buffer(4);
    // The gain changes sign between frequencies 2 and 3. The sample before is used without
    // interpolation: phase -120 at frequency 2 gives a margin of 180 - 120 = 60. The phase passes
    // -180 between 3 and 4, and the gain of -5 dB at 3 gives a margin of 5.
    ASSERT_EQ(margin2(gm.data(), pm.data(), gain.data(), phase.data(), freq.data()),
              DRIVEMATH_OK);
    // Each margin is a 2 by 1 column with the frequency first and the margin second.
    EXPECT_EQ(pm, (Flat{2, 1, 2, 60}));
    EXPECT_EQ(gm, (Flat{2, 1, 3, 5}));
    // Two gain crossings: the smaller margin wins. No phase crossing: (2, 1, 0, 0).
    const Flat gain2{1, 5, 3, -1, 2, -2, -3};
    const Flat phase2{1, 5, -100, -110, -150, -160, -170};
    const Flat freq2{1, 5, 1, 2, 3, 4, 5};
    ASSERT_EQ(margin2(gm.data(), pm.data(), gain2.data(), phase2.data(), freq2.data()),
              DRIVEMATH_OK);
    // The gain falls through 0 dB after frequency 1, with margin 180 - 100 = 80, and after
    // frequency 3, with margin 180 - 150 = 30. The second is the smaller although it comes later.
    EXPECT_EQ(pm, (Flat{2, 1, 3, 30}));
    EXPECT_EQ(gm, (Flat{2, 1, 0, 0}));
    // The column also differs in length from the other two records, so the wrong shape is reported
    // ahead of the wrong size.
    const Flat column{3, 1, 1, 2, 3};
    EXPECT_EQ(margin2(gm.data(), pm.data(), column.data(), phase.data(), freq.data()),
              DRIVEMATH_SHAPE_CLASS);
    const Flat shorter{1, 3, 1, 2, 3};
    EXPECT_EQ(margin2(gm.data(), pm.data(), gain.data(), shorter.data(), freq.data()),
              DRIVEMATH_SIZE);
}

TEST(LoopModels, OpenAndClosedLoopMatchTheReference) {
    const Flat k = Ref("loop.k");
    const double t = RefScalar("loop.T");
    const int n = int(Ref("loop.f")[1]);
    Flat g = Buffer(n + 2), p = Buffer(n + 2), f = Buffer(n + 2);
    // The plant's gain, phase and frequency go in as separate rows, followed by three controller
    // parameters and the sampling period. Output comes back in the same three-row form.
    ASSERT_EQ(voloop(g.data(), p.data(), f.data(), Ref("loop.g").data(), Ref("loop.p").data(),
                     Ref("loop.f").data(), k[0], k[1], k[2], t),
              DRIVEMATH_OK);
    const Flat& open = Ref("loop.open");
    // The reference stacks gain, phase and frequency in one block of 3n values, hence the offsets
    // n and 2n. Phases get a wider tolerance than gains, and frequencies must match exactly.
    for (int i = 0; i < n; ++i) {
        EXPECT_NEAR(g[2 + i], open[2 + i], 1e-9);
        EXPECT_NEAR(p[2 + i], open[2 + n + i], 1e-7);
        EXPECT_EQ(f[2 + i], open[2 + 2 * n + i]);
    }
    ASSERT_EQ(vcloop(g.data(), p.data(), f.data(), Ref("loop.g").data(), Ref("loop.p").data(),
                     Ref("loop.f").data(), k[0], k[1], k[2], t),
              DRIVEMATH_OK);
    const Flat& closed = Ref("loop.closed");
    for (int i = 0; i < n; ++i) {
        EXPECT_NEAR(g[2 + i], closed[2 + i], 1e-9);
        EXPECT_NEAR(p[2 + i], closed[2 + n + i], 1e-7);
    }
}

TEST(LoopModels, CheckTheControllerBeforeTheRows) {
    // A column is the wrong shape for all three inputs. Combined with a bad controller value it
    // shows which check comes first: the parameter error must hide the shape error.
    const Flat bad{3, 1, 1, 2, 3};
    Flat g = Buffer(8), p = Buffer(8), f = Buffer(8);
    EXPECT_EQ(voloop(g.data(), p.data(), f.data(), bad.data(), bad.data(), bad.data(), 0, 1, 1,
                     0.001),
              DRIVEMATH_PARAMETER);
    EXPECT_EQ(vcloop(g.data(), p.data(), f.data(), bad.data(), bad.data(), bad.data(), 1, 1, 1,
                     -0.001),
              DRIVEMATH_PARAMETER);
    // With a valid controller and period, the same column now surfaces as the shape error.
    EXPECT_EQ(voloop(g.data(), p.data(), f.data(), bad.data(), bad.data(), bad.data(), 1, 1, 1,
                     0.001),
              DRIVEMATH_SHAPE_CLASS);
}

TEST(Filters, NotchIsThePrewarpedBilinearPrototype) {
    struct Case {
        double fc, t;
        int width, depth;
        const char* ref;
    };
    for (const Case c : {Case{1000, 0.0001, 1, 2, "notch.1000"}, Case{150, 0.00025, 3, 0, "notch.150"}}) {
        Flat num = Buffer(5), den = Buffer(5);
        ASSERT_EQ(filNH(num.data(), den.data(), c.fc, c.width, c.depth, c.t), DRIVEMATH_OK);
        EXPECT_EQ(num[0], 1.0);
        EXPECT_EQ(num[1], 3.0);
        const Flat& r = Ref(c.ref);  // normalised numerator, then denominator
        // Dividing by the leading denominator coefficient makes the comparison independent of the
        // common scale filNH leaves in both polynomials. The reference has no header, so its
        // denominator starts at index 3.
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(num[2 + k] / den[2], r[k], 1e-12) << c.ref;
            EXPECT_NEAR(den[2 + k] / den[2], r[3 + k], 1e-12) << c.ref;
        }
    }
    // Depth 0 has no damping term: first and last numerator coefficients agree.
    Flat num = Buffer(5), den = Buffer(5);
    ASSERT_EQ(filNH(num.data(), den.data(), 1000, 0, 0, 0.0001), DRIVEMATH_OK);
    // Prewarping gives c = 2 tan(pi fc T), with fc T = 1000 * 0.0001 = 0.1. Putting s =
    // 2(z-1)/(z+1) into s^2 + c^2 yields 4(z-1)^2 + c^2(z+1)^2, whose first and last coefficients
    // are both 4 + c^2, about 4.42.
    const double c = 2 * std::tan(0.1 * std::numbers::pi);
    EXPECT_DOUBLE_EQ(num[2], 4 + c * c);
    EXPECT_DOUBLE_EQ(num[4], 4 + c * c);
}

TEST(Filters, RefuseParametersWithoutAFilter) {
    Flat num = Buffer(5), den = Buffer(5);
    struct Case {
        double fc;
        int width, depth;
        double t;
    };
    // Above and at the Nyquist frequency, bad selectors, no period.
    for (const Case c : {Case{6000, 0, 0, 0.0001}, Case{5000, 0, 0, 0.0001},
                         Case{1000, 4, 0, 0.0001}, Case{1000, 0, -1, 0.0001},
                         Case{0, 0, 0, 0.0001}, Case{1000, 0, 0, 0}}) {
        EXPECT_EQ(filNH(num.data(), den.data(), c.fc, c.width, c.depth, c.t),
                  DRIVEMATH_PARAMETER)
            << c.fc << " " << c.width << " " << c.depth << " " << c.t;
    }
    // The buffers are shared by all the cases, so this one check shows that none of the refusals
    // wrote a numerator header.
    EXPECT_EQ(num[0], -12345.0);
}

TEST(Filters, LowPassConstantByMode) {
    struct Case {
        double fc, b, c;
        int mode;
        double g;
    };
    const double t = 0.001;
    // In mode 0 the resulting constant g depends on c but stays at 100 for c = 9 and for c = 20.
    // The last case repeats the first in mode 1 and gets 50 instead of 500.
    for (const Case c : {Case{50, 100, 1, 0, 500}, Case{50, 100, 9, 0, 100},
                         Case{50, 100, 20, 0, 100}, Case{50, 100, 1, 1, 50}}) {
        Flat num = Buffer(4), den = Buffer(4);
        ASSERT_EQ(filLPF(num.data(), den.data(), c.fc, c.b, c.c, t, c.mode), DRIVEMATH_OK);
        // The filter is gT z / (z - (1 - gT)). For g = 500 and T = 0.001 that is numerator 0.5, 0
        // and denominator 1, -0.5. At z = 1 both sum to gT, so the steady-state gain is 1.
        EXPECT_TRUE(FlatNear(num, {1, 2, c.g * t, 0}, 1e-15));
        EXPECT_TRUE(FlatNear(den, {1, 2, 1, c.g * t - 1}, 1e-15));
    }
    Flat num = Buffer(4), den = Buffer(4);
    EXPECT_EQ(filLPF(num.data(), den.data(), 50, 100, 1, t, 2), DRIVEMATH_PARAMETER);
    // The period of 0.001 puts the Nyquist frequency at 500, so 2000 is out of range.
    EXPECT_EQ(filLPF(num.data(), den.data(), 2000, 100, 1, t, 0), DRIVEMATH_PARAMETER);
    EXPECT_EQ(filLPF(num.data(), den.data(), 50, 0, 1, t, 0), DRIVEMATH_PARAMETER);
    EXPECT_EQ(filLPF(num.data(), den.data(), 50, 100, -1, t, 0), DRIVEMATH_PARAMETER);
}
