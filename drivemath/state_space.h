// drivemath/state_space.h
#pragma once
#include "drivemath/flat_matrix.h"

// Single-input single-output systems in state space: A (n x n), B (n x 1),
// C (1 x n), D (1 x 1), all real.
namespace drivemath {

struct StateSpace {
    Matrix a, b, c, d;
};

// Bilinear (Tustin) conversion with T in the output matrix C; and its inverse.
int continuous_to_discrete(StateSpace& out, const double* a, const double* b, const double* c,
                           const double* d, double t);
int discrete_to_continuous(StateSpace& out, const double* a, const double* b, const double* c,
                           const double* d, double t);
// Real modal form: 1 x 1 blocks for real eigenvalues, 2 x 2 blocks (s, w; -w, s)
// for conjugate pairs; q_inverse is the inverse of the transformation.
int ss_modal(StateSpace& out, Matrix& q_inverse, const double* a, const double* b,
             const double* c, const double* d);
// System 1 followed by system 2; the states of system 2 come first.
int ss_series(StateSpace& out, const double* a1, const double* b1, const double* c1,
              const double* d1, const double* a2, const double* b2, const double* c2,
              const double* d2);
// C (sI - A)^-1 B + D at the points of the complex row s.
int ss_freq_resp(Matrix& out, const double* a, const double* b, const double* c, const double* d,
                 const double* s);
int ss_bode_result(Matrix& out, const double* a, const double* b, const double* c,
                   const double* d, const double* w);
int ss_dbode_result(Matrix& out, const double* a, const double* b, const double* c,
                    const double* d, double t, const double* w);

}  // namespace drivemath
