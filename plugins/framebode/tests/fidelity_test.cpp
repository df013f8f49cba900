// plugins/framebode/tests/fidelity_test.cpp
// FrameBode from its wizard on the default machine's X, Y and Z axes with
// the shipped KVT.ini and the machine's friction, through the real NC
// interface library on the simulated NC, against the axes' linear models
// (tests/oracle/axes): the total inertia, the resonance and the anti-resonance.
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

// What each axis reaches. The shipped amount (150, the largest) moves the
// table far enough that the Coulomb friction's turn over its first
// micrometres (a spring on the load) bends the response little; it still
// stiffens the load a little, so X's anti-resonance reads some 3 % high and
// its crossing some 8 % high (inertia low).
struct AxisCase {
    const char* name;
    int serial;
    double inertia, resonance, antiResonance;  // tolerances, relative
};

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

TEST_P(FrameBodeFidelity, MeasuresTheAxisAsItsLinearModelAtTheShippedAmount) {
    const AxisCase& c = GetParam();
    const freqrsps_test::AxisModel m = freqrsps_test::axis_model(AXIS_MODELS, c.name);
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
    std::printf("%s: total inertia %.2f kgcm2 (model %.2f), anti-resonance %.1f Hz (%.1f), resonance %.1f Hz (%.1f)\n",
                c.name, inertia, m.totalInertia, anti, m.machineAntiResonance, resonance, m.machineResonance);
    EXPECT_NEAR(inertia, m.totalInertia, c.inertia * m.totalInertia) << text;
    EXPECT_NEAR(anti, m.machineAntiResonance, c.antiResonance * m.machineAntiResonance) << text;
    EXPECT_NEAR(resonance, m.machineResonance, c.resonance * m.machineResonance) << text;
    EXPECT_EQ(parameter_snapshot(), before);
    ASSERT_TRUE(driver.cancel());
}

INSTANTIATE_TEST_SUITE_P(DefaultMachine, FrameBodeFidelity,
                         ::testing::Values(AxisCase{"X", 0, 0.08, 0.03, 0.04}, AxisCase{"Y", 1, 0.08, 0.03, 0.03},
                                           AxisCase{"Z", 2, 0.08, 0.03, 0.03}),
                         [](const ::testing::TestParamInfo<AxisCase>& info) { return std::string(info.param.name); });

}  // namespace
