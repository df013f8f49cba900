// plugins/framebode/tests/wizard_run.h
// FrameBode measured from its wizard with the shipped KVT.ini on a simulated
// machine, as a user runs it: the axis chosen, the amount set, the run to its
// end, its result text.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>

#include "graph/draw_graph.h"
#include "platform/uikit/driver.h"
#include "plugin_framework/plugin_frame.h"
#include "plugins/framebode/frame_bode_sheet.h"
#include "plugins/framebode/strings.h"
#include "plugin_libs/freq_response/tests/wrapper_fixture.h"

namespace framebode_test {

class WizardRun : public freqrsps_test::WrapperOnTheNc {
protected:
    explicit WizardRun(sim::MachineSpec spec) : WrapperOnTheNc(std::move(spec)) {}
    std::string settings() const override { return KvtifOnSimulatedNc::settings() + freqrsps_test::shipped_settings(); }
    void SetUp() override {
        WrapperOnTheNc::SetUp();
        framework::PluginFrame().GetDrawGraph().ClearGraph();
        before = parameter_snapshot();
    }

    // The measurement of the axis combo's entry at an amount [% of the stall
    // current], or at the amount the page shows for the axis when none is
    // given (kept in shownAmount); the result text it leaves.
    void measure(int entry, const char* amount, std::string& text) {
        using framebode::IDC_AMOUNT, framebode::IDC_AXIS_COMBO;
        ASSERT_EQ(sheet.Prepare(), 1);
        ASSERT_EQ(sheet.CheckNc(), 0);
        ASSERT_TRUE(driver.open(sheet));
        ASSERT_TRUE(driver.select(IDC_AXIS_COMBO, entry)) << driver.failure();
        shownAmount = driver.utf8(IDC_AMOUNT);
        if (amount != nullptr) {
            ASSERT_TRUE(driver.set_text(IDC_AMOUNT, amount)) << driver.failure();
        }
        ASSERT_TRUE(driver.next()) << driver.failure();
        driver.wait_until([&] { return sheet.m_ExecutePage.IsRunning() == 0 || sheet.IsEnded(); });
        ASSERT_FALSE(sheet.IsEnded());
        ASSERT_TRUE(driver.box_texts().empty()) << driver.box_texts()[0];
        text = freqrsps_test::result_lines(framework::PluginFrame().GetDrawGraph());
    }
    // The number after a label in the result text; -1 when the line is missing.
    static double number_after(const std::string& text, const std::string& label) {
        const std::size_t at = text.find(label);
        return at == std::string::npos ? -1.0 : std::atof(text.c_str() + at + label.size());
    }

    std::string before;       // every parameter before the run
    std::string shownAmount;  // the amount the page showed for the axis
    framebode::CFrameBodeSheet sheet{framework::IDS_PLUGIN_NAME, nullptr, 0, nullptr, nullptr, nullptr};
    platform::uikit::Driver driver;
};

}  // namespace framebode_test
