// plugins/backlash3/tests/lmc3_fixture.h
// The lost-motion-3 tuning's project on the simulated NC: the X-Y plane's two
// circle runs written by the program generator's model (R10 at F1000,
// counter-clockwise then clockwise), and machine-compensation data that a
// run switches off and must put back.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "plugin_framework/kvtif.h"
#include "plugin_framework/plugin_frame.h"
#include "plugin_framework/position_loop/disp_program_page.h"
#include "plugin_framework/tests/wrapper_on_nc.h"
#include "plugin_libs/test_program_model/axis_words.h"
#include "plugin_libs/test_program_model/program_catalogue.h"
#include "plugin_libs/test_program_model/program_files.h"
#include "plugin_libs/test_program_model/program_info_ary.h"

namespace lmc3_test {

constexpr int kGcodeSystem = 3;
constexpr const char* kPlane = "$1-IJ";
constexpr const char* kProject = "Lmc3";
constexpr const char* kPrograms[] = {"InitCircle1.eia", "Circle1.eia", "InitCircle2.eia", "Circle2.eia"};

inline CStringArray Labels(std::initializer_list<const char*> items) {
    CStringArray out;
    for (const char* s : items) out.Add(s);
    return out;
}

// The plane's two circle runs: R10 at F1000, counter-clockwise then clockwise.
inline CString WriteProject() {
    using namespace pathwriter;
    CString folder;
    EXPECT_TRUE(GetProjectFolder(kProject, folder));
    const CStringArray axes = Labels({"$1-X", "$1-Y", "$1-Z"});
    const CStringArray planes = Labels({kPlane});
    for (int kind : {kKindLostMotion3First, kKindLostMotion3Second}) {
        CProgramInfoAry sets;
        sets.Build(kind, kMachineCentre, folder.GetString(), axes, planes);
        EXPECT_EQ(sets.GetSize(), 1);
        CProgramInfo& set = sets[0];
        set.m_strRadius = "10";
        set.m_strFeed = "1000";
        set.m_strSamplingTime1 = "7.2";
        const char* starts[] = {"10", "0", "0"};
        for (INT_PTR a = 0; a < set.m_aryAxisInfo.GetSize(); ++a) {
            set.m_aryAxisInfo[a].m_strStartPosition = starts[a];
            set.m_aryAxisInfo[a].m_nMoveOrder = 0;
        }
        CStringArray words, refs;
        MakeAxisWords(axes, Labels({"999", "999", "999"}), axes[0], kMachineCentre, kGcodeSystem, words, refs);
        for (INT_PTR p = 0; p < set.GetSize(); ++p)
            EXPECT_TRUE(set.BuildProgramText(kMachineCentre, words, refs, 0, static_cast<int>(p), kGcodeSystem));
        set.m_nSelected = 1;
        EXPECT_TRUE(sets.SaveSelected(folder.GetString(), kMachineCentre, planes));
    }
    EXPECT_TRUE(WriteProjectFile(folder.GetString(), kMachineCentre, kGcodeSystem - 2));
    return folder;
}

// The simulated default machine with the X-Y plane's circle programs and
// machine-compensation data of its own.
class ProjectOnTheNc : public framework_testing::WrapperOnNc<framework::kPinBacklash3> {
protected:
    ProjectOnTheNc() : WrapperOnNc(kvtif_testing::machine()) {}
    void SetUp() override {
        WrapperOnNc::SetUp();
        m_strFolder = framework::FindKindFolder(WriteProject() + "\\" + kPlane + "\\", "LostMotion3");
        // The machine's compensation data, which a run switches off and must put back.
        constexpr long long kFirstWord = 11;
        kvtif_testing::fill_compensation(nc, kvtif_testing::default_compensation_words(nc.controller_type()),
                                         kFirstWord);
    }
    void TearDown() override {
        nc.set_sample_hook(nullptr);
        WrapperOnNc::TearDown();
    }

    std::vector<long long> Compensation() {
        return kvtif_testing::compensation_values(nc, kvtif_testing::default_compensation_words(nc.controller_type()));
    }
    int Servo(int axis, const char* name) {
        int value = 0;
        EXPECT_EQ(framework::Kvtif().ServoGetParameter(0, axis, name, &value), 0) << name;
        return value;
    }

    CString Path(int j) const { return m_strFolder + kPrograms[j]; }

    CString m_strFolder;
};

}  // namespace lmc3_test
