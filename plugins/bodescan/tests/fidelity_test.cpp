// plugins/bodescan/tests/fidelity_test.cpp
// BodeScan from its wizard on the default machine's X, Y and Z axes with the
// shipped KVT.ini and the machine's friction, through the real NC interface
// library on the simulated NC, against the axes stepped in time as their
// drive runs them with the same friction, M-sequence, gain and held position
// loop (tests/oracle/friction): the records the measurement took against the
// oracle's records (their H1 crossover), what it reports (crossover, phase
// margin, gain margin: the engine's fit) against the same identification of
// the oracle's records, and the resonance and anti-resonance against the
// axis's response. The axis's own crossover and the linear loops
// (tests/oracle/axes) are printed beside them.
#include <gtest/gtest.h>

#include <cstdio>

#include "plugin_libs/freq_response/tests/record_h1.h"
#include "plugins/bodescan/tests/wizard_run.h"

namespace {

using bodescan::CBodeScan;

// An amount of 150 % of the stall current at the shipped table's largest level.
constexpr const char* kAmount = "150";
constexpr double kPeakTolerance = 0.03;

// The linear loop leaves out the Coulomb friction, and reads the phase margin
// low: the excitation turns the table's motion over every few servo periods,
// and the friction, turning with it and sliding against the motion, takes
// energy from it as a damper would. The oracle steps that friction: the axis
// reads X's phase margin 86.8 deg against the linear 71.7, Y 52.2 against
// 45.6, Z 83.1 against 71.9 (the fit of its records 86.5, 53.1 and 82.0).
// It is the loss, not the friction's turn over its first micrometres (a
// spring): with the turn fifty times shorter X still reads 83.7 deg. Half the
// friction's fit reads 78.6 deg on X, outside the tolerance.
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
    const double recorded = freqrsps_test::record_crossover(b.m_FreqRsps);
    std::printf(
        "%s: gain %d (oracle %d): crossover %.2f Hz (fit %.2f; records %.2f, oracle's %.2f; axis %.2f, linear %.2f), "
        "phase margin %.2f deg (fit %.2f; axis %.2f, linear %.2f), gain margin %.2f dB (fit %.2f; axis %.2f, linear "
        "%.2f), resonance %.1f Hz (%.1f, %.1f), anti-resonance %.1f Hz (%.1f, %.1f)\n",
        c.name, b.m_nMasterGain, o.gain, crossover, o.fitCrossover, recorded, o.recordCrossover, o.crossover,
        m.crossover, margin, o.fitPhaseMargin, o.phaseMargin, m.phaseMargin, gainMargin, o.fitGainMargin, o.gainMargin,
        m.gainMargin, resonance, o.resonance, m.resonance, anti, o.antiResonance, m.antiResonance);
    // The oracle stands for the excitation the measurement chose.
    EXPECT_EQ(b.m_nMasterGain, o.gain);
    EXPECT_NEAR(recorded, o.recordCrossover, freqrsps_test::kRecordCrossoverTolerance * o.recordCrossover);
    EXPECT_NEAR(crossover, o.fitCrossover, freqrsps_test::kFitCrossoverTolerance * o.fitCrossover);
    EXPECT_NEAR(margin, o.fitPhaseMargin, freqrsps_test::kFitPhaseMarginTolerance);
    EXPECT_NEAR(gainMargin, o.fitGainMargin, freqrsps_test::kFitGainMarginTolerance);
    EXPECT_NEAR(resonance, o.resonance, kPeakTolerance * o.resonance);
    EXPECT_NEAR(anti, o.antiResonance, kPeakTolerance * o.antiResonance);
}

INSTANTIATE_TEST_SUITE_P(DefaultMachine, BodeScanFidelity,
                         ::testing::Values(AxisCase{"X", 0}, AxisCase{"Y", 1}, AxisCase{"Z", 2}),
                         freqrsps_test::axis_fidelity_name);

}  // namespace
