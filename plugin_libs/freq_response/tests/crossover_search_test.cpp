// The crossover search below deep anti-resonances on hand-made feature
// matrices: the walk past an anti-resonance below the measured band, and the
// one place where the velocity-loop tuning's rule and BodeScan's part.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "matwrap/matrix.h"
#include "plugin_libs/freq_response/crossover_search.h"

namespace {

using freqrsps::CrossoverKeep;

// One row per value, as the engine's features hold them.
CMatrix row_of(const std::vector<double>& values) {
    CMatrix m(1, static_cast<int>(values.size()));
    for (int i = 0; i < m.Col(); ++i) m[0][i] = values[i];
    return m;
}

// Anti-resonances: {frequency [Hz], gain [dB]} per column.
CMatrix anti_resonances(const std::vector<std::pair<double, double>>& points) {
    CMatrix m(2, static_cast<int>(points.size()));
    for (int i = 0; i < m.Col(); ++i) {
        m[0][i] = points[i].first;
        m[1][i] = points[i].second;
    }
    return m;
}

constexpr double kThreshold = -15.0;
constexpr double kBandStart = 100.0;  // Hz, the closed loop's first frequency

struct SearchCase {
    const char* name;
    std::vector<double> crossovers;
    std::vector<std::pair<double, double>> antiResonances;
    CrossoverKeep keep;
    double crossover, margin;  // column 0 after the search
};

class CrossoverSearch : public ::testing::TestWithParam<SearchCase> {};

TEST_P(CrossoverSearch, WritesTheKeptCrossingAndItsMarginOverTheFirst) {
    const SearchCase& c = GetParam();
    CMatrix crossovers = row_of(c.crossovers);
    std::vector<double> margins;
    for (std::size_t i = 0; i < c.crossovers.size(); ++i) margins.push_back(10.0 * static_cast<double>(i + 1));
    CMatrix phaseMargins = row_of(margins);
    freqrsps::MoveCrossoverBelowAntiResonance(anti_resonances(c.antiResonances), row_of({kBandStart, 200.0}),
                                              kThreshold, c.keep, &crossovers, &phaseMargins);
    EXPECT_DOUBLE_EQ(crossovers[0][0], c.crossover);
    EXPECT_DOUBLE_EQ(phaseMargins[0][0], c.margin);
}

// Crossings 50, 60, 80 and 200 Hz with margins 10, 20, 30 and 40 deg. A deep
// anti-resonance at 90 Hz lies below the band, so the walk goes on to the next.
INSTANTIATE_TEST_SUITE_P(
    HandMadeFeatures, CrossoverSearch,
    ::testing::Values(
        // Both rules: 80 Hz below 90, then the highest below 150 (80 again, its margin kept).
        SearchCase{"PastTheBandStartBelowEach", {50, 60, 80, 200}, {{90, -30}, {150, -30}},
                   CrossoverKeep::HighestBelowEach, 80, 30},
        SearchCase{"PastTheBandStartSoFar", {50, 60, 80, 200}, {{90, -30}, {150, -30}}, CrossoverKeep::HighestSoFar,
                   80, 30},
        // A shallow anti-resonance is passed over and a deep one inside the band ends the walk.
        SearchCase{"ShallowThenInsideTheBand", {50, 60, 80, 200}, {{55, -5}, {190, -30}, {70, -30}},
                   CrossoverKeep::HighestSoFar, 80, 30},
        // The next deep anti-resonance stands at the kept 80 Hz: the velocity-loop tuning
        // starts afresh and keeps 60 Hz below it, BodeScan keeps the higher 80 Hz.
        SearchCase{"AtTheKeptCrossingBelowEach", {50, 60, 80, 200}, {{90, -30}, {80, -30}},
                   CrossoverKeep::HighestBelowEach, 60, 20},
        SearchCase{"AtTheKeptCrossingSoFar", {50, 60, 80, 200}, {{90, -30}, {80, -30}}, CrossoverKeep::HighestSoFar, 80,
                   30},
        // No anti-resonance below the threshold: the engine's first crossing stays.
        SearchCase{"NoneDeepKeepsTheFirst", {50, 60, 80, 200}, {{90, -10}}, CrossoverKeep::HighestBelowEach, 50, 10}),
    [](const ::testing::TestParamInfo<SearchCase>& info) { return info.param.name; });

}  // namespace
