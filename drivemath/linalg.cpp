// drivemath/linalg.cpp
#include "drivemath/linalg.h"

#include <cmath>
#include <vector>

#include "drivemath/entry.h"
#include "drivemath/lapack.h"

namespace drivemath {
namespace {

// Conjugate roots that differ from exact conjugates by this much (relative to
// their modulus) still form one real quadratic factor.
constexpr double kConjugateTolerance = 1e-8;

// Fills d from the header of a and admits only square real matrices. The shape is tested before
// the complex flag, so a complex 2 x 3 matrix is reported as not square.
int square_real(const double* a, Dims& d) {
    if (const int status = get_dims(a, d); status != DRIVEMATH_OK) {
        return status;
    }
    if (d.rows != d.cols) {
        return DRIVEMATH_NOT_SQUARE;
    }
    if (d.complex) {
        return DRIVEMATH_COMPLEX;
    }
    return DRIVEMATH_OK;
}

// The column is complex even when every wi is zero, so the layout of the result does not depend on
// the kind of eigenvalues found.
Matrix value_column(const std::vector<double>& wr, const std::vector<double>& wi) {
    const int n = int(wr.size());
    Matrix values(n, 1, true);
    for (int i = 0; i < n; ++i) {
        values.set(i, {wr[std::size_t(i)], wi[std::size_t(i)]});
    }
    return values;
}

// LAPACK packs a conjugate pair's vector as two real columns (real, imaginary part).
Matrix unpack_vectors(const std::vector<double>& packed, const std::vector<double>& wi, int n) {
    Matrix v(n, n, true);
    // The packed array is column-major: entry (row, col) sits at col * n + row.
    auto at = [&](int row, int col) { return packed[std::size_t(col) * n + row]; };
    for (int j = 0; j < n; ++j) {
        // A zero imaginary part marks a real vector held in one column. The test j + 1 == n keeps
        // the pair branch from reading a column past the end.
        if (wi[std::size_t(j)] == 0.0 || j + 1 == n) {
            for (int i = 0; i < n; ++i) {
                v.set(i, j, {at(i, j), 0.0});
            }
            continue;
        }
        for (int i = 0; i < n; ++i) {
            // LAPACK puts the eigenvalue with the positive imaginary part first, so column j takes
            // re + i im and column j + 1 its conjugate. With wi = {0, 2, -2}, column 0 is real and
            // columns 1 and 2 are both built from packed columns 1 and 2.
            v.set(i, j, {at(i, j), at(i, j + 1)});
            v.set(i, j + 1, {at(i, j), -at(i, j + 1)});
        }
        // The partner column is already filled; without this extra step it would be unpacked again
        // as the start of another pair.
        ++j;
    }
    return v;
}

// Shared path of eigenvalues and eigenvectors. left and right are dereferenced only when vectors
// is true, so they may be null otherwise. None of the outputs is assigned until LAPACK has
// succeeded.
int run_eigen(const double* a, bool vectors, Matrix& values, Matrix* left, Matrix* right) {
    Dims d;
    if (const int status = square_real(a, d); status != DRIVEMATH_OK) {
        return status;
    }
    // LAPACK overwrites its input, so it works on this column-major copy and the caller's a stays
    // intact.
    std::vector<double> col = to_col_major(View(a, d));
    std::vector<double> wr, wi, vl, vr;
    if (lapack::eigen(d.rows, col, vectors, wr, wi, vl, vr) != 0) {
        return DRIVEMATH_FAILED;
    }
    values = value_column(wr, wi);
    if (vectors) {
        *left = unpack_vectors(vl, wi, d.rows);
        *right = unpack_vectors(vr, wi, d.rows);
    }
    return DRIVEMATH_OK;
}

// c(x) times (x - r): c holds the coefficients so far, highest power first.
void multiply_linear(std::vector<double>& c, double r) {
    c.push_back(0.0);
    // Runs from the back so that c[j - 1] still holds the old coefficient. For c = {1, -2} and r =
    // 3 the appended zero becomes 6, then -2 becomes -5, giving {1, -5, 6}.
    for (std::size_t j = c.size() - 1; j > 0; --j) {
        c[j] -= r * c[j - 1];
    }
}

// c(x) times (x^2 + p x + q).
void multiply_quadratic(std::vector<double>& c, double p, double q) {
    c.push_back(0.0);
    c.push_back(0.0);
    // Backwards again, since each entry needs the two old ones before it. For c = {1, -1}, p = 2
    // and q = 5 the result is {1, 1, 3, -5}; at j = 1 there is no c[j - 2], hence the guard.
    for (std::size_t j = c.size() - 1; j > 0; --j) {
        c[j] += p * c[j - 1] + (j >= 2 ? q * c[j - 2] : 0.0);
    }
}

}  // namespace

int eigenvalues(Matrix& values, const double* a) {
    return run_eigen(a, false, values, nullptr, nullptr);
}

int eigenvectors(Matrix& values, Matrix& left, Matrix& right, const double* a) {
    return run_eigen(a, true, values, &left, &right);
}

// The roots are found as the eigenvalues of the companion matrix, so they come back as a complex
// column in whatever order LAPACK yields them.
int polynomial_roots(Matrix& out, double* coefficients) {
    Dims d;
    // Must come first: the companion row divides by the leading coefficient, and d has to describe
    // the shortened polynomial.
    if (const int status = strip_leading_zeros(coefficients, d); status != DRIVEMATH_OK) {
        return status;
    }
    const int n = d.cols;
    if (n < 2) {
        return DRIVEMATH_TOO_FEW_COEFFS;
    }
    if (d.complex) {
        return DRIVEMATH_COMPLEX;
    }
    const View c(coefficients, d);
    Matrix companion(n - 1, n - 1, false);
    for (int k = 0; k < n - 1; ++k) {
        // Dividing by the leading coefficient makes the polynomial monic. {2, -6, 4} gives the
        // first row {3, -2}; with the 1 below the diagonal, the eigenvalues are 1 and 2.
        companion.re(0, k) = -c.re(k + 1) / c.re(0);
    }
    for (int i = 1; i < n - 1; ++i) {
        companion.re(i, i - 1) = 1.0;
    }
    return eigenvalues(out, companion.data());
}

int polynomial_of_roots(Matrix& out, const double* roots) {
    // An empty list of roots is answered before get_dims looks at the header: the empty product is
    // the constant polynomial 1.
    if (read_count(roots[0]) == 0) {
        out = Matrix(1, 1, false);
        out.re(0) = 1.0;
        return DRIVEMATH_OK;
    }
    Dims d;
    if (const int status = get_dims(roots, d); status != DRIVEMATH_OK) {
        return status;
    }
    // Either orientation of a vector holds its roots alike.
    const int n = (d.rows == 1 || d.cols == 1) ? d.rows * d.cols : d.rows;
    const View z(roots, d);
    std::vector<bool> used(std::size_t(n), false);
    // Starting from 1 keeps the result monic. A real root adds one coefficient and a conjugate
    // pair adds two.
    std::vector<double> c{1.0};
    for (int i = 0; i < n; ++i) {
        if (used[std::size_t(i)]) {
            continue;
        }
        used[std::size_t(i)] = true;
        const cplx zi = z.at(std::int64_t(i));
        if (zi.imag() == 0.0) {
            multiply_linear(c, zi.real());
            continue;
        }
        // A complex root counts only together with its conjugate: their product
        // is a real quadratic, whatever rounding the pair carries.
        int partner = -1;
        // Only later entries are searched, because every earlier one has already been used by the
        // time i is reached.
        for (int j = i + 1; j < n && partner < 0; ++j) {
            const cplx zj = z.at(std::int64_t(j));
            const double scale = std::max(std::abs(zi), std::abs(zj));
            // The tolerance scales with the larger modulus: roots of modulus 100 may miss being
            // conjugates by 1e-6.
            if (!used[std::size_t(j)] && std::abs(zi - std::conj(zj)) <= kConjugateTolerance * scale) {
                partner = j;
            }
        }
        if (partner < 0) {
            return DRIVEMATH_COMPLEX;
        }
        used[std::size_t(partner)] = true;
        const cplx zj = z.at(std::int64_t(partner));
        // Averaging the pair gives one centre and one imaginary size; the absolute values keep the
        // opposite signs from cancelling. For 1 + 2i and 1 - 2i this yields x^2 - 2x + 5.
        const double re = 0.5 * (zi.real() + zj.real());
        const double im = 0.5 * (std::fabs(zi.imag()) + std::fabs(zj.imag()));
        multiply_quadratic(c, -2.0 * re, re * re + im * im);
    }
    out = Matrix(1, int(c.size()), false);
    for (std::size_t k = 0; k < c.size(); ++k) {
        out.re(std::int64_t(k)) = c[k];
    }
    return DRIVEMATH_OK;
}

// Solves A X = I, so that X is the inverse; real and complex input take separate LAPACK routines
// but follow the same steps.
int inverse(Matrix& out, const double* a) {
    Dims d;
    if (const int status = get_dims(a, d); status != DRIVEMATH_OK) {
        return status;
    }
    if (d.rows != d.cols) {
        return DRIVEMATH_NOT_SQUARE;
    }
    const int n = d.rows;
    const View v(a, d);
    if (!d.complex) {
        std::vector<double> m = to_col_major(v);
        std::vector<double> x(std::size_t(n) * n, 0.0);
        for (int i = 0; i < n; ++i) {
            x[std::size_t(i) * n + i] = 1.0;
        }
        if (lapack::solve(n, n, m, x) != 0) {
            return DRIVEMATH_SINGULAR;
        }
        out = from_col_major(x.data(), n, n);
        return DRIVEMATH_OK;
    }
    std::vector<cplx> m = to_col_major_complex(v);
    std::vector<cplx> x(std::size_t(n) * n, cplx(0.0));
    for (int i = 0; i < n; ++i) {
        x[std::size_t(i) * n + i] = 1.0;
    }
    if (lapack::solve(n, n, m, x) != 0) {
        return DRIVEMATH_SINGULAR;
    }
    out = Matrix(n, n, true);
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            // The solution is column-major, so the row index i moves fastest.
            out.set(i, j, x[std::size_t(j) * n + i]);
        }
    }
    return DRIVEMATH_OK;
}

// Sorts a copy and writes out at the end, so in is fully read before out changes.
int sort_by_modulus(const double* in, double* out) {
    Dims d;
    if (const int status = get_dims(in, d); status != DRIVEMATH_OK) {
        return status;
    }
    Matrix sorted = Matrix::copy_of(View(in, d));
    const std::int64_t n = d.count();
    std::vector<double> key(static_cast<std::size_t>(n));
    for (std::int64_t i = 0; i < n; ++i) {
        const cplx z = sorted.at(i);
        // The key carries two facts: its size is the modulus, its sign tells whether the imaginary
        // part is negative.
        key[std::size_t(i)] = z.imag() < 0.0 ? -std::abs(z) : std::abs(z);
    }
    for (std::int64_t i = 0; i + 1 < n; ++i) {
        for (std::int64_t j = i + 1; j < n; ++j) {
            const double ki = key[std::size_t(i)];
            const double kj = key[std::size_t(j)];
            // Equal moduli are compared exactly, and a negative key moves forward. {3+4i, 3-4i, 1}
            // has the keys {5, -5, 1} and ends as {1, 3-4i, 3+4i}.
            if (std::fabs(ki) > std::fabs(kj) || (std::fabs(ki) == std::fabs(kj) && kj < 0.0)) {
                const cplx zi = sorted.at(i);
                sorted.set(i, sorted.at(j));
                sorted.set(j, zi);
                // The keys must move with their values, or later comparisons would judge the wrong
                // element.
                std::swap(key[std::size_t(i)], key[std::size_t(j)]);
            }
        }
    }
    sorted.write_to(out);
    return DRIVEMATH_OK;
}

}  // namespace drivemath

using namespace drivemath;

int32_t eig(FlatMatrix* out, const FlatMatrix* a) {
    return export_one(out, [&](Matrix& m) { return eigenvalues(m, a); });
}

// The three results are handed over together, and only once the whole computation has succeeded.
int32_t eiglr(FlatMatrix* values, FlatMatrix* left, FlatMatrix* right, const FlatMatrix* a) {
    return guarded([&] {
        Matrix v, l, r;
        const int status = eigenvectors(v, l, r, a);
        return status != DRIVEMATH_OK ? status
                                      : write_results({{v, values}, {l, left}, {r, right}});
    });
}

// coefficients is not const because its leading zeros are stripped in the caller's array.
int32_t roots(FlatMatrix* out, FlatMatrix* coefficients) {
    return export_one(out, [&](Matrix& m) { return polynomial_roots(m, coefficients); });
}

int32_t poly(FlatMatrix* out, const FlatMatrix* roots) {
    return export_one(out, [&](Matrix& m) { return polynomial_of_roots(m, roots); });
}

int32_t inv(FlatMatrix* out, const FlatMatrix* a) {
    return export_one(out, [&](Matrix& m) { return inverse(m, a); });
}
