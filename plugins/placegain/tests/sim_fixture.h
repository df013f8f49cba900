// plugins/placegain/tests/sim_fixture.h
// The tuning on the simulated NC through the NC interface library, as the
// plug-in reaches it: the framework's wrapper loaded from the program
// folder, the test project written by the program generator's model.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "plugin_framework/kvtif.h"
#include "plugin_framework/plugin_frame.h"
#include "plugin_framework/position_loop/disp_program_page.h"
#include "plugin_framework/program_files.h"
#include "plugin_framework/tests/wrapper_on_nc.h"
#include "plugins/placegain/pos_overshoot_tuning.h"
#include "plugin_libs/position_loop_result/tests/project_fixture.h"

namespace pgtest {

inline constexpr double kGainTable[] = {1, 2, 5, 10, 15, 23, 26, 33, 38, 47, 60, 70, 80, 90, 100};

class TuningOnSimulatedNc : public framework_testing::WrapperOnNc<framework::kPinPlaceGain> {
protected:
    using WrapperOnNc::WrapperOnNc;
    void SetUp() override {
        WrapperOnNc::SetUp();
        m_strProject = WriteProject();
    }

    // The two programs of a feed mode of an axis, with their sampling times.
    void Programs(const char* axis, const char* first, const char* second, CStringArray& paths, double* seconds) {
        const CString folder = framework::FindKindFolder(m_strProject + "\\" + axis + "\\", "Position");
        paths.RemoveAll();
        for (const char* name : {first, second}) {
            const CString path = folder + name;
            CString text;
            EXPECT_EQ(framework::ReadProgramText(path.GetString(), text), 1) << path.GetString();
            seconds[paths.GetSize()] = framework::ParseSmpTime(text.GetString());
            paths.Add(path);
        }
    }

    // One feed mode's tuning as the wizard configures it, on axis `axis` of part system 1.
    void Configure(placegain::COvershootTuning& t, int axis, int basis, double limitUm, double gainLimit = 47) {
        const char* names[] = {"$1-X", "$1-Y", "$1-Z"};
        EXPECT_EQ(t.SetTarget(0, axis), 1);
        EXPECT_EQ(t.SetAccelerateOvershootLimit(limitUm / 1e6), 1);
        EXPECT_EQ(t.SetDecelerateOvershootLimit(limitUm / 1e6), 1);
        EXPECT_EQ(t.SetOvershootTolerance(0.5e-6), 1);
        t.SetAdjustBasis(basis);
        t.SetEvaluationVariant(1);
        t.SetGainTable(kGainTable);
        t.SetGainTableCount(15);
        t.SetDroopReturnWidth(50);
        t.SetPosGainLimit(gainLimit);
        t.SetPosGainMin(1);
        t.SetPosGainMax(100);
        EXPECT_EQ(t.SetFeedMode(1, 0), 1);
        double maxCurrent = 0;
        EXPECT_EQ(framework::Kvtif().GetInformation(0, axis, "MAX_CURRENT_ORG", &maxCurrent, 5), 0);
        EXPECT_EQ(t.SetCurrentReference(maxCurrent), 1);
        CStringArray paths;
        double seconds[2] = {};
        Programs(names[axis], "G0Pos.eia", "G0a.eia", paths, seconds);
        EXPECT_EQ(t.SetPrograms(paths, seconds), 1);
    }

    int Servo(int axis, const char* name) {
        int value = -1;
        EXPECT_EQ(framework::Kvtif().ServoGetParameter(0, axis, name, &value), 0);
        return value;
    }

    CString m_strProject;
};

}  // namespace pgtest
