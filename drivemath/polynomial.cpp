// drivemath/polynomial.cpp
#include "drivemath/polynomial.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "drivemath/entry.h"

namespace drivemath {
namespace {

// A real row of coefficients (1 x n, or a scalar), checked by class.
int real_row(const double* m, Dims& d) {
    int shape = 0;
    if (const int status = get_shape(m, d, shape); status != DRIVEMATH_OK) {
        return status;
    }
    // Empty input and column vectors are refused here, so bilinear can rely on at least one
    // coefficient and an order of 0 or more.
    if (shape != kScalar && shape != kRowVector) {
        return DRIVEMATH_SHAPE_CLASS;
    }
    return DRIVEMATH_OK;
}

// Real, one row, at least one value.
int real_single_row(const double* m, Dims& d) {
    if (const int status = get_dims(m, d); status != DRIVEMATH_OK) {
        return status;
    }
    if (d.complex) {
        return DRIVEMATH_COMPLEX;
    }
    if (d.rows != 1) {
        return DRIVEMATH_SIZE;
    }
    return DRIVEMATH_OK;
}

// The bilinear map of one transfer function onto the other variable: a power
// v^j of the old variable becomes up^j * down^(N - j) over a common down^N.
// up and down are linear factors in ascending powers of the new variable.
int bilinear(double* num_out, double* den_out, const double* num, const double* den, double t,
             const double up[2], const double down[2]) {
    Dims dn, dd;
    if (const int status = real_row(num, dn); status != DRIVEMATH_OK) {
        return status;
    }
    if (const int status = real_row(den, dd); status != DRIVEMATH_OK) {
        return status;
    }
    // One order is used for both rows, so the shorter polynomial must arrive padded with leading
    // zeros, for example 1/(s + 1) as {0, 1} over {1, 1}.
    if (dn.cols != dd.cols) {
        return DRIVEMATH_SIZE;
    }
    // Written as a negation so that a NaN period is refused along with zero and negative ones.
    if (!(t > 0.0)) {
        return DRIVEMATH_PARAMETER;
    }
    const int length = dn.cols;
    const int order = length - 1;
    // Sums are gathered in local vectors and copied out only after the last check, so a failing
    // status leaves num_out and den_out as they were.
    std::vector<double> n_out(static_cast<std::size_t>(length), 0.0);
    std::vector<double> d_out(static_cast<std::size_t>(length), 0.0);
    std::vector<double> p(static_cast<std::size_t>(length) + 2, 0.0);
    // poly_mul_linear takes its factor as a flat array, so each pair gets a 1 x 2 header and its
    // values start at index 2.
    const double f_up[4] = {1.0, 2.0, up[0], up[1]};
    const double f_down[4] = {1.0, 2.0, down[0], down[1]};
    for (int j = order; j >= 0; --j) {
        // p = up^j * down^(order - j) in ascending powers, from its first factor on.
        std::fill(p.begin(), p.end(), 0.0);
        // Starts p as the 1 x 1 polynomial 1. With order 0 the factor loop doesn't run and this
        // constant is the final product.
        p[0] = 1.0;
        p[1] = 1.0;
        p[2] = 1.0;
        for (int k = 0; k < order; ++k) {
            const double* factor = k < j ? f_up : f_down;
            // The first factor is copied rather than multiplied in, because poly_mul_linear
            // rejects a polynomial of fewer than two coefficients.
            if (k == 0) {
                std::copy(factor, factor + 4, p.begin());
            } else if (const int status = poly_mul_linear(p.data(), factor, k + 1);
                       status != DRIVEMATH_OK) {
                return status;
            }
        }
        // Input rows hold the highest power first, so the coefficient of v^j sits at order - j:
        // with order 2, v^2 is num[2] and v^0 is num[4].
        const double a = num[2 + (order - j)];
        const double b = den[2 + (order - j)];
        for (int m = 0; m <= order; ++m) {
            // p is in ascending powers and the result in descending ones, hence the reversed
            // index. For 1/(s + 1) with T = 2, the sums become {2, 2} over {4, 0}, which the
            // division by lead turns into {0.5, 0.5} over {1, 0}.
            const double coefficient = p[std::size_t(2 + order - m)];
            n_out[std::size_t(m)] += a * coefficient;
            d_out[std::size_t(m)] += b * coefficient;
        }
    }
    const double lead = d_out[0];
    // The new denominator loses its highest power when the old one has a root that maps to
    // infinity. With T = 1, s - 2 becomes (2z - 2) - 2(z + 1) = -4, which can't be normalised to a
    // leading 1.
    if (lead == 0.0) {
        return DRIVEMATH_NO_RESULT;
    }
    num_out[0] = 1.0;
    num_out[1] = double(length);
    den_out[0] = 1.0;
    den_out[1] = double(length);
    for (int m = 0; m < length; ++m) {
        num_out[2 + m] = n_out[std::size_t(m)] / lead;
        den_out[2 + m] = d_out[std::size_t(m)] / lead;
    }
    return DRIVEMATH_OK;
}

}  // namespace

int evaluate_polynomial(Matrix& out, double* coefficients, double* x) {
    Dims dc, dx;
    if (const int status = strip_leading_zeros(coefficients, dc); status != DRIVEMATH_OK) {
        return status;
    }
    if (const int status = as_row_vector(x, dx); status != DRIVEMATH_OK) {
        return status;
    }
    const View c(coefficients, dc);
    const View points(x, dx);
    const int n = dc.cols;
    const int m = dx.cols;
    out = Matrix(1, m, dc.complex || dx.complex);
    std::vector<cplx> power(static_cast<std::size_t>(n));
    for (int k = 0; k < m; ++k) {
        const cplx xk = points.at(std::int64_t(k));
        // Powers are filled from the constant term backwards, so power[j] is x^(n - 1 - j) and
        // lines up with the coefficient order: three coefficients at x = 2 give {4, 2, 1}.
        power[std::size_t(n - 1)] = 1.0;
        for (int j = n - 2; j >= 0; --j) {
            // For a real point only the real parts are multiplied, which keeps the imaginary part
            // of each power at exactly 0.
            power[std::size_t(j)] = xk.imag() != 0.0
                                        ? power[std::size_t(j + 1)] * xk
                                        : cplx(power[std::size_t(j + 1)].real() * xk.real(), 0.0);
        }
        cplx value = 0.0;
        for (int j = 0; j < n; ++j) {
            value += c.at(std::int64_t(j)) * power[std::size_t(j)];
        }
        out.set(k, value);
    }
    return DRIVEMATH_OK;
}

int evaluate_rational(Matrix& out, double* num, double* den, double* x) {
    Dims dx;
    // x is turned into a row before either polynomial is evaluated, so both evaluations read the
    // same points in the same order.
    if (const int status = as_row_vector(x, dx); status != DRIVEMATH_OK) {
        return status;
    }
    Matrix top, bottom;
    if (const int status = evaluate_polynomial(top, num, x); status != DRIVEMATH_OK) {
        return status;
    }
    if (const int status = evaluate_polynomial(bottom, den, x); status != DRIVEMATH_OK) {
        return status;
    }
    if (top.cols() != bottom.cols()) {
        return DRIVEMATH_TOO_FEW_POINTS;
    }
    const int m = top.cols();
    out = Matrix(1, m, top.is_complex() || bottom.is_complex());
    for (int k = 0; k < m; ++k) {
        const cplx t = top.at(std::int64_t(k));
        const cplx b = bottom.at(std::int64_t(k));
        // At a pole the value is left at 0.
        if (b.imag() == 0.0) {
            // A real divisor scales both parts of the numerator directly. Common roots aren't
            // cancelled: (x^2 - 1)/(x - 1) at x = 1 is 0/0 and gives 0, not the limit 2.
            if (b.real() != 0.0) {
                out.set(k, t / b.real());
            }
            continue;
        }
        cplx q;
        // Only divisors with a nonzero imaginary part get here. One failed division abandons the
        // whole row with a status instead of leaving a gap in it.
        if (!complex_div(t.real(), t.imag(), b.real(), b.imag(), q)) {
            return DRIVEMATH_NO_RESULT;
        }
        out.set(k, q);
    }
    return DRIVEMATH_OK;
}

int convolve(Matrix& out, const double* a, const double* b) {
    Dims da, db;
    if (const int status = real_single_row(a, da); status != DRIVEMATH_OK) {
        return status;
    }
    if (const int status = real_single_row(b, db); status != DRIVEMATH_OK) {
        return status;
    }
    const int na = da.cols;
    const int nb = db.cols;
    out = Matrix(1, na + nb - 1, false);
    for (int i = 0; i < na; ++i) {
        for (int j = 0; j < nb; ++j) {
            // Products whose powers add up to the same place are summed in the new Matrix, which
            // relies on its elements starting at 0. {1, 2} with {1, 3} gives {1, 3 + 2, 6} = {1,
            // 5, 6}.
            out.re(std::int64_t(i + j)) += a[2 + i] * b[2 + j];
        }
    }
    return DRIVEMATH_OK;
}

int filter_signal(Matrix& y, const double* b, const double* a, const double* x) {
    Dims db, da, dx;
    if (const int status = real_single_row(b, db); status != DRIVEMATH_OK) {
        return status;
    }
    if (const int status = real_single_row(a, da); status != DRIVEMATH_OK) {
        return status;
    }
    // A single length serves both coefficient rows in the loops below, so the shorter one has to
    // be padded with zeros by the caller.
    if (da.cols != db.cols) {
        return DRIVEMATH_SIZE;
    }
    if (const int status = real_single_row(x, dx); status != DRIVEMATH_OK) {
        return status;
    }
    // Every coefficient is divided by a(0): a leading zero has no filter.
    if (a[2] == 0.0) {
        return DRIVEMATH_FAILED;
    }
    const int length = da.cols;
    std::vector<double> bn(static_cast<std::size_t>(length));
    std::vector<double> an(static_cast<std::size_t>(length));
    for (int k = 0; k < length; ++k) {
        bn[std::size_t(k)] = b[2 + k] / a[2];
        an[std::size_t(k)] = a[2 + k] / a[2];
    }
    const int count = dx.cols;
    y = Matrix(1, count, false);
    for (int n = 0; n < count; ++n) {
        double sum = 0.0;
        // Near the start there are fewer than length - 1 earlier samples. Limiting the taps treats
        // everything before the first sample as 0 and keeps the index n - k from going negative.
        const int taps = std::min(n, length - 1);
        for (int k = 0; k <= taps; ++k) {
            sum += bn[std::size_t(k)] * x[2 + n - k];
        }
        // Starts at 1 because the normalised a(0) = 1 belongs to the output being computed; the
        // other terms use outputs already stored. b = {1, 0}, a = {2, -1} and x = {4, 0, 0} give
        // 2, 1, 0.5.
        for (int k = 1; k <= taps; ++k) {
            sum -= an[std::size_t(k)] * y.re(std::int64_t(n - k));
        }
        y.re(std::int64_t(n)) = sum;
    }
    return DRIVEMATH_OK;
}

int tf_to_ss(Matrix& a, Matrix& b, Matrix& c, Matrix& d, bool& untouched, const double* num,
             const double* den) {
    untouched = false;
    Dims dn, dd;
    int sn = 0, sd = 0;
    if (const int status = get_shape(num, dn, sn); status != DRIVEMATH_OK) {
        return status;
    }
    if (sn != kEmpty && sn != kScalar && sn != kRowVector) {
        return DRIVEMATH_SHAPE_CLASS;
    }
    if (const int status = get_shape(den, dd, sd); status != DRIVEMATH_OK) {
        return status;
    }
    if (sd != kEmpty && sd != kScalar && sd != kRowVector) {
        return DRIVEMATH_SHAPE_CLASS;
    }
    if (dn.cols == 0 && dd.cols == 0) {
        untouched = true;
        return DRIVEMATH_OK;
    }
    int lead = 0;
    // Leading zeros are skipped by moving an offset, so the caller's denominator stays unchanged,
    // and a0 below is the first nonzero coefficient.
    while (lead < dd.cols && den[2 + lead] == 0.0) {
        ++lead;
    }
    const int length = dd.cols - lead;
    // No denominator (empty, or only zeros): no system.
    if (length == 0) {
        return DRIVEMATH_FAILED;
    }
    const double* den_coeffs = den + 2 + lead;
    const double a0 = den_coeffs[0];
    // The numerator right-aligned to the denominator's length; an empty one is 0.
    std::vector<double> bn(static_cast<std::size_t>(length), 0.0);
    // Right alignment keeps equal powers at equal indices: num {5} over den {1, 3, 2} becomes {0,
    // 0, 5}.
    if (dn.cols < length) {
        for (int k = 0; k < dn.cols; ++k) {
            bn[std::size_t(length - dn.cols + k)] = num[2 + k];
        }
    } else {
        // A longer numerator is accepted only if its surplus leading values are zeros. Otherwise
        // its degree exceeds the denominator's and no state-space form of this kind exists.
        const int excess = dn.cols - length;
        for (int k = 0; k < excess; ++k) {
            if (num[2 + k] != 0.0) {
                return DRIVEMATH_FAILED;
            }
        }
        for (int k = 0; k < length; ++k) {
            bn[std::size_t(k)] = num[2 + excess + k];
        }
    }
    std::vector<double> an(den_coeffs, den_coeffs + length);
    for (int k = 0; k < length; ++k) {
        bn[std::size_t(k)] /= a0;
        an[std::size_t(k)] /= a0;
    }
    a = Matrix(0, 0, false);
    b = Matrix(0, 0, false);
    c = Matrix(0, 0, false);
    d = Matrix(1, 1, false);
    // bn[0] is the direct path from input to output, nonzero only when numerator and denominator
    // have the same degree.
    d.re(0) = bn[0];
    // A constant denominator leaves a pure gain: there are no states, so a, b and c stay 0 x 0 and
    // only d carries a value.
    if (length == 1) {
        return DRIVEMATH_OK;
    }
    const int n = length - 1;
    a = Matrix(n, n, false);
    b = Matrix(n, 1, false);
    c = Matrix(1, n, false);
    // Controllable canonical form: the first row of a holds the negated denominator, and c holds
    // what remains of the numerator once d times the denominator is taken out. (s + 3)/(s + 1)
    // gives d = 1, a = -1 and c = 3 - 1 * 1 = 2.
    for (int k = 0; k < n; ++k) {
        a.re(0, k) = -an[std::size_t(k + 1)];
        c.re(std::int64_t(k)) = bn[std::size_t(k + 1)] - bn[0] * an[std::size_t(k + 1)];
    }
    // The ones below the diagonal chain the states, each being the derivative (or next value)
    // source of the one after it; the input enters at the first state only.
    for (int i = 1; i < n; ++i) {
        a.re(i, i - 1) = 1.0;
    }
    b.re(0) = 1.0;
    return DRIVEMATH_OK;
}

int poly_mul_linear(double* p, const double* f, int n) {
    if (n < 2) {
        return DRIVEMATH_NOT_VECTOR;
    }
    const double f0 = f[2];
    const double f1 = f[3];
    double* e = p + 2;
    // Works from the top down because each new value needs the old e[k - 1]. (1 + 2x)(3 + 4x)
    // gives e[2] = 8, e[1] = 6 + 4 = 10, e[0] = 3. The array needs room for n + 3 doubles, header
    // included.
    e[n] = f1 * e[n - 1];
    for (int k = n - 1; k >= 1; --k) {
        e[k] = f0 * e[k] + f1 * e[k - 1];
    }
    e[0] = f0 * e[0];
    p[0] = 1.0;
    p[1] = double(n + 1);
    return DRIVEMATH_OK;
}

int tf_c2d(double* numd, double* dend, double t, const double* num, const double* den) {
    // Both factors are in ascending powers, and s = up / down. The denominators down^N cancel
    // between numerator and denominator, so bilinear never divides by them.
    const double up[2] = {-2.0, 2.0};  // 2z - 2
    const double down[2] = {t, t};     // Tz + T
    return bilinear(numd, dend, num, den, t, up, down);
}

int tf_d2c(double* num, double* den, double t, const double* numd, const double* dend) {
    // Solving the forward map for z gives z = (2 + Ts)/(2 - Ts). With T = 2, {0.5, 0.5} over {1,
    // 0} returns to {0, 1} over {1, 1}.
    const double up[2] = {2.0, t};     // 2 + Ts
    const double down[2] = {2.0, -t};  // 2 - Ts
    return bilinear(num, den, numd, dend, t, up, down);
}

}  // namespace drivemath

using namespace drivemath;

int32_t polyval(FlatMatrix* out, FlatMatrix* coefficients, FlatMatrix* x) {
    return export_one(out, [&](Matrix& m) { return evaluate_polynomial(m, coefficients, x); });
}

int32_t rationalval(FlatMatrix* out, FlatMatrix* num, FlatMatrix* den, FlatMatrix* x) {
    return export_one(out, [&](Matrix& m) { return evaluate_rational(m, num, den, x); });
}

int32_t conv(FlatMatrix* out, const FlatMatrix* a, const FlatMatrix* b) {
    return export_one(out, [&](Matrix& m) { return convolve(m, a, b); });
}

int32_t dfilter(FlatMatrix* y, const FlatMatrix* b, const FlatMatrix* a, const FlatMatrix* x) {
    return export_one(y, [&](Matrix& m) { return filter_signal(m, b, a, x); });
}

int32_t tf2ss(FlatMatrix* a, FlatMatrix* b, FlatMatrix* c, FlatMatrix* d, const FlatMatrix* num,
              const FlatMatrix* den) {
    return guarded([&] {
        Matrix ma, mb, mc, md;
        bool untouched = false;
        const int status = tf_to_ss(ma, mb, mc, md, untouched, num, den);
        // Two empty rows return an OK status with none of the four outputs written, so the status
        // alone doesn't tell a caller that a system was produced.
        if (status != DRIVEMATH_OK || untouched) {
            return status;
        }
        return write_results({{ma, a}, {mb, b}, {mc, c}, {md, d}});
    });
}
