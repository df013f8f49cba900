// plugins/speedgain/tests/fidelity_test.cpp
// SpeedGain from its wizard on the default machine's X, Y and Z axes with the
// shipped KVT.ini and the machine's friction, through the real NC interface
// library on the simulated NC, at the largest excitation level: the
// crossover and phase margin of the last response the tuning measured,
// against the axis's linear velocity loop at the gain and notch the tuning
// left (tests/oracle/axes/speedgain_tuned.txt, the view the engine's two
// bands join).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/uikit/driver.h"
#include "plugin_framework/string_ids.h"
#include "plugin_libs/freq_response/tests/wrapper_fixture.h"
#include "plugins/speedgain/frame.h"
#include "plugins/speedgain/strings.h"
#include "plugins/speedgain/wizard.h"

namespace {

using namespace speedgain;
using platform::uikit::Driver;

// The level combo's third entry: the shipped table's largest level (大).
constexpr int kLargestLevelEntry = 2;
constexpr double kCrossoverTolerance = 0.08;
// The drive closes its velocity loop once per servo period, where the engine
// excites and samples, so the gain margin the tuning judges is the loop's own.
constexpr double kGainMarginTolerance = 2.0;  // dB

// What each axis reaches. The linear loop leaves out the Coulomb friction,
// which at the crossover's small motion leads the phase even at the largest
// level: X, the stiffest loop, reads its phase margin some 9.5 deg high; Y
// and Z meet the model within 8 deg.
using AxisCase = freqrsps_test::AxisFidelity;

struct TunedModel {
    int vgn1 = 0, fhz1 = 0, ssf2 = 0;
    double crossover = 0, phaseMargin = 0, gainMargin = 0;
};

TunedModel tuned_model(const std::string& name) {
    std::ifstream in(SPEEDGAIN_TUNED);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string axis;
        TunedModel m;
        double loopCrossover = 0, loopMargin = 0, loopGainMargin = 0;
        fields >> axis >> m.vgn1 >> m.fhz1 >> m.ssf2 >> loopCrossover >> loopMargin >> m.crossover >> m.phaseMargin >>
            loopGainMargin >> m.gainMargin;
        if (axis == name && fields) return m;
    }
    ADD_FAILURE() << "no tuned model of " << name;
    return {};
}

class SpeedGainFidelity : public freqrsps_test::WizardOnTheNc, public ::testing::WithParamInterface<AxisCase> {
protected:
    SpeedGainFidelity() : WizardOnTheNc(kvtif_testing::machine()) {}
    std::string settings() const override {
        return KvtifOnSimulatedNc::settings() + freqrsps_test::shipped_settings() + "[SpeedGain_Axis]\r\nAxisState" +
               std::to_string(GetParam().serial) + "=1\r\n";
    }

    CPluginFrame frame;
    CMainSheet sheet{frame, framework::IDS_PLUGIN_NAME, nullptr, 0, nullptr, nullptr, nullptr};
    Driver driver;
};

TEST_P(SpeedGainFidelity, TheLastResponseIsTheAxisAsItsLinearLoop) {
    const AxisCase& c = GetParam();
    const TunedModel m = tuned_model(c.name);
    ASSERT_TRUE(sheet.Prepare());
    ASSERT_TRUE(driver.open(sheet));
    driver.wait_until([this] { return sheet.GetActiveIndex() == 1 || driver.ended(); });
    ASSERT_EQ(sheet.GetActiveIndex(), 1) << driver.failure();
    driver.on_modal(IDD_SELECT_INFO, [](Driver& d) {
        EXPECT_TRUE(d.select(IDC_LEVEL_COMBO, kLargestLevelEntry));
        EXPECT_TRUE(d.click(IDOK));
    });
    ASSERT_TRUE(driver.select_cell(IDC_GRID, 1, 1));
    ASSERT_TRUE(driver.click(IDC_CHANGE));
    ASSERT_TRUE(driver.next());
    ASSERT_EQ(sheet.GetActiveIndex(), 3) << driver.failure();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    driver.wait_until([&] {
        return sheet.m_Page03.IsRunning() == 0 || sheet.IsEnded() || std::chrono::steady_clock::now() > deadline;
    });
    ASSERT_FALSE(sheet.IsEnded()) << (driver.box_texts().empty() ? "" : driver.box_texts()[0]);
    const CVelocityLoopTuning& v = frame.m_Run.m_VelocityTuning;
    ASSERT_GE(v.m_mCrossovers.Col(), 1);
    ASSERT_GE(v.m_mPhaseMargins.Col(), 1);
    ASSERT_GE(v.m_mGainMargins.Col(), 1);
    const double crossover = v.m_mCrossovers[0][0], margin = v.m_mPhaseMargins[0][0];
    const double gainMargin = v.m_mGainMargins[0][0];
    std::printf(
        "%s: VGN1 %d, FHz1 %d, SSF2 %04X: crossover %.2f Hz (model %.2f), phase margin %.2f deg (%.2f), "
        "gain margin %.2f dB (%.2f)\n",
        c.name, servo("VGN1", c.serial), servo("FHz1", c.serial), servo("SSF2", c.serial) & 0xFFFF, crossover,
        m.crossover, margin, m.phaseMargin, gainMargin, m.gainMargin);
    // The model stands for the gain and notch the tuning left.
    EXPECT_EQ(servo("VGN1", c.serial), m.vgn1);
    EXPECT_EQ(servo("FHz1", c.serial), m.fhz1);
    EXPECT_EQ(servo("SSF2", c.serial) & 0xFFFF, m.ssf2);
    EXPECT_NEAR(crossover, m.crossover, kCrossoverTolerance * m.crossover);
    EXPECT_NEAR(margin, m.phaseMargin + c.phaseLead, c.phaseTolerance);
    EXPECT_NEAR(gainMargin, m.gainMargin, kGainMarginTolerance);
}

INSTANTIATE_TEST_SUITE_P(DefaultMachine, SpeedGainFidelity,
                         ::testing::Values(AxisCase{"X", 0, 9.5, 3.0}, AxisCase{"Y", 1, 0.0, 8.0},
                                           AxisCase{"Z", 2, 0.0, 8.0}),
                         freqrsps_test::axis_fidelity_name);

}  // namespace
