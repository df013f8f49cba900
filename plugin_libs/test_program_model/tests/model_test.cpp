/*
 * Checks how Build turns a tuning kind, a machine type and lists of axes and planes into parameter
 * sets, and how those sets go to disk and come back. Straight-line kinds give one set per axis and
 * circle kinds one per plane, filled from defaults or from KVT.ini, into which missing keys are
 * written. SaveSelected stores the chosen sets, and a later Build over the same project folder
 * finds their files and marks them as created. The move-order and plane lookups are tested on
 * small arrays without files.
 */
#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <string>

#include "platform/paths.h"
#include "plugin_libs/test_program_model/plane.h"
#include "plugin_libs/test_program_model/program_catalogue.h"
#include "plugin_libs/test_program_model/program_info_ary.h"
#include "test_util.h"

namespace {

using namespace pathwriter;

using pwtest::strings;

std::filesystem::path kvt_ini() { return platform::fs::user_data_dir() / "KVT.ini"; }

class ProgramModel : public ::testing::Test {
protected:
    void SetUp() override {
        // Build reads this file and also writes to it, so one left by another test would take the
        // place of the defaults. Removing a file that is absent is no error.
        std::filesystem::remove(kvt_ini());
        // A folder named after the running test keeps files saved by one test from being found as
        // created by another.
        project = pwtest::data_folder(("Program/" + std::string(::testing::UnitTest::GetInstance()
                                                                     ->current_test_info()
                                                                     ->name()))
                                          .c_str());
    }
    CString project;
    const CStringArray axes = strings({"$1-X", "$1-Y", "$1-Z"});
    const CStringArray planes = strings({"$1-IJ", "$1-KI"});
};

TEST_F(ProgramModel, CuttingFeedSetsStartFromTheirDefaultsWithoutFiles) {
    for (int type : {kMachineCentre, kMachineLathe}) {
        CProgramInfoAry sets;
        sets.Build(kKindPositionCutting, type, project, axes, planes);
        ASSERT_EQ(sets.GetSize(), 3);
        for (INT_PTR i = 0; i < sets.GetSize(); ++i) {
            const CProgramInfo& set = sets[i];
            EXPECT_EQ(set.m_nTuningKind, kKindPositionCutting);
            EXPECT_EQ(set.GetStroke(), "100");
            EXPECT_EQ(set.GetDwell(), "0.5");
            EXPECT_EQ(set.GetFeed(), "0");
            EXPECT_EQ(set.GetSamplingTime1(), "5");
            EXPECT_EQ(set.m_strSamplingTime2, "5");
            EXPECT_EQ(set.m_strSoftLimitMinus, "****");
            // The centre has one program more than the lathe for this kind.
            EXPECT_EQ(set.GetSize(), type == kMachineCentre ? 4 : 3);
            EXPECT_EQ(set.m_nCreated, 0);
            for (INT_PTR p = 0; p < set.GetSize(); ++p) EXPECT_TRUE(set[p].GetText().IsEmpty());
            // A set lists all three axes and not just its own, because the reference move places
            // them together.
            ASSERT_EQ(set.m_aryAxisInfo.GetSize(), 3);
            EXPECT_EQ(set.m_aryAxisInfo[2].m_strStartPosition, "0");
            EXPECT_EQ(set.m_aryAxisInfo[2].m_nMoveOrder, 0);
        }
    }
}

struct SeedCase {
    int kind;
    const char* stroke;
    const char* dwell;
    const char* limit;
};
class KindSeeds : public ::testing::TestWithParam<SeedCase> {};
TEST_P(KindSeeds, GiveEachKindItsOwnStrokeAndDwell) {
    const SeedCase& c = GetParam();
    CProgramInfoAry sets;
    // One axis and no plane are enough for these kinds and give exactly one set.
    sets.Build(c.kind, kMachineCentre, pwtest::data_folder("Program/Seeds"), strings({"$1-X"}), strings({}));
    ASSERT_EQ(sets.GetSize(), 1);
    EXPECT_EQ(sets[0].GetStroke(), c.stroke);
    EXPECT_EQ(sets[0].GetDwell(), c.dwell);
    EXPECT_EQ(sets[0].m_strSoftLimitPlus, c.limit);
    EXPECT_TRUE(sets[0].GetRadius().IsEmpty());
}
INSTANTIATE_TEST_SUITE_P(Kinds, KindSeeds, ::testing::Values(
    // The position tuning's rapid goes farther than the time constants': its
    // speed plateau must last 0.3 s to tell an overshoot.
    SeedCase{0, "350", "0.5", "****"}, SeedCase{2, "300", "0.5", "****"}, SeedCase{3, "100", "0.5", "****"},
    SeedCase{4, "100", "0.5", ""}, SeedCase{5, "100", "1", "****"}, SeedCase{6, "100", "1", "****"}));

TEST_F(ProgramModel, CircleSetsTakeTheirSettingsAndWriteMissingKeysBack) {
    // One section has two of its keys, one a number and one not. The section of the other circle
    // kind is absent, so the first Build has to add it whole.
    pwtest::write_bytes(kvt_ini(), "[Backlash2_Adjust]\r\nRadius2=25.4\r\nFeedRate2=fast\r\n");
    CProgramInfoAry first;
    first.Build(kKindLostMotion3First, kMachineCentre, project, axes, planes);
    ASSERT_EQ(first.GetSize(), 2) << "one set per plane";
    EXPECT_EQ(first[0].GetFeed(), "3000");
    EXPECT_EQ(first[0].GetRadius(), "100");
    EXPECT_EQ(first[1].m_strPlaneLabel, "$1-KI");
    EXPECT_EQ(first[1].m_aryAxisInfo.GetSize(), 3) << "the reference move still has every axis";
    const std::string ini = pwtest::read_bytes(kvt_ini());
    EXPECT_NE(ini.find("[Backlash3_Adjust]\r\nRadius1=100.000000\r\nRadius2=100.000000\r\n"
                       "FeedRate1=3000.000000\r\nFeedRate2=5000.000000\r\n"),
              std::string::npos)
        << ini;
    EXPECT_NE(ini.find("Radius2=25.4\r\n"), std::string::npos) << "present keys are left alone";

    CProgramInfoAry second;
    second.Build(kKindLostMotion2Second, kMachineLathe, project, axes, planes);
    // This kind reads the second radius and feed of its section, and 25.4 comes out as the whole
    // number 25.
    EXPECT_EQ(second[0].GetRadius(), "25");
    EXPECT_EQ(second[0].GetFeed(), "0") << "a text that is no number counts as present and reads 0";
    EXPECT_DOUBLE_EQ(second.m_dFeed2Type2, 0.0);
}

TEST_F(ProgramModel, SavedSelectedSetsAreFoundCreatedByTheNextBuild) {
    CProgramInfoAry sets;
    sets.Build(kKindLostMotion, kMachineCentre, project, axes, planes);
    for (INT_PTR i = 0; i < sets.GetSize(); ++i) {
        for (INT_PTR p = 0; p < sets[i].GetSize(); ++p) sets[i][p].SetText("M30\r\n");
    }
    // Both this set and the others were given text, but this one alone is selected, so set 0 must
    // leave no files behind.
    sets[1].m_nSelected = 1;
    EXPECT_TRUE(sets.SaveSelected(project, kMachineCentre, axes));

    // A new array holds nothing from the first one, so the mark and the text checked below have to
    // come from the files.
    CProgramInfoAry again;
    again.Build(kKindLostMotion, kMachineCentre, project, axes, planes);
    EXPECT_EQ(again[0].m_nCreated, 0);
    EXPECT_EQ(again[1].m_nCreated, 1);
    EXPECT_EQ(again[1][2].GetText(), "M30\r\n");
    CString title;
    title.LoadString(5006);
    EXPECT_EQ(again[1][2].GetTitle(), title);
}

TEST_F(ProgramModel, SaveSelectedTriesEverySetAndReportsAnyFailure) {
    // A plain file under the name of the first axis's folder keeps that folder from being created,
    // so the first set fails while the others can still be written.
    pwtest::write_bytes(platform::fs::from_system_path(project.view()) / "$1-X", "blocks the folder");
    CProgramInfoAry sets;
    sets.Build(kKindFeedForward, kMachineCentre, project, axes, planes);
    for (INT_PTR i = 0; i < sets.GetSize(); ++i) sets[i].m_nSelected = 1;
    EXPECT_FALSE(sets.SaveSelected(project, kMachineCentre, axes));
    EXPECT_TRUE(std::filesystem::exists(platform::fs::from_system_path(project.view()) / "$1-Z" / "VKX-FF" /
                                        "G1b.eia"))
        << "the sets after the failed one are still saved";
}

TEST(MoveOrders, SmallestFindAndNext) {
    CProgramAxisInfoAry axes;
    // 99 is no valid index here, so it shows that a search without a result leaves index alone.
    int index = 99;
    EXPECT_EQ(axes.GetMinOrder(index), INT_MAX);
    EXPECT_EQ(index, 99);
    EXPECT_EQ(axes.GetNextOrder(0, index), -1);
    // With orders 2, 0, 0 the smallest is 0, first found at index 1; the next above it is 2 at
    // index 0, and nothing follows 2. FindOrder takes a start index, so looking for 0 from index 2
    // finds the second of the pair, and from 3 it gives -1.
    for (int order : {2, 0, 0}) {
        CProgramAxisInfo a;
        a.m_nMoveOrder = order;
        axes.Add(a);
    }
    EXPECT_EQ(axes.GetMinOrder(index), 0);
    EXPECT_EQ(index, 1);
    EXPECT_EQ(axes.GetNextOrder(0, index), 2);
    EXPECT_EQ(index, 0);
    index = 99;
    EXPECT_EQ(axes.GetNextOrder(2, index), -1);
    EXPECT_EQ(index, 99);
    EXPECT_EQ(axes.FindOrder(0, 0), 1);
    EXPECT_EQ(axes.FindOrder(0, 2), 2);
    EXPECT_EQ(axes.FindOrder(0, 3), -1);
    EXPECT_EQ(axes.FindOrder(5, 0), -1);
}

TEST(Planes, LookupByExactName) {
    CPlaneArray planes;
    CPlane a;
    a.m_strName = "$1-IJ";
    a.m_axis[0].m_strLabel = "$1-X";
    a.m_axis[1].m_strSoftLimitPlus = "400.0000";
    planes.Add(a);
    // Changing this variable leaves the plane added before as it was, since the array holds its
    // own copy; the lookup below relies on that.
    a.m_axis[0].m_strLabel = "second";
    planes.Add(a);
    CPlane found;
    ASSERT_EQ(planes.Lookup("$1-IJ", found), 1);
    EXPECT_EQ(found.m_axis[0].m_strLabel, "$1-X") << "the first of that name";
    EXPECT_EQ(found.m_axis[1].m_strSoftLimitPlus, "400.0000");
    EXPECT_EQ(planes.Lookup("$1-ij", found), 0);
}

}  // namespace
