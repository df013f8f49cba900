// plugin_libs/bode_measurement/tests/crossover_choice_test.cpp
// Which crossing of 0 dB BodeScan reports as the crossover, and with which
// phase margin, on hand-made open loops with several crossings.
#include <gtest/gtest.h>

#include "plugin_libs/bode_measurement/bode_scan.h"
#include "plugin_libs/freq_response/tests/crossover_cases.h"

namespace {

using freqrsps_test::CrossoverChoice;

TEST_P(CrossoverChoice, OfBodeScanIsTheHighestCrossingBelowTheFirstDeepAntiResonance) {
    bodescan::CBodeScan scan;
    scan.m_dPeakThreshold = GetParam().threshold;
    freqrsps_test::expect_crossover_choice(scan, GetParam());
}

INSTANTIATE_TEST_SUITE_P(HandMadeLoops, CrossoverChoice, ::testing::ValuesIn(freqrsps_test::crossover_cases()),
                         freqrsps_test::crossover_case_name);

}  // namespace
