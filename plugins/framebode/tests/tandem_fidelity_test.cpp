// plugins/framebode/tests/tandem_fidelity_test.cpp
// FrameBode from its wizard on the tandem machine's pair (Y the master, V the
// slave: two motors on one load), with the shipped KVT.ini, through the real
// NC interface library on the simulated NC, against the pair's model
// (tests/oracle/tandem): the inertia, the anti-resonance and the resonance.
// The engine excites both drives at their current commands and samples the
// master, or the slave's channels of the same recording when the user chose
// the slave.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "plugins/framebode/tests/wizard_run.h"
#include "plugin_libs/freq_response/tests/tandem_model.h"

namespace {

using freqrsps_test::PairChoice;

// The amount the shipped file gives every axis of the pair: choosing either
// shows it, and the measurement goes on with it.
constexpr const char* kShippedAmount = "150";
// Within these of the model. The inertia a motor of the pair moves is its own
// and half the load (the model's rigid-body figure, 15.0 kg cm2): Y as an
// unconnected axis would read 18.8 kg cm2, and the slave's view has its
// resonance 16 % below the master's.
constexpr double kInertiaTolerance = 0.03;  // relative
constexpr double kPeakTolerance = 0.03;     // relative

class FrameBodeTandemFidelity : public framebode_test::WizardRun, public ::testing::WithParamInterface<PairChoice> {
protected:
    FrameBodeTandemFidelity() : WizardRun(freqrsps_test::linear_tandem_machine()) {}
};

TEST_P(FrameBodeTandemFidelity, MeasuresTheInertiaAMotorOfThePairMoves) {
    const PairChoice& c = GetParam();
    const freqrsps_test::PairFrameBode m = freqrsps_test::pair_framebode(c.model);
    const freqrsps_test::PairFrameBode alone = freqrsps_test::pair_framebode("Y_alone");
    std::string text;
    ASSERT_NO_FATAL_FAILURE(measure(c.serial, nullptr, text));
    EXPECT_EQ(shownAmount, kShippedAmount);
    const double inertia = number_after(text, "Load Inertia: ");
    const double anti = number_after(text, "Anti Vib. Peaks :\n");
    const double resonance = number_after(text, "\nVib. Peaks :\n");
    std::printf(
        "chosen %s: inertia %.2f kgcm2 (model %.2f, rigid %.2f, Y alone %.2f), anti-resonance %.1f Hz (%.1f, %.1f), "
        "resonance %.1f Hz (%.1f, %.1f)\n",
        c.name, inertia, m.inverseCrossing, m.rigidInertia, alone.inverseCrossing, anti, m.antiResonance,
        alone.antiResonance, resonance, m.resonance, alone.resonance);
    EXPECT_NEAR(inertia, m.inverseCrossing, kInertiaTolerance * m.inverseCrossing) << text;
    EXPECT_NEAR(anti, m.antiResonance, kPeakTolerance * m.antiResonance) << text;
    EXPECT_NEAR(resonance, m.resonance, kPeakTolerance * m.resonance) << text;
    EXPECT_EQ(parameter_snapshot(), before);
    ASSERT_TRUE(driver.cancel());
}

INSTANTIATE_TEST_SUITE_P(TandemMachine, FrameBodeTandemFidelity,
                         ::testing::Values(PairChoice{"Master", 1, "master"}, PairChoice{"Slave", 3, "slave"}),
                         freqrsps_test::pair_choice_name);

}  // namespace
