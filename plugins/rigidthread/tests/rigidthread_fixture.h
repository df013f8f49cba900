// plugins/rigidthread/tests/rigidthread_fixture.h
// The RigidThread plug-in on the simulated NC through the NC interface
// library, as the host starts it after the launcher has written its settings
// and its tapping program: S100, pitch 1 mm, 5 mm deep on Z, built by the
// launcher's own program generator for the machine kind at hand.
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "graph/graph_info.h"
#include "platform/uikit/driver.h"
#include "platform/window.h"
#include "plugin_framework/kvt_ini_accessor.h"
#include "plugin_framework/kvtif.h"
#include "plugin_framework/main_window.h"
#include "plugin_framework/plugin_frame.h"
#include "plugin_libs/measurement/tests/measure_sim_fixture.h"
#include "plugin_libs/measurement/tests/measure_wizard_helpers.h"
#include "plugins/probehub/program_info.h"
#include "plugins/rigidthread/mes_cond_set_dlg.h"
#include "plugins/rigidthread/rigid_thread_sheet.h"

namespace rigidthread_test {

constexpr int kTapAxis = 2;  // Z
constexpr double kSpin = 100.0;
constexpr double kPitch = 1.0;

// The default machining centre; as a lathe its G-code system is a lathe's.
inline sim::MachineSpec Lathe(sim::MachineSpec spec = kvtif_testing::machine()) {
    sim::ParamSpec lathe;
    lathe.value = "3";
    spec.systems[0].params["cmdtyp"] = lathe;
    return spec;
}

using measure_test::ReadReference;

class RigidThreadOnSimulatedNc : public measure_test::PluginOnSimulatedNc<framework::kPinRigidThread> {
protected:
    explicit RigidThreadOnSimulatedNc(sim::MachineSpec spec = kvtif_testing::machine(), int machine = probehub::kMachineCentre)
        : PluginOnSimulatedNc(std::move(spec)), m_nMachine(machine) {}

    void SetUp() override {
        PluginOnSimulatedNc::SetUp();
        kvtif_testing::write_file(settings.string(),
                                  "[ProbeHub_Pre]\r\nNCInch=0\r\n[SynchronousTap_Pre]\r\nAxis1=2\r\nSpin=100\r\n"
                                  "Screw=1.0\r\nDirection=0\r\nSendPrg=1\r\nAutoScale=1\r\n"
                                  "[SynchronousTap]\r\nSamplingCycle=1\r\nSmpDataCH1=32\r\nSpReverse=0\r\n"
                                  "XMin=1.0\r\nXMax=2.0\r\nYMin=-1.0\r\nYMax=1.0\r\n"
                                  "XMin2=1.0\r\nXMax2=2.0\r\nYMin2=-1.0\r\nYMax2=1.0\r\n");
        WriteProgram(0);
        host = platform::window::create_window([](UINT, WPARAM, LPARAM) { return LRESULT{0}; },
                                               framework::kMainWindowTitle);
    }
    void TearDown() override {
        if (host != nullptr) DestroyWindow(host);
        PluginOnSimulatedNc::TearDown();
    }

    // The launcher's tapping program with the spindle polarity chosen
    // (Direction: 0 forward, 1 reverse), its depth and, when given, a dwell
    // at the hole's bottom in seconds, and its R point.
    void WriteProgram(int direction, const char* depth = "-5", const char* dwell = nullptr, const char* rPoint = "0") {
        probehub::CProgramInfo info;
        info.m_nMachine = m_nMachine;
        info.m_nGCode = m_nMachine == probehub::kMachineLathe ? 3 : 0;
        info.m_strMCode = "30";
        info.m_nProgType = probehub::kProgSynchronousTap;
        info.m_nAxis1 = kTapAxis;
        info.m_nAxis2 = 0;
        info.m_strSpin = "100";
        info.m_strScrew = "1";
        info.m_strRPoint = rPoint;
        info.m_strDepth = depth;
        info.m_strRepeat = "1";
        info.m_nDwell = dwell != nullptr ? 1 : 0;
        if (dwell != nullptr) info.m_strDwellValue = dwell;
        info.m_nDirection = direction;
        info.UpdateSamplingTime(info.m_nDwell);
        CStringArray letters;
        for (const char* l : {"X", "Y", "Z"}) letters.Add(CString(l));
        ASSERT_EQ(info.BuildProgram(letters, letters), 1);
        ASSERT_EQ(info.m_Program.Save(program.string().c_str()), 1);
        framework::CKvtIniAccessor("ProbeHub.ini").WriteInt("SynchronousTap_Pre", "Direction", direction);
    }

    std::string Setting(const char* section, const char* key) { return measure_test::LauncherSetting(section, key); }

    // The condition dialog closed with OK; `afterOk` runs once it has closed.
    void ChooseConditions(std::function<void(platform::uikit::Driver&)> choose = {},
                          std::function<void()> afterOk = {}) {
        measure_test::ChooseConditions(driver, rigidthread::IDD_CONDITIONS, std::move(choose), std::move(afterOk));
    }
    // The wizard: the measurement followed to its end, then Close when it
    // leaves the sheet open; `during` runs once the run has started.
    void FollowWizard(std::function<void(platform::uikit::Driver&)> during = {}) {
        measure_test::FollowWizard(driver, [this] { return sheet.ExecutePage().IsDone() == 1; }, std::move(during));
    }
    // A whole measurement as the user runs it; false when it did not complete.
    bool Measure() {
        ChooseConditions();
        FollowWizard();
        EXPECT_EQ(sheet.RunModal(), 1);
        EXPECT_TRUE(driver.box_texts().empty()) << driver.box_texts().front();
        return sheet.ExecutePage().IsDone() == 1 && driver.box_texts().empty();
    }
    // The graph regions the measurement drew: 0 the error, 1 the speeds.
    const CGraphInfo* Region(int i) const {
        CDrawGraph& graphs = framework::PluginFrame().GetDrawGraph();
        return graphs.GetGraphInfoSize() > i ? graphs.GetGraphInfoPtr(i) : nullptr;
    }
    // The values of one plot of a region.
    std::vector<tagDPOINT> Plot(int region, int plot) const {
        std::vector<tagDPOINT> points;
        const CGraphInfo* r = Region(region);
        if (r == nullptr || r->m_GraphData.GetPlotCount() <= plot) return points;
        const CPlot& p = r->m_GraphData.GetAt(plot);
        for (LONG i = 0; i < p.GetDPointArraySize(); ++i) points.push_back(p.GetDPointAryElementAt(i));
        return points;
    }

    int m_nMachine;
    HWND host = nullptr;
    rigidthread::CRigidThreadSheet sheet{1, nullptr, 0, nullptr, nullptr, nullptr};
};

}  // namespace rigidthread_test
