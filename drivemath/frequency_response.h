// drivemath/frequency_response.h
#pragma once
#include "drivemath/flat_matrix.h"

// Bode data: gain in dB, phase in degrees, angular frequency in rad/s.
namespace drivemath {

// The 3 x K Bode result of the complex values h at the frequencies w (their
// real parts), the phase made continuous in one pass.
int bode_result(Matrix& out, const Matrix& h, const View& w);
// bode2, dbode2 and bode into owned results; the first two rewrite w as a row
// and strip the leading zeros of num and den in the caller's arrays.
int continuous_bode(Matrix& out, double* num, double* den, double* w);
int discrete_bode(Matrix& out, double* num, double* den, double* w, double t);
int continuous_bode_band(Matrix& out, const double* num, const double* den, double a, double b,
                         int n);
// Two responses (gain, phase, frequency rows) in series, and in the loop
// H1 / (1 - sign H1 H2); the phase of the result made continuous.
int serial_synthesis(Matrix& gain, Matrix& phase, Matrix& frequency, const double* g1,
                     const double* p1, const double* f1, const double* g2, const double* p2,
                     const double* f2);
int feedback_synthesis(Matrix& gain, Matrix& phase, Matrix& frequency, const double* g1,
                       const double* p1, const double* f1, const double* g2, const double* p2,
                       const double* f2, int sign);
// One pass over the phase: a jump of more than half a turn between neighbours
// shifts that point and every later one by a turn.
void unwrap_jumps(double* phase, std::int64_t count);
// The phase row made continuous and kept near 0 below limit (rad/s); changed in place.
int unwrap_phase(double* phase, const double* frequency, double limit);

}  // namespace drivemath
