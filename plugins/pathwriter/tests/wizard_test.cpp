// The program wizard's first pages driven headless over the NC interface
// library on the simulated NC.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "kvtif/tests/kvtif_fixture.h"
#include "platform/codec.h"
#include "platform/paths.h"
#include "platform/uikit/driver.h"
#include "plugin_framework/kvtif.h"
#include "plugin_framework/plugin_frame.h"
#include "plugins/pathwriter/axis_dlg.h"
#include "plugins/pathwriter/program_files.h"
#include "plugins/pathwriter/program_sheet.h"

namespace {

using pathwriter::CProgramSheet;
using platform::uikit::Driver;

std::vector<std::string> Items(const CStringArray& items) {
    std::vector<std::string> out;
    for (int i = 0; i < items.GetSize(); ++i) out.emplace_back(items[i].GetString());
    return out;
}

class ProgramWizard : public kvtif_testing::KvtifOnSimulatedNc {
protected:
    void SetUp() override {
        KvtifOnSimulatedNc::SetUp();
        platform::fs::set_program_dir_override(AXIOTUNE_DIST_DIR);
        framework::Kvtif().Load();
        ASSERT_TRUE(framework::Kvtif().IsLoaded());
        framework::Kvtif().SetNotInitialized(framework::Kvtif().KvtNcIfInit());
        ASSERT_TRUE(framework::Kvtif().IsReady());
    }
    void TearDown() override {
        framework::Kvtif().Unload(framework::kPinPathWriter);
        platform::fs::set_program_dir_override({});
        KvtifOnSimulatedNc::TearDown();
    }
    CProgramSheet sheet{1, nullptr, 0, nullptr, nullptr, nullptr};
};

TEST_F(ProgramWizard, ReadsAxesIncrementalNamesAndPlanesFromTheNc) {
    // The simulated NC counts part systems whose on/off parameter it does
    // not answer: the planes read up to there stay, with the warning.
    Driver driver;
    EXPECT_FALSE(sheet.Prepare());
    EXPECT_EQ(driver.boxes().size(), 1u);
    const auto& page = sheet.m_MakeInfoPage;
    EXPECT_EQ(page.m_nAxisListRead, 1);
    ASSERT_FALSE(page.m_axisList.IsEmpty());
    EXPECT_EQ(std::string(page.m_axisList[0].GetString()), "$1-X");
    EXPECT_EQ(page.m_incrementalNames.GetSize(), page.m_axisList.GetSize());
    // Every plane names two axes of the list.
    ASSERT_EQ(page.m_planeAxes.GetSize(), 2 * page.m_planeList.GetSize());
    const auto axes = Items(page.m_axisList);
    ASSERT_FALSE(page.m_planeList.IsEmpty());
    EXPECT_EQ(std::string(page.m_planeList[0].GetString()), "$1-IJ");
    for (const auto& axis : Items(page.m_planeAxes))
        EXPECT_NE(std::find(axes.begin(), axes.end(), axis), axes.end()) << axis;
}

TEST_F(ProgramWizard, ProjectNameChecksAndMachinePageFlow) {
    Driver driver;
    sheet.Prepare();
    ASSERT_TRUE(driver.open(sheet));
    struct Case {
        const char* name;
        bool next;
    };
    for (const Case& c : {Case{"A/B", false}, Case{"x:y", false}, Case{"", false}, Case{"Proj 1", true}}) {
        ASSERT_TRUE(driver.set_text(pathwriter::IDC_PW_PROJECT_COMBO, c.name));
        EXPECT_EQ(driver.enabled(ID_WIZNEXT), c.next) << c.name;
    }
    ASSERT_TRUE(driver.next());
    EXPECT_EQ(sheet.GetActiveIndex(), 1);
    // A new project: machine type and G-code system can be chosen.
    EXPECT_TRUE(driver.enabled(pathwriter::IDC_MACHINE_COMBO));
    EXPECT_TRUE(driver.enabled(pathwriter::kGcodeRadios[0]));
    ASSERT_TRUE(driver.select(pathwriter::IDC_MACHINE_COMBO, 1));
    EXPECT_FALSE(driver.enabled(pathwriter::kGcodeRadios[0]));

    // The add-axis dialog proposes X for NC labels only, and refuses a name
    // the list holds.
    const int before = static_cast<int>(sheet.m_MakeInfoPage.m_axisList.GetSize());
    driver.on_modal(pathwriter::IDD_ADD_AXIS, [](Driver& d) {
        EXPECT_EQ(d.utf8(pathwriter::IDC_AXIS_NAME), "X");
        EXPECT_TRUE(d.enabled(IDOK));
        ASSERT_TRUE(d.set_text(pathwriter::IDC_AXIS_NAME, "$1-X"));
        EXPECT_FALSE(d.enabled(IDOK));
        ASSERT_TRUE(d.set_text(pathwriter::IDC_AXIS_NAME, "x:"));
        EXPECT_FALSE(d.enabled(IDOK));
        ASSERT_TRUE(d.set_text(pathwriter::IDC_AXIS_NAME, "X"));
        ASSERT_TRUE(d.click(IDOK));
    });
    ASSERT_TRUE(driver.click(pathwriter::IDC_AXIS_ADD));
    ASSERT_EQ(sheet.m_MakeInfoPage.m_axisList.GetSize(), before + 1);
    EXPECT_EQ(std::string(sheet.m_MakeInfoPage.m_incrementalNames[before].GetString()), "999");
    driver.on_modal(pathwriter::IDD_ADD_AXIS, [](Driver& d) {
        EXPECT_EQ(d.utf8(pathwriter::IDC_AXIS_NAME), "Y");
        ASSERT_TRUE(d.click(IDCANCEL));
    });
    ASSERT_TRUE(driver.click(pathwriter::IDC_AXIS_ADD));
    EXPECT_EQ(sheet.m_MakeInfoPage.m_axisList.GetSize(), before + 1);

    // Next fixes machine type and G-code system and builds the sets, the
    // NC axes with their feed and soft limits.
    driver.click(ID_WIZNEXT);
    EXPECT_EQ(sheet.m_MakeInfoPage.m_nStoredMachineType, 1);
    EXPECT_EQ(sheet.m_MakeInfoPage.m_nStoredGcodeIndex, 0);
    ASSERT_EQ(sheet.m_ProgramInfo[0].GetSize(), before + 1);
    EXPECT_NE(std::string(sheet.m_ProgramInfo[0][0].m_strFeed.GetString()), "0");
    EXPECT_EQ(std::string(sheet.m_ProgramInfo[4][0].m_strFeed.GetString()), "1000");
    EXPECT_FALSE(sheet.m_ProgramInfo[0][0].m_strSoftLimitMinus.IsEmpty());
    EXPECT_EQ(sheet.m_Planes.GetSize(), sheet.m_MakeInfoPage.m_planeList.GetSize());
}

TEST_F(ProgramWizard, DeletingAnAxisDropsThePlanesThatUseIt) {
    sheet.Prepare();
    auto& page = sheet.m_MakeInfoPage;
    page.m_axisList.RemoveAll();
    page.m_incrementalNames.RemoveAll();
    page.m_planeList.RemoveAll();
    page.m_planeAxes.RemoveAll();
    for (const char* axis : {"$1-X", "$1-Y", "$1-Z"}) {
        page.m_axisList.Add(axis);
        page.m_incrementalNames.Add("999");
    }
    for (const char* plane : {"$1-IJ", "$1-JK", "$1-KI"}) page.m_planeList.Add(plane);
    for (const char* axis : {"$1-X", "$1-Y", "$1-Y", "$1-Z", "$1-Z", "$1-X"}) page.m_planeAxes.Add(axis);
    Driver driver;
    ASSERT_TRUE(driver.open(sheet));
    ASSERT_TRUE(driver.set_text(pathwriter::IDC_PW_PROJECT_COMBO, "P"));
    ASSERT_TRUE(driver.next());
    ASSERT_TRUE(driver.select(pathwriter::IDC_AXIS_LIST, 1));
    ASSERT_TRUE(driver.click(pathwriter::IDC_AXIS_DELETE));
    EXPECT_EQ(Items(page.m_axisList), (std::vector<std::string>{"$1-X", "$1-Z"}));
    EXPECT_EQ(Items(page.m_planeList), (std::vector<std::string>{"$1-KI"}));
    EXPECT_EQ(Items(page.m_planeAxes), (std::vector<std::string>{"$1-Z", "$1-X"}));
    EXPECT_EQ(driver.controls(pathwriter::IDC_AXIS_LIST).GetCurSel(pathwriter::IDC_AXIS_LIST), 0);
    // With the list emptied Next goes off.
    for (int i = 0; i < 2; ++i) ASSERT_TRUE(driver.click(pathwriter::IDC_AXIS_DELETE));
    EXPECT_FALSE(driver.enabled(ID_WIZNEXT));
}

TEST_F(ProgramWizard, AnExistingProjectFixesItsMachineAndGcodeSystem) {
    CString folder;
    ASSERT_TRUE(pathwriter::GetProjectFolder("Old", folder));
    std::filesystem::create_directories(platform::fs::from_system_path(folder.view()));
    ASSERT_TRUE(pathwriter::WriteProjectFile(folder, 0, 3));
    Driver driver;
    sheet.Prepare();
    ASSERT_TRUE(driver.open(sheet));
    ASSERT_TRUE(driver.select(pathwriter::IDC_PW_PROJECT_COMBO, 0));
    EXPECT_TRUE(driver.enabled(ID_WIZNEXT));
    ASSERT_TRUE(driver.next());
    EXPECT_FALSE(driver.enabled(pathwriter::IDC_MACHINE_COMBO));
    EXPECT_FALSE(driver.enabled(pathwriter::kGcodeRadios[3]));
    EXPECT_EQ(driver.controls(pathwriter::kGcodeRadios[3]).GetCheck(pathwriter::kGcodeRadios[3]), BST_CHECKED);
}

TEST_F(ProgramWizard, FinishWritesTheSelectedSetsAndTheProjectFileOrReportsTheFailure) {
    Driver driver;
    sheet.Prepare();
    ASSERT_TRUE(driver.open(sheet));
    ASSERT_TRUE(driver.set_text(pathwriter::IDC_PW_PROJECT_COMBO, "F"));
    ASSERT_TRUE(driver.next());
    driver.click(ID_WIZNEXT);
    ASSERT_GT(sheet.m_ProgramInfo[4].GetSize(), 0);
    sheet.m_ProgramInfo[4][0].m_nSelected = 1;
    const auto folder = platform::fs::from_system_path(sheet.GetProjectFolder().view());
    const std::size_t boxes = driver.boxes().size();

    // A file where the axis folder must go: nothing can be saved.
    std::filesystem::create_directories(folder);
    std::ofstream(folder / sheet.m_MakeInfoPage.m_axisList[0].GetString()) << "x";
    EXPECT_FALSE(sheet.OnFinishPage());
    EXPECT_EQ(driver.boxes().size(), boxes + 1);
    EXPECT_FALSE(std::filesystem::exists(folder / "Project.dat"));

    std::filesystem::remove(folder / sheet.m_MakeInfoPage.m_axisList[0].GetString());
    EXPECT_TRUE(sheet.OnFinishPage());
    EXPECT_EQ(driver.boxes().size(), boxes + 1);
    int machine = -1;
    int gcode = -1;
    pathwriter::ReadProjectFile(sheet.GetProjectFolder(), machine, gcode);
    EXPECT_EQ(machine, 0);
    EXPECT_EQ(gcode, 0);
    EXPECT_TRUE(std::filesystem::is_directory(folder / sheet.m_MakeInfoPage.m_axisList[0].GetString()));
}

}  // namespace
