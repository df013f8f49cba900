// plugin_libs/freq_response/tests/crossover_cases.h
// Hand-made open loops with several crossings of 0 dB and anti-resonances
// of several depths, and the crossover the velocity-loop procedures report
// for each: the highest crossing below the first anti-resonance deeper than
// the threshold, else the first crossing. Shared by BodeScan's and
// SpeedGain's tests, which make the same choice.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "matwrap/matrix.h"
#include "platform/paths.h"
#include "plugin_libs/freq_response/tests/engine_support.h"

namespace freqrsps_test {

constexpr double kCrossoverThreshold = -15.0;  // dB, the anti-resonance depth that counts

struct CrossoverCase {
    const char* name;
    std::vector<std::pair<double, double>> gains;  // corners: frequency [Hz], gain [dB]
    double threshold;
    double crossover;                              // Hz, the corners' straight lines read at 0 dB
};

// The phase of every case: a straight line in log frequency from -95 deg at
// 10 Hz to -200 at 2,250 Hz, so that each crossing has its own margin.
inline double case_phase(double f) { return -95.0 - 105.0 * std::log(f / 10.0) / std::log(225.0); }

inline CMatrix case_response(const CrossoverCase& c) {
    std::vector<Corner> corners;
    for (const auto& [f, gain] : c.gains) corners.push_back({f, gain, case_phase(f)});
    CMatrix m = piecewise_response(log_frequencies(10.0, 2250.0, 400), corners);
    // The phase itself along the line, not between the corners.
    for (int i = 0; i < m.Col(); ++i) m[2][i] = case_phase(m[0][i]);
    return m;
}

inline const std::vector<CrossoverCase>& crossover_cases() {
    static const std::vector<CrossoverCase> cases = {
        // Crossings at 63.2, 117.6, 141.4, 526.6 and 648 Hz; a shallow anti-resonance at
        // 100 Hz (-8 dB), a deep one at 250 Hz (-30 dB): the highest crossing below 250 Hz.
        {"HighestCrossingBelowTheDeepAntiResonance",
         {{10, 20}, {50, 5}, {80, -5}, {100, -8}, {125, 3}, {160, -3}, {250, -30}, {600, 5}, {700, -5}, {2250, -40}},
         kCrossoverThreshold, 141.42},
        // The same with no anti-resonance below the threshold: the first crossing.
        {"NoDeepAntiResonanceKeepsTheFirstCrossing",
         {{10, 20}, {50, 5}, {80, -5}, {100, -8}, {125, 3}, {160, -3}, {250, -30}, {600, 5}, {700, -5}, {2250, -40}},
         -35.0, 63.25},
        // The deep anti-resonance (20 Hz) lies below every crossing: the first crossing stays.
        {"NoCrossingBelowTheDeepAntiResonance", {{10, -5}, {20, -30}, {60, 8}, {100, -10}, {2250, -40}},
         kCrossoverThreshold, 47.61},
        // Deep anti-resonances at 150 and 500 Hz: only the first counts (crossings at 63.2,
        // 271.7, 346.4, 828.6 and 995 Hz).
        {"OnlyTheFirstDeepAntiResonanceCounts",
         {{10, 20}, {50, 5}, {80, -5}, {150, -30}, {300, 5}, {400, -5}, {500, -32}, {900, 5}, {1100, -5}, {2250, -40}},
         kCrossoverThreshold, 63.25},
    };
    return cases;
}

// Tests of a procedure's choice: the engine's numerical library is found
// in the program folder.
class CrossoverChoice : public ::testing::TestWithParam<CrossoverCase> {
protected:
    void SetUp() override { platform::fs::set_program_dir_override(AXIOTUNE_DIST_DIR); }
    void TearDown() override { platform::fs::set_program_dir_override(""); }
};

// Hands a procedure (BodeScan's, the velocity-loop tuning's) the case's
// loop as its engine's last measurement, reads the features as the procedure
// does and checks the crossover and phase margin it reports.
template <typename Procedure> void expect_crossover_choice(Procedure& procedure, const CrossoverCase& c) {
    Engine engine;
    engine.SetOpen(case_response(c));
    engine.SetClosed(case_response(c));
    static_cast<freqrsps::CFreqRsps&>(procedure.m_FreqRsps) = engine;
    procedure.m_mClosed = engine.GetClosedLoop();
    ASSERT_EQ(procedure.GetResponseFeatures(), 0);
    EXPECT_NEAR(procedure.m_mCrossovers[0][0], c.crossover, c.crossover * 0.01);
    EXPECT_NEAR(procedure.m_mPhaseMargins[0][0], 180.0 + case_phase(c.crossover), 1.0);
}

inline std::string crossover_case_name(const ::testing::TestParamInfo<CrossoverCase>& info) { return info.param.name; }

}  // namespace freqrsps_test
