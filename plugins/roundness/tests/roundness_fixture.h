// plugins/roundness/tests/roundness_fixture.h
// The Roundness plug-in on the simulated NC through the NC interface library,
// as the host starts it after the launcher has written its settings and its
// circle program: R 20 mm at F1000 on X and Y, two turns unless told otherwise.
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "graph/graph_info.h"
#include "platform/uikit/driver.h"
#include "plugin_framework/plugin_frame.h"
#include "plugin_libs/measurement/tests/measure_sim_fixture.h"
#include "plugin_libs/measurement/tests/measure_wizard_helpers.h"
#include "plugins/roundness/mes_cond_set_dlg.h"
#include "plugins/roundness/roundness_sheet.h"

namespace roundness_test {

// The default machine with the Coulomb friction of X and Y set (% of rated).
inline sim::MachineSpec MachineWithFriction(double coulomb) {
    sim::MachineSpec spec = kvtif_testing::machine();
    for (int a = 0; a < 2; ++a) spec.systems[0].axes[static_cast<std::size_t>(a)].plant.coulomb = coulomb;
    return spec;
}

using measure_test::ReadReference;

class RoundnessOnSimulatedNc : public measure_test::PluginOnSimulatedNc<framework::kPinRoundness> {
protected:
    explicit RoundnessOnSimulatedNc(sim::MachineSpec spec = kvtif_testing::machine())
        : PluginOnSimulatedNc(std::move(spec)) {}

    void SetUp() override {
        PluginOnSimulatedNc::SetUp();
        kvtif_testing::write_file(settings.string(),
                                  "[ProbeHub_Pre]\r\nNCInch=0\r\n[CircleError_Pre]\r\nAxis1=0\r\nAxis2=1\r\n"
                                  "Radius=20.000000\r\nVelocity=1000.000000\r\nSendPrg=1\r\nAutoScale=1\r\n"
                                  "[CircleError]\r\nSamplingCycle=4\r\nScale=3.000000e-06\r\n");
        WriteProgram(2);
    }

    // The launcher's circle: from the centre to the right end, `turns` turns
    // counter-clockwise, back to the centre.
    void WriteProgram(int turns) {
        std::string text = "(smptime=" + std::to_string(turns * 8) + ")\r\nG17 G91 G01 X20. F1000\r\n";
        for (int i = 0; i < turns; ++i) text += "G03 X0. Y0. I-20. J0.\r\n";
        text += "G01 X-20.\r\nM30\r\n%";
        kvtif_testing::write_file(program.string(), text);
    }

    std::string Setting(const char* section, const char* key) { return measure_test::LauncherSetting(section, key); }

    // The condition dialog closed with OK on the data chosen (1 command, 2
    // feedback); `afterOk` runs once it has closed, before the wizard.
    void ChooseConditions(int dataEntry, std::function<void()> afterOk = {}) {
        measure_test::ChooseConditions(
            driver, roundness::IDD_CONDITIONS,
            [dataEntry](platform::uikit::Driver& d) { EXPECT_TRUE(d.select(roundness::IDC_CH1_DATA, dataEntry)) << d.failure(); },
            std::move(afterOk));
    }
    // The wizard: the measurement followed to its end, then Close when it
    // leaves the sheet open; `during` runs once the run has started.
    void FollowWizard(std::function<void(platform::uikit::Driver&)> during = {}) {
        measure_test::FollowWizard(driver, [this] { return sheet.ExecutePage().IsDone() == 1; }, std::move(during));
    }
    roundness::CRoundnessSheet& Sheet() { return sheet; }
    // The circle region the measurement drew.
    const CGraphInfo* Region() const {
        CDrawGraph& graphs = framework::PluginFrame().GetDrawGraph();
        return graphs.GetGraphInfoSize() > 0 ? graphs.GetGraphInfoPtr(0) : nullptr;
    }
    double MeasuredRadius() const {
        const CGraphInfo* region = Region();
        if (region == nullptr || region->m_stCircleData.m_MeasuredRadius.GetSize() < 1) return -1.0;
        return region->m_stCircleData.m_MeasuredRadius.GetAt(0);
    }

    roundness::CRoundnessSheet sheet{1, nullptr, 0, nullptr, nullptr, nullptr};
};

}  // namespace roundness_test
