// drivemath/flat_matrix.h
#pragma once
#include <complex>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "drivemath/drivemath.h"

// Reading and building matrices in the flat form of the C interface, and the
// checks every function shares. Internal to libDriveMath.
namespace drivemath {

using cplx = std::complex<double>;

enum ShapeClass { kEmpty = 0, kScalar = 1, kRowVector = 2, kColumnVector = 3, kMatrix = 4 };

struct Dims {
    int rows = 0;
    int cols = 0;
    bool complex = false;
    std::int64_t count() const { return std::int64_t(rows) * cols; }
};

// A header count: truncated toward zero, saturated to int; NaN reads as 0.
int read_count(double value);

int get_dims(const double* m, Dims& dims);
int get_shape(const double* m, Dims& dims, int& shape);
// A real row vector (class 2), else status 10.
int real_row_vector(const double* m, Dims& d);
int as_row_vector(double* v, Dims& dims);
int strip_leading_zeros(double* v, Dims& dims);
// A single-input single-output system: order n on success. square_status is
// the status of a non-square A (4 here, 2 for the conversions).
int check_siso_ss(const double* a, const double* b, const double* c, const double* d, int& n,
                  int square_status = DRIVEMATH_SIZE);

// Read-only view of a flat matrix whose header has been checked.
class View {
public:
    View() = default;
    View(const double* data, const Dims& dims) : p_(data), d_(dims) {}
    int rows() const { return d_.rows; }
    int cols() const { return d_.cols; }
    bool is_complex() const { return d_.complex; }
    std::int64_t count() const { return d_.count(); }
    double re(std::int64_t k) const { return p_[2 + k]; }
    double im(std::int64_t k) const { return d_.complex ? p_[2 + d_.count() + k] : 0.0; }
    cplx at(std::int64_t k) const { return {re(k), im(k)}; }
    cplx at(int i, int j) const { return at(std::int64_t(i) * d_.cols + j); }
    double re(int i, int j) const { return re(std::int64_t(i) * d_.cols + j); }
    const double* data() const { return p_; }
    const Dims& dims() const { return d_; }

private:
    const double* p_ = nullptr;
    Dims d_;
};

// An owned flat matrix, the form results are built in before they are written out.
class Matrix {
public:
    Matrix() : Matrix(0, 0, false) {}
    Matrix(int rows, int cols, bool complex);
    static Matrix copy_of(const View& v);

    int rows() const { return rows_; }
    int cols() const { return cols_; }
    bool is_complex() const { return complex_; }
    std::int64_t count() const { return std::int64_t(rows_) * cols_; }
    View view() const { return View(v_.data(), Dims{rows_, cols_, complex_}); }

    double& re(std::int64_t k) { return v_[2 + k]; }
    double re(std::int64_t k) const { return v_[2 + k]; }
    double& re(int i, int j) { return re(std::int64_t(i) * cols_ + j); }
    double re(int i, int j) const { return re(std::int64_t(i) * cols_ + j); }
    // Imaginary part; only for a complex matrix.
    double& im(std::int64_t k) { return v_[2 + count() + k]; }
    cplx at(std::int64_t k) const { return {v_[2 + k], complex_ ? v_[2 + count() + k] : 0.0}; }
    cplx at(int i, int j) const { return at(std::int64_t(i) * cols_ + j); }
    void set(std::int64_t k, cplx value);  // the imaginary part is dropped for a real matrix
    void set(int i, int j, cplx value) { set(std::int64_t(i) * cols_ + j, value); }

    const double* data() const { return v_.data(); }
    double* data() { return v_.data(); }
    std::size_t size() const { return v_.size(); }
    bool all_finite() const;
    void write_to(double* out) const;

private:
    std::vector<double> v_;
    int rows_;
    int cols_;
    bool complex_;
};

Matrix new_scalar(double re, double im);
Matrix filled_matrix(int rows, int cols, double re, double im);
Matrix diag_matrix(int rows, int cols, double re, double im);
// (a + bi) / (c + di) by scaling; false when c = d = 0.
bool complex_div(double a, double b, double c, double d, cplx& result);
double complex_abs(double re, double im);
double complex_arg(double re, double im);
int abs_matrix(const double* m, Matrix& out);
int arg_matrix(const double* m, Matrix& out);
std::vector<double> to_col_major(const View& m);
std::vector<cplx> to_col_major_complex(const View& m);
Matrix from_col_major(const double* values, int rows, int cols);
int remove_mean(Matrix& out, const double* x);

}  // namespace drivemath
