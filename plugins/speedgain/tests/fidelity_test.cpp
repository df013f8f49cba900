// plugins/speedgain/tests/fidelity_test.cpp
// SpeedGain from its wizard on the default machine's X, Y and Z axes with the
// shipped KVT.ini and the machine's friction, through the real NC interface
// library on the simulated NC, at the largest excitation level: the last
// response the tuning measured against the axis stepped in time as its drive
// runs it with the same friction, M-sequence, gain and held position loop at
// the gain and notch the tuning left (tests/oracle/friction/
// speedgain_tuned.txt): the records' H1 crossover against the oracle's
// records', and the crossover, phase margin and gain margin the tuning judged
// (the engine's fit) against the same identification of the oracle's
// records. The axis's own figures and the linear loop (tests/oracle/axes/
// speedgain_tuned.txt, the view the engine's two bands join) are printed
// beside them.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/uikit/driver.h"
#include "plugin_framework/string_ids.h"
#include "plugin_libs/freq_response/tests/record_h1.h"
#include "plugin_libs/freq_response/tests/wrapper_fixture.h"
#include "plugins/speedgain/frame.h"
#include "plugins/speedgain/strings.h"
#include "plugins/speedgain/wizard.h"

namespace {

using namespace speedgain;
using platform::uikit::Driver;

// The level combo's third entry: the shipped table's largest level (大).
constexpr int kLargestLevelEntry = 2;

// The linear loop leaves out the Coulomb friction, which takes energy from the
// excitation's small, ever-reversing motion as a damper would (see BodeScan's
// fidelity test): the oracle reads X's phase margin 10.5 deg above the linear
// loop and Z's 7.6 deg. Y's 7.6 deg are friction and the current limit, which
// the excitation at VGN1 301 reaches and the linear loop leaves out too
// (without friction the oracle reads Y at 60.3 Hz and 70.4 deg against the
// linear loop's 62.2 Hz and 67.5 deg).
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

TEST_P(SpeedGainFidelity, TheLastResponseIsTheAxisAsItsDriveRunsIt) {
    const AxisCase& c = GetParam();
    const TunedModel m = tuned_model(c.name);
    const freqrsps_test::FrictionOracle o = freqrsps_test::friction_oracle(FRICTION_ORACLE, c.name, "friction");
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
    const int gain = v.m_nVgn1 > 0 ? v.m_nMsigAmplitude / v.m_nVgn1 : 0;
    const double recorded = freqrsps_test::record_crossover(v.m_FreqRsps);
    std::printf(
        "%s: VGN1 %d, FHz1 %d, SSF2 %04X, gain %d (oracle %d): crossover %.2f Hz (fit %.2f; records %.2f, oracle's "
        "%.2f; axis %.2f, linear %.2f), phase margin %.2f deg (fit %.2f; axis %.2f, linear %.2f), gain margin %.2f dB "
        "(fit %.2f; axis %.2f, linear %.2f)\n",
        c.name, servo("VGN1", c.serial), servo("FHz1", c.serial), servo("SSF2", c.serial) & 0xFFFF, gain, o.gain,
        crossover, o.fitCrossover, recorded, o.recordCrossover, o.crossover, m.crossover, margin, o.fitPhaseMargin,
        o.phaseMargin, m.phaseMargin, gainMargin, o.fitGainMargin, o.gainMargin, m.gainMargin);
    // The models stand for the gain, notch and excitation the tuning left.
    EXPECT_EQ(servo("VGN1", c.serial), m.vgn1);
    EXPECT_EQ(servo("FHz1", c.serial), m.fhz1);
    EXPECT_EQ(servo("SSF2", c.serial) & 0xFFFF, m.ssf2);
    EXPECT_EQ(gain, o.gain);
    EXPECT_NEAR(recorded, o.recordCrossover, freqrsps_test::kRecordCrossoverTolerance * o.recordCrossover);
    EXPECT_NEAR(crossover, o.fitCrossover, freqrsps_test::kFitCrossoverTolerance * o.fitCrossover);
    EXPECT_NEAR(margin, o.fitPhaseMargin, freqrsps_test::kFitPhaseMarginTolerance);
    EXPECT_NEAR(gainMargin, o.fitGainMargin, freqrsps_test::kFitGainMarginTolerance);
}

INSTANTIATE_TEST_SUITE_P(DefaultMachine, SpeedGainFidelity,
                         ::testing::Values(AxisCase{"X", 0}, AxisCase{"Y", 1}, AxisCase{"Z", 2}),
                         freqrsps_test::axis_fidelity_name);

}  // namespace
