// plugins/bodescan/tests/tandem_fidelity_test.cpp
// BodeScan from its wizard on the tandem machine's pair (Y the master, V the
// slave: two motors on one load), with the shipped KVT.ini, through the real
// NC interface library on the simulated NC, against the pair's model
// (tests/oracle/tandem): crossover, phase margin, gain margin, resonance and
// anti-resonance. The engine excites both drives and samples the master, or
// the slave's channels of the same recording when the user chose the slave.
#include <gtest/gtest.h>

#include <cstdio>

#include "plugins/bodescan/tests/wizard_run.h"
#include "plugin_libs/freq_response/tests/tandem_model.h"

namespace {

// The amount of 150 % of the stall current, as on the single axes.
constexpr const char* kAmount = "150";
// Within these of the model. Y as an unconnected axis would read its
// crossover 16 % lower and its anti-resonance 15 % lower (the model's Y_alone
// line); the master's and the slave's views differ by 1.1 dB in gain margin
// and 16 % in resonance, so a view of the wrong drive fails too.
constexpr double kCrossoverTolerance = 0.03;   // relative
constexpr double kPhaseMarginTolerance = 2.0;  // deg
constexpr double kGainMarginTolerance = 0.5;   // dB
constexpr double kPeakTolerance = 0.03;        // relative

using freqrsps_test::PairChoice;

class BodeScanTandemFidelity : public bodescan_test::WizardRun, public ::testing::WithParamInterface<PairChoice> {
protected:
    BodeScanTandemFidelity() : WizardRun(freqrsps_test::linear_tandem_machine()) {}
};

TEST_P(BodeScanTandemFidelity, MeasuresThePairAsTwoMotorsOnOneLoad) {
    const PairChoice& c = GetParam();
    const freqrsps_test::PairBodeScan m = freqrsps_test::pair_bodescan(c.model);
    const freqrsps_test::PairBodeScan alone = freqrsps_test::pair_bodescan("Y_alone");
    ASSERT_NO_FATAL_FAILURE(measure(c.serial, kAmount));

    const bodescan::CBodeScan& b = measured();
    ASSERT_GE(b.m_mCrossovers.Col(), 1);
    ASSERT_GE(b.m_mResonances.Col(), 1);
    ASSERT_GE(b.m_mAntiResonances.Col(), 1);
    ASSERT_GE(b.m_mGainMargins.Col(), 1);
    const double crossover = b.m_mCrossovers[0][0], margin = b.m_mPhaseMargins[0][0], gainMargin = b.m_mGainMargins[0][0];
    const double resonance = b.m_mResonances[0][b.m_mResonances.Col() - 1];
    const double anti = b.m_mAntiResonances[0][b.m_mAntiResonances.Col() - 1];
    std::printf(
        "chosen %s: crossover %.2f Hz (model %.2f, Y alone %.2f), phase margin %.2f deg (%.2f, %.2f), gain margin "
        "%.2f dB (%.2f, %.2f), resonance %.1f Hz (%.1f, %.1f), anti-resonance %.1f Hz (%.1f, %.1f)\n",
        c.name, crossover, m.crossover, alone.crossover, margin, m.phaseMargin, alone.phaseMargin, gainMargin,
        m.gainMargin, alone.gainMargin, resonance, m.resonance, alone.resonance, anti, m.antiResonance,
        alone.antiResonance);
    EXPECT_NEAR(crossover, m.crossover, kCrossoverTolerance * m.crossover);
    EXPECT_NEAR(margin, m.phaseMargin, kPhaseMarginTolerance);
    EXPECT_NEAR(gainMargin, m.gainMargin, kGainMarginTolerance);
    EXPECT_NEAR(resonance, m.resonance, kPeakTolerance * m.resonance);
    EXPECT_NEAR(anti, m.antiResonance, kPeakTolerance * m.antiResonance);
}

INSTANTIATE_TEST_SUITE_P(TandemMachine, BodeScanTandemFidelity,
                         ::testing::Values(PairChoice{"Master", 1, "master"}, PairChoice{"Slave", 3, "slave"}),
                         freqrsps_test::pair_choice_name);

}  // namespace
