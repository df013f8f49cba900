// drivemath/resonance.h
#pragma once
#include "drivemath/flat_matrix.h"

// Anti-resonance / resonance pairs on a gain curve (a valley followed by a
// peak) and the phase repair that rests on them.
namespace drivemath {

struct ResonancePairs {
    // Positions are indices into the flat rows (element index + 2).
    std::vector<double> peak_positions, peak_frequencies;
    std::vector<double> valley_positions, valley_frequencies;
};

constexpr int kMaxResonancePairs = 150;

// Scans the gain row up to limit_hz (further while a valley waits for its
// peak) and raises limit_hz to 1.2 times the last resonance found above it.
int find_resonance_pairs(ResonancePairs& pairs, double& limit_hz, const double* gain,
                         const double* frequency);
// The same scan over a band (Hz): from its lower edge, up to its upper edge.
int find_resonance_pairs_in_band(ResonancePairs& pairs, double lower_hz, double upper_hz,
                                 const double* gain, const double* frequency);
// The main pair of a 3 x n response (gain, phase, frequency), in rad/s; both 0
// when there is none.
int select_main_resonance(double& resonance, double& anti_resonance, const double* response);
// Adds a turn behind a pair across which the phase slipped by one, then takes
// a turn off every point above 135 degrees. The phase row is changed in place.
int correct_resonance_phase(const double* gain, double* phase, const double* frequency,
                            double limit_hz);

}  // namespace drivemath
