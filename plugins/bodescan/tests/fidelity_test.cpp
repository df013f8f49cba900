// plugins/bodescan/tests/fidelity_test.cpp
// BodeScan from its wizard on the default machine's X, Y and Z axes with the
// shipped KVT.ini and the machine's friction, through the real NC interface
// library on the simulated NC, against the axes' linear velocity loops
// (tests/oracle/axes, the view the engine's two bands join): crossover,
// phase margin, gain margin, resonance and anti-resonance.
#include <gtest/gtest.h>

#include <string>

#include "platform/uikit/driver.h"
#include "plugin_framework/string_ids.h"
#include "plugins/bodescan/frame.h"
#include "plugins/bodescan/strings.h"
#include "plugins/bodescan/wizard.h"
#include "plugin_libs/freq_response/tests/wrapper_fixture.h"

namespace {

using namespace bodescan;
using platform::uikit::Driver;

// The level combo's third entry, the shipped table's largest level (大), and
// an amount of 150 % of the stall current.
constexpr const char* kAmount = "150";
constexpr int kLargestLevelEntry = 2;
constexpr double kCrossoverTolerance = 0.08;
constexpr double kPeakTolerance = 0.03;
// The drive closes its velocity loop once per servo period, where the engine
// excites and samples, so the gain margin shown is the loop's own.
constexpr double kGainMarginTolerance = 2.0;  // dB

// What each axis reaches. The linear loop leaves out the Coulomb friction:
// at the crossover the excitation moves the table a few micrometres a cycle,
// where the friction leads the phase. X (VGN1 180, crossing 75 Hz) reads its
// phase margin some 15 deg high, Z some 10 deg; Y, whose low gain crosses at
// 17 Hz with large strokes, meets it within 8 deg.
using AxisCase = freqrsps_test::AxisFidelity;

class BodeScanFidelity : public freqrsps_test::WizardOnTheNc, public ::testing::WithParamInterface<AxisCase> {
protected:
    BodeScanFidelity() : WizardOnTheNc(kvtif_testing::machine()) {}
    std::string settings() const override { return KvtifOnSimulatedNc::settings() + freqrsps_test::shipped_settings(); }

    CPluginFrame frame;
    CMainSheet sheet{frame, framework::IDS_PLUGIN_NAME, nullptr, 0, nullptr, nullptr, nullptr};
    Driver driver;
};

TEST_P(BodeScanFidelity, MeasuresTheAxisAsItsLinearLoop) {
    const AxisCase& c = GetParam();
    const freqrsps_test::AxisModel m = freqrsps_test::axis_model(AXIS_MODELS, c.name);
    ASSERT_TRUE(sheet.Prepare());
    ASSERT_TRUE(driver.open(sheet));
    driver.wait_until([this] { return sheet.GetActiveIndex() == 1 || driver.ended(); });
    ASSERT_EQ(sheet.GetActiveIndex(), 1) << driver.failure();
    ASSERT_TRUE(driver.select(IDC_AXIS_COMBO, c.serial)) << driver.failure();
    driver.on_modal(IDD_SELECT_INFO, [](Driver& d) {
        ASSERT_TRUE(d.select(IDC_LEVEL_COMBO, kLargestLevelEntry)) << d.failure();
        CDialogLogic* dialog = d.top();
        ASSERT_TRUE(d.click(IDOK)) << d.failure();
        d.wait_until([dialog] { return dialog->IsEnded() != FALSE; });
    });
    ASSERT_TRUE(driver.click(IDC_LEVEL_BUTTON)) << driver.failure();
    ASSERT_TRUE(driver.set_text(IDC_AMOUNT, kAmount)) << driver.failure();
    driver.next();
    ASSERT_EQ(sheet.GetActiveIndex(), 2);
    driver.wait_until([this] { return sheet.m_Page02.IsRunning() == 0 || sheet.IsEnded(); });
    ASSERT_FALSE(sheet.IsEnded());
    ASSERT_EQ(sheet.m_Page02.IsFinished(), 1);

    const CBodeScan& b = frame.m_Setup.m_Run.m_BodeScan;
    ASSERT_GE(b.m_mCrossovers.Col(), 1);
    ASSERT_GE(b.m_mResonances.Col(), 1);
    ASSERT_GE(b.m_mAntiResonances.Col(), 1);
    ASSERT_GE(b.m_mGainMargins.Col(), 1);
    const double gainMargin = b.m_mGainMargins[0][0];
    const double crossover = b.m_mCrossovers[0][0], margin = b.m_mPhaseMargins[0][0];
    const double resonance = b.m_mResonances[0][b.m_mResonances.Col() - 1];
    const double anti = b.m_mAntiResonances[0][b.m_mAntiResonances.Col() - 1];
    std::printf(
        "%s: crossover %.2f Hz (model %.2f), phase margin %.2f deg (%.2f), gain margin %.2f dB (%.2f), "
        "resonance %.1f Hz (%.1f), anti-resonance %.1f Hz (%.1f)\n",
        c.name, crossover, m.crossover, margin, m.phaseMargin, gainMargin, m.gainMargin, resonance, m.resonance, anti,
        m.antiResonance);
    EXPECT_NEAR(crossover, m.crossover, kCrossoverTolerance * m.crossover);
    EXPECT_NEAR(margin, m.phaseMargin + c.phaseLead, c.phaseTolerance);
    EXPECT_NEAR(gainMargin, m.gainMargin, kGainMarginTolerance);
    EXPECT_NEAR(resonance, m.resonance, kPeakTolerance * m.resonance);
    EXPECT_NEAR(anti, m.antiResonance, kPeakTolerance * m.antiResonance);
}

INSTANTIATE_TEST_SUITE_P(DefaultMachine, BodeScanFidelity,
                         ::testing::Values(AxisCase{"X", 0, 15.0, 5.0}, AxisCase{"Y", 1, 0.0, 8.0},
                                           AxisCase{"Z", 2, 10.0, 5.0}),
                         freqrsps_test::axis_fidelity_name);

}  // namespace
