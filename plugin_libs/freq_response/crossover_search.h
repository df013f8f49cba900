// plugin_libs/freq_response/crossover_search.h
#pragma once
#include "matwrap/matrix.h"

namespace freqrsps {

// Which crossing of 0 dB below a deep anti-resonance the search keeps. The
// velocity-loop tuning and BodeScan walk the anti-resonances and the crossings
// alike, but are defined to keep a different one; the two only part when the
// walk goes past a deep anti-resonance (one below the measured band).
enum class CrossoverKeep {
    // The velocity-loop tuning: at each deep anti-resonance the highest
    // crossing below it, whatever an earlier one kept.
    HighestBelowEach,
    // BodeScan: the highest crossing met below any deep anti-resonance so
    // far; an equal one later does not replace it.
    HighestSoFar,
};

// The engine reports the first crossing of 0 dB as the crossover (column 0 of
// crossovers and phaseMargins). Walks the anti-resonances in order and, at
// each one whose gain lies strictly below threshold, writes the crossing kept
// below it and its phase margin over column 0; stops after the first deep
// anti-resonance inside the closed loop's band. Logs each step; the caller
// logs the line that opens the search.
void MoveCrossoverBelowAntiResonance(const CMatrix& antiResonances, const CMatrix& closed, double threshold,
                                     CrossoverKeep keep, CMatrix* crossovers, CMatrix* phaseMargins);

}  // namespace freqrsps
