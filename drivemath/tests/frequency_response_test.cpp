// drivemath/tests/frequency_response_test.cpp
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "drivemath/drivemath.h"
#include "drivemath/tests/support.h"

using namespace drivemath_test;

// Every matrix here is one flat array: row count, column count, then the elements row by row. So
// num is the constant 1 and den is s + 1. Exponents 0 and 0 with two points put both points at
// 10^0 = 1 rad/s, where |1/(1+j)| = 0.7071, or -3.0103 dB, at -45 degrees. The result is 3 by 2: a
// gain row, a phase row and a frequency row.
TEST(Bode, OfAFirstOrderLagAtOneRadianPerSecond) {
    const Flat num{1, 1, 1};
    const Flat den{1, 2, 1, 1};
    Flat out = Buffer(8);
    ASSERT_EQ(bode(out.data(), num.data(), den.data(), 0, 0, 2), DRIVEMATH_OK);
    EXPECT_TRUE(FlatNear(out, {3, 2, -3.010299956639812, -3.010299956639812, -45, -45, 1, 1},
                         1e-12));
    // The band 10^0 to 10^1 is valid, so the refusal comes from the point count of 1 alone.
    EXPECT_EQ(bode(out.data(), num.data(), den.data(), 0, 1, 1), DRIVEMATH_TOO_FEW_POINTS);
}

TEST(Bode, MatchesTheContinuousResponseWithAContinuousPhase) {
    Flat out = Buffer(3 * 50 + 2);
    ASSERT_EQ(bode(out.data(), Ref("bode.num").data(), Ref("bode.den").data(), -1, 3, 50),
              DRIVEMATH_OK);
    EXPECT_TRUE(FlatNear(out, Ref("bode.result"), 1e-10));
    // A third-order lag runs from about -17 to about -268 degrees without a jump.
    const Flat one{1, 1, 1};
    // The denominator is (s+1)^3 = s^3 + 3s^2 + 3s + 1, so the phase is -3 atan(w). At w = 0.1
    // that gives -17.13 degrees and at w = 100 it gives -268.28.
    const Flat cube{1, 4, 1, 3, 3, 1};
    Flat lag = Buffer(3 * 30 + 2);
    ASSERT_EQ(bode(lag.data(), one.data(), cube.data(), -1, 2, 30), DRIVEMATH_OK);
    // The 30 gains come first, so the phase row runs from index 2 + 30 to 2 + 59.
    EXPECT_NEAR(lag[2 + 30], -17.13, 0.01);
    EXPECT_NEAR(lag[2 + 59], -268.28, 0.01);
    // A phase wrapped into -180 to 180 degrees would jump up by 360 on passing -180 and break this
    // strict descent.
    for (int k = 1; k < 30; ++k) {
        EXPECT_LT(lag[2 + 30 + k], lag[2 + 30 + k - 1]);
    }
}

TEST(Bode, KeepsTheCallersCoefficientsButBode2RewritesItsPoints) {
    // Both polynomials carry a leading zero, so they stand for 1 and s + 1. A routine that strips
    // such zeros in place would change the array, which bode must not do to its caller.
    const Flat num{1, 2, 0, 1};
    const Flat den{1, 3, 0, 1, 1};
    Flat out = Buffer(8);
    ASSERT_EQ(bode(out.data(), num.data(), den.data(), 0, 1, 2), DRIVEMATH_OK);
    EXPECT_EQ(num, (Flat{1, 2, 0, 1}));
    // bode2 gets writable copies because it may modify its arguments. The points go in as a 2 by 1
    // column and their header must read 1 by 2 afterwards; for a vector the elements keep their
    // places, so only the header needs to change.
    Flat n2 = num, d2 = den;
    Flat w{2, 1, 1, 10};
    ASSERT_EQ(bode2(out.data(), n2.data(), d2.data(), w.data()), DRIVEMATH_OK);
    EXPECT_EQ(w[0], 1.0);
    EXPECT_EQ(w[1], 2.0);
    EXPECT_NEAR(out[2], -3.010299956639812, 1e-12);
    // With two points the frequency row starts at 2 + 2 * 2 = 6, so index 7 is the second
    // frequency.
    EXPECT_EQ(out[2 + 4 + 1], 10.0);
}

TEST(Bode, RefusesAZeroOfTheResponseInsteadOfAnInfiniteGain) {
    // s at s = 0: the gain in dB has no value.
    const Flat s{1, 2, 1, 0};
    const Flat one{1, 1, 1};
    // The points are w = 0 and w = 1. The second one alone would give 0 dB, but the one bad point
    // makes the whole call fail.
    Flat w{1, 2, 0, 1};
    Flat out = Buffer(8);
    // The temporaries give bode2 writable copies of const data and live until the end of the full
    // expression, so their pointers stay valid throughout the call.
    EXPECT_EQ(bode2(out.data(), Flat(s).data(), Flat(one).data(), w.data()), DRIVEMATH_NO_RESULT);
    // A fresh Buffer is the expected value here, so any write to the output before the refusal
    // would show up.
    EXPECT_EQ(out, Buffer(8));
}

TEST(Dbode, CapsTheBandAtTheNyquistFrequency) {
    const double t = RefScalar("dbode.T");
    Flat out = Buffer(3 * 60 + 2);
    // The band 10^0 to 10^4 becomes 10^0 to pi/T; a reversed band is swapped first.
    ASSERT_EQ(dbode(out.data(), Ref("dbode.num").data(), Ref("dbode.den").data(), 4, 0, 60, t),
              DRIVEMATH_OK);
    // Near z = 1 the discrete polynomials cancel: values agree to about 1e-9.
    EXPECT_TRUE(FlatNear(out, Ref("dbode.result"), 1e-7));
    // Gains and phases fill 2 * 60 elements after the header, so this index is the last of the 182
    // and holds the capped upper end of the band.
    EXPECT_NEAR(out[2 + 2 * 60 + 59], std::numbers::pi / t, 1e-9);
    // The band starts at 10^3.6, about 3981 rad/s. A start this high must give an error instead of
    // a band that is empty or runs backwards after the cap.
    EXPECT_EQ(dbode(out.data(), Ref("dbode.num").data(), Ref("dbode.den").data(), 3.6, 4, 60, t),
              DRIVEMATH_FAILED);
    // The cap is pi/T, which has no value for a period of zero.
    EXPECT_EQ(dbode(out.data(), Ref("dbode.num").data(), Ref("dbode.den").data(), 0, 2, 60, 0.0),
              DRIVEMATH_PARAMETER);

    Flat num = Ref("dbode.num"), den = Ref("dbode.den");
    // The frequency row of the reference starts after the header and 120 gains and phases. With a
    // 1 by 60 header put in front it becomes a valid row of points, so dbode2 must reproduce what
    // dbode gave for the same frequencies.
    Flat w(Ref("dbode.result").begin() + 2 + 120, Ref("dbode.result").end());
    w.insert(w.begin(), {1, 60});
    Flat same = Buffer(3 * 60 + 2);
    ASSERT_EQ(dbode2(same.data(), num.data(), den.data(), w.data(), t), DRIVEMATH_OK);
    EXPECT_TRUE(FlatNear(same, Ref("dbode.result"), 1e-7));
}

TEST(Axis, KeepsThePointsInsideTheBand) {
    // Frequencies are stored in rad/s while the band limits passed to axis are in Hz, hence the
    // factor 2 pi below.
    Flat freq{1, 5}, gain{1, 5}, phase{1, 5};
    const double hz[5] = {5, 10, 50, 100, 200};
    for (int i = 0; i < 5; ++i) {
        freq.push_back(2 * std::numbers::pi * hz[i]);
        gain.push_back(i);
        phase.push_back(-10.0 * i);
    }
    // Each output has room for all five points plus the header, since the number kept is known
    // only after the call.
    Flat g = Buffer(7), p = Buffer(7), f = Buffer(7);
    ASSERT_EQ(axis(g.data(), p.data(), f.data(), gain.data(), phase.data(), freq.data(), 10, 100,
                   1, 1000),
              DRIVEMATH_OK);
    // Both ends of the band count as inside: 10, 50 and 100 Hz stay, which are points 1, 2 and 3.
    EXPECT_EQ(g[1], 3.0);
    EXPECT_EQ((Flat{g[2], g[3], g[4]}), (Flat{1, 2, 3}));
    EXPECT_EQ((Flat{p[2], p[3], p[4]}), (Flat{-10, -20, -30}));
    // No point lies between 300 and 400 Hz. That is a success with a 1 by 0 row, not an error.
    ASSERT_EQ(axis(g.data(), p.data(), f.data(), gain.data(), phase.data(), freq.data(), 300, 400,
                   1, 1000),
              DRIVEMATH_OK);
    EXPECT_EQ(g[0], 1.0);
    EXPECT_EQ(g[1], 0.0);

    struct Case {
        double lower, upper;
        int status;
    };
    // The limits must be strictly ascending and lie within 1 to 1000. A NaN compares false with
    // everything, so a test written as "lower >= upper" would let it through; it must still count
    // as an order error.
    for (const Case& c : {Case{100, 10, DRIVEMATH_AXIS_ORDER}, Case{10, 10, DRIVEMATH_AXIS_ORDER},
                          Case{0.5, 10, DRIVEMATH_AXIS_LOW}, Case{10, 2000, DRIVEMATH_AXIS_HIGH},
                          Case{std::nan(""), 10, DRIVEMATH_AXIS_ORDER}}) {
        EXPECT_EQ(axis(g.data(), p.data(), f.data(), gain.data(), phase.data(), freq.data(),
                       c.lower, c.upper, 1, 1000),
                  c.status);
    }
    const Flat short_phase{1, 4, 0, 0, 0, 0};
    EXPECT_EQ(axis(g.data(), p.data(), f.data(), gain.data(), short_phase.data(), freq.data(), 10,
                   100, 1, 1000),
              DRIVEMATH_SIZE);
    // The column has as many elements as the rows, so only its orientation can cause this refusal.
    const Flat column{5, 1, 0, 0, 0, 0, 0};
    EXPECT_EQ(axis(g.data(), p.data(), f.data(), column.data(), phase.data(), freq.data(), 10,
                   100, 1, 1000),
              DRIVEMATH_SHAPE_CLASS);
}

TEST(CursorData, GivesMaximumMinimumAndRmsInsideTheData) {
    // This is a plain array without a header. The arguments after it are the first index, the last
    // index (inclusive) and the highest valid index. Over 0 to 2 the mean square is (1 + 9 + 4) /
    // 3 = 14/3.
    const double data[3] = {1, -3, 2};
    double high = 0, low = 0, rms = 0;
    ASSERT_EQ(CursorData(data, 0, 2, 2, &high, &low, &rms), DRIVEMATH_OK);
    EXPECT_EQ(high, 2);
    EXPECT_EQ(low, -3);
    EXPECT_DOUBLE_EQ(rms, std::sqrt(14.0 / 3.0));
    // One element is a valid range; its RMS is the absolute value, |-3| = 3.
    ASSERT_EQ(CursorData(data, 1, 1, 2, &high, &low, &rms), DRIVEMATH_OK);
    EXPECT_EQ(rms, 3.0);
    // A start behind the end is refused, not swapped; the next call fails because index 3 lies
    // past the highest index 2.
    EXPECT_EQ(CursorData(data, 2, 1, 2, &high, &low, &rms), DRIVEMATH_FAILED);
    EXPECT_EQ(CursorData(data, 0, 3, 2, &high, &low, &rms), DRIVEMATH_FAILED);
    // Never before the first element.
    EXPECT_EQ(CursorData(data + 1, -1, 1, 1, &high, &low, &rms), DRIVEMATH_FAILED);
}

TEST(Synthesis, CombinesTwoResponsesInSeriesAndInAFeedbackLoop) {
    const Flat& f = Ref("synthesis.f");
    const std::size_t k = std::size_t(f[1]);
    Flat g = Buffer(k + 2), p = Buffer(k + 2), w = Buffer(k + 2);
    const Flat& expected_serial = Ref("synthesis.serial");
    ASSERT_EQ(FreqRespSerialSynthesis(g.data(), p.data(), w.data(), Ref("synthesis.g1").data(),
                                      Ref("synthesis.p1").data(), f.data(),
                                      Ref("synthesis.g2").data(), Ref("synthesis.p2").data(),
                                      f.data()),
              DRIVEMATH_OK);
    // The reference holds the gain row first and the phase row k elements later, while the
    // function writes them to separate arrays. Frequencies must be passed on unchanged, hence the
    // exact comparison.
    for (std::size_t i = 0; i < k; ++i) {
        EXPECT_NEAR(g[2 + i], expected_serial[2 + i], 1e-9);
        EXPECT_NEAR(p[2 + i], expected_serial[2 + k + i], 1e-9);
        EXPECT_EQ(w[2 + i], f[2 + i]);
    }
    const Flat& expected_fb = Ref("synthesis.feedback");
    // The last argument is the feedback sign: -1 makes the loop's denominator 1 + H1 H2, +1 makes
    // it 1 - H1 H2.
    ASSERT_EQ(FreqRespFBSynthesis(g.data(), p.data(), w.data(), Ref("synthesis.g1").data(),
                                  Ref("synthesis.p1").data(), f.data(),
                                  Ref("synthesis.g2").data(), Ref("synthesis.p2").data(),
                                  f.data(), -1),
              DRIVEMATH_OK);
    for (std::size_t i = 0; i < k; ++i) {
        EXPECT_NEAR(g[2 + i], expected_fb[2 + i], 1e-9);
        EXPECT_NEAR(p[2 + i], expected_fb[2 + k + i], 1e-9);
    }
}

TEST(Synthesis, UnityLoopsAndTheirFailures) {
    // As a gain, 0 dB is a magnitude of 1, and the same array serves as a phase of 0 degrees. Both
    // responses are therefore exactly 1.
    const Flat zero{1, 2, 0, 0};
    const Flat freq{1, 2, 10, 20};
    Flat g = Buffer(4), p = Buffer(4), w = Buffer(4);
    ASSERT_EQ(FreqRespFBSynthesis(g.data(), p.data(), w.data(), zero.data(), zero.data(),
                                  freq.data(), zero.data(), zero.data(), freq.data(), -1),
              DRIVEMATH_OK);
    // The negative loop gives 1 / (1 + 1) = 0.5, which is -6.0206 dB.
    EXPECT_NEAR(g[2], -6.020599913279624, 1e-12);
    EXPECT_NEAR(p[2], 0.0, 1e-12);
    // Only a nonzero sign selects a kind of feedback, so 0 is a parameter error.
    EXPECT_EQ(FreqRespFBSynthesis(g.data(), p.data(), w.data(), zero.data(), zero.data(),
                                  freq.data(), zero.data(), zero.data(), freq.data(), 0),
              DRIVEMATH_PARAMETER);
    // 1 - H1 H2 = 0 with positive feedback of two unit gains: no closed-loop value.
    Flat untouched = Buffer(4);
    EXPECT_EQ(FreqRespFBSynthesis(untouched.data(), p.data(), w.data(), zero.data(), zero.data(),
                                  freq.data(), zero.data(), zero.data(), freq.data(), 1),
              DRIVEMATH_NO_RESULT);
    EXPECT_EQ(untouched, Buffer(4));
    // The second response is consistent in itself, with three points everywhere, but cannot be
    // paired with the first one's two.
    const Flat longer{1, 3, 0, 0, 0};
    EXPECT_EQ(FreqRespSerialSynthesis(g.data(), p.data(), w.data(), zero.data(), zero.data(),
                                      freq.data(), longer.data(), longer.data(), longer.data()),
              DRIVEMATH_SIZE);
}
