// plugins/ramptune/tests/wizard_fixture.h
// The RampTune wizard driven headless on the simulated NC: its KVT.ini
// written before it opens, the sheet set up from the NC and walked page by
// page as a user would.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "platform/codec.h"
#include "platform/uikit/driver.h"
#include "plugin_framework/string_ids.h"
#include "plugins/ramptune/accele_sheet.h"
#include "plugins/ramptune/strings.h"
#include "ramp_fixture.h"

namespace ramptest {

constexpr const char* kTuningErrorText = "E011";  // the execution page's error box

// KVT.ini for the X axis's after-interpolation rapid traverse to the default
// target current (80 % of its limit), with further keys of the adjustment
// section and further sections; the other keys complete themselves.
inline std::string XRapidToTarget(const char* adjustKeys = "", const char* sections = "") {
    const std::string keys = adjustKeys;
    return std::string("[GenerateAcceleration_Project]\r\nProject=Ramp1\r\n"
           "[GenerateAcceleration_Axis]\r\nAxisState0=1\r\n"
           "[GenerateAcceleration_Adjust]\r\n") +
           (keys.find("AdjustBasis0=") == std::string::npos ? "AdjustBasis0=1\r\n" : "") + keys + sections;
}

class WizardOnTheNc : public AccelerationOnTheNc {
protected:
    explicit WizardOnTheNc(std::string wizardSettings = XRapidToTarget()) : m_strWizardSettings(std::move(wizardSettings)) {}
    std::string settings() const override { return AccelerationOnTheNc::settings() + m_strWizardSettings; }

    // Opens the set-up wizard on its project page.
    void Open() {
        ASSERT_EQ(sheet.Setup(), 1);
        ASSERT_TRUE(driver.open(sheet)) << driver.failure();
        ASSERT_EQ(sheet.GetActiveIndex(), 0);
    }
    // Project, targets and programs: the job of the first target starts.
    void StartRun() {
        Open();
        ASSERT_TRUE(driver.next()) << driver.failure() << Boxes();
        ASSERT_EQ(sheet.GetActiveIndex(), 1) << Boxes();
        ASSERT_TRUE(driver.next()) << driver.failure() << Boxes();
        ASSERT_EQ(sheet.GetActiveIndex(), 2) << Boxes();
        ASSERT_TRUE(driver.next()) << driver.failure() << Boxes();
        // A run that fails at once (settings it refuses) may have posted its
        // result before Next returns: the page then has shown the error and
        // ended the wizard already.
        ASSERT_TRUE(sheet.GetActiveIndex() == 3 || (sheet.IsEnded() && ShownTuningError())) << Boxes();
    }
    // The execution page's box for a run that ended with an error.
    bool ShownTuningError() const { return Boxes().find(kTuningErrorText) != std::string::npos; }
    // Until the job has ended (the wizard closes after a failure).
    void WaitForRunEnd() {
        driver.wait_until([this] { return sheet.m_ExecutePage.IsRunning() == 0 || sheet.IsEnded(); });
    }
    std::string Boxes() const {
        std::string all;
        for (const std::string& text : driver.box_texts()) all += "[" + text + "] ";
        return all;
    }

    std::string m_strWizardSettings;
    ramptune::CGAcceleSheet sheet{framework::IDS_PLUGIN_NAME, nullptr, 0, nullptr, nullptr, nullptr};
    platform::uikit::Driver driver;
};

}  // namespace ramptest
