// drivemath/flat_matrix.cpp
#include "drivemath/flat_matrix.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

namespace drivemath {

// Reads, checks and builds matrices stored as one array of doubles: two header counts, then the
// real parts row by row, then, for a complex matrix, the imaginary parts in the same order.
// Negative counts mark a matrix as complex. Input passes through get_dims or get_shape, which turn
// the header into unsigned sizes plus a complex flag, and a View is laid over the array only after
// that check. Results are built in a Matrix, which owns its storage. The checks report through a
// status code, which must be tested before the outputs are used.
int read_count(double value) {
    if (std::isnan(value)) {
        return 0;
    }
    if (value >= double(INT_MAX)) {
        return INT_MAX;
    }
    if (value <= double(INT_MIN)) {
        return INT_MIN;
    }
    return int(value);
}

// Both counts must be nonzero and agree in sign. A zero row count gives the size status, while a
// zero column count is caught by the product test and gives the opposite-signs status. The header
// -2, -3 yields a complex 2 by 3 matrix.
int get_dims(const double* m, Dims& dims) {
    const int rows = read_count(m[0]);
    const int cols = read_count(m[1]);
    if (rows == 0) {
        return DRIVEMATH_SIZE;
    }
    // The product is taken in 64 bits because two large int counts would overflow int and spoil
    // the sign test.
    if (std::int64_t(rows) * cols <= 0) {
        return DRIVEMATH_OPPOSITE_SIGNS;
    }
    dims.complex = rows < 0;
    dims.rows = std::abs(rows);
    dims.cols = std::abs(cols);
    return DRIVEMATH_OK;
}

// Unlike get_dims, this accepts zero counts: 0 by 0 is kEmpty, while 0 by 3 falls through to
// kMatrix. A complex matrix gets the negated class, so the header -1, -4 gives -2, and a caller
// that compares with a positive class thereby refuses complex input too.
int get_shape(const double* m, Dims& dims, int& shape) {
    const int rows = read_count(m[0]);
    const int cols = read_count(m[1]);
    if (std::int64_t(rows) * cols < 0) {
        return DRIVEMATH_OPPOSITE_SIGNS;
    }
    dims.complex = rows < 0 || cols < 0;
    dims.rows = std::abs(rows);
    dims.cols = std::abs(cols);
    if (dims.rows == 0 && dims.cols == 0) {
        shape = kEmpty;
    } else if (dims.rows == 1 && dims.cols == 1) {
        shape = kScalar;
    } else if (dims.rows == 1 && dims.cols > 1) {
        shape = kRowVector;
    } else if (dims.cols == 1 && dims.rows > 1) {
        shape = kColumnVector;
    } else {
        shape = kMatrix;
    }
    if (dims.complex) {
        shape = -shape;
    }
    return DRIVEMATH_OK;
}

// A 1 by 1 matrix is kScalar and is refused, so a row that passes has at least two elements.
int real_row_vector(const double* m, Dims& d) {
    int shape = 0;
    if (const int status = get_shape(m, d, shape); status != DRIVEMATH_OK) {
        return status;
    }
    return shape == kRowVector ? DRIVEMATH_OK : DRIVEMATH_SHAPE_CLASS;
}

int as_row_vector(double* v, Dims& dims) {
    if (const int status = get_dims(v, dims); status != DRIVEMATH_OK) {
        return status;
    }
    if (dims.rows != 1 && dims.cols != 1) {
        return DRIVEMATH_NOT_VECTOR;
    }
    const int n = dims.rows * dims.cols;
    // A vector's elements lie in the same order as a row or as a column, so only the header in the
    // caller's array changes. A complex column with header -3, -1 becomes -1, -3.
    v[0] = dims.complex ? -1.0 : 1.0;
    v[1] = dims.complex ? -double(n) : double(n);
    dims.rows = 1;
    dims.cols = n;
    return DRIVEMATH_OK;
}

int strip_leading_zeros(double* v, Dims& dims) {
    if (const int status = as_row_vector(v, dims); status != DRIVEMATH_OK) {
        return status;
    }
    const int n = dims.cols;
    int lead = 0;
    // The last element is kept even when it is zero, so 0, 0, 0 shrinks to a single 0 and never to
    // an empty row. A complex element counts as zero only if both parts are.
    while (lead < n - 1 && v[2 + lead] == 0.0 && (!dims.complex || v[2 + n + lead] == 0.0)) {
        ++lead;
    }
    if (lead == 0) {
        return DRIVEMATH_OK;
    }
    const int kept = n - lead;
    // The real parts must move before the imaginary ones, whose new place overlaps the old end of
    // the real block. With n = 3 and lead = 1, the imaginary parts land at v + 4, where the third
    // real part was.
    std::copy(v + 2 + lead, v + 2 + n, v + 2);
    if (dims.complex) {
        std::copy(v + 2 + n + lead, v + 2 + 2 * n, v + 2 + kept);
    }
    dims.cols = kept;
    v[1] = dims.complex ? -double(kept) : double(kept);
    return DRIVEMATH_OK;
}

// The checks run in the order A, B, C, D, and the first failure decides the status. An order of 0
// is accepted when A, B and C are all 0 by 0; D must be a real scalar in every case. n is written
// only on success.
int check_siso_ss(const double* a, const double* b, const double* c, const double* d, int& n,
                  int square_status) {
    Dims da, db, dc, dd;
    int sa = 0, sb = 0, sc = 0, sd = 0;
    if (const int status = get_shape(a, da, sa); status != DRIVEMATH_OK) {
        return status;
    }
    if (!(sa == kEmpty || sa == kScalar || sa == kMatrix)) {
        return DRIVEMATH_SHAPE_CLASS;
    }
    if (da.rows != da.cols) {
        return square_status;
    }
    if (const int status = get_shape(b, db, sb); status != DRIVEMATH_OK) {
        return status;
    }
    if (!(sb == kEmpty || sb == kScalar || sb == kColumnVector)) {
        return DRIVEMATH_SHAPE_CLASS;
    }
    if (db.rows != da.rows) {
        return DRIVEMATH_SIZE;
    }
    if (const int status = get_shape(c, dc, sc); status != DRIVEMATH_OK) {
        return status;
    }
    if (!(sc == kEmpty || sc == kScalar || sc == kRowVector)) {
        return DRIVEMATH_SHAPE_CLASS;
    }
    if (dc.cols != da.cols) {
        return DRIVEMATH_SIZE;
    }
    if (const int status = get_shape(d, dd, sd); status != DRIVEMATH_OK) {
        return status;
    }
    if (sd != kScalar) {
        return DRIVEMATH_SHAPE_CLASS;
    }
    n = da.rows;
    return DRIVEMATH_OK;
}

// The sizes are multiplied as size_t so that large counts don't overflow int. Values start at
// zero, which diag_matrix relies on for its off-diagonal elements.
Matrix::Matrix(int rows, int cols, bool complex)
    : v_(2 + std::size_t(rows) * std::size_t(cols) * (complex ? 2 : 1), 0.0),
      rows_(rows),
      cols_(cols),
      complex_(complex) {
    v_[0] = complex ? -double(rows) : double(rows);
    v_[1] = complex ? -double(cols) : double(cols);
}

Matrix Matrix::copy_of(const View& v) {
    // The header is the matrix's own: counts as read, not as the caller wrote them.
    Matrix m(v.rows(), v.cols(), v.is_complex());
    std::copy(v.data() + 2, v.data() + m.size(), m.v_.begin() + 2);
    return m;
}

void Matrix::set(std::int64_t k, cplx value) {
    v_[2 + k] = value.real();
    if (complex_) {
        v_[2 + count() + k] = value.imag();
    }
}

bool Matrix::all_finite() const {
    return std::all_of(v_.begin(), v_.end(), [](double x) { return std::isfinite(x); });
}

void Matrix::write_to(double* out) const {
    std::copy(v_.begin(), v_.end(), out);
}

Matrix new_scalar(double re, double im) {
    Matrix m(1, 1, im != 0.0);
    m.set(0, {re, im});
    return m;
}

// The signs of rows and cols are ignored; only a nonzero im makes the result complex.
Matrix filled_matrix(int rows, int cols, double re, double im) {
    Matrix m(std::abs(rows), std::abs(cols), im != 0.0);
    for (std::int64_t k = 0; k < m.count(); ++k) {
        m.set(k, {re, im});
    }
    return m;
}

Matrix diag_matrix(int rows, int cols, double re, double im) {
    Matrix m(std::abs(rows), std::abs(cols), im != 0.0);
    for (int i = 0; i < std::min(m.rows(), m.cols()); ++i) {
        m.set(i, i, {re, im});
    }
    return m;
}

bool complex_div(double a, double b, double c, double d, cplx& result) {
    if (c == 0.0 && d == 0.0) {
        return false;
    }
    // Dividing by the larger of c and d keeps the ratio r within 1 in magnitude and avoids forming
    // c * c + d * d, which could overflow. For (1 + 2i) / (3 + 4i), r = 0.75 and q = 6.25, giving
    // 0.44 + 0.08i.
    if (std::fabs(c) >= std::fabs(d)) {
        const double r = d / c;
        const double q = c + d * r;
        result = {(a + b * r) / q, (b - a * r) / q};
    } else {
        const double r = c / d;
        const double q = c * r + d;
        result = {(a * r + b) / q, (b * r - a) / q};
    }
    return true;
}

double complex_abs(double re, double im) {
    if (im == 0.0) {
        return std::fabs(re);
    }
    const double x = std::fabs(re);
    const double y = std::fabs(im);
    const double larger = std::max(x, y);
    const double smaller = std::min(x, y);
    // Both parts being zero has already returned above, so this is not 0 / 0. For 3 and 4 the
    // ratio is 0.75 and the result 4 * 1.25 = 5.
    const double ratio = smaller / larger;
    return larger * std::sqrt(1.0 + ratio * ratio);
}

double complex_arg(double re, double im) {
    // With signed zeros atan2 can return pi or -pi, so the origin is given angle 0 explicitly.
    if (re == 0.0 && im == 0.0) {
        return 0.0;
    }
    return std::atan2(im, re);
}

namespace {
template <class F>
int map_matrix(const double* m, Matrix& out, F f) {
    Dims d;
    if (const int status = get_dims(m, d); status != DRIVEMATH_OK) {
        return status;
    }
    const View v(m, d);
    out = Matrix(d.rows, d.cols, false);
    for (std::int64_t k = 0; k < d.count(); ++k) {
        out.re(k) = f(v.re(k), v.im(k));
    }
    return DRIVEMATH_OK;
}
}  // namespace

int abs_matrix(const double* m, Matrix& out) {
    return map_matrix(m, out, complex_abs);
}

int arg_matrix(const double* m, Matrix& out) {
    return map_matrix(m, out, complex_arg);
}

std::vector<double> to_col_major(const View& m) {
    std::vector<double> a(static_cast<std::size_t>(m.count()));
    for (int i = 0; i < m.rows(); ++i) {
        for (int j = 0; j < m.cols(); ++j) {
            // The flat form runs along rows, this array down columns: in a 2 by 3 matrix, element
            // (1, 0) moves from index 3 to index 1.
            a[std::size_t(j) * m.rows() + i] = m.re(i, j);
        }
    }
    return a;
}

std::vector<cplx> to_col_major_complex(const View& m) {
    std::vector<cplx> a(static_cast<std::size_t>(m.count()));
    for (int i = 0; i < m.rows(); ++i) {
        for (int j = 0; j < m.cols(); ++j) {
            a[std::size_t(j) * m.rows() + i] = m.at(i, j);
        }
    }
    return a;
}

Matrix from_col_major(const double* values, int rows, int cols) {
    Matrix m(rows, cols, false);
    for (int i = 0; i < rows; ++i) {
        for (int j = 0; j < cols; ++j) {
            m.re(i, j) = values[std::size_t(j) * rows + i];
        }
    }
    return m;
}

int remove_mean(Matrix& out, const double* x) {
    Dims d;
    int shape = 0;
    if (const int status = get_shape(x, d, shape); status != DRIVEMATH_OK) {
        return status;
    }
    // Only real vectors pass, and these have at least two elements, so the mean never divides by
    // zero.
    if (shape != kRowVector && shape != kColumnVector) {
        return DRIVEMATH_SHAPE_CLASS;
    }
    const View v(x, d);
    const std::int64_t n = d.count();
    double sum = 0.0;
    for (std::int64_t k = 0; k < n; ++k) {
        sum += v.re(k);
    }
    const double mean = sum / double(n);
    out = Matrix(d.rows, d.cols, false);
    for (std::int64_t k = 0; k < n; ++k) {
        out.re(k) = v.re(k) - mean;
    }
    return DRIVEMATH_OK;
}

}  // namespace drivemath
