// drivemath/linalg.h
#pragma once
#include "drivemath/flat_matrix.h"

// Eigenvalues, polynomial roots and inverses, built into owned matrices.
namespace drivemath {

int eigenvalues(Matrix& values, const double* a);
int eigenvectors(Matrix& values, Matrix& left, Matrix& right, const double* a);
// Strips the leading zeros of the caller's coefficients in place.
int polynomial_roots(Matrix& out, double* coefficients);
int polynomial_of_roots(Matrix& out, const double* roots);
int inverse(Matrix& out, const double* a);
// out receives in (a vector of eigenvalues or roots) in ascending order of
// modulus; of two of equal modulus, the one with a negative imaginary part first.
int sort_by_modulus(const double* in, double* out);

}  // namespace drivemath
