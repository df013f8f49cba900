// drivemath/tests/state_space_test.cpp
#include <gtest/gtest.h>

#include <cmath>

#include "drivemath/drivemath.h"
#include "drivemath/tests/support.h"

using namespace drivemath_test;

namespace {

// Checks the conversion of single-input, single-output state-space systems between continuous and
// discrete time, and their frequency responses, against hand-worked values and stored reference
// vectors. Each matrix is a flat vector: rows, columns, then the elements row by row. The helpers
// c2d and d2c allocate the four results and pass the library's status back through a pointer, so a
// test looks at the status before it reads any result.
struct System {
    Flat a, b, c, d;
};

System c2d(const System& s, double t, int* status) {
    // Only the row count of A sizes the results: 3 states give 11, 5, 5 and 3 doubles, the two
    // header places included. An empty A still leaves room for each header.
    const std::size_t n = std::size_t(s.a[0]);
    System out{Buffer(n * n + 2), Buffer(n + 2), Buffer(n + 2), Buffer(3)};
    *status = ss_c2d(out.a.data(), out.b.data(), out.c.data(), out.d.data(), s.a.data(),
                     s.b.data(), s.c.data(), s.d.data(), t);
    return out;
}

System d2c(const System& s, double t, int* status) {
    const std::size_t n = std::size_t(s.a[0]);
    System out{Buffer(n * n + 2), Buffer(n + 2), Buffer(n + 2), Buffer(3)};
    *status = ss_d2c(out.a.data(), out.b.data(), out.c.data(), out.d.data(), s.a.data(),
                     s.b.data(), s.c.data(), s.d.data(), t);
    return out;
}

Flat scaled_values(Flat m, double factor) {
    // Elements start after the two header places, which must keep the shape. m is a copy, so the
    // caller's matrix stays as it was.
    for (std::size_t k = 2; k < m.size(); ++k) {
        m[k] *= factor;
    }
    return m;
}

}  // namespace

TEST(SsC2d, IsTheBilinearTransformWithThePeriodInC) {
    int status = -1;
    const System first{{1, 1, -1}, {1, 1, 1}, {1, 1, 1}, {1, 1, 0}};
    const System d = c2d(first, 0.1, &status);
    ASSERT_EQ(status, DRIVEMATH_OK);
    // With A = -1 and T = 0.1, 1 - A T/2 is 1.05 and 1 + A T/2 is 0.95. Ad is their quotient, Bd
    // is B / 1.05, Cd is T C / 1.05 and Dd is D + C B (T/2) / 1.05.
    EXPECT_TRUE(FlatNear(d.a, {1, 1, 0.95 / 1.05}, 1e-15));
    EXPECT_TRUE(FlatNear(d.b, {1, 1, 1 / 1.05}, 1e-15));
    EXPECT_TRUE(FlatNear(d.c, {1, 1, 0.1 / 1.05}, 1e-15));
    EXPECT_TRUE(FlatNear(d.d, {1, 1, 0.05 / 1.05}, 1e-15));

    // The usual bilinear form puts T in B; here it sits in C, so Bd * T and
    // Cd / T are compared with it. Ad and Dd are the same.
    const System third{Ref("c2d.A"), Ref("c2d.B"), Ref("c2d.C"), Ref("c2d.D")};
    const double t = RefScalar("c2d.T");
    const System d3 = c2d(third, t, &status);
    ASSERT_EQ(status, DRIVEMATH_OK);
    EXPECT_TRUE(FlatNear(d3.a, Ref("c2d.Ad"), 1e-13));
    EXPECT_TRUE(FlatNear(scaled_values(d3.b, t), Ref("c2d.Bd"), 1e-13));
    EXPECT_TRUE(FlatNear(scaled_values(d3.c, 1 / t), Ref("c2d.Cd"), 1e-13));
    EXPECT_TRUE(FlatNear(d3.d, Ref("c2d.Dd"), 1e-13));

    // The way back takes d3 unscaled, since d2c expects the period in C just as c2d leaves it. The
    // tolerance is wider because the errors of two conversions add up.
    const System back = d2c(d3, t, &status);
    ASSERT_EQ(status, DRIVEMATH_OK);
    EXPECT_TRUE(FlatNear(back.a, third.a, 1e-11));
    EXPECT_TRUE(FlatNear(back.b, third.b, 1e-11));
    EXPECT_TRUE(FlatNear(back.c, third.c, 1e-11));
    EXPECT_TRUE(FlatNear(back.d, third.d, 1e-11));
}

TEST(SsC2d, InvertsThroughTheRowInterchangesOfItsFactorisation) {
    // A = (0, 2; 40, 0), T = 0.1: I - A T/2 = (1, -0.1; -2, 1), whose
    // factorisation exchanges its rows.
    int status = -1;
    const System s{{2, 2, 0, 2, 40, 0}, {2, 1, 1, 0}, {1, 2, 1, 0}, {1, 1, 0}};
    const System d = c2d(s, 0.1, &status);
    ASSERT_EQ(status, DRIVEMATH_OK);
    // M = (1, -0.1; -2, 1), det 0.8; Ad = M^-1 (1, 0.1; 2, 1).
    const double det = 0.8;
    // The inverse of a 2 by 2 matrix swaps the diagonal, negates the rest and divides by the
    // determinant, here 1 - 0.2 = 0.8. The product with p is then (1.5, 0.25; 5, 1.5).
    const Flat m_inv{1 / det, 0.1 / det, 2 / det, 1 / det};
    const Flat p{1, 0.1, 2, 1};
    Flat expected{2, 2};
    for (int i = 0; i < 2; ++i) {
        for (int j = 0; j < 2; ++j) {
            expected.push_back(m_inv[i * 2] * p[j] + m_inv[i * 2 + 1] * p[2 + j]);
        }
    }
    EXPECT_TRUE(FlatNear(d.a, expected, 1e-14));
}

TEST(SsC2d, RefusesSystemsOfTheWrongShape) {
    int status = -1;
    struct Case {
        System s;
        double t;
        int status;
    };
    // In order: an empty A, a 2 by 3 A, a D that is not 1 by 1, a B that is a row, and a B of 3
    // rows beside a 2 by 2 A. The wrong kind of shape and the wrong length give different codes.
    for (const Case& c : {
             Case{{{0, 0}, {0, 0}, {0, 0}, {1, 1, 1}}, 0.1, DRIVEMATH_SIZE},
             Case{{{2, 3, 1, 2, 3, 4, 5, 6}, {2, 1, 1, 1}, {1, 3, 1, 1, 1}, {1, 1, 0}}, 0.1,
                  DRIVEMATH_NOT_SQUARE},
             Case{{{1, 1, -1}, {1, 1, 1}, {1, 1, 1}, {2, 1, 0, 0}}, 0.1, DRIVEMATH_SHAPE_CLASS},
             Case{{{1, 1, -1}, {1, 2, 1, 1}, {1, 1, 1}, {1, 1, 0}}, 0.1, DRIVEMATH_SHAPE_CLASS},
             Case{{{2, 2, 1, 0, 0, 1}, {3, 1, 1, 1, 1}, {1, 2, 1, 1}, {1, 1, 0}}, 0.1,
                  DRIVEMATH_SIZE}}) {
        c2d(c.s, c.t, &status);
        EXPECT_EQ(status, c.status);
    }
    // Converting back needs a period to divide by.
    const System d{{1, 1, 0.5}, {1, 1, 1}, {1, 1, 1}, {1, 1, 0}};
    d2c(d, 0.0, &status);
    EXPECT_EQ(status, DRIVEMATH_PARAMETER);
}

TEST(SsBode, MatchesTheResolventOfTheSystem) {
    const Flat gain{0, 0};
    const Flat w{1, 2, 1, 10};
    Flat out = Buffer(8);
    const Flat two{1, 1, 2};
    ASSERT_EQ(ss_bode(out.data(), gain.data(), gain.data(), gain.data(), two.data(), w.data()),
              DRIVEMATH_OK);
    // Without states only D = 2 is left: 20 log10(2) = 6.0206 dB at phase 0. The three result rows
    // are gain, phase and the frequencies themselves.
    EXPECT_TRUE(FlatNear(out, {3, 2, 6.020599913279624, 6.020599913279624, 0, 0, 1, 10}, 1e-12));

    const Flat& ws = Ref("ssbode.w");
    // Room for three rows of 40 frequencies and the header, so ssbode.w may hold at most 40.
    Flat bode3 = Buffer(3 * 40 + 2);
    ASSERT_EQ(ss_bode(bode3.data(), Ref("c2d.A").data(), Ref("c2d.B").data(),
                      Ref("c2d.C").data(), Ref("c2d.D").data(), ws.data()),
              DRIVEMATH_OK);
    EXPECT_TRUE(FlatNear(bode3, Ref("ssbode.result"), 1e-10));

    const Flat column{2, 1, 1, 10};
    EXPECT_EQ(ss_bode(out.data(), gain.data(), gain.data(), gain.data(), two.data(),
                      column.data()),
              DRIVEMATH_SHAPE_CLASS);
    // At an eigenvalue of A the resolvent does not exist.
    const Flat a{1, 1, 0};
    // A is the scalar 0, so its resolvent 1 / (s - A) divides by zero at s = 0.
    const Flat one{1, 1, 1};
    const Flat at_pole{-1, -2, 0, 1, 0, 0};
    EXPECT_EQ(ss_bode(out.data(), a.data(), one.data(), one.data(), two.data(), at_pole.data()),
              DRIVEMATH_SINGULAR);
}

TEST(SsDbode, EvaluatesOnTheUnitCircleAndRepairsThePhaseAcrossResonances) {
    const Flat& w = Ref("ssdbode.w");
    Flat out = Buffer(3 * std::size_t(w[1]) + 2);
    ASSERT_EQ(ss_dbode(out.data(), Ref("ssdbode.A").data(), Ref("ssdbode.B").data(),
                       Ref("ssdbode.C").data(), Ref("ssdbode.D").data(), RefScalar("ssdbode.T"),
                       w.data()),
              DRIVEMATH_OK);
    EXPECT_TRUE(FlatNear(out, Ref("ssdbode.result"), 1e-8));
    // The system without states is valid for ss_bode above, so the refusal here comes from the
    // zero period.
    const Flat empty{0, 0};
    const Flat two{1, 1, 2};
    EXPECT_EQ(ss_dbode(out.data(), empty.data(), empty.data(), empty.data(), two.data(), 0.0,
                       w.data()),
              DRIVEMATH_PARAMETER);
}
