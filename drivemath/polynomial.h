// drivemath/polynomial.h
#pragma once
#include "drivemath/flat_matrix.h"

// Polynomials (coefficient rows, highest power first) and transfer functions.
namespace drivemath {

// Both strip the leading zeros of their coefficient rows and rewrite a column
// vector x as a row, in the caller's arrays.
int evaluate_polynomial(Matrix& out, double* coefficients, double* x);
int evaluate_rational(Matrix& out, double* num, double* den, double* x);
int convolve(Matrix& out, const double* a, const double* b);
int filter_signal(Matrix& y, const double* b, const double* a, const double* x);
// untouched is set when both rows are empty: there is no system to write.
int tf_to_ss(Matrix& a, Matrix& b, Matrix& c, Matrix& d, bool& untouched, const double* num,
             const double* den);

// p holds n coefficients in ascending powers; multiplies them in place by the
// linear factor f = (f0, f1), that is f0 + f1 x, giving n + 1 coefficients
// (the header becomes (1, n + 1)). Fewer than two coefficients is status 3.
int poly_mul_linear(double* p, const double* f, int n);
// Bilinear transformation s = (2/T)(z - 1)/(z + 1) of num/den and its inverse;
// the results are normalised to a leading denominator coefficient of 1.
int tf_c2d(double* numd, double* dend, double t, const double* num, const double* den);
int tf_d2c(double* num, double* den, double t, const double* numd, const double* dend);

}  // namespace drivemath
