// drivemath/frequency_response.h
#pragma once
#include "drivemath/flat_matrix.h"

// Bode data: gain in dB, phase in degrees, angular frequency in rad/s.
namespace drivemath {

// The 3 x K Bode result of the complex values h at the frequencies w (their
// real parts), the phase made continuous in one pass.
int bode_result(Matrix& out, const Matrix& h, const View& w);
// One pass over the phase: a jump of more than half a turn between neighbours
// shifts that point and every later one by a turn.
void unwrap_jumps(double* phase, std::int64_t count);
// The phase row made continuous and kept near 0 below limit (rad/s); changed in place.
int unwrap_phase(double* phase, const double* frequency, double limit);

}  // namespace drivemath
