// outside/servo/servo_local.cpp
// The functions computed here: transforms and conversions, element-wise
// operations, row and column selections.
#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

#include "outside/servo/flat.h"
#include "outside/servo/servo.h"

using servo::begin_result;
using servo::Dims;
using servo::guarded;
using servo::real_dims;
using servo::values;

namespace {

using Complex = std::complex<double>;

// Computes the matrix functions that do not go through DriveMath. Apart from the stubs at the end,
// each export runs its body inside guarded(), so a failed allocation becomes a status, and checks
// its inputs with real_dims before it writes. Computed results from ifft, ztos, correl and mulr
// are gathered in a vector first, and write_all_finite copies them to out only when every value is
// finite. The sign, difference and selection functions write straight to out once their arguments
// are accepted.
bool power_of_two(std::size_t n) { return n > 0 && (n & (n - 1)) == 0; }

// Unscaled inverse transform, x(m) = sum of X(k) exp(+2 pi j k m / n).
void inverse_transform(std::vector<Complex>& a) {
    const std::size_t n = a.size();
    if (power_of_two(n)) {
        // Puts the values in bit-reversed order, which the in-place passes below need. j counts
        // with its bits mirrored: for n = 8, i = 1 gives j = 4 and i = 3 gives j = 6.
        for (std::size_t i = 1, j = 0; i < n; ++i) {
            std::size_t bit = n >> 1;
            for (; (j & bit) != 0; bit >>= 1) j ^= bit;
            j ^= bit;
            // Swapping only when i < j handles each pair once; a second swap would undo the first.
            if (i < j) std::swap(a[i], a[j]);
        }
        // Each pass joins two neighbouring transforms of len / 2 values into one of len, until a
        // single block spans all n.
        for (std::size_t len = 2; len <= n; len <<= 1) {
            const Complex step = std::polar(1.0, 2.0 * std::numbers::pi / static_cast<double>(len));
            for (std::size_t i = 0; i < n; i += len) {
                Complex w = 1.0;
                for (std::size_t k = 0; k < len / 2; ++k) {
                    // Both inputs are read before either is stored, since the results overwrite
                    // the same two places.
                    const Complex even = a[i + k];
                    const Complex odd = a[i + k + len / 2] * w;
                    a[i + k] = even + odd;
                    a[i + k + len / 2] = even - odd;
                    w *= step;
                }
            }
        }
        return;
    }
    // Other lengths use the direct sum, whose time grows with n squared.
    std::vector<Complex> table(n);
    for (std::size_t m = 0; m < n; ++m) {
        table[m] = std::polar(1.0, 2.0 * std::numbers::pi * static_cast<double>(m) / static_cast<double>(n));
    }
    std::vector<Complex> result(n);
    for (std::size_t m = 0; m < n; ++m) {
        Complex sum = 0.0;
        // The roots of unity repeat after n, so the exponent is reduced to a table index: n = 6, k
        // = 4, m = 5 gives 20 % 6 = 2.
        for (std::size_t k = 0; k < n; ++k) sum += a[k] * table[(k * m) % n];
        result[m] = sum;
    }
    a.swap(result);
}

int32_t write_all_finite(double* out, int rows, int cols, const std::vector<double>& v) {
    // All values are checked before the header is written, so a refused result leaves out
    // unchanged.
    for (double x : v) {
        if (!std::isfinite(x)) return SERVO_NO_RESULT;
    }
    std::copy(v.begin(), v.end(), begin_result(out, rows, cols));
    return SERVO_OK;
}

// Copies rows [first, last] of m (cols values each) to `to`.
double* copy_rows(double* to, const double* m, int cols, int first, int last) {
    const double* from = values(m) + static_cast<std::size_t>(first) * cols;
    // last is inclusive: rows 1 to 2 of a matrix with 3 columns are 6 values, starting 3 after the
    // first.
    const std::size_t n = static_cast<std::size_t>(last - first + 1) * cols;
    // The returned position is just past the copied values, where apndRow goes on writing.
    return std::copy(from, from + n, to);
}

// Both ends are inclusive and i == j selects one line. Checking j against count bounds i as well.
bool valid_range(int32_t i, int32_t j, int count) { return i >= 0 && i <= j && j < count; }

}  // namespace

SERVO_API int32_t ifft(double* out, const double* x) {
    return guarded([&]() -> int32_t {
        Dims d;
        if (const int32_t s = real_dims(x, d); s != SERVO_OK) return s;
        if (d.rows > 2) return SERVO_SHAPE;
        const std::size_t n = static_cast<std::size_t>(d.cols);
        std::vector<Complex> a(n);
        // The imaginary row starts n values after the real one; a one-row input gets zero
        // imaginary parts.
        for (std::size_t k = 0; k < n; ++k) a[k] = {values(x)[k], d.rows == 2 ? values(x)[n + k] : 0.0};
        inverse_transform(a);
        std::vector<double> v(2 * n);
        for (std::size_t m = 0; m < n; ++m) {
            // The transform is unscaled, so the division by n happens here: the input (4, 0, 0, 0)
            // gives real parts 1, 1, 1, 1.
            v[m] = a[m].real() / static_cast<double>(n);
            v[n + m] = a[m].imag() / static_cast<double>(n);
        }
        return write_all_finite(out, 2, d.cols, v);
    });
}

SERVO_API int32_t ztos(double* out, const double* z, double t) {
    return guarded([&]() -> int32_t {
        Dims d;
        if (const int32_t s = real_dims(z, d); s != SERVO_OK) return s;
        if (d.rows != 2) return SERVO_SHAPE;
        // Written as a negation so that a NaN t is refused along with zero and negative ones.
        if (!(t > 0.0)) return SERVO_PARAMETER;
        const std::size_t n = static_cast<std::size_t>(d.cols);
        std::vector<double> v(2 * n);
        for (std::size_t i = 0; i < n; ++i) {
            const Complex zi(values(z)[i], values(z)[n + i]);
            // The logarithm has no finite value at 0.
            if (zi == 0.0) return SERVO_NO_RESULT;
            // This is the principal logarithm, so the imaginary part of s stays within -pi / t to
            // pi / t.
            const Complex s = std::log(zi) / t;
            v[i] = s.real();
            v[n + i] = s.imag();
        }
        return write_all_finite(out, 2, d.cols, v);
    });
}

SERVO_API int32_t correl(double* out, const double* a, const double* b) {
    return guarded([&]() -> int32_t {
        Dims da, db;
        if (const int32_t s = real_dims(a, da); s != SERVO_OK) return s;
        if (const int32_t s = real_dims(b, db); s != SERVO_OK) return s;
        const std::int64_t n = da.count();
        // Only the counts must agree, not the shapes: a 1 x 6 and a 2 x 3 matrix can be
        // correlated, value by value in row order.
        if (n != db.count() || n < 2) return SERVO_SIZE;
        double ma = 0.0, mb = 0.0;
        for (std::int64_t i = 0; i < n; ++i) {
            ma += values(a)[i];
            mb += values(b)[i];
        }
        ma /= static_cast<double>(n);
        mb /= static_cast<double>(n);
        double sab = 0.0, saa = 0.0, sbb = 0.0;
        for (std::int64_t i = 0; i < n; ++i) {
            const double x = values(a)[i] - ma, y = values(b)[i] - mb;
            sab += x * y;
            saa += x * x;
            sbb += y * y;
        }
        // A constant input has no spread, and the division below would be by zero.
        if (saa == 0.0 || sbb == 0.0) return SERVO_NO_RESULT;
        // Plain sums are enough, because the factor 1 / n would cancel between numerator and root.
        return write_all_finite(out, 1, 1, {sab / std::sqrt(saa * sbb)});
    });
}

SERVO_API int32_t mulr(double* out, const double* a, const double* b) {
    return guarded([&]() -> int32_t {
        Dims da, db;
        if (const int32_t s = real_dims(a, da); s != SERVO_OK) return s;
        if (const int32_t s = real_dims(b, db); s != SERVO_OK) return s;
        // The shapes themselves must match here, unlike in correl, where equal counts do.
        if (da.rows != db.rows || da.cols != db.cols) return SERVO_SIZE;
        std::vector<double> v(static_cast<std::size_t>(da.count()));
        for (std::size_t i = 0; i < v.size(); ++i) v[i] = values(a)[i] * values(b)[i];
        return write_all_finite(out, da.rows, da.cols, v);
    });
}

SERVO_API int32_t Msign(double* out, const double* a) {
    return guarded([&]() -> int32_t {
        Dims d;
        if (const int32_t s = real_dims(a, d); s != SERVO_OK) return s;
        double* to = begin_result(out, d.rows, d.cols);
        for (std::int64_t i = 0; i < d.count(); ++i) {
            const double x = values(a)[i];
            // A NaN fails both comparisons and gives 0.
            to[i] = x > 0.0 ? 1.0 : (x < 0.0 ? -1.0 : 0.0);
        }
        return SERVO_OK;
    });
}

SERVO_API int32_t Mdiff(double* out, const double* a, int32_t k) {
    return guarded([&]() -> int32_t {
        Dims d;
        if (const int32_t s = real_dims(a, d); s != SERVO_OK) return s;
        // k must stay below the column count so that at least one column is left.
        if (k < 1 || k >= d.cols) return SERVO_PARAMETER;
        const int width = d.cols - k;
        std::vector<double> row(static_cast<std::size_t>(d.cols));
        double* to = begin_result(out, d.rows, width);
        for (int r = 0; r < d.rows; ++r) {
            // The passes work on a copy of the row, which keeps the caller's input intact.
            std::copy_n(values(a) + static_cast<std::size_t>(r) * d.cols, d.cols, row.begin());
            for (int pass = 1; pass <= k; ++pass) {
                // Going left to right is what allows the overwriting, as row[j] is not read again
                // in the same pass. With k = 2, the row 1, 4, 9, 16 becomes 3, 5, 7 and then 2, 2.
                for (int j = 0; j < d.cols - pass; ++j) row[j] = row[j + 1] - row[j];
            }
            // Only the first width entries are differences of order k; those behind them are left
            // over from earlier passes.
            to = std::copy_n(row.begin(), width, to);
        }
        return SERVO_OK;
    });
}

SERVO_API int32_t getRow(double* out, const double* a, int32_t i, int32_t j) {
    return guarded([&]() -> int32_t {
        Dims d;
        if (const int32_t s = real_dims(a, d); s != SERVO_OK) return s;
        if (!valid_range(i, j, d.rows)) return SERVO_PARAMETER;
        copy_rows(begin_result(out, j - i + 1, d.cols), a, d.cols, i, j);
        return SERVO_OK;
    });
}

SERVO_API int32_t getColumn(double* out, const double* a, int32_t i, int32_t j) {
    return guarded([&]() -> int32_t {
        Dims d;
        if (const int32_t s = real_dims(a, d); s != SERVO_OK) return s;
        if (!valid_range(i, j, d.cols)) return SERVO_PARAMETER;
        double* to = begin_result(out, d.rows, j - i + 1);
        for (int r = 0; r < d.rows; ++r) {
            const double* from = values(a) + static_cast<std::size_t>(r) * d.cols;
            // The + 1 makes column j part of the copy: i = 1 and j = 2 take two values from each
            // row.
            to = std::copy(from + i, from + j + 1, to);
        }
        return SERVO_OK;
    });
}

SERVO_API int32_t apndRow(double* out, const double* a, const double* b, int32_t i, int32_t j) {
    return guarded([&]() -> int32_t {
        Dims da, db;
        if (const int32_t s = real_dims(a, da); s != SERVO_OK) return s;
        if (const int32_t s = real_dims(b, db); s != SERVO_OK) return s;
        if (da.cols != db.cols) return SERVO_SIZE;
        if (!valid_range(i, j, db.rows)) return SERVO_PARAMETER;
        double* to = begin_result(out, da.rows + (j - i + 1), da.cols);
        // Storage is row by row, so b's rows simply follow a's, from the position copy_rows
        // returns.
        to = copy_rows(to, a, da.cols, 0, da.rows - 1);
        copy_rows(to, b, db.cols, i, j);
        return SERVO_OK;
    });
}

SERVO_API int32_t apndColumn(double* out, const double* a, const double* b, int32_t i, int32_t j) {
    return guarded([&]() -> int32_t {
        Dims da, db;
        if (const int32_t s = real_dims(a, da); s != SERVO_OK) return s;
        if (const int32_t s = real_dims(b, db); s != SERVO_OK) return s;
        if (da.rows != db.rows) return SERVO_SIZE;
        if (!valid_range(i, j, db.cols)) return SERVO_PARAMETER;
        double* to = begin_result(out, da.rows, da.cols + (j - i + 1));
        // New columns have to be interleaved row by row. With a's row (1, 2), b's row (5, 6, 7)
        // and i = j = 1, the output row is (1, 2, 6).
        for (int r = 0; r < da.rows; ++r) {
            const double* fromA = values(a) + static_cast<std::size_t>(r) * da.cols;
            const double* fromB = values(b) + static_cast<std::size_t>(r) * db.cols;
            to = std::copy(fromA, fromA + da.cols, to);
            to = std::copy(fromB + i, fromB + j + 1, to);
        }
        return SERVO_OK;
    });
}

// This stub and the two after it keep their names available to a lookup; they report the status
// without touching any array.
SERVO_API int32_t zfz(double*, const double*, double, int32_t) { return SERVO_NOT_PROVIDED; }

SERVO_API int32_t pzcl(double*, double*, const double*, const double*, double) { return SERVO_NOT_PROVIDED; }

SERVO_API int32_t jcff(double*, const double*, const double*) { return SERVO_NOT_PROVIDED; }
