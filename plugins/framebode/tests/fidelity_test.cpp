// plugins/framebode/tests/fidelity_test.cpp
// FrameBode from its wizard on the default machine's X, Y and Z axes with
// the shipped KVT.ini and the machine's friction, through the real NC
// interface library on the simulated NC, against the axes stepped in time as
// their drive runs them with the same friction, M-sequence, gain and held
// position loop (tests/oracle/friction/machine_response.txt): the inertia
// the engine's fit gives against the same identification of the oracle's
// records, the resonance and the anti-resonance against the axis's response.
// The axis's own inertia and the linear models (tests/oracle/axes) are
// printed beside them.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "plugins/framebode/tests/wizard_run.h"

namespace {

// Why X reads 14.1 kg cm2 where its motor and load hold 15.0: the response
// measured (current command in, speed out) has the current loop's lag and
// the period's hold in it, and crosses 0 dB at an inertia of 15.7 kg cm2
// without friction; at this small motion the Coulomb friction's turn acts as
// a spring on the load and moves the crossing up, to 14.7 kg cm2 in the
// axis's response; and the engine's fit to its one record from the
// excitation's start, which the friction bends, crosses higher still: 14.1
// kg cm2 in the oracle's records as in the measurement's. Y and Z: 30.8 and
// 21.8 kg cm2 from the fit, 31.1 and 22.7 in the axis's response.
constexpr double kInertiaTolerance = 0.02;  // relative: the noise's draws move the fit by some 0.2 %
constexpr double kPeakTolerance = 0.03;     // relative

using AxisCase = freqrsps_test::AxisFidelity;

class FrameBodeFidelity : public framebode_test::WizardRun, public ::testing::WithParamInterface<AxisCase> {
protected:
    FrameBodeFidelity() : WizardRun(kvtif_testing::machine()) {}
};

TEST_P(FrameBodeFidelity, MeasuresTheAxisAsItsDriveRunsItAtTheShippedAmount) {
    const AxisCase& c = GetParam();
    const freqrsps_test::AxisModel m = freqrsps_test::axis_model(AXIS_MODELS, c.name);
    const freqrsps_test::FrictionOracle o = freqrsps_test::friction_oracle(FRICTION_ORACLE, c.name, "friction");
    std::string text;
    ASSERT_NO_FATAL_FAILURE(measure(c.serial, nullptr, text));
    EXPECT_EQ(shownAmount, "150") << "the shipped amount";
    const double inertia = number_after(text, "Load Inertia: ");
    const double anti = number_after(text, "Anti Vib. Peaks :\n");
    const double resonance = number_after(text, "\nVib. Peaks :\n");
    std::printf(
        "%s: total inertia %.2f kgcm2 (fit %.2f; axis %.2f, its single bins %.2f-%.2f, linear %.2f, true %.2f), "
        "anti-resonance %.1f Hz (%.1f, %.1f), resonance %.1f Hz (%.1f, %.1f)\n",
        c.name, inertia, o.fitInertia, o.inertia, o.inertiaLow, o.inertiaHigh, m.inverseCrossing, m.totalInertia, anti,
        o.antiResonance, m.machineAntiResonance, resonance, o.resonance, m.machineResonance);
    EXPECT_NEAR(inertia, o.fitInertia, kInertiaTolerance * o.fitInertia) << text;
    EXPECT_NEAR(anti, o.antiResonance, kPeakTolerance * o.antiResonance) << text;
    EXPECT_NEAR(resonance, o.resonance, kPeakTolerance * o.resonance) << text;
    EXPECT_EQ(parameter_snapshot(), before);
    ASSERT_TRUE(driver.cancel());
}

INSTANTIATE_TEST_SUITE_P(DefaultMachine, FrameBodeFidelity,
                         ::testing::Values(AxisCase{"X", 0}, AxisCase{"Y", 1}, AxisCase{"Z", 2}),
                         freqrsps_test::axis_fidelity_name);

}  // namespace
