// drivemath/tests/internal_test.cpp
// The helpers the exports are built from and that other analyses call.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <numbers>
#include <string>
#include <vector>

#include "drivemath/fft.h"
#include "drivemath/flat_matrix.h"
#include "drivemath/frequency_response.h"
#include "drivemath/linalg.h"
#include "drivemath/polynomial.h"
#include "drivemath/resonance.h"
#include "drivemath/state_space.h"
#include "drivemath/tests/support.h"

using namespace drivemath;
using namespace drivemath_test;

TEST(FlatForm, HeadersAreReadByTruncationAndClassified) {
    Dims d;
    // Truncation drops the fraction, so 2.9 by 3.9 is 2 by 3; rounding would give 3 by 4.
    const Flat frac{2.9, 3.9};
    ASSERT_EQ(get_dims(frac.data(), d), DRIVEMATH_OK);
    EXPECT_EQ(d.rows, 2);
    EXPECT_EQ(d.cols, 3);
    // Two negative dimensions mark a complex matrix: the real parts are followed by an equally
    // long block of imaginary parts.
    const Flat neg{-2, -3};
    ASSERT_EQ(get_dims(neg.data(), d), DRIVEMATH_OK);
    EXPECT_TRUE(d.complex);
    struct Case {
        Flat header;
        int shape;
    };
    // The codes are 0 for empty, 1 for a scalar, 2 for a row, 3 for a column and 4 for anything
    // else, negated when complex. Only 0 by 0 counts as empty; 0 by 3 and 1 by 0 are class 4.
    for (const Case& c : {Case{{0, 0}, 0}, Case{{1, 1}, 1}, Case{{1, 4}, 2}, Case{{4, 1}, 3},
                          Case{{2, 2}, 4}, Case{{0, 3}, 4}, Case{{1, 0}, 4}, Case{{-1, -4}, -2},
                          Case{{-3, -1}, -3}}) {
        // No case expects 99, so a shape left unset would fail the comparison.
        int shape = 99;
        ASSERT_EQ(get_shape(c.header.data(), d, shape), DRIVEMATH_OK);
        EXPECT_EQ(shape, c.shape) << c.header[0] << " x " << c.header[1];
    }
    int shape = 0;
    const Flat opposite{-1, 2};
    EXPECT_EQ(get_shape(opposite.data(), d, shape), DRIVEMATH_OPPOSITE_SIGNS);
    // Neither value fits an int, and converting such a double is undefined behaviour in C++. The
    // header must therefore be rejected before the cast.
    const Flat huge{1e300, std::nan("")};
    EXPECT_EQ(get_dims(huge.data(), d), DRIVEMATH_OPPOSITE_SIGNS);
}

TEST(FlatForm, StripLeadingZerosMovesImaginaryPartsForward) {
    Flat v{-3, -1, 0, 0, 5, 0, 2, 6};  // column (0, 2i, 5 + 6i)
    Dims d;
    // An element is dropped only if both its parts are zero, so 2i stays although its real part is
    // 0. With two elements left, the imaginary block must move from index 5 to index 4.
    ASSERT_EQ(strip_leading_zeros(v.data(), d), DRIVEMATH_OK);
    EXPECT_EQ(d.cols, 2);
    // The result is a row although the input was a column. Only six elements are compared because
    // the shorter vector no longer covers the end of the array.
    EXPECT_EQ((Flat(v.begin(), v.begin() + 6)), (Flat{-1, -2, 0, 5, 2, 6}));
    // A vector of nothing but zeros keeps one element, so the result is never empty.
    Flat zeros{1, 3, 0, 0, 0};
    ASSERT_EQ(strip_leading_zeros(zeros.data(), d), DRIVEMATH_OK);
    EXPECT_EQ(zeros[1], 1.0);
}

TEST(FlatForm, ComplexDivisionAndAbsoluteValueByScaling) {
    cplx q;
    // (1 + 2i) / (3 - 4i) = -0.2 + 0.4i. Here the imaginary part of the divisor is the larger one,
    // as it is in the next division, where the real part is nearly negligible.
    ASSERT_TRUE(complex_div(1, 2, 3, -4, q));
    EXPECT_LT(std::abs(q - cplx(1, 2) / cplx(3, -4)), 1e-16);
    ASSERT_TRUE(complex_div(1, 2, 1e-3, 5, q));
    EXPECT_LT(std::abs(q - cplx(1, 2) / cplx(1e-3, 5)), 1e-16);
    EXPECT_FALSE(complex_div(1, 2, 0, 0, q));
    // Squaring 3e200 would overflow a double, although the result 5e200 is well within range.
    EXPECT_DOUBLE_EQ(complex_abs(3e200, 4e200), 5e200);
    // The angle of zero is mathematically undefined; callers get 0 for it.
    EXPECT_EQ(complex_arg(0, 0), 0.0);
}

// The fixture holds no state; its parameter is the transform length.
class Transform : public ::testing::TestWithParam<int> {};

TEST_P(Transform, IsTheScaledDiscreteFourierTransform) {
    const int n = GetParam();
    const std::string base = "dft." + std::to_string(n);
    Flat data = Ref(base + ".in");
    // Real and imaginary parts lie in two consecutive halves of one array, and the transform
    // overwrites both. A positive length selects the forward direction.
    ASSERT_EQ(fft_core(data.data(), data.data() + n, n), DRIVEMATH_OK);
    const Flat& expected = Ref(base + ".out");
    for (std::size_t k = 0; k < expected.size(); ++k) {
        EXPECT_NEAR(data[k], expected[k], 1e-13) << k;
    }
}

// 2 is the length whose table entries must not collide; 97 and 254 have prime
// factors too large for a radix stage; 360 is mixed radix.
INSTANTIATE_TEST_SUITE_P(Lengths, Transform, ::testing::Values(2, 3, 6, 12, 97, 128, 360, 254));

// Lengths above the cache block run their outer levels on a transposed
// input: bins spread over the spectrum against the defining sum, in long
// double, of a random sequence.
TEST(Transform, LongTransformsMatchTheDefiningSum) {
    // The lengths are 32768, 61440 and 57344: a pure power of two, and powers of two combined with
    // the factors 3 and 5 or 7.
    for (const std::size_t n : {std::size_t(1) << 15, std::size_t(3 * 5 * 4096), std::size_t(7 * 8192)}) {
        std::vector<cplx> x(n);
        // Seeding with the length makes each run use the same numbers, so a failure can be
        // reproduced.
        std::uint64_t state = n;
        for (cplx& v : x) {
            // Unsigned arithmetic wraps modulo 2^64 by definition, which this generator relies on.
            state = state * 6364136223846793005ull + 1442695040888963407ull;
            // The shift keeps the top 53 bits, as many as a double holds exactly. Dividing by 2^53
            // and subtracting 0.5 gives values from -0.5 up to, but not including, 0.5.
            v = {double(state >> 11) / 9007199254740992.0 - 0.5,
                 double((state * 3) >> 11) / 9007199254740992.0 - 0.5};
        }
        std::vector<cplx> out(n);
        drivemath::fft::forward(x.data(), out.data(), n);
        for (const std::size_t k : {std::size_t(0), std::size_t(1), std::size_t(4097), n / 3,
                                    n / 2 + 7, n - 1}) {
            long double re = 0, im = 0;
            for (std::size_t i = 0; i < n; ++i) {
                // Reducing i * k modulo n keeps the angle within one turn, so large products cost
                // no accuracy in sine and cosine. The factor repeats with period n, so the value
                // is unchanged.
                const long double angle = -2.0L * std::numbers::pi_v<long double> *
                                          static_cast<long double>((i * k) % n) / n;
                re += x[i].real() * std::cos(angle) - x[i].imag() * std::sin(angle);
                im += x[i].real() * std::sin(angle) + x[i].imag() * std::cos(angle);
            }
            // The sum is compared without dividing by n: forward does not scale.
            EXPECT_NEAR(out[k].real(), double(re), 1e-10) << n << " bin " << k;
            EXPECT_NEAR(out[k].imag(), double(im), 1e-10) << n << " bin " << k;
        }
    }
}

TEST(Transform, InverseUsesTheLargestPowerOfTwoAndDoesNotScale) {
    Flat data = Ref("idft.12.in");
    // A negative length selects the inverse. Of 12 elements only the first 8 are used, 8 being the
    // largest power of two that fits.
    ASSERT_EQ(fft_core(data.data(), data.data() + 12, -12), DRIVEMATH_OK);
    const Flat& expected = Ref("idft.12.out");
    for (int k = 0; k < 8; ++k) {
        // The imaginary parts still start at index 12 in the caller's array, while the reference
        // packs them directly behind its 8 real parts.
        EXPECT_NEAR(data[std::size_t(k)], expected[std::size_t(k)], 1e-13);
        EXPECT_NEAR(data[std::size_t(12 + k)], expected[std::size_t(8 + k)], 1e-13);
    }
    double re = 1, im = 0;
    EXPECT_EQ(fft_core(&re, &im, 0), DRIVEMATH_LENGTH);
}

TEST(SortByModulus, PutsNegativeImaginaryPartsFirstAmongEqualModuli) {
    // The column holds 2, -1 + i and -1 - i. The last two share the modulus 1.414 and come before
    // 2, with -1 - i first.
    const Flat in{-3, -1, 2, -1, -1, 0, 1, -1};
    Flat out = Buffer(8);
    ASSERT_EQ(sort_by_modulus(in.data(), out.data()), DRIVEMATH_OK);
    EXPECT_EQ(out, (Flat{-3, -1, -1, -1, 2, -1, 1, 0}));
}

TEST(PolyMulLinear, MultipliesAscendingCoefficientsInPlace) {
    // The trailing 0 is room for the product, which has one more coefficient: (1 + 2x)(3 - x) = 3
    // + 5x - 2x^2. The header count grows from 2 to 3.
    Flat p{1, 2, 1, 2, 0};  // 1 + 2x
    const Flat f{1, 2, 3, -1};  // 3 - x
    ASSERT_EQ(poly_mul_linear(p.data(), f.data(), 2), DRIVEMATH_OK);
    EXPECT_EQ(p, (Flat{1, 3, 3, 5, -2}));
    EXPECT_EQ(poly_mul_linear(p.data(), f.data(), 1), DRIVEMATH_NOT_VECTOR);
}

TEST(Bilinear, MatchesTheReferenceAndInvertsItself) {
    const double t = RefScalar("bilinear.T");
    Flat numd = Buffer(5), dend = Buffer(5);
    ASSERT_EQ(tf_c2d(numd.data(), dend.data(), t, Ref("bilinear.num").data(),
                     Ref("bilinear.den").data()),
              DRIVEMATH_OK);
    EXPECT_TRUE(FlatNear(numd, Ref("bilinear.numd"), 1e-12));
    EXPECT_TRUE(FlatNear(dend, Ref("bilinear.dend"), 1e-12));
    Flat num = Buffer(5), den = Buffer(5);
    // Going back uses the computed discrete coefficients, not the reference ones, so the errors of
    // both steps add up and the tolerance is wider.
    ASSERT_EQ(tf_d2c(num.data(), den.data(), t, numd.data(), dend.data()), DRIVEMATH_OK);
    EXPECT_TRUE(FlatNear(num, Ref("bilinear.num"), 1e-8));
    EXPECT_TRUE(FlatNear(den, Ref("bilinear.den"), 1e-8));

    EXPECT_EQ(tf_c2d(numd.data(), dend.data(), 0.0, Ref("bilinear.num").data(),
                     Ref("bilinear.den").data()),
              DRIVEMATH_PARAMETER);
    // Numerator and denominator must have equal length; a shorter numerator is not padded with
    // leading zeros.
    const Flat shorter{1, 2, 1, 1};
    EXPECT_EQ(tf_c2d(numd.data(), dend.data(), t, shorter.data(), Ref("bilinear.den").data()),
              DRIVEMATH_SIZE);
    const Flat column{2, 1, 1, 1};
    EXPECT_EQ(tf_c2d(numd.data(), dend.data(), t, column.data(), column.data()),
              DRIVEMATH_SHAPE_CLASS);
}

TEST(SsModal, GivesRealBlocksWithTheSameResponse) {
    StateSpace modal;
    Matrix q_inv;
    // This matrix has the eigenvalues i and -i and is already a real 2 by 2 block, so the modal
    // form must leave it as it is.
    const Flat rotation{2, 2, 0, 1, -1, 0};
    const Flat b{2, 1, 1, 0};
    const Flat c{1, 2, 0, 1};
    const Flat d{1, 1, 0};
    ASSERT_EQ(ss_modal(modal, q_inv, rotation.data(), b.data(), c.data(), d.data()),
              DRIVEMATH_OK);
    EXPECT_TRUE(FlatNear(modal.a.data(), rotation, 1e-14));

    const Flat& a3 = Ref("c2d.A");
    const Flat& b3 = Ref("c2d.B");
    const Flat& c3 = Ref("c2d.C");
    const Flat& d3 = Ref("c2d.D");
    ASSERT_EQ(ss_modal(modal, q_inv, a3.data(), b3.data(), c3.data(), d3.data()), DRIVEMATH_OK);
    Matrix original, transformed;
    const Flat& w = Ref("ssbode.w");
    // A change of state coordinates alters A, B and C but not the response from input to output.
    // Comparing responses therefore checks the transformation without fixing the order or scale of
    // the modes.
    ASSERT_EQ(ss_bode_result(original, a3.data(), b3.data(), c3.data(), d3.data(), w.data()),
              DRIVEMATH_OK);
    ASSERT_EQ(ss_bode_result(transformed, modal.a.data(), modal.b.data(), modal.c.data(),
                             modal.d.data(), w.data()),
              DRIVEMATH_OK);
    EXPECT_TRUE(FlatNear(transformed.data(), Flat(original.data(), original.data() + original.size()),
                         1e-10));
    // Off the blocks, Am is zero.
    EXPECT_EQ(modal.a.re(0, 2) == 0.0 || modal.a.re(2, 0) == 0.0, true);
}

TEST(SsSeries, PutsTheSecondSystemsStatesFirst) {
    StateSpace s;
    // The first system feeds the second. With the second one's states in front, A is [A2, B2 C1;
    // 0, A1] = [-2, 2; 0, -1], B is [B2 D1; B1] = [3; 1], C is [C2, D2 C1] = [5, 14] and D = D2 D1
    // = 21. These small integers are exact in floating point, so the tolerance is 0.
    const Flat a1{1, 1, -1}, b1{1, 1, 1}, c1{1, 1, 2}, d1{1, 1, 3};
    const Flat a2{1, 1, -2}, b2{1, 1, 1}, c2{1, 1, 5}, d2{1, 1, 7};
    ASSERT_EQ(ss_series(s, a1.data(), b1.data(), c1.data(), d1.data(), a2.data(), b2.data(),
                        c2.data(), d2.data()),
              DRIVEMATH_OK);
    EXPECT_TRUE(FlatNear(s.a.data(), {2, 2, -2, 2, 0, -1}, 0));
    EXPECT_TRUE(FlatNear(s.b.data(), {2, 1, 3, 1}, 0));
    EXPECT_TRUE(FlatNear(s.c.data(), {1, 2, 5, 14}, 0));
    EXPECT_TRUE(FlatNear(s.d.data(), {1, 1, 21}, 0));
}

TEST(UnwrapPhase, KeepsLowFrequenciesNearZero) {
    // Both frequencies lie below the limit 628.3, so the start value 200 is first brought to -160.
    // The next value, 170, would be a jump of 330 and becomes -190.
    Flat p{1, 2, 200, 170};
    const Flat f{1, 2, 10, 20};
    ASSERT_EQ(unwrap_phase(p.data(), f.data(), 628.3), DRIVEMATH_OK);
    EXPECT_EQ(p, (Flat{1, 2, -160, -190}));
    // Above the limit the first value stays, and each later one is moved by whole turns to within
    // 180 degrees of its corrected predecessor: 170 becomes -190, and 100 after -170 becomes -260.
    Flat jump{1, 4, -170, 170, -170, 100};
    const Flat high{1, 4, 1000, 2000, 3000, 4000};
    ASSERT_EQ(unwrap_phase(jump.data(), high.data(), 628.3), DRIVEMATH_OK);
    EXPECT_EQ(jump, (Flat{1, 4, -170, -190, -170, -260}));
    const Flat shorter{1, 3, 0, 0, 0};
    EXPECT_EQ(unwrap_phase(jump.data(), shorter.data(), 1.0), DRIVEMATH_SIZE);
}

TEST(ResonancePhase, AddsATurnBehindAPairWhosePhaseSlipped) {
    // A valley at element 6 and a peak at element 8 on a rising curve.
    const Flat gain{1, 12, 0, -1, -2, -3, -4, -5, -10, 0, 5, 0, -1, -2};
    Flat freq{1, 12};
    for (int i = 0; i < 12; ++i) {
        freq.push_back(100.0 * (i + 1));
    }
    // Elements count from 0 after the header, so the comparison starts five elements before the
    // valley. Adding 360 from element 6 on gives 270, 80, 60, 240, 240, 240; the values above 135
    // then drop back to -90 and -120, while 80 and 60 stay.
    Flat phase{1, 12, -90, -90, -90, -90, -90, -90, -90, -280, -300, -120, -120, -120};
    ASSERT_EQ(correct_resonance_phase(gain.data(), phase.data(), freq.data(), 1000.0),
              DRIVEMATH_OK);
    // phase(element 1) - phase(element 8) = 210 > 180: a turn from the valley on;
    // then every point above 135 degrees loses a turn again.
    EXPECT_EQ(phase, (Flat{1, 12, -90, -90, -90, -90, -90, -90, 270 - 360, 80, 60, 240 - 360,
                           240 - 360, 240 - 360}));

    // A valley close to the start compares the valley itself, never the header.
    const Flat early_gain{1, 8, 0, -1, -2, -3, -9, 2, 0, 0};
    // The valley is at element 4, so five elements back would be index -1, the column count. Read
    // as a phase it would give 8 + 175 = 183, more than 180, and add a false turn; the valley
    // itself gives only 165.
    Flat early_freq{1, 8, 10, 20, 30, 40, 50, 60, 70, 80};
    // -10 - (-175) is no slip; the column count 8 read as a phase would be one.
    Flat early_phase{1, 8, 0, 0, 0, 0, -10, -175, -175, -175};
    ASSERT_EQ(correct_resonance_phase(early_gain.data(), early_phase.data(), early_freq.data(),
                                      100.0),
              DRIVEMATH_OK);
    EXPECT_EQ(early_phase, (Flat{1, 8, 0, 0, 0, 0, -10, -175, -175, -175}));
}
