// drivemath/arx.h
#pragma once
#include "drivemath/flat_matrix.h"

// Least-squares ARX identification of a sampled input/output pair.
namespace drivemath {

// The model y(k) + a1 y(k-1) + ... = b1 u(k) + b2 u(k-1) + ... as a 2 x (g + 1)
// transfer function, g = max(na, nb - 1): numerator above denominator.
int arx_model(Matrix& out, const double* y, const double* u, int na, int nb);

}  // namespace drivemath
