// drivemath/matrix_ops.h
#pragma once
#include "drivemath/flat_matrix.h"

// The core matrix operations, built into owned matrices so that the other
// families can compose them; the exports of the same names write them out.
namespace drivemath {

int eye_matrix(Matrix& out, int rows, int cols);
int copy_matrix(Matrix& out, const double* in);
int transpose_matrix(Matrix& out, const double* in);
int add_matrices(Matrix& out, const double* a, const double* b);
int sub_matrices(Matrix& out, const double* a, const double* b);
int mult_matrices(Matrix& out, const double* a, const double* b);
// Rows of a real matrix of exactly `rows` rows, each as a 1 x n matrix.
int split_rows(const double* in, int rows, Matrix* parts);
int logspace_row(Matrix& out, double a, double b, int n);
// Scales every element by a real factor.
Matrix scaled(const Matrix& m, double factor);

}  // namespace drivemath
