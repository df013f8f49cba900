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
#include "plugin_framework/position_loop/disp_program_page.h"
#include "plugins/freqrsps/tests/wrapper_fixture.h"
#include "plugins/pathwriter/axis_words.h"
#include "plugins/pathwriter/program_catalogue.h"
#include "plugins/pathwriter/program_files.h"
#include "plugins/pathwriter/program_info_ary.h"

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

// Every word of the machine-compensation data on this NC (three servo axes).
struct Word {
    int axis, major, minor, type;
};
inline std::vector<Word> CompensationWords() {
    std::vector<Word> w;
    for (int i = 0; i < 28; ++i) w.push_back({0, 102, 142 + i, 2});
    for (int serial = 1; serial <= 3; ++serial) {
        w.push_back({serial, 127, 2011, 2});
        w.push_back({serial, 127, 2012, 2});
    }
    for (int j = 0; j < 32; ++j) w.push_back({0, 56, 105700 + 2 * j, 3});
    return w;
}

// The simulated default machine with the X-Y plane's circle programs and
// machine-compensation data of its own.
class ProjectOnTheNc : public freqrsps_test::WrapperOnTheNc {
protected:
    ProjectOnTheNc() : WrapperOnTheNc(kvtif_testing::machine()) {}
    void SetUp() override {
        WrapperOnTheNc::SetUp();
        m_strFolder = framework::FindKindFolder(WriteProject() + "\\" + kPlane + "\\", "LostMotion3");
        // The machine's compensation data, which a run switches off and must put back.
        long long v = 11;
        for (const Word& w : CompensationWords())
            ASSERT_EQ(nc.set_data(0, w.axis, w.major, w.minor, w.type, sim::Datum::of(v++)), 0);
    }
    void TearDown() override {
        nc.set_sample_hook(nullptr);
        WrapperOnTheNc::TearDown();
    }

    std::vector<long long> Compensation() {
        std::vector<long long> out;
        for (const Word& w : CompensationWords()) {
            sim::Datum d;
            EXPECT_EQ(nc.get_data(0, w.axis, w.major, w.minor, w.type, d), 0);
            out.push_back(d.number);
        }
        return out;
    }
    int Servo(int axis, const char* name) { return servo(name, axis); }

    CString Path(int j) const { return m_strFolder + kPrograms[j]; }

    CString m_strFolder;
};

}  // namespace lmc3_test
