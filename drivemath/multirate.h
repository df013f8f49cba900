// drivemath/multirate.h
#pragma once
#include "drivemath/flat_matrix.h"

// Frequency responses estimated from sampled records through ARX models.
namespace drivemath {

struct BandEstimate {
    Matrix gain, phase;  // 1 x n rows over the grid
};

// ARX(order, order) of the record pair, its response on the grid at period
// t, the phase repaired across resonance pairs below limit_hz.
int estimate_band(BandEstimate& out, const double* grid, const double* input,
                  const double* output, int order, double t, double limit_hz);

// Every `step`-th sample, from the first, of the record filtered by the
// half-band (step 2) or the quarter-band (step 4) decimation filter.
int decimated(Matrix& out, const double* record, int step);

// n grid points from 0.1 Hz up to top (rad/s), in rad/s.
int measurement_grid(Matrix& out, double top, int n);

// The 3 x n result of gain and phase rows over the grid.
Matrix response_of(const Matrix& gain, const Matrix& phase, const Matrix& grid);

// Checks of a record that must be 1 x length (or, with length 0, 1 x 512 or 1 x 1024).
int check_record(const double* record, int length);

// Position (element index + 2) of the last downward crossing of level from
// position 3 on; 0 when the gain never crosses it.
int last_crossing(const double* gain, int n, double level);

}  // namespace drivemath
