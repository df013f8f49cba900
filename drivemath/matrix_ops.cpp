// drivemath/matrix_ops.cpp
#include "drivemath/matrix_ops.h"

#include <algorithm>
#include <cmath>

#include "drivemath/entry.h"

namespace drivemath {

// The result may be rectangular, with ones on the main diagonal. Negative counts are refused here,
// although zeros takes a pair of them as a complex matrix.
int eye_matrix(Matrix& out, int rows, int cols) {
    if (rows <= 0 || cols <= 0) {
        return DRIVEMATH_SIZE;
    }
    out = diag_matrix(rows, cols, 1.0, 0.0);
    return DRIVEMATH_OK;
}

int copy_matrix(Matrix& out, const double* in) {
    Dims d;
    if (const int status = get_dims(in, d); status != DRIVEMATH_OK) {
        return status;
    }
    out = Matrix::copy_of(View(in, d));
    return DRIVEMATH_OK;
}

// A plain transpose: complex elements are moved without being conjugated.
int transpose_matrix(Matrix& out, const double* in) {
    Dims d;
    if (const int status = get_dims(in, d); status != DRIVEMATH_OK) {
        return status;
    }
    const View v(in, d);
    out = Matrix(d.cols, d.rows, d.complex);
    for (int i = 0; i < d.rows; ++i) {
        for (int j = 0; j < d.cols; ++j) {
            out.set(j, i, v.at(i, j));
        }
    }
    return DRIVEMATH_OK;
}

namespace {

// Computes a + sign * b, so that one routine serves both addition and subtraction. The result is
// complex as soon as either operand is.
int element_wise(Matrix& out, const double* a, const double* b, double sign) {
    Dims da, db;
    if (const int status = get_dims(a, da); status != DRIVEMATH_OK) {
        return status;
    }
    if (const int status = get_dims(b, db); status != DRIVEMATH_OK) {
        return status;
    }
    const View va(a, da);
    const View vb(b, db);
    // Equal shapes are tested first. Two scalars therefore end here, and the expanded scalars
    // below reach this branch on their second pass, so the recursion goes one level deep.
    if (da.rows == db.rows && da.cols == db.cols) {
        out = Matrix(da.rows, da.cols, da.complex || db.complex);
        // With equal shapes, one running index reaches matching elements in both operands.
        for (std::int64_t k = 0; k < da.count(); ++k) {
            out.set(k, va.at(k) + sign * vb.at(k));
        }
        return DRIVEMATH_OK;
    }
    // A scalar on either side acts on every element of the other operand.
    if (da.rows == 1 && da.cols == 1) {
        // The scalar is spread over the shape of b and stays on the left, which matters for
        // subtraction: 5 minus {1, 2} gives {4, 3}.
        const Matrix filled = filled_matrix(db.rows, db.cols, va.re(0), va.im(0));
        return element_wise(out, filled.data(), b, sign);
    }
    if (db.rows == 1 && db.cols == 1) {
        const Matrix filled = filled_matrix(da.rows, da.cols, vb.re(0), vb.im(0));
        return element_wise(out, a, filled.data(), sign);
    }
    return DRIVEMATH_SIZE;
}

}  // namespace

int add_matrices(Matrix& out, const double* a, const double* b) {
    return element_wise(out, a, b, 1.0);
}

int sub_matrices(Matrix& out, const double* a, const double* b) {
    return element_wise(out, a, b, -1.0);
}

// Forms the ordinary matrix product when the inner dimensions agree, and otherwise accepts a 1 x 1
// operand on either side as a scalar.
int mult_matrices(Matrix& out, const double* a, const double* b) {
    Dims da, db;
    if (const int status = get_dims(a, da); status != DRIVEMATH_OK) {
        return status;
    }
    if (const int status = get_dims(b, db); status != DRIVEMATH_OK) {
        return status;
    }
    const View va(a, da);
    const View vb(b, db);
    // Comes before the scalar cases, so a 1 x 1 matrix times a row is already handled here as a
    // normal product.
    if (da.cols == db.rows) {
        out = Matrix(da.rows, db.cols, da.complex || db.complex);
        for (int i = 0; i < da.rows; ++i) {
            for (int j = 0; j < db.cols; ++j) {
                // The sum is kept complex even for real operands, so one loop serves both kinds.
                cplx sum = 0.0;
                for (int k = 0; k < da.cols; ++k) {
                    sum += va.at(i, k) * vb.at(k, j);
                }
                out.set(i, j, sum);
            }
        }
        return DRIVEMATH_OK;
    }
    if (da.rows == 1 && da.cols == 1) {
        // The scalar becomes a square diagonal matrix sized to fit the rows of b: 2 times a 3 x 2
        // matrix is done as a 3 x 3 diagonal times b. The dimensions then agree, so the second
        // call takes the branch above.
        const Matrix diag = diag_matrix(db.rows, db.rows, va.re(0), va.im(0));
        return mult_matrices(out, diag.data(), b);
    }
    if (db.rows == 1 && db.cols == 1) {
        // On the right the diagonal has to match the columns of a instead.
        const Matrix diag = diag_matrix(da.cols, da.cols, vb.re(0), vb.im(0));
        return mult_matrices(out, a, diag.data());
    }
    return DRIVEMATH_SIZE;
}

// Copies each row of a real matrix into its own 1 x n matrix. parts must have room for as many
// matrices as rows says, and the input must have exactly that many rows.
int split_rows(const double* in, int rows, Matrix* parts) {
    Dims d;
    if (const int status = get_dims(in, d); status != DRIVEMATH_OK) {
        return status;
    }
    if (d.complex || d.rows != rows) {
        return DRIVEMATH_SIZE;
    }
    const View v(in, d);
    for (int i = 0; i < rows; ++i) {
        parts[i] = Matrix(1, d.cols, false);
        for (int j = 0; j < d.cols; ++j) {
            parts[i].re(j) = v.re(i, j);
        }
    }
    return DRIVEMATH_OK;
}

// Spaces the exponents evenly, so neighbouring values have a constant ratio. a = 0, b = 2 and n =
// 3 give 1, 10 and 100; b below a gives a falling row. Overflow is not tested here but in
// logspace.
int logspace_row(Matrix& out, double a, double b, int n) {
    // Two points are the minimum because the step divides by n - 1.
    if (n < 2) {
        return DRIVEMATH_TOO_FEW_POINTS;
    }
    out = Matrix(1, n, false);
    const double step = (b - a) / double(n - 1);
    for (int i = 0; i < n; ++i) {
        // Each exponent is computed from a directly; adding the step repeatedly would let rounding
        // errors build up along the row.
        out.re(i) = std::pow(10.0, a + double(i) * step);
    }
    return DRIVEMATH_OK;
}

Matrix scaled(const Matrix& m, double factor) {
    // Starting from a copy gives the result the same shape and the same real or complex kind as m.
    Matrix out = m;
    for (std::int64_t k = 0; k < m.count(); ++k) {
        out.set(k, m.at(k) * factor);
    }
    return out;
}

}  // namespace drivemath

using namespace drivemath;

int32_t versiondll(double* out) {
    *out = -1.0703;
    return DRIVEMATH_OK;
}

// Clears a matrix in the caller's buffer. Two positive counts mean a real matrix and two negative
// ones a complex matrix, so out needs room for the header plus one or two doubles per element.
int32_t zeros(FlatMatrix* out, int32_t rows, int32_t cols) {
    // The header is written even when the counts are refused.
    out[0] = double(rows);
    out[1] = double(cols);
    if (rows == 0) {
        return DRIVEMATH_SIZE;
    }
    // The product is positive only when both counts have the same sign, so this also refuses cols
    // == 0. Widening to 64 bits first keeps large counts from overflowing.
    if (std::int64_t(rows) * cols <= 0) {
        return DRIVEMATH_OPPOSITE_SIGNS;
    }
    // Counts of -2 and -3 multiply to 6 elements, each with a real and an imaginary part, so 12
    // doubles are cleared; 2 and 3 clear 6.
    const std::int64_t count = std::int64_t(rows) * cols * (rows < 0 ? 2 : 1);
    std::fill(out + 2, out + 2 + count, 0.0);
    return DRIVEMATH_OK;
}

int32_t eye(FlatMatrix* out, int32_t rows, int32_t cols) {
    return export_one(out, [&](Matrix& m) { return eye_matrix(m, rows, cols); });
}

int32_t copy(FlatMatrix* out, const FlatMatrix* in) {
    return export_one(out, [&](Matrix& m) { return copy_matrix(m, in); });
}

int32_t transpose(FlatMatrix* out, const FlatMatrix* in) {
    return export_one(out, [&](Matrix& m) { return transpose_matrix(m, in); });
}

int32_t add(FlatMatrix* out, const FlatMatrix* a, const FlatMatrix* b) {
    return export_one(out, [&](Matrix& m) { return add_matrices(m, a, b); });
}

int32_t sub(FlatMatrix* out, const FlatMatrix* a, const FlatMatrix* b) {
    return export_one(out, [&](Matrix& m) { return sub_matrices(m, a, b); });
}

int32_t mult(FlatMatrix* out, const FlatMatrix* a, const FlatMatrix* b) {
    return export_one(out, [&](Matrix& m) { return mult_matrices(m, a, b); });
}

// Row 0 goes to num and row 1 to den. The rows are copied at full length, so zeros that pad the
// shorter polynomial stay in place.
int32_t divide_tf(const FlatMatrix* in, FlatMatrix* num, FlatMatrix* den) {
    return guarded([&] {
        Matrix rows[2];
        const int status = split_rows(in, 2, rows);
        return status != DRIVEMATH_OK ? status
                                      : write_results({{rows[0], num}, {rows[1], den}});
    });
}

// Splits a three-row result, such as the gain, phase and frequency of a Bode response, into
// separate rows; any other number of rows is a size error.
int32_t divide_freq(const FlatMatrix* in, FlatMatrix* row0, FlatMatrix* row1, FlatMatrix* row2) {
    return guarded([&] {
        Matrix rows[3];
        const int status = split_rows(in, 3, rows);
        return status != DRIVEMATH_OK
                   ? status
                   : write_results({{rows[0], row0}, {rows[1], row1}, {rows[2], row2}});
    });
}

int32_t logspace(FlatMatrix* out, double a, double b, int32_t n) {
    return guarded([&] {
        Matrix m;
        const int status = logspace_row(m, a, b, n);
        // Must return before the finiteness test below, since m holds no row when n was refused.
        // An exponent such as 400 passes this point but overflows to infinity, which that test
        // then catches.
        if (status != DRIVEMATH_OK) {
            return status;
        }
        // Exponents that overflow are a parameter out of range, not a result.
        return m.all_finite() ? write_result(m, out) : DRIVEMATH_PARAMETER;
    });
}
