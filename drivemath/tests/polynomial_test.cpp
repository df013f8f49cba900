// drivemath/tests/polynomial_test.cpp
#include <gtest/gtest.h>

#include "drivemath/drivemath.h"
#include "drivemath/tests/support.h"

using namespace drivemath_test;

TEST(Polyval, EvaluatesAtRealAndComplexPoints) {
    // A Flat holds rows, columns, then the values, with the highest power first, so this is x^2 -
    // 1. At 2 and 3 it gives 3 and 8.
    Flat p{1, 3, 1, 0, -1};
    Flat x{1, 2, 2, 3};
    Flat out = Buffer(4);
    ASSERT_EQ(polyval(out.data(), p.data(), x.data()), DRIVEMATH_OK);
    EXPECT_EQ(out, (Flat{1, 2, 3, 8}));

    // x + 1 at i and at 1: the real point gets imaginary part 0.
    Flat q{1, 2, 1, 1};
    // Negative dimensions mark complex data, with all real parts stored before all imaginary
    // parts: reals 0, 1 and imaginaries 1, 0 are the points i and 1.
    Flat z{-1, -2, 0, 1, 1, 0};
    Flat zc = Buffer(6);
    ASSERT_EQ(polyval(zc.data(), q.data(), z.data()), DRIVEMATH_OK);
    // The values are 1 + i and 2, so the reals 1, 2 come first and then the imaginaries 1, 0.
    // Interleaved output would read 1, 1, 2, 0 and fail here.
    EXPECT_EQ(zc, (Flat{-1, -2, 1, 2, 1, 0}));

    Flat r = Ref("polyval.p");
    Flat xr = Ref("polyval.xr");
    Flat real_out = Buffer(6);
    ASSERT_EQ(polyval(real_out.data(), r.data(), xr.data()), DRIVEMATH_OK);
    EXPECT_TRUE(FlatNear(real_out, Ref("polyval.xr.result"), 1e-13));
    Flat xc = Ref("polyval.xc");
    // A complex result takes two doubles per point, so 8 slots hold the two dimensions and three
    // points.
    Flat complex_out = Buffer(8);
    ASSERT_EQ(polyval(complex_out.data(), r.data(), xc.data()), DRIVEMATH_OK);
    EXPECT_TRUE(FlatNear(complex_out, Ref("polyval.xc.result"), 1e-13));
}

TEST(Polyval, RewritesAColumnOfPointsAsARow) {
    Flat p{1, 2, 1, 1};
    // Not const, because polyval swaps the dimensions in the caller's own array. A vector's values
    // lie in the same order either way, so only the first two entries change.
    Flat column{3, 1, 1, 2, 3};
    Flat out = Buffer(5);
    ASSERT_EQ(polyval(out.data(), p.data(), column.data()), DRIVEMATH_OK);
    EXPECT_EQ(column[0], 1.0);
    EXPECT_EQ(column[1], 3.0);
    EXPECT_EQ(out, (Flat{1, 3, 2, 3, 4}));
    Flat matrix{2, 2, 1, 2, 3, 4};
    EXPECT_EQ(polyval(out.data(), p.data(), matrix.data()), DRIVEMATH_NOT_VECTOR);
}

TEST(Rationalval, LeavesPolesAtZero) {
    // This is 3 / (x - 1) at 1 and 2. The denominator is 0 at x = 1, where the result is 0 rather
    // than an infinity, and the call still returns OK.
    Flat num{1, 1, 3};
    Flat den{1, 2, 1, -1};
    Flat x{1, 2, 1, 2};
    Flat out = Buffer(4);
    ASSERT_EQ(rationalval(out.data(), num.data(), den.data(), x.data()), DRIVEMATH_OK);
    EXPECT_EQ(out, (Flat{1, 2, 0, 3}));
    // At complex points: (1)/(s + 1) at s = i is (1 - i)/2.
    Flat one{1, 1, 1};
    Flat s_plus_one{1, 2, 1, 1};
    Flat i{-1, -1, 0, 1};
    Flat h = Buffer(4);
    ASSERT_EQ(rationalval(h.data(), one.data(), s_plus_one.data(), i.data()), DRIVEMATH_OK);
    EXPECT_TRUE(FlatNear(h, {-1, -1, 0.5, -0.5}, 1e-15));
}

TEST(Conv, MultipliesPolynomials) {
    Flat out = Buffer(8);
    const Flat a{1, 2, 1, 1};
    const Flat b{1, 2, 1, -1};
    ASSERT_EQ(conv(out.data(), a.data(), b.data()), DRIVEMATH_OK);
    // (x + 1)(x - 1) is x^2 - 1. The product fills 5 of the 8 slots, so comparing the whole
    // vectors with == could not succeed here.
    EXPECT_TRUE(FlatNear(out, {1, 3, 1, 0, -1}, 0));
    ASSERT_EQ(conv(out.data(), Ref("conv.a").data(), Ref("conv.b").data()), DRIVEMATH_OK);
    EXPECT_TRUE(FlatNear(out, Ref("conv.result"), 1e-15));
    const Flat complex_row{-1, -2, 1, 2, 0, 1};
    EXPECT_EQ(conv(out.data(), complex_row.data(), b.data()), DRIVEMATH_COMPLEX);
    const Flat column{2, 1, 1, 2};
    // Unlike the points given to polyval, a column is refused here instead of being turned into a
    // row.
    EXPECT_EQ(conv(out.data(), a.data(), column.data()), DRIVEMATH_SIZE);
}

TEST(Dfilter, MatchesTheDirectFormFilterFromRest) {
    // The trailing 0 brings b to the length of a, which dfilter requires. The filter is y[n] =
    // x[n] + 0.5 y[n-1], so a unit impulse gives 1, 0.5, 0.25.
    const Flat b{1, 2, 1, 0};
    const Flat a{1, 2, 1, -0.5};
    const Flat x{1, 3, 1, 0, 0};
    Flat y = Buffer(5);
    ASSERT_EQ(dfilter(y.data(), b.data(), a.data(), x.data()), DRIVEMATH_OK);
    EXPECT_EQ(y, (Flat{1, 3, 1, 0.5, 0.25}));
    // A third-order low-pass with a denominator that is not normalised.
    Flat out = Buffer(52);
    ASSERT_EQ(dfilter(out.data(), Ref("dfilter.b").data(), Ref("dfilter.a").data(),
                      Ref("dfilter.x").data()),
              DRIVEMATH_OK);
    EXPECT_TRUE(FlatNear(out, Ref("dfilter.y"), 1e-12));
}

TEST(Dfilter, RefusesMismatchedAndDegenerateCoefficients) {
    Flat y = Buffer(5);
    const Flat b2{1, 2, 1, 1};
    const Flat a3{1, 3, 1, 1, 1};
    const Flat x{1, 3, 1, 0, 0};
    // Two coefficients against three are refused, not padded with a zero.
    EXPECT_EQ(dfilter(y.data(), b2.data(), a3.data(), x.data()), DRIVEMATH_SIZE);
    // A denominator that starts with 0 has nothing to normalise by.
    const Flat a0{1, 2, 0, 1};
    EXPECT_EQ(dfilter(y.data(), b2.data(), a0.data(), x.data()), DRIVEMATH_FAILED);
    const Flat column{3, 1, 1, 0, 0};
    EXPECT_EQ(dfilter(y.data(), b2.data(), b2.data(), column.data()), DRIVEMATH_SIZE);
    const Flat complex_b{-1, -2, 1, 1, 0, 1};
    EXPECT_EQ(dfilter(y.data(), complex_b.data(), b2.data(), x.data()), DRIVEMATH_COMPLEX);
    // One buffer serves all four refused calls, so this shows that none of them wrote any output
    // before returning.
    EXPECT_EQ(y, Buffer(5));
}

TEST(Tf2ss, GivesTheControllableCanonicalForm) {
    Flat a = Buffer(6), b = Buffer(4), c = Buffer(4), d = Buffer(3);
    const Flat num{1, 1, 1};
    // 1 / (s^2 + 3s + 2), with a numerator shorter than the denominator, which tf2ss accepts
    // although dfilter does not.
    const Flat den{1, 3, 1, 3, 2};
    ASSERT_EQ(tf2ss(a.data(), b.data(), c.data(), d.data(), num.data(), den.data()),
              DRIVEMATH_OK);
    // Matrices are stored row by row: the first row is the negated denominator coefficients -3, -2
    // and the second, 1, 0, shifts the state.
    EXPECT_EQ(a, (Flat{2, 2, -3, -2, 1, 0}));
    EXPECT_EQ(b, (Flat{2, 1, 1, 0}));
    EXPECT_EQ(c, (Flat{1, 2, 0, 1}));
    EXPECT_EQ(d, (Flat{1, 1, 0}));

    // A third-order system needs 2 + 9 slots for A, 2 + 3 each for B and C, and 2 + 1 for D.
    Flat a3 = Buffer(11), b3 = Buffer(5), c3 = Buffer(5), d3 = Buffer(3);
    ASSERT_EQ(tf2ss(a3.data(), b3.data(), c3.data(), d3.data(), Ref("tf2ss.num").data(),
                    Ref("tf2ss.den").data()),
              DRIVEMATH_OK);
    EXPECT_TRUE(FlatNear(a3, Ref("tf2ss.A"), 1e-15));
    EXPECT_TRUE(FlatNear(b3, Ref("tf2ss.B"), 1e-15));
    EXPECT_TRUE(FlatNear(c3, Ref("tf2ss.C"), 1e-15));
    EXPECT_TRUE(FlatNear(d3, Ref("tf2ss.D"), 1e-15));
}

TEST(Tf2ss, HandlesConstantsLeadingZerosAndImproperFunctions) {
    Flat a = Buffer(6), b = Buffer(4), c = Buffer(4), d = Buffer(3);
    // A constant denominator: only D, the rest empty.
    const Flat num{1, 1, 6};
    // The leading 0 is dropped, which leaves the constant 2 and no states, so D is 6 / 2 = 3.
    const Flat den{1, 2, 0, 2};
    ASSERT_EQ(tf2ss(a.data(), b.data(), c.data(), d.data(), num.data(), den.data()),
              DRIVEMATH_OK);
    EXPECT_EQ(a[0], 0.0);
    EXPECT_EQ(a[1], 0.0);
    EXPECT_EQ(c[0], 0.0);
    EXPECT_EQ(d, (Flat{1, 1, 3}));
    // A numerator of higher degree than the denominator.
    const Flat improper{1, 3, 1, 0, 0};
    const Flat linear{1, 2, 1, 1};
    // x^2 over x + 1 grows without bound, and no constant D can represent that.
    EXPECT_EQ(tf2ss(a.data(), b.data(), c.data(), d.data(), improper.data(), linear.data()),
              DRIVEMATH_FAILED);
    // Leading zeros of the numerator beyond the denominator's length are skipped.
    const Flat padded{1, 3, 0, 2, 1};
    ASSERT_EQ(tf2ss(a.data(), b.data(), c.data(), d.data(), padded.data(), linear.data()),
              DRIVEMATH_OK);
    // (2x + 1) / (x + 1) is 2 - 1 / (x + 1), so D is 2 and C is -1.
    EXPECT_EQ(d, (Flat{1, 1, 2}));
    // A first-order C fills three slots. The fourth still holds the buffer's fill value, so
    // neither this call nor the earlier ones on c reached it.
    EXPECT_EQ(c, (Flat{1, 1, -1, -12345.0}));
    // Both empty: nothing to write.
    Flat untouched = Buffer(3);
    const Flat empty{0, 0};
    // One buffer can stand for all four outputs only because this call writes none of them.
    EXPECT_EQ(tf2ss(untouched.data(), untouched.data(), untouched.data(), untouched.data(),
                    empty.data(), empty.data()),
              DRIVEMATH_OK);
    EXPECT_EQ(untouched, Buffer(3));
    const Flat zero_den{1, 2, 0, 0};
    // Unlike an empty denominator, one made only of zeros has no leading coefficient to divide by
    // and is an error.
    EXPECT_EQ(tf2ss(a.data(), b.data(), c.data(), d.data(), num.data(), zero_den.data()),
              DRIVEMATH_FAILED);
    const Flat matrix{2, 2, 1, 2, 3, 4};
    EXPECT_EQ(tf2ss(a.data(), b.data(), c.data(), d.data(), matrix.data(), den.data()),
              DRIVEMATH_SHAPE_CLASS);
}
