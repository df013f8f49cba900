/*
 * Checks the program catalogue against written-out expectations: the file names and their order
 * for a kind and machine type, the folder name of the kind, and the titles behind the ids. The
 * order matters because the program sets pair files with programs by index. The table of cases
 * covers the lists, and the plain tests cover what holds across kinds.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "plugin_libs/test_program_model/program_catalogue.h"
#include "plugin_libs/test_program_model/strings.h"

namespace {

using namespace pathwriter;

std::vector<std::string> file_names(int kind, int machineType) {
    // A length no list can have, so the check below can tell an untouched count from one set to 0.
    int count = -7;
    const ProgramCatalogueRow* rows = GetProgramCatalogue(kind, machineType, count);
    std::vector<std::string> names;
    if (rows == nullptr) {
        EXPECT_EQ(count, -7) << "no list leaves the count alone";
        return names;
    }
    for (int i = 0; i < count; ++i) names.emplace_back(rows[i].pszFileName);
    return names;
}

// An empty files list stands for no catalogue list. The folder is checked separately, since a kind
// can have a folder name without a list: kind 2 with type 5 expects no files but still
// "TimeConstant".
struct ListCase {
    int kind, machineType;
    std::vector<std::string> files;
    const char* folder;
};
class CatalogueLists : public ::testing::TestWithParam<ListCase> {};

TEST_P(CatalogueLists, NameTheProgramsOfEachKindInIndexOrder) {
    const ListCase& c = GetParam();
    EXPECT_EQ(file_names(c.kind, c.machineType), c.files);
    EXPECT_EQ(GetTuningKindName(c.kind), c.folder);
}

// Types 5 and -1 show which kinds depend on the machine: kind 2 has no list for type 5, while
// kinds 4 and 10 give theirs regardless. Kinds -1 and 11 lie just outside the range at either end.
INSTANTIATE_TEST_SUITE_P(Kinds, CatalogueLists, ::testing::Values(
    ListCase{0, kMachineLathe, {"G0Pos.eia", "G0a.eia"}, "POSITION"},
    // before interpolation precedes after interpolation
    ListCase{0, kMachineCentre, {"G0Pos.eia", "G0b.eia", "G0a.eia"}, "POSITION"},
    ListCase{1, kMachineLathe, {"G1Pos.eia", "G1aa.eia", "G1ab.eia"}, "POSITION"},
    ListCase{1, kMachineCentre, {"G1Pos.eia", "G1b.eia", "G1aa.eia", "G1ab.eia"}, "POSITION"},
    ListCase{2, kMachineCentre, {"G0Pos.eia", "G0b.eia", "G0a.eia"}, "TimeConstant"},
    ListCase{3, kMachineLathe, {"G1Pos.eia", "G1aa.eia", "G1ab.eia"}, "TimeConstant"},
    ListCase{2, 5, {}, "TimeConstant"},
    ListCase{4, 5, {"G1Pos.eia", "G1Pls.eia", "G1Min.eia"}, "LostMotion"},
    ListCase{5, kMachineLathe, {"G1Pos.eia", "G1a.eia", "G1b.eia"}, "VKX-FF"},
    ListCase{6, kMachineCentre, {"G1Pos.eia", "G1a.eia", "G1b.eia"}, "InertiaRatio"},
    ListCase{7, kMachineCentre, {"InitCircle1.eia", "Circle1.eia"}, "LostMotion2"},
    ListCase{8, kMachineLathe, {"InitCircle2.eia", "Circle2.eia"}, "LostMotion2"},
    ListCase{9, kMachineCentre, {"InitCircle1.eia", "Circle1.eia"}, "LostMotion3"},
    ListCase{10, -1, {"InitCircle2.eia", "Circle2.eia"}, "LostMotion3"},
    ListCase{11, kMachineCentre, {}, ""},
    ListCase{-1, kMachineLathe, {}, ""}),
    [](const ::testing::TestParamInfo<ListCase>& info) {
        // GoogleTest allows no minus sign in a test name, so it is spelled out: kind 10 with type
        // -1 becomes "Kind10TypeMinus1". Names must also differ, so two cases may not share both
        // kind and type.
        const auto number = [](int n) { return n < 0 ? "Minus" + std::to_string(-n) : std::to_string(n); };
        return "Kind" + number(info.param.kind) + "Type" + number(info.param.machineType);
    });

TEST(Catalogue, EveryListStartsWithTheReferenceMoveAndHoldsKnownTitles) {
    for (int kind = 0; kind < kTuningKindCount; ++kind) {
        for (int type : {kMachineLathe, kMachineCentre}) {
            int count = 0;
            const ProgramCatalogueRow* rows = GetProgramCatalogue(kind, type, count);
            // These are assertions that stop the test, because the lines below read through rows.
            ASSERT_NE(rows, nullptr) << kind;
            ASSERT_GE(count, 2);
            ASSERT_LE(count, 4);
            EXPECT_EQ(rows[0].nTitleId, framework::IDS_PROGRAM_REFERENCE_MOVE);
            for (int i = 0; i < count; ++i) {
                CString title;
                EXPECT_TRUE(title.LoadString(rows[i].nTitleId)) << rows[i].pszFileName;
            }
        }
    }
}

TEST(Catalogue, CircleKindsOfOnePairShareTheirListButNotTheirFolder) {
    int a = 0, b = 0;
    // Compares the row pointers, so the two kinds must share one array and not merely equal
    // contents. The differing machine types show that the type plays no part here.
    EXPECT_EQ(GetProgramCatalogue(7, kMachineCentre, a), GetProgramCatalogue(9, kMachineLathe, b));
    EXPECT_EQ(GetProgramCatalogue(8, kMachineCentre, a), GetProgramCatalogue(10, kMachineCentre, b));
    EXPECT_NE(GetTuningKindName(7), GetTuningKindName(9));
}

TEST(Catalogue, KindTitlesComeFromTheStringTable) {
    UINT title = 0, subtitle = 0;
    ASSERT_TRUE(GetTuningKindTitleIds(5, title, subtitle));
    CString text;
    ASSERT_TRUE(text.LoadString(title));
    EXPECT_EQ(text, "VKX-FF\x92\xb2\x90\xae");  // "VKX-FF調整" in CP932
    ASSERT_TRUE(GetTuningKindTitleIds(10, title, subtitle));
    // 63 is IDS_TITLE_LOST_MOTION3 and 69 is IDS_SUBTITLE_SECOND: kind 10 is the second run of its
    // pair.
    EXPECT_EQ(title, 63u);
    EXPECT_EQ(subtitle, 69u);
    EXPECT_FALSE(GetTuningKindTitleIds(11, title, subtitle));
}

}  // namespace
