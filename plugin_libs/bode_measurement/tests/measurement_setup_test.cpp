// plugin_libs/bode_measurement/tests/measurement_setup_test.cpp
// The measurement's set-up from the stored excitation record on the
// simulated NC: the gain of a single axis, the refusal of a record that
// cannot scale an excitation, and the pair of a chosen tandem slave.
#include <gtest/gtest.h>

#include "plugin_libs/bode_measurement/measurement_setup.h"
#include "plugin_libs/freq_response/tests/wrapper_fixture.h"

namespace {

using namespace bodescan;

// Checks the set-up against the simulated NC: each test fills the excitation record, calls
// SetFreqRspsInfo or SetFrequencyBand and compares what reached the procedure and the engine.
// ReadSettings is not called, so band, border value and sample count are the class defaults. The
// tandem fixture reuses all of this on a machine with a pair.
class SetupOnTheNc : public freqrsps_test::WrapperOnTheNc {
protected:
    explicit SetupOnTheNc(sim::MachineSpec spec = kvtif_testing::machine()) : WrapperOnTheNc(std::move(spec)) {}
    void record(int amplitude, double velocityPP, int currentPP, int amount) {
        setup.m_nStoredAmplitude = amplitude;
        setup.m_dVelocityPP = velocityPP;
        setup.m_nCurrentPP = currentPP;
        setup.m_nAmount = amount;
    }
    MeasurementSetup setup;
};

// 3000 / 100 / 60 x 40 = 20, with VGN1 set to 100 first so that the result does not depend on the
// machine's own value.
TEST_F(SetupOnTheNc, TheGainScalesTheStoredAmplitudeToTheRequestedAmount) {
    ASSERT_EQ(framework::Kvtif().ServoSetParameter(0, 0, "VGN1", 100), 0);
    record(3000, 0.5, 60, 40);
    ASSERT_EQ(setup.SetFreqRspsInfo(0, "$1-X"), 1);
    const CBodeScan& b = setup.m_Run.m_BodeScan;
    EXPECT_EQ(b.m_nMasterGain, 20);
    EXPECT_EQ(b.m_nTandemExcitation, 0);
    EXPECT_EQ(b.m_nSlaveData, 0);
    // Default border value times the recorded velocity.
    EXPECT_DOUBLE_EQ(b.m_dMinAmplitude, 0.2 * 0.5);
    EXPECT_DOUBLE_EQ(b.m_dBandMin, 10.0);
    EXPECT_DOUBLE_EQ(b.m_dBandMax, 2250.0);
    EXPECT_GT(b.m_FreqRsps.GetVelocityConversionConst(), 0.0);
}

TEST_F(SetupOnTheNc, ARecordThatCannotScaleAnExcitationFailsTheSetUp) {
    const struct {
        int amplitude;
        // One bad value per row, the others being usable, so that each check is met alone; the
        // last row shows that a negative velocity is refused like zero.
        double velocityPP;
        int currentPP;
    } records[] = {{0, 0.5, 60}, {3000, 0.0, 60}, {3000, 0.5, 0}, {3000, -0.5, 60}};
    for (const auto& r : records) {
        record(r.amplitude, r.velocityPP, r.currentPP, 40);
        // A marker value: it must survive, as a refused record may not touch the gain.
        setup.m_Run.m_BodeScan.m_nMasterGain = 7;
        EXPECT_EQ(setup.SetFreqRspsInfo(0, "$1-X"), 0) << r.amplitude << " " << r.velocityPP << " " << r.currentPP;
        EXPECT_EQ(setup.m_Run.m_BodeScan.m_nMasterGain, 7);
    }
}

// The first band is valid and must outlast both refusals, in the procedure's copy and in the
// engine alike. The last call shows that equal limits are refused too.
TEST_F(SetupOnTheNc, ABandOutOfOrderIsNotApplied) {
    ASSERT_EQ(setup.SetFrequencyBand(20.0, 1000.0), 1);
    EXPECT_EQ(setup.SetFrequencyBand(0.0, 1000.0), 0);
    EXPECT_EQ(setup.SetFrequencyBand(1000.0, 1000.0), 0);
    EXPECT_DOUBLE_EQ(setup.m_Run.m_BodeScan.m_dBandMin, 20.0);
    EXPECT_DOUBLE_EQ(setup.m_Run.m_BodeScan.m_FreqRsps.GetMinFrequency(), 20.0);
}

class TandemSetup : public SetupOnTheNc {
protected:
    TandemSetup() : SetupOnTheNc(freqrsps_test::tandem_machine()) {}
    // Serial axis numbers counted from 0; kY is the lower one and so is found as master.
    static constexpr int kY = 1, kV = 3;
};

TEST_F(TandemSetup, TheChosenSlaveMakesItsMasterTheTargetAndExcitesBoth) {
    int flag = 0, master = 0, slave = 0;
    EXPECT_EQ(FindTandemPair(5, kV, &flag, &master, &slave), 0);
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(master, kY);
    EXPECT_EQ(slave, kV);
    // Axis 0 is in no pair, so the outputs must be reset from the values of the call before.
    FindTandemPair(5, 0, &flag, &master, &slave);
    EXPECT_EQ(master, -1);
    EXPECT_EQ(slave, -1);

    // Ten times the amplitude of the single-axis test: the first gain is 20000 / VGN1 before it is
    // cut, which leaves room for a larger VGN1 without falling to 0.
    record(30000, 0.5, 60, 40);
    ASSERT_EQ(setup.SetFreqRspsInfo(kV, "$1-V"), 1);
    const CBodeScan& b = setup.m_Run.m_BodeScan;
    EXPECT_EQ(setup.m_nTargetSerial, kY);
    EXPECT_EQ(b.m_nAxis, kY);
    EXPECT_EQ(b.m_nSlaveData, 1);
    // The target is the master, yet the name stays that of the chosen slave.
    EXPECT_EQ(b.m_strAxisName, "$1-V");
    EXPECT_EQ(b.m_nTandemExcitation, 1);
    EXPECT_GT(b.m_nMasterGain, 0);
    EXPECT_GT(b.m_nSlaveGain, 0);
    EXPECT_EQ(setup.m_Run.m_PositionLoop.m_nAxis, kY);
}

}  // namespace
