// plugins/bodescan/tests/fidelity_test.cpp
// BodeScan from its wizard on the default machine's X, Y and Z axes with the
// shipped KVT.ini and the machine's friction, through the real NC interface
// library on the simulated NC, against the axes stepped in time as their
// drive runs them with the same friction, M-sequence and gain
// (tests/oracle/friction): crossover, phase margin, gain margin, resonance
// and anti-resonance. The linear loops (tests/oracle/axes, the view the
// engine's two bands join) are printed beside them.
#include <gtest/gtest.h>

#include <cstdio>

#include "plugins/bodescan/tests/wizard_run.h"

namespace {

using bodescan::CBodeScan;

// An amount of 150 % of the stall current at the shipped table's largest level.
constexpr const char* kAmount = "150";
constexpr double kPeakTolerance = 0.03;

// The linear loop leaves out the Coulomb friction, and reads the phase margin
// low: the excitation turns the table's motion over every few servo periods,
// and the friction, turning with it and sliding against the motion, takes
// energy from it as a damper would. The oracle steps that friction: X reads
// 86.4 deg against the linear 71.7, Y 52.8 against 46.0, Z 83.4 against 71.9.
// It is the loss, not the friction's turn over its first micrometres (a
// spring): with the turn fifty times shorter X still reads 83.9 deg. Half the
// friction reads 78.6 deg on X, outside the tolerance.
using AxisCase = freqrsps_test::AxisFidelity;

class BodeScanFidelity : public bodescan_test::WizardRun, public ::testing::WithParamInterface<AxisCase> {
protected:
    BodeScanFidelity() : WizardRun(kvtif_testing::machine()) {}
};

TEST_P(BodeScanFidelity, MeasuresTheAxisAsItsDriveRunsIt) {
    const AxisCase& c = GetParam();
    const freqrsps_test::AxisModel m = freqrsps_test::axis_model(AXIS_MODELS, c.name);
    const freqrsps_test::FrictionOracle o = freqrsps_test::friction_oracle(FRICTION_ORACLE, c.name, "friction");
    ASSERT_NO_FATAL_FAILURE(measure(c.serial, kAmount));

    const CBodeScan& b = measured();
    ASSERT_GE(b.m_mCrossovers.Col(), 1);
    ASSERT_GE(b.m_mResonances.Col(), 1);
    ASSERT_GE(b.m_mAntiResonances.Col(), 1);
    ASSERT_GE(b.m_mGainMargins.Col(), 1);
    const double gainMargin = b.m_mGainMargins[0][0];
    const double crossover = b.m_mCrossovers[0][0], margin = b.m_mPhaseMargins[0][0];
    const double resonance = b.m_mResonances[0][b.m_mResonances.Col() - 1];
    const double anti = b.m_mAntiResonances[0][b.m_mAntiResonances.Col() - 1];
    std::printf(
        "%s: gain %d (oracle %d): crossover %.2f Hz (oracle %.2f, linear %.2f), phase margin %.2f deg (%.2f, %.2f), "
        "gain margin %.2f dB (%.2f, %.2f), resonance %.1f Hz (%.1f, %.1f), anti-resonance %.1f Hz (%.1f, %.1f)\n",
        c.name, b.m_nMasterGain, o.gain, crossover, o.crossover, m.crossover, margin, o.phaseMargin, m.phaseMargin,
        gainMargin, o.gainMargin, m.gainMargin, resonance, o.resonance, m.resonance, anti, o.antiResonance,
        m.antiResonance);
    // The oracle stands for the excitation the measurement chose.
    EXPECT_EQ(b.m_nMasterGain, o.gain);
    EXPECT_NEAR(crossover, o.crossover, freqrsps_test::kOracleCrossoverTolerance * o.crossover);
    EXPECT_NEAR(margin, o.phaseMargin, freqrsps_test::kOraclePhaseMarginTolerance);
    EXPECT_NEAR(gainMargin, o.gainMargin, freqrsps_test::kOracleGainMarginTolerance);
    EXPECT_NEAR(resonance, o.resonance, kPeakTolerance * o.resonance);
    EXPECT_NEAR(anti, o.antiResonance, kPeakTolerance * o.antiResonance);
}

INSTANTIATE_TEST_SUITE_P(DefaultMachine, BodeScanFidelity,
                         ::testing::Values(AxisCase{"X", 0}, AxisCase{"Y", 1}, AxisCase{"Z", 2}),
                         freqrsps_test::axis_fidelity_name);

}  // namespace
