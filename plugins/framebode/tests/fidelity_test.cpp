// plugins/framebode/tests/fidelity_test.cpp
// FrameBode from its wizard on the default machine's X, Y and Z axes with
// the shipped KVT.ini and the machine's friction, through the real NC
// interface library on the simulated NC, against the axes stepped in time as
// their drive runs them with the same friction, M-sequence and gain
// (tests/oracle/friction/machine_response.txt): the total inertia, the
// resonance and the anti-resonance. The linear models (tests/oracle/axes) are
// printed beside them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "graph/draw_graph.h"
#include "platform/uikit/driver.h"
#include "plugin_framework/plugin_frame.h"
#include "plugins/framebode/frame_bode_sheet.h"
#include "plugins/framebode/strings.h"
#include "plugin_libs/freq_response/tests/wrapper_fixture.h"

namespace {

using namespace framebode;
using platform::uikit::Driver;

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

// The number after a label in the result text; -1 when the line is missing.
double number_after(const std::string& text, const std::string& label) {
    const std::size_t at = text.find(label);
    return at == std::string::npos ? -1.0 : std::atof(text.c_str() + at + label.size());
}

class FrameBodeFidelity : public freqrsps_test::WrapperOnTheNc, public ::testing::WithParamInterface<AxisCase> {
protected:
    FrameBodeFidelity() : WrapperOnTheNc(kvtif_testing::machine()) {}
    std::string settings() const override { return KvtifOnSimulatedNc::settings() + freqrsps_test::shipped_settings(); }
    void SetUp() override {
        WrapperOnTheNc::SetUp();
        framework::PluginFrame().GetDrawGraph().ClearGraph();
        before = parameter_snapshot();
    }

    std::string before;
    CFrameBodeSheet sheet{framework::IDS_PLUGIN_NAME, nullptr, 0, nullptr, nullptr, nullptr};
    Driver driver;
};

TEST_P(FrameBodeFidelity, MeasuresTheAxisAsItsDriveRunsItAtTheShippedAmount) {
    const AxisCase& c = GetParam();
    const freqrsps_test::AxisModel m = freqrsps_test::axis_model(AXIS_MODELS, c.name);
    const freqrsps_test::FrictionOracle o = freqrsps_test::friction_oracle(FRICTION_ORACLE, c.name, "friction");
    ASSERT_EQ(sheet.Prepare(), 1);
    ASSERT_EQ(sheet.CheckNc(), 0);
    ASSERT_TRUE(driver.open(sheet));
    ASSERT_TRUE(driver.select(IDC_AXIS_COMBO, c.serial)) << driver.failure();
    EXPECT_EQ(driver.utf8(IDC_AMOUNT), "150") << "the shipped amount";
    ASSERT_TRUE(driver.next()) << driver.failure();
    driver.wait_until([&] { return sheet.m_ExecutePage.IsRunning() == 0 || sheet.IsEnded(); });
    ASSERT_FALSE(sheet.IsEnded());
    ASSERT_TRUE(driver.box_texts().empty()) << driver.box_texts()[0];
    const std::string text = freqrsps_test::result_lines(framework::PluginFrame().GetDrawGraph());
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
