// plugins/bodescan/tests/wizard_run.h
// BodeScan measured from its wizard with the shipped KVT.ini on a simulated
// machine, as a user runs it: the axis chosen, the largest excitation level
// searched, the amount set, the run to its end.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "platform/uikit/driver.h"
#include "plugin_framework/string_ids.h"
#include "plugins/bodescan/frame.h"
#include "plugins/bodescan/strings.h"
#include "plugins/bodescan/wizard.h"
#include "plugin_libs/freq_response/tests/wrapper_fixture.h"

namespace bodescan_test {

class WizardRun : public freqrsps_test::WizardOnTheNc {
protected:
    // The level combo's third entry, the shipped table's largest level (大).
    static constexpr int kLargestLevelEntry = 2;

    explicit WizardRun(sim::MachineSpec spec) : WizardOnTheNc(std::move(spec)) {}
    std::string settings() const override { return KvtifOnSimulatedNc::settings() + freqrsps_test::shipped_settings(); }

    // The measurement of the axis combo's entry at an amount [% of the stall
    // current]; its results are the procedure's (measured()).
    void measure(int entry, const char* amount) {
        using bodescan::IDC_AMOUNT, bodescan::IDC_AXIS_COMBO, bodescan::IDC_LEVEL_BUTTON, bodescan::IDC_LEVEL_COMBO,
            bodescan::IDD_SELECT_INFO;
        using platform::uikit::Driver;
        ASSERT_TRUE(sheet.Prepare());
        ASSERT_TRUE(driver.open(sheet));
        driver.wait_until([this] { return sheet.GetActiveIndex() == 1 || driver.ended(); });
        ASSERT_EQ(sheet.GetActiveIndex(), 1) << driver.failure();
        ASSERT_TRUE(driver.select(IDC_AXIS_COMBO, entry)) << driver.failure();
        driver.on_modal(IDD_SELECT_INFO, [](Driver& d) {
            ASSERT_TRUE(d.select(IDC_LEVEL_COMBO, kLargestLevelEntry)) << d.failure();
            CDialogLogic* dialog = d.top();
            ASSERT_TRUE(d.click(IDOK)) << d.failure();
            d.wait_until([dialog] { return dialog->IsEnded() != FALSE; });
        });
        ASSERT_TRUE(driver.click(IDC_LEVEL_BUTTON)) << driver.failure();
        ASSERT_TRUE(driver.set_text(IDC_AMOUNT, amount)) << driver.failure();
        driver.next();
        ASSERT_EQ(sheet.GetActiveIndex(), 2);
        driver.wait_until([this] { return sheet.m_Page02.IsRunning() == 0 || sheet.IsEnded(); });
        ASSERT_FALSE(sheet.IsEnded());
        ASSERT_EQ(sheet.m_Page02.IsFinished(), 1);
    }
    const bodescan::CBodeScan& measured() const { return frame.m_Setup.m_Run.m_BodeScan; }

    bodescan::CPluginFrame frame;
    bodescan::CMainSheet sheet{frame, framework::IDS_PLUGIN_NAME, nullptr, 0, nullptr, nullptr, nullptr};
    platform::uikit::Driver driver;
};

}  // namespace bodescan_test
