// drivemath/tests/linalg_test.cpp
#include <gtest/gtest.h>

#include <algorithm>
#include <complex>
#include <vector>

#include "drivemath/drivemath.h"
#include "drivemath/tests/support.h"

using namespace drivemath_test;

namespace {

using cplx = std::complex<double>;

// The n values of a complex column, in a canonical order for comparison.
std::vector<cplx> sorted_values(const double* m) {
    // The row count is negative for complex data, so negating it gives the number of values. A
    // real column would yield a negative n and an empty result.
    const int n = int(-m[0]);
    std::vector<cplx> v;
    for (int i = 0; i < n; ++i) {
        v.emplace_back(m[2 + i], m[2 + n + i]);
    }
    // Ordering by real part and then by imaginary part places conjugates, which share a real part,
    // the same way in both lists. Real parts that differ only by rounding can still swap their
    // order.
    std::sort(v.begin(), v.end(), [](cplx a, cplx b) {
        return a.real() != b.real() ? a.real() < b.real() : a.imag() < b.imag();
    });
    return v;
}

// Eigenvalues are compared as a set, since their order depends on the algorithm. The header checks
// come first because the row count decides how many elements are read.
void expect_same_values(const double* actual, const Flat& expected, double tol) {
    ASSERT_EQ(actual[0], expected[0]);
    ASSERT_EQ(actual[1], -1.0);
    const auto a = sorted_values(actual);
    const auto e = sorted_values(expected.data());
    for (std::size_t i = 0; i < e.size(); ++i) {
        // The tolerance is relative for values above 1 in magnitude and absolute below, so values
        // near zero do not demand impossible accuracy.
        EXPECT_LT(std::abs(a[i] - e[i]), tol * std::max(1.0, std::abs(e[i]))) << i;
    }
}

// Element (i, j) of a complex n by n matrix stored by rows; the imaginary block starts n * n
// elements after the real one.
cplx element(const Flat& m, int n, int i, int j) {
    return {m[2 + i * n + j], m[2 + n * n + i * n + j]};
}

}  // namespace

TEST(Eig, GivesTheEigenvaluesAsAComplexColumnPositiveImaginaryFirst) {
    const Flat rotation{2, 2, 0, 1, -1, 0};
    Flat out = Buffer(6);
    ASSERT_EQ(eig(out.data(), rotation.data()), DRIVEMATH_OK);
    // The eigenvalues are i and -i: real parts 0, 0, then imaginary parts 1, -1. This comparison
    // does depend on the order within the pair.
    EXPECT_TRUE(FlatNear(out, {-2, -1, 0, 0, 1, -1}, 1e-15));

    const Flat& a = Ref("eig.A");
    Flat values = Buffer(12);
    ASSERT_EQ(eig(values.data(), a.data()), DRIVEMATH_OK);
    expect_same_values(values.data(), Ref("eig.values"), 1e-12);
}

TEST(Eig, RefusesNonSquareAndComplexMatrices) {
    Flat out = Buffer(8);
    const Flat wide{2, 3, 1, 2, 3, 4, 5, 6};
    EXPECT_EQ(eig(out.data(), wide.data()), DRIVEMATH_NOT_SQUARE);
    // The negative dimensions make this a complex matrix, which is refused even though it is
    // square.
    const Flat complex_square{-2, -2, 1, 2, 3, 4, 0, 0, 0, 1};
    EXPECT_EQ(eig(out.data(), complex_square.data()), DRIVEMATH_COMPLEX);
    Flat l = Buffer(10), r = Buffer(10);
    EXPECT_EQ(eiglr(out.data(), l.data(), r.data(), wide.data()), DRIVEMATH_NOT_SQUARE);
    EXPECT_EQ(out, Buffer(8));
}

TEST(Eiglr, GivesLeftAndRightEigenvectorsOfEveryEigenvalue) {
    const Flat& a = Ref("eig.A");
    const int n = 5;
    // Complex results need twice the element count plus the header: 12 values for the eigenvalues
    // and 52 for each set of vectors.
    Flat values = Buffer(2 * n + 2), left = Buffer(2 * n * n + 2), right = Buffer(2 * n * n + 2);
    ASSERT_EQ(eiglr(values.data(), left.data(), right.data(), a.data()), DRIVEMATH_OK);
    expect_same_values(values.data(), Ref("eig.values"), 1e-12);
    ASSERT_EQ(left[0], -n);
    ASSERT_EQ(right[1], -n);
    // Column j of both matrices belongs to eigenvalue j. Checking the defining equations works for
    // any scaling of the vectors, which a comparison with fixed numbers would not.
    for (int j = 0; j < n; ++j) {
        const cplx lambda{values[2 + j], values[2 + n + j]};
        for (int i = 0; i < n; ++i) {
            // A v = lambda v, and u^H A = lambda u^H.
            cplx av = 0.0, ua = 0.0;
            for (int k = 0; k < n; ++k) {
                av += a[2 + i * n + k] * element(right, n, k, j);
                // Left eigenvectors enter conjugated; without the conjugate this would test the
                // equation for u^T instead of u^H.
                ua += std::conj(element(left, n, k, j)) * a[2 + k * n + i];
            }
            EXPECT_LT(std::abs(av - lambda * element(right, n, i, j)), 1e-11);
            EXPECT_LT(std::abs(ua - lambda * std::conj(element(left, n, i, j))), 1e-11);
        }
    }
}

TEST(Roots, StripLeadingZerosInTheCallersArray) {
    // The coefficients 0, 1, -3 mean x - 3. After the leading zero is removed the header says two
    // columns, and the single root is 3. It is returned as a complex column even though it is
    // real.
    Flat c{1, 3, 0, 1, -3};
    Flat out = Buffer(4);
    ASSERT_EQ(roots(out.data(), c.data()), DRIVEMATH_OK);
    EXPECT_EQ(c[0], 1.0);
    EXPECT_EQ(c[1], 2.0);
    EXPECT_TRUE(FlatNear(out, {-1, -1, 3, 0}, 1e-15));

    // A copy is needed because roots may rewrite its input, and the reference data is used by
    // reference elsewhere.
    Flat p = Ref("roots.coefficients");
    Flat values = Buffer(10);
    ASSERT_EQ(roots(values.data(), p.data()), DRIVEMATH_OK);
    expect_same_values(values.data(), Ref("roots.values"), 1e-12);
}

TEST(Roots, NeedTwoRealCoefficients) {
    Flat out = Buffer(6);
    Flat one{1, 1, 5};
    EXPECT_EQ(roots(out.data(), one.data()), DRIVEMATH_TOO_FEW_COEFFS);
    // Three coefficients are given, but only the constant 2 is left after stripping, so the count
    // is checked after that step.
    Flat zeros_then_one{1, 3, 0, 0, 2};
    EXPECT_EQ(roots(out.data(), zeros_then_one.data()), DRIVEMATH_TOO_FEW_COEFFS);
    Flat complex_coefficients{-1, -2, 1, 2, 0, 1};
    EXPECT_EQ(roots(out.data(), complex_coefficients.data()), DRIVEMATH_COMPLEX);
    Flat matrix{2, 2, 1, 2, 3, 4};
    EXPECT_EQ(roots(out.data(), matrix.data()), DRIVEMATH_NOT_VECTOR);
}

TEST(Poly, MultipliesConjugatePairsOutAsRealFactors) {
    Flat out = Buffer(5);
    // The roots i and -i multiply out to (x - i)(x + i) = x^2 + 1, with real coefficients 1, 0, 1.
    const Flat pair{-2, -1, 0, 0, 1, -1};
    ASSERT_EQ(poly(out.data(), pair.data()), DRIVEMATH_OK);
    EXPECT_TRUE(FlatNear(out, {1, 3, 1, 0, 1}, 1e-15));
    // Two resonance pairs whose conjugates carry rounding residue.
    Flat coefficients = Buffer(8);
    ASSERT_EQ(poly(coefficients.data(), Ref("poly.roots").data()), DRIVEMATH_OK);
    EXPECT_TRUE(FlatNear(coefficients, Ref("poly.coefficients"), 1e-10));
    // No roots: the constant 1.
    const Flat empty{0, 0};
    ASSERT_EQ(poly(out.data(), empty.data()), DRIVEMATH_OK);
    // The result is a 1 by 1 matrix. Only these three elements are checked because the rest of the
    // array is left over from the first call.
    EXPECT_EQ(out[0], 1.0);
    EXPECT_EQ(out[1], 1.0);
    EXPECT_EQ(out[2], 1.0);
}

TEST(Poly, RefusesAComplexRootWithoutItsConjugate) {
    Flat out = Buffer(6);
    const Flat i{-1, -1, 0, 1};
    EXPECT_EQ(poly(out.data(), i.data()), DRIVEMATH_COMPLEX);
    // 1 + i and 1 + 2i share a real part but are not conjugates, so their product would have
    // complex coefficients.
    const Flat unpaired{-2, -1, 1, 1, 1, 2};
    EXPECT_EQ(poly(out.data(), unpaired.data()), DRIVEMATH_COMPLEX);
    EXPECT_EQ(out, Buffer(6));
}

TEST(Inv, InvertsRealAndComplexMatrices) {
    // 34 elements hold a complex 4 by 4 matrix with its header, and the smaller results reuse the
    // same array.
    Flat out = Buffer(34);
    const Flat four{1, 1, 4};
    ASSERT_EQ(inv(out.data(), four.data()), DRIVEMATH_OK);
    EXPECT_EQ(out[2], 0.25);
    ASSERT_EQ(inv(out.data(), Ref("inv.real").data()), DRIVEMATH_OK);
    EXPECT_TRUE(FlatNear(out, Ref("inv.real.result"), 1e-12));
    ASSERT_EQ(inv(out.data(), Ref("inv.complex").data()), DRIVEMATH_OK);
    EXPECT_TRUE(FlatNear(out, Ref("inv.complex.result"), 1e-12));
}

TEST(Inv, RefusesSingularAndNonSquareMatrices) {
    Flat out = Buffer(8);
    // The second row is twice the first, so the determinant is 1 * 4 - 2 * 2 = 0.
    const Flat singular{2, 2, 1, 2, 2, 4};
    EXPECT_EQ(inv(out.data(), singular.data()), DRIVEMATH_SINGULAR);
    const Flat wide{2, 3, 1, 2, 3, 4, 5, 6};
    EXPECT_EQ(inv(out.data(), wide.data()), DRIVEMATH_NOT_SQUARE);
    EXPECT_EQ(out, Buffer(8));
}
