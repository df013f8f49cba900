// plugins/measure/tests/measure_wizard_helpers.h
// What a test of a measurement plug-in does as the user: reads the launcher's
// settings, follows the measurement wizard to its end and cancels a run once
// the NC has started it.
#pragma once
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "platform/uikit/driver.h"
#include "plugin_framework/kvt_ini_accessor.h"
#include "sim/nc.h"

namespace measure_test {

inline std::string LauncherSetting(const char* section, const char* key) {
    CString value;
    framework::CKvtIniAccessor("ProbeHub.ini").GetString(section, key, value);
    return value.GetString();
}

// A value of a reference file of tests/oracle/: lines "name value".
inline double ReadReference(const char* file, const char* key) {
    std::ifstream in(file);
    std::string name;
    double value = 0;
    while (in >> name >> value) {
        if (name == key) return value;
    }
    ADD_FAILURE() << key << " is not in " << file;
    return 0;
}

// The wizard followed until the measurement reports its end (`done`), then
// closed when it stays open; `during` runs once it is shown, `atEnd` just
// before the close.
inline void FollowWizard(platform::uikit::Driver& driver, std::function<bool()> done,
                         std::function<void(platform::uikit::Driver&)> during = {},
                         std::function<void(platform::uikit::Driver&)> atEnd = {}) {
    driver.on_modal(0, [done, during, atEnd](platform::uikit::Driver& d) {
        if (during) during(d);
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        auto* wizard = d.sheet();
        while (wizard != nullptr && !wizard->IsEnded() && !done() && std::chrono::steady_clock::now() < give_up) {
            d.pump();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        if (wizard != nullptr && !wizard->IsEnded()) {
            if (atEnd) atEnd(d);
            EXPECT_TRUE(d.cancel()) << d.failure();
        }
    });
}

// Once the NC runs the measurement program: Cancel, and OK to the question.
inline void CancelOnceRunning(platform::uikit::Driver& d, sim::Nc& nc) {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (nc.runs_started(1) == 0 && std::chrono::steady_clock::now() < give_up) {
        d.pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    d.answer(IDOK);
    EXPECT_TRUE(d.cancel());
}

}  // namespace measure_test
