// plugin_libs/velocity_loop/tests/crossover_choice_test.cpp
// Which crossing of 0 dB the velocity-loop tuning judges as the crossover,
// and with which phase margin, on hand-made open loops with several crossings.
#include <gtest/gtest.h>

#include "plugin_libs/freq_response/tests/crossover_cases.h"
#include "plugin_libs/velocity_loop/velocity_loop_tuning.h"

namespace {

using freqrsps_test::CrossoverChoice;

TEST_P(CrossoverChoice, OfTheVelocityLoopTuningIsTheHighestCrossingBelowTheFirstDeepAntiResonance) {
    speedgain::CVelocityLoopTuning tuning;
    tuning.m_dAntiResonanceThreshold = GetParam().threshold;
    freqrsps_test::expect_crossover_choice(tuning, GetParam());
}

INSTANTIATE_TEST_SUITE_P(HandMadeLoops, CrossoverChoice, ::testing::ValuesIn(freqrsps_test::crossover_cases()),
                         freqrsps_test::crossover_case_name);

}  // namespace
