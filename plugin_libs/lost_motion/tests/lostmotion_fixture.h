// plugin_libs/lost_motion/tests/lostmotion_fixture.h
// The lost-motion tuning on the simulated NC through the NC interface
// library, as the plug-in reaches it: the framework's wrapper loaded from the
// program folder, and a test project whose lost-motion programs the program
// generator's model writes (a stroke at F1000, the generator's sampling time).
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "plugin_framework/kvtif.h"
#include "plugin_framework/plugin_frame.h"
#include "plugin_framework/position_loop/disp_program_page.h"
#include "plugin_framework/program_files.h"
#include "plugin_framework/tests/wrapper_on_nc.h"
#include "plugin_libs/test_program_model/axis_words.h"
#include "plugin_libs/test_program_model/program_catalogue.h"
#include "plugin_libs/test_program_model/program_files.h"
#include "plugin_libs/test_program_model/program_info_ary.h"
#include "plugin_libs/test_program_model/sampling_time.h"

namespace lmtest {

constexpr const char* kProject = "Line1";
constexpr int kGcodeSystem = 3;  // the machining centre's G-code system of the simulated NC
constexpr const char* kFeed = "1000";  // mm/min, the generator's lost-motion feed
constexpr const char* kStroke = "60";  // mm: long enough for the middle of the record to move steadily
constexpr const char* kAxisNames[] = {"$1-X", "$1-Y", "$1-Z"};
constexpr const char* kProgramFiles[] = {"G1Pos.eia", "G1Pls.eia", "G1Min.eia"};

inline CStringArray Labels(const std::vector<const char*>& items) {
    CStringArray out;
    for (const char* s : items) out.Add(s);
    return out;
}

// Writes the project with the lost-motion programs of every axis; returns its folder.
inline CString WriteProject() {
    using namespace pathwriter;
    CString folder;
    EXPECT_TRUE(GetProjectFolder(kProject, folder));
    const CStringArray labels = Labels({kAxisNames[0], kAxisNames[1], kAxisNames[2]});
    CProgramInfoAry sets;
    sets.Build(kKindLostMotion, kMachineCentre, folder.GetString(), labels, Labels({"$1-IJ"}));
    for (INT_PTR s = 0; s < sets.GetSize(); ++s) {
        CProgramInfo& set = sets[s];
        set.m_strFeed = kFeed;
        set.m_strStroke = kStroke;
        SamplingTimeInput in;
        in.nTuningKind = kKindLostMotion;
        in.strFeed = set.m_strFeed;
        in.strStroke = set.m_strStroke;
        in.strDwell = set.m_strDwell;
        in.nDwellEnabled = 1;
        set.m_strSamplingTime1 = FormatSamplingTime(EstimateSamplingTimes(in).dTime1);
        for (INT_PTR a = 0; a < set.m_aryAxisInfo.GetSize(); ++a) {
            set.m_aryAxisInfo[a].m_strStartPosition = "0";
            set.m_aryAxisInfo[a].m_nMoveOrder = 0;
        }
        CStringArray words, refs;
        MakeAxisWords(labels, Labels({"999", "999", "999"}), labels[s], kMachineCentre, kGcodeSystem, words, refs);
        for (INT_PTR p = 0; p < set.GetSize(); ++p)
            EXPECT_TRUE(set.BuildProgramText(kMachineCentre, words, refs, static_cast<int>(s), static_cast<int>(p),
                                             kGcodeSystem));
        set.m_nSelected = 1;
    }
    EXPECT_TRUE(sets.SaveSelected(folder.GetString(), kMachineCentre, labels));
    EXPECT_TRUE(WriteProjectFile(folder.GetString(), kMachineCentre, kGcodeSystem - 2));
    return folder;
}

class LostMotionOnSimulatedNc : public framework_testing::WrapperOnNc<framework::kPinBacklash> {
protected:
    explicit LostMotionOnSimulatedNc(sim::MachineSpec spec = kvtif_testing::machine())
        : WrapperOnNc(std::move(spec)) {}

    void SetUp() override {
        WrapperOnNc::SetUp();
        m_strProject = WriteProject();
    }
    void TearDown() override {
        std::filesystem::remove_all(m_strProject.GetString());
        WrapperOnNc::TearDown();
    }

    // The three lost-motion programs of an axis (0 X, 1 Y, 2 Z) with the
    // sampling time of each, as the program page reads them.
    void Programs(int axis, CStringArray& paths, double* seconds) {
        const CString folder =
            framework::FindKindFolder(m_strProject + "/" + kAxisNames[axis] + "/", "LostMotion");
        paths.RemoveAll();
        for (const char* name : kProgramFiles) {
            const CString path = folder + name;
            CString text;
            EXPECT_EQ(framework::ReadProgramText(path.GetString(), text), 1) << path.GetString();
            seconds[paths.GetSize()] = framework::ParseSmpTime(text.GetString());
            paths.Add(path);
        }
    }

    int Servo(int axis, const char* name) {
        int value = 0;
        EXPECT_EQ(framework::Kvtif().ServoGetParameter(0, axis, name, &value), 0) << name;
        return value;
    }
    void SetServo(int axis, const char* name, int value) {
        EXPECT_EQ(framework::Kvtif().ServoSetParameter(0, axis, name, value), 0) << name;
    }

    CString m_strProject;
};

}  // namespace lmtest
