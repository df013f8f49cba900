// plugins/framebode/tests/tandem_fidelity_test.cpp
// FrameBode from its wizard on the tandem machine's pair (Y the master, V the
// slave: two motors on one load), with the shipped KVT.ini, through the real
// NC interface library on the simulated NC, against the pair's model
// (tests/oracle/tandem): the inertia, the anti-resonance and the resonance.
// The engine excites both drives at their current commands and samples the
// master, or the slave's channels of the same recording when the user chose
// the slave.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "graph/draw_graph.h"
#include "platform/uikit/driver.h"
#include "plugin_framework/plugin_frame.h"
#include "plugins/framebode/frame_bode_sheet.h"
#include "plugins/framebode/strings.h"
#include "plugin_libs/freq_response/tests/tandem_model.h"

namespace {

using namespace framebode;
using platform::uikit::Driver;
using freqrsps_test::PairChoice;

// Within these of the model. The inertia a motor of the pair moves is its own
// and half the load (the model's rigid-body figure, 15.0 kg cm2): Y as an
// unconnected axis would read 18.8 kg cm2, and the slave's view has its
// resonance 16 % below the master's.
constexpr const char* kAmount = "150";
constexpr double kInertiaTolerance = 0.03;  // relative
constexpr double kPeakTolerance = 0.03;     // relative

// The number after a label in the result text; -1 when the line is missing.
double number_after(const std::string& text, const std::string& label) {
    const std::size_t at = text.find(label);
    return at == std::string::npos ? -1.0 : std::atof(text.c_str() + at + label.size());
}

class FrameBodeTandemFidelity : public freqrsps_test::WrapperOnTheNc, public ::testing::WithParamInterface<PairChoice> {
protected:
    FrameBodeTandemFidelity() : WrapperOnTheNc(freqrsps_test::linear_tandem_machine()) {}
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

TEST_P(FrameBodeTandemFidelity, MeasuresTheInertiaAMotorOfThePairMoves) {
    const PairChoice& c = GetParam();
    const freqrsps_test::PairFrameBode m = freqrsps_test::pair_framebode(c.model);
    const freqrsps_test::PairFrameBode alone = freqrsps_test::pair_framebode("Y_alone");
    ASSERT_EQ(sheet.Prepare(), 1);
    ASSERT_EQ(sheet.CheckNc(), 0);
    ASSERT_TRUE(driver.open(sheet));
    ASSERT_TRUE(driver.select(IDC_AXIS_COMBO, c.serial)) << driver.failure();
    // The amount the shipped file gives the default machine's axes; it names none for V.
    ASSERT_TRUE(driver.set_text(IDC_AMOUNT, kAmount)) << driver.failure();
    ASSERT_TRUE(driver.next()) << driver.failure();
    driver.wait_until([&] { return sheet.m_ExecutePage.IsRunning() == 0 || sheet.IsEnded(); });
    ASSERT_FALSE(sheet.IsEnded());
    ASSERT_TRUE(driver.box_texts().empty()) << driver.box_texts()[0];
    const std::string text = freqrsps_test::result_lines(framework::PluginFrame().GetDrawGraph());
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
