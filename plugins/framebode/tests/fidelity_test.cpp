// plugins/framebode/tests/fidelity_test.cpp
// FrameBode from its wizard on the default machine's X, Y and Z axes with
// the shipped KVT.ini and the machine's friction, through the real NC
// interface library on the simulated NC, against the axes stepped in time as
// their drive runs them with the same friction, M-sequence and gain
// (tests/oracle/friction/machine_response.txt): the total inertia, the
// resonance and the anti-resonance. The linear models (tests/oracle/axes) are
// printed beside them.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "plugins/framebode/tests/wizard_run.h"

namespace {

// The Coulomb friction's turn over its first micrometres acts as a spring on
// the load at this small motion and moves the crossing up: the oracle reads
// X's total inertia 14.74 kg cm2 against 15.67 without the friction (6 %
// low), and 15.64 with the turn fifty times shorter; Y and Z move less than
// 0.5 %. The engine reads the crossing from the model it fits to its one
// 2,048-point record, where the friction's distortion scatters the single
// bins: the oracle's bins cross 0 dB between 14.5 and 15.1 kg cm2 on X and
// 21.3 and 24.1 on Z, and the measurement reads X 4.4 % and Z 3.7 % below
// the oracle.
constexpr double kInertiaTolerance = 0.05;  // relative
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
        "%s: total inertia %.2f kgcm2 (oracle %.2f, bins %.2f-%.2f, linear %.2f, true %.2f), anti-resonance %.1f Hz "
        "(%.1f, %.1f), resonance %.1f Hz (%.1f, %.1f)\n",
        c.name, inertia, o.inertia, o.inertiaLow, o.inertiaHigh, m.inverseCrossing, m.totalInertia, anti,
        o.antiResonance, m.machineAntiResonance, resonance, o.resonance, m.machineResonance);
    EXPECT_NEAR(inertia, o.inertia, kInertiaTolerance * o.inertia) << text;
    EXPECT_NEAR(anti, o.antiResonance, kPeakTolerance * o.antiResonance) << text;
    EXPECT_NEAR(resonance, o.resonance, kPeakTolerance * o.resonance) << text;
    EXPECT_EQ(parameter_snapshot(), before);
    ASSERT_TRUE(driver.cancel());
}

INSTANTIATE_TEST_SUITE_P(DefaultMachine, FrameBodeFidelity,
                         ::testing::Values(AxisCase{"X", 0}, AxisCase{"Y", 1}, AxisCase{"Z", 2}),
                         freqrsps_test::axis_fidelity_name);

}  // namespace
