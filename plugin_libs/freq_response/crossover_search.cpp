// plugin_libs/freq_response/crossover_search.cpp
#include "plugin_libs/freq_response/crossover_search.h"

#include <cfloat>

#include "plugin_libs/freq_response/engine_log.h"

namespace freqrsps {

// Row 0 of the lists holds frequencies and row 1 of antiResonances the gains. With crossings at
// 20, 50, 120 and 300 Hz and a deep anti-resonance at 200 Hz, 120 Hz and its margin replace column
// 0; the other columns stay as they were.
void MoveCrossoverBelowAntiResonance(const CMatrix& antiResonances, const CMatrix& closed, double threshold,
                                     CrossoverKeep keep, CMatrix* crossovers, CMatrix* phaseMargins) {
    CMatrix& cross = *crossovers;
    CMatrix& margins = *phaseMargins;
    const bool closedMeasured = closed.Row() > 0 && closed.Col() > 0;
    double best = -DBL_MAX;
    double bestMargin = 0.0;
    bool anyBelow = false;
    for (int i = 0; i < antiResonances.Col(); ++i) {
        const double fa = antiResonances[0][i], gain = antiResonances[1][i];
        // Written as a negation so that a gain that is not a number is also skipped.
        if (!(gain < threshold)) {
            LogResult(kLogInfo, Utf8(u8"%d番目の反共振点(=%5.2f)は反共振ピーク値が閾値(=%5.2f)を超えています."), i, gain,
                      threshold);
            continue;
        }
        anyBelow = true;
        LogResult(kLogInfo, Utf8(u8"%d番目の反共振点(=%5.2f)が反共振ピーク値が閾値(=%5.2f)を下回っています."), i, gain,
                  threshold);
        LogCall(Utf8(u8"反共振ピークの直前の交差周波数を検索します."));
        // Forgetting the last choice lets a later anti-resonance at a lower frequency pick a lower
        // crossing; HighestSoFar keeps it as a floor.
        if (keep == CrossoverKeep::HighestBelowEach) best = -DBL_MAX;
        bool found = false;
        for (int j = 0; j < cross.Col(); ++j) {
            const double c = cross[0][j];
            // Stopping here relies on the crossings being listed in ascending frequency.
            if (c > fa) {
                LogResult(kLogInfo, Utf8(u8"%d番目の交差周波数(=%5.2f)が反共振ピーク周波数(=%5.2f)より大きいです."), j, c, fa);
                break;
            }
            // A crossing at the anti-resonance itself is passed over.
            if (c < fa) {
                LogResult(kLogInfo, Utf8(u8"%d番目の交差周波数(=%5.2f)が反共振ピーク周波数(=%5.2f)より小さいです."), j, c, fa);
                // A crossing without a margin column is not kept, so frequency and margin stay a
                // pair.
                if (c > best && j < margins.Col()) {
                    best = c;
                    bestMargin = margins[0][j];
                    found = true;
                }
            }
        }
        LogEnd();
        // Without a new choice column 0 keeps what it held.
        if (found) {
            cross[0][0] = best;
            margins[0][0] = bestMargin;
        }
        // Every anti-resonance inside the measured band ends the search.
        if (closedMeasured && closed[0][0] < fa) break;
    }
    if (!anyBelow) {
        LogResult(kLogWarning,
                  Utf8(u8"すべての反共振点が反共振ピーク値(=%5.2f)を上回っています.最初のゼロクロス点をクロス周波数にします."),
                  threshold);
    }
}

}  // namespace freqrsps
