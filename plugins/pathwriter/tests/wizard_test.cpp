// The program wizard's first pages driven headless over the NC interface
// library on the simulated NC.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <tuple>
#include <fstream>
#include <string>
#include <vector>

#include "kvtif/tests/kvtif_fixture.h"
#include "platform/codec.h"
#include "platform/paths.h"
#include "platform/testing/foreign_listener.h"
#include "platform/uikit/driver.h"
#include "plugin_framework/kvt_ini_accessor.h"
#include "plugin_framework/kvtif.h"
#include "plugin_framework/nc_info.h"
#include "plugin_framework/program_files.h"
#include "plugin_framework/user_folder.h"
#include "plugin_framework/plugin_frame.h"
#include "plugin_framework/tests/wrapper_on_nc.h"
#include "plugins/pathwriter/axis_dlg.h"
#include "plugin_libs/test_program_model/program_files.h"
#include "plugins/pathwriter/program_sheet.h"
#include "plugin_libs/test_program_model/tests/test_util.h"
#include "sim/nc.h"

namespace {

using pathwriter::CProgramSheet;
using platform::uikit::Driver;

// Copies the platform array into a standard vector so that a failed comparison prints the whole
// list.
std::vector<std::string> Items(const CStringArray& items) {
    std::vector<std::string> out;
    for (int i = 0; i < items.GetSize(); ++i) out.emplace_back(items[i].GetString());
    return out;
}

class ProgramWizard
    : public framework_testing::WrapperOnNc<framework::kPinPathWriter, framework_testing::Link::Open> {
protected:
    // Each test gets its own sheet, and as a member it is built after the base fixture has set up
    // its link to the NC.
    CProgramSheet sheet{1, nullptr, 0, nullptr, nullptr, nullptr};
};

TEST_F(ProgramWizard, ReadsAxesIncrementalNamesAndPlanesFromTheNc) {
    // Only the NC's own part systems are asked for their planes: the PLC and
    // spindle groups have none, and the wizard opens without a warning.
    Driver driver;
    EXPECT_TRUE(sheet.Prepare());
    // The streamed front() is evaluated only when the expectation fails, that is, when there is a
    // box to read; with no box it is not reached.
    EXPECT_TRUE(driver.boxes().empty()) << driver.box_texts().front();
    const auto& page = sheet.m_MakeInfoPage;
    EXPECT_EQ(page.m_nAxisListRead, 1);
    EXPECT_EQ(Items(page.m_axisList), (std::vector<std::string>{"$1-X", "$1-Y", "$1-Z"}));
    // The incremental names run parallel to the axis list, so both must keep the same length.
    EXPECT_EQ(page.m_incrementalNames.GetSize(), page.m_axisList.GetSize());
    EXPECT_EQ(Items(page.m_planeList), (std::vector<std::string>{"$1-IJ", "$1-JK", "$1-KI"}));
    // Two axes per plane: plane p uses entries 2p and 2p + 1. $1-KI is plane 2, so its axes are
    // entries 4 and 5, $1-Z and $1-X.
    EXPECT_EQ(Items(page.m_planeAxes),
              (std::vector<std::string>{"$1-X", "$1-Y", "$1-Y", "$1-Z", "$1-Z", "$1-X"}));
}

TEST_F(ProgramWizard, AnNcThatDoesNotAnswerStillShowsE001) {
    // The server goes down after the fixture has opened the link, so Prepare itself meets the dead
    // connection.
    server.stop();
    Driver driver;
    EXPECT_FALSE(sheet.Prepare());
    // ASSERT, because the next line reads box 0 and would run past the end of an empty list.
    ASSERT_EQ(driver.boxes().size(), 1u);
    // E001 names the route, the address and the controller it tried.
    EXPECT_EQ(driver.box_texts()[0], "E001 NCとの接続ができませんでした｡\n経路: TCP1 127.0.0.1,683 (R5QT)");
    // The flag stays 0, which keeps a failed read distinguishable from an NC without axes.
    EXPECT_EQ(sheet.m_MakeInfoPage.m_nAxisListRead, 0);
}

// The TCP controller's route to this computer, its address held by a
// program of another user that listens there first.
class RouteOfAnotherUser : public kvtif_testing::KvtifOnSimulatedNc {
protected:
    std::string settings() const override { return kvtif_testing::tcp_settings(); }
    // The listener takes port 64760, two above the 64758 that the E001 text names.
    static constexpr std::uint16_t kDataPort = 64758 + 2;
    // As a member of the fixture it is listening before the test body calls Prepare.
    platform_testing::ForeignListener other{kvtif_testing::tcp_address(), kDataPort};
};
class WizardOnARouteOfAnotherUser
    : public framework_testing::WrapperOnNc<framework::kPinPathWriter, framework_testing::Link::Closed,
                                            RouteOfAnotherUser> {
protected:
    CProgramSheet sheet{1, nullptr, 0, nullptr, nullptr, nullptr};
};

// E001 says, below the route, that another program holds its address.
TEST_F(WizardOnARouteOfAnotherUser, E001SaysThatAnotherProgramHoldsTheAddress) {
    // The listener has to run as a different user, which takes root rights; the skip leaves the
    // test body at once.
    if (::geteuid() != 0) GTEST_SKIP() << "only root can listen as another user here";
    ASSERT_TRUE(other.listening());
    // The fixture leaves the link closed, so the test makes the init call itself and hands on its
    // result before Prepare tries the connection.
    framework::Kvtif().SetNotInitialized(framework::Kvtif().KvtNcIfInit());
    Driver driver;
    EXPECT_FALSE(sheet.Prepare());
    ASSERT_EQ(driver.boxes().size(), 1u);
    EXPECT_EQ(driver.box_texts()[0], "E001 NCとの接続ができませんでした｡\n経路: TCP1 " + kvtif_testing::tcp_address() +
                                         ",64758 (R31)\nこの経路のｱﾄﾞﾚｽは別のﾌﾟﾛｸﾞﾗﾑ(他のﾕｰｻﾞｰのもの)が使っています｡\n"
                                         "接続しません｡このﾕｰｻﾞｰのNCが動いているか確かめてください｡");
    // The wizard must stop at the message: nothing may have been sent to the program that holds
    // the port.
    EXPECT_EQ(other.receives(), 0);
}

// Goes through the first two pages in one run, so later steps depend on earlier ones: the valid
// name opens the machine page, and the axis added there is counted again when the sets are built.
TEST_F(ProgramWizard, ProjectNameChecksAndMachinePageFlow) {
    Driver driver;
    sheet.Prepare();
    ASSERT_TRUE(driver.open(sheet));
    struct Case {
        const char* name;
        bool next;
    };
    // The valid name has to come last, since the Next that follows the loop uses whatever name was
    // typed last.
    for (const Case& c : {Case{"A/B", false}, Case{"x:y", false}, Case{"", false}, Case{"Proj 1", true}}) {
        ASSERT_TRUE(driver.set_text(pathwriter::IDC_PW_PROJECT_COMBO, c.name));
        EXPECT_EQ(driver.enabled(ID_WIZNEXT), c.next) << c.name;
    }
    ASSERT_TRUE(driver.next());
    EXPECT_EQ(sheet.GetActiveIndex(), 1);
    // A new project: machine type and G-code system can be chosen.
    EXPECT_TRUE(driver.enabled(pathwriter::IDC_MACHINE_COMBO));
    EXPECT_TRUE(driver.enabled(pathwriter::kGcodeRadios[0]));
    // Entry 1 is the machine type for which the G-code system cannot be chosen, so the radio
    // buttons go grey with it.
    ASSERT_TRUE(driver.select(pathwriter::IDC_MACHINE_COMBO, 1));
    EXPECT_FALSE(driver.enabled(pathwriter::kGcodeRadios[0]));

    // The add-axis dialog proposes X for NC labels only, and refuses a name
    // the list holds.
    const int before = static_cast<int>(sheet.m_MakeInfoPage.m_axisList.GetSize());
    // The handler is set before the click that opens the dialog, because the dialog is modal and
    // is served while the click is still being handled.
    driver.on_modal(pathwriter::IDD_ADD_AXIS, [](Driver& d) {
        EXPECT_EQ(d.utf8(pathwriter::IDC_AXIS_NAME), "X");
        EXPECT_TRUE(d.enabled(IDOK));
        ASSERT_TRUE(d.set_text(pathwriter::IDC_AXIS_NAME, "$1-X"));
        EXPECT_FALSE(d.enabled(IDOK));
        // The name becomes a folder of the project: none a project name
        // would refuse, so no name of dots alone that leaves the project.
        for (const char* refused : {"x:", ".", "..", "...", "a/b"}) {
            ASSERT_TRUE(d.set_text(pathwriter::IDC_AXIS_NAME, refused));
            EXPECT_FALSE(d.enabled(IDOK)) << refused;
        }
        // A trailing dot is accepted as long as the name has another character; only names made of
        // dots alone are refused above.
        ASSERT_TRUE(d.set_text(pathwriter::IDC_AXIS_NAME, "X."));
        EXPECT_TRUE(d.enabled(IDOK));
        ASSERT_TRUE(d.set_text(pathwriter::IDC_AXIS_NAME, "X"));
        ASSERT_TRUE(d.click(IDOK));
    });
    ASSERT_TRUE(driver.click(pathwriter::IDC_AXIS_ADD));
    ASSERT_EQ(sheet.m_MakeInfoPage.m_axisList.GetSize(), before + 1);
    // The new axis is appended, so its index equals the old count: with three axes read from the
    // NC it is entry 3. It gets 999 as its incremental name, which keeps the two lists the same
    // length.
    EXPECT_EQ(std::string(sheet.m_MakeInfoPage.m_incrementalNames[before].GetString()), "999");
    driver.on_modal(pathwriter::IDD_ADD_AXIS, [](Driver& d) {
        // X is in the list by now, so the proposal moves on to the next free letter.
        EXPECT_EQ(d.utf8(pathwriter::IDC_AXIS_NAME), "Y");
        ASSERT_TRUE(d.click(IDCANCEL));
    });
    ASSERT_TRUE(driver.click(pathwriter::IDC_AXIS_ADD));
    // Cancel must leave the list as it was after the first dialog.
    EXPECT_EQ(sheet.m_MakeInfoPage.m_axisList.GetSize(), before + 1);

    // Next fixes machine type and G-code system and builds the sets, the
    // NC axes with their feed and soft limits.
    driver.click(ID_WIZNEXT);
    EXPECT_EQ(sheet.m_MakeInfoPage.m_nStoredMachineType, 1);
    EXPECT_EQ(sheet.m_MakeInfoPage.m_nStoredGcodeIndex, 0);
    // A kind worked per axis has one set for each entry of the axis list, including the axis added
    // by hand.
    ASSERT_EQ(sheet.ProgramInfo(0).GetSize(), before + 1);
    EXPECT_NE(std::string(sheet.ProgramInfo(0)[0].m_strFeed.GetString()), "0");
    // The lost-motion feed starts from a fixed 1000, while the check above only asks that the
    // position-loop feed is not 0.
    EXPECT_EQ(std::string(sheet.ProgramInfo(4)[0].m_strFeed.GetString()), "1000");
    EXPECT_FALSE(sheet.ProgramInfo(0)[0].m_strSoftLimitMinus.IsEmpty());
    EXPECT_EQ(sheet.m_Planes.GetSize(), sheet.m_MakeInfoPage.m_planeList.GetSize());
}

TEST_F(ProgramWizard, DeletingAnAxisDropsThePlanesThatUseIt) {
    sheet.Prepare();
    auto& page = sheet.m_MakeInfoPage;
    // The lists read by Prepare are replaced by fixed ones so the expected result does not depend
    // on the NC. All four are cleared together because they refer to each other by index.
    page.m_axisList.RemoveAll();
    page.m_incrementalNames.RemoveAll();
    page.m_planeList.RemoveAll();
    page.m_planeAxes.RemoveAll();
    for (const char* axis : {"$1-X", "$1-Y", "$1-Z"}) {
        page.m_axisList.Add(axis);
        page.m_incrementalNames.Add("999");
    }
    for (const char* plane : {"$1-IJ", "$1-JK", "$1-KI"}) page.m_planeList.Add(plane);
    // In pairs, in the order of the planes added above: X and Y for $1-IJ, Y and Z for $1-JK, Z
    // and X for $1-KI.
    for (const char* axis : {"$1-X", "$1-Y", "$1-Y", "$1-Z", "$1-Z", "$1-X"}) page.m_planeAxes.Add(axis);
    Driver driver;
    ASSERT_TRUE(driver.open(sheet));
    ASSERT_TRUE(driver.set_text(pathwriter::IDC_PW_PROJECT_COMBO, "P"));
    ASSERT_TRUE(driver.next());
    // Entry 1 is $1-Y. It is an axis of $1-IJ and $1-JK, so both planes go, and their four entries
    // in the plane axes go with them.
    ASSERT_TRUE(driver.select(pathwriter::IDC_AXIS_LIST, 1));
    ASSERT_TRUE(driver.click(pathwriter::IDC_AXIS_DELETE));
    EXPECT_EQ(Items(page.m_axisList), (std::vector<std::string>{"$1-X", "$1-Z"}));
    EXPECT_EQ(Items(page.m_planeList), (std::vector<std::string>{"$1-KI"}));
    EXPECT_EQ(Items(page.m_planeAxes), (std::vector<std::string>{"$1-Z", "$1-X"}));
    // A row stays selected after the deletion, which lets the loop below delete twice without
    // selecting again.
    EXPECT_EQ(driver.controls(pathwriter::IDC_AXIS_LIST).GetCurSel(pathwriter::IDC_AXIS_LIST), 0);
    // With the list emptied Next goes off.
    for (int i = 0; i < 2; ++i) ASSERT_TRUE(driver.click(pathwriter::IDC_AXIS_DELETE));
    EXPECT_FALSE(driver.enabled(ID_WIZNEXT));
}

TEST_F(ProgramWizard, AnExistingProjectFixesItsMachineAndGcodeSystem) {
    CString folder;
    ASSERT_TRUE(pathwriter::GetProjectFolder("Old", folder));
    // The path is in the system code page and is converted before the standard library uses it.
    // The project is put on disk before the wizard opens, so that the page finds it when it fills
    // its list.
    std::filesystem::create_directories(platform::fs::from_system_path(folder.view()));
    // Stores machine type 0 and G-code index 3; the 3 is what the radio button is checked for at
    // the end.
    ASSERT_TRUE(pathwriter::WriteProjectFile(folder, 0, 3));
    Driver driver;
    sheet.Prepare();
    ASSERT_TRUE(driver.open(sheet));
    // The name is picked from the list and not typed, so this takes the selection path of the
    // project page.
    ASSERT_TRUE(driver.select(pathwriter::IDC_PW_PROJECT_COMBO, 0));
    EXPECT_TRUE(driver.enabled(ID_WIZNEXT));
    ASSERT_TRUE(driver.next());
    // The controls are locked because the stored values already govern the programs in the folder,
    // yet they still show what was stored.
    EXPECT_FALSE(driver.enabled(pathwriter::IDC_MACHINE_COMBO));
    EXPECT_FALSE(driver.enabled(pathwriter::kGcodeRadios[3]));
    EXPECT_EQ(driver.controls(pathwriter::kGcodeRadios[3]).GetCheck(pathwriter::kGcodeRadios[3]), BST_CHECKED);
}

// Fails first and then succeeds on the same sheet, which shows that a failed Finish leaves the
// selection intact for another try.
TEST_F(ProgramWizard, FinishWritesTheSelectedSetsAndTheProjectFileOrReportsTheFailure) {
    Driver driver;
    sheet.Prepare();
    ASSERT_TRUE(driver.open(sheet));
    ASSERT_TRUE(driver.set_text(pathwriter::IDC_PW_PROJECT_COMBO, "F"));
    ASSERT_TRUE(driver.next());
    driver.click(ID_WIZNEXT);
    ASSERT_GT(sheet.ProgramInfo(4).GetSize(), 0);
    // The flag is set directly, without the tree, so exactly one set is due: lost motion for the
    // first axis.
    sheet.ProgramInfo(4)[0].m_nSelected = 1;
    const auto folder = platform::fs::from_system_path(sheet.GetProjectFolder().view());
    // Later checks count from here, so boxes shown earlier in the test do not matter.
    const std::size_t boxes = driver.boxes().size();

    // A file where the axis folder must go: nothing can be saved.
    std::filesystem::create_directories(folder);
    // A regular file under the axis name blocks the creation of a folder with that name.
    std::ofstream(folder / sheet.m_MakeInfoPage.m_axisList[0].GetString()) << "x";
    EXPECT_FALSE(sheet.OnFinishPage());
    EXPECT_EQ(driver.boxes().size(), boxes + 1);
    // The project file must not appear when the programs could not be saved, or the folder would
    // pass for a finished project.
    EXPECT_FALSE(std::filesystem::exists(folder / "Project.dat"));

    std::filesystem::remove(folder / sheet.m_MakeInfoPage.m_axisList[0].GetString());
    EXPECT_TRUE(sheet.OnFinishPage());
    EXPECT_EQ(driver.boxes().size(), boxes + 1);
    // Starting from -1 shows that the values come from the file: the expected 0 could otherwise be
    // an untouched variable.
    int machine = -1;
    int gcode = -1;
    pathwriter::ReadProjectFile(sheet.GetProjectFolder(), machine, gcode);
    EXPECT_EQ(machine, 0);
    EXPECT_EQ(gcode, 0);
    EXPECT_TRUE(std::filesystem::is_directory(folder / sheet.m_MakeInfoPage.m_axisList[0].GetString()));
}

}  // namespace

namespace {

using pathwriter::CProgramPage;
using pathwriter::ProgramStep;

// Control texts and tree items are held in CP932 while the literals here are UTF-8, so texts are
// converted on the way in with this and on the way out with the next function.
std::string cp(const char* utf8) { return platform::codec::to_cp932(utf8); }
std::string u8(const CString& text) { return platform::codec::to_utf8(text.view()); }

// The root texts must equal the title entries of the string table, since tree items are looked up
// by text.
constexpr const char* kPositionRoot = "位置ﾙｰﾌﾟｹﾞｲﾝ調整";
constexpr const char* kLostMotionRoot = "ﾛｽﾄﾓｰｼｮﾝ調整";
constexpr const char* kCircleRoot = "ﾛｽﾄﾓｰｼｮﾝﾀｲﾌﾟ3調整";

// The wizard on a new machining-centre project, driven to the selection page.
class ProgramPages : public ProgramWizard {
protected:
    // An ASSERT that fails in here ends only this helper, not the test that called it; the test
    // then goes on from whatever page was reached.
    void ToSelection(const char* project) {
        ASSERT_TRUE(sheet.Prepare());
        ASSERT_TRUE(driver.open(sheet));
        ASSERT_TRUE(driver.set_text(pathwriter::IDC_PW_PROJECT_COMBO, project));
        ASSERT_TRUE(driver.next());
        ASSERT_TRUE(driver.select(pathwriter::IDC_MACHINE_COMBO, pathwriter::kMachineCentre));
        ASSERT_TRUE(driver.next());
        // Catches a wizard that stayed on the machine page, which would make the following tree
        // lookups fail less clearly.
        ASSERT_EQ(sheet.GetActivePage(), &sheet.m_SelProgPage);
    }
    HTREEITEM Item(const char* root, const char* child = nullptr) const {
        // The item is looked up by its path of texts, so a root needs one part and a child two.
        if (child == nullptr) return driver.tree_item(pathwriter::IDC_SEL_TREE, {cp(root)});
        return driver.tree_item(pathwriter::IDC_SEL_TREE, {cp(root), cp(child)});
    }
    // The program page shown and the set it shows.
    ProgramStep Shown() const {
        for (int kind = 0; kind < pathwriter::kTuningKindCount; ++kind) {
            // ProgramPage is not a const member, hence the cast; the page is only compared and
            // read here.
            CProgramPage& page = const_cast<CProgramSheet&>(sheet).ProgramPage(kind);
            if (sheet.GetActivePage() == &page) return {kind, page.m_nCurrentIndex};
        }
        // No real step has a negative kind, so on any other page a comparison with an expected
        // step fails.
        return {-1, -1};
    }
    // Valid only while a program page is shown; elsewhere Shown gives kind -1, which is no page.
    CProgramPage& Page() { return sheet.ProgramPage(Shown().nKind); }
    std::filesystem::path ProjectPath() const {
        return platform::fs::from_system_path(sheet.GetProjectFolder().view());
    }

    // Declared in the derived fixture, so it is destroyed before the sheet it drives.
    Driver driver;
};

TEST_F(ProgramPages, WalksTheTickedSetsAxisByAxisAndRetracesThemBack) {
    ToSelection("Walk");
    // Nothing ticked: back to the machine page only.
    EXPECT_FALSE(driver.enabled(ID_WIZNEXT));
    EXPECT_TRUE(driver.enabled(ID_WIZBACK));
    // tree_check acts as a click on the box, so a second call on the same item would untick it
    // again.
    ASSERT_TRUE(driver.tree_check(pathwriter::IDC_SEL_TREE, Item(kPositionRoot, "$1-X軸")));
    ASSERT_TRUE(driver.tree_check(pathwriter::IDC_SEL_TREE, Item(kPositionRoot, "$1-Y軸")));
    EXPECT_TRUE(driver.tree(pathwriter::IDC_SEL_TREE)->GetCheck(Item(kPositionRoot)));
    EXPECT_TRUE(driver.enabled(ID_WIZNEXT));

    // A child of this root stands for kinds 0 and 1. The walk offers 0, 2, 1, 3 for an axis, and
    // with 2 and 3 not selected, 0 and 1 of $1-X remain, followed by those of $1-Y.
    const std::vector<ProgramStep> forward{{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    for (std::size_t i = 0; i < forward.size(); ++i) {
        ASSERT_TRUE(driver.next()) << driver.failure();
        ASSERT_EQ(Shown(), forward[i]) << i;
        const bool rapid = forward[i].nKind == 0;
        EXPECT_EQ(u8(Page().m_strHeaderSubTitle), rapid ? "早送り(G00)" : "切削送り(G01)");
        // The feed can be set only for the cutting feed, so its field is hidden on the rapid page.
        EXPECT_EQ(driver.visible(pathwriter::IDC_PROGRAM_FEED), !rapid);
        EXPECT_FALSE(driver.visible(pathwriter::IDC_PROGRAM_DWELL_BOX));
        // The hidden box is on for the cutting feed alone, and the dwell is
        // edited only with the box on.
        const UINT box = pathwriter::IDC_PROGRAM_DWELL_BOX;
        EXPECT_EQ(driver.controls(box).GetCheck(box), rapid ? BST_UNCHECKED : BST_CHECKED) << i;
        EXPECT_EQ(driver.enabled(pathwriter::IDC_PROGRAM_DWELL), !rapid) << i;
        // Start positions typed on the first page travel with the walk.
        const CGridModel& grid = *driver.controls(pathwriter::IDC_PROGRAM_GRID).Grid(pathwriter::IDC_PROGRAM_GRID);
        // One heading row and three axes make four rows, so an axis with index n is in row n + 1
        // and $1-Z is in row 3.
        ASSERT_EQ(grid.GetRowCount(), 4);
        EXPECT_EQ(u8(grid.GetItemText(3, 0)), "$1-Z");
        if (i == 0) {
            // Typed once, on the first page. The checks below run on all four pages and so show
            // that the values are carried across both kinds and axes.
            ASSERT_TRUE(driver.edit_cell(pathwriter::IDC_PROGRAM_GRID, 3, 1, "25"));
            ASSERT_TRUE(driver.edit_cell(pathwriter::IDC_PROGRAM_GRID, 1, 2, "2"));
        }
        EXPECT_EQ(u8(grid.GetItemText(3, 1)), "25") << i;
        EXPECT_EQ(u8(grid.GetItemText(1, 2)), "2") << i;
        // Next waits for the set's programs.
        EXPECT_FALSE(driver.enabled(ID_WIZNEXT));
        // Create fills the texts of the current set, and that is what releases Next.
        ASSERT_TRUE(driver.click(pathwriter::IDC_PROGRAM_CREATE));
        EXPECT_TRUE(driver.enabled(ID_WIZNEXT));
    }
    ASSERT_TRUE(driver.next());
    EXPECT_EQ(sheet.GetActivePage(), &sheet.m_ProgramReqPage);
    EXPECT_TRUE(driver.visible(ID_WIZFINISH) && driver.enabled(ID_WIZFINISH));
    EXPECT_TRUE(driver.enabled(ID_WIZBACK));
    EXPECT_FALSE(driver.visible(ID_WIZNEXT));

    // Back must visit the same four steps in reverse, the last one first.
    for (auto it = forward.rbegin(); it != forward.rend(); ++it) {
        ASSERT_TRUE(driver.back()) << driver.failure();
        EXPECT_EQ(Shown(), *it);
    }
    ASSERT_TRUE(driver.back());
    EXPECT_EQ(sheet.GetActivePage(), &sheet.m_SelProgPage);
    // Coming back to the selection page rebuilds its tree, so the ticks are gone, and with them
    // the selected flags checked below.
    EXPECT_FALSE(driver.tree(pathwriter::IDC_SEL_TREE)->GetCheck(Item(kPositionRoot, "$1-X軸")));
    EXPECT_EQ(sheet.ProgramInfo(0)[0].m_nSelected, 0);
    EXPECT_TRUE(driver.boxes().empty());
}

// The files are put on disk before the wizard starts, so the images come from what was found there
// and not from this run.
TEST_F(ProgramPages, ARootTickTicksItsChildrenAndASetOnDiskIsAnnouncedBeforeItIsWrittenOver) {
    // The position-loop sets of $1-X exist from an earlier run.
    CString folder;
    ASSERT_TRUE(pathwriter::GetProjectFolder("Again", folder));
    // Both kinds are needed: a child shows the made image only if the sets of all kinds of its
    // root exist.
    for (const int kind : {0, 1}) {
        int count = 0;
        const auto* rows = pathwriter::GetProgramCatalogue(kind, pathwriter::kMachineCentre, count);
        for (int i = 0; i < count; ++i)
            pwtest::write_bytes(platform::fs::from_system_path(folder.view()) / "$1-X" / "POSITION" / rows[i].pszFileName,
                                "(smptime=0)\r\nM30\r\n%");
    }
    ToSelection("Again");
    const CTreeModel& tree = *driver.tree(pathwriter::IDC_SEL_TREE);
    int image = -1;
    int selected = -1;
    ASSERT_TRUE(tree.GetItemImage(Item(kPositionRoot, "$1-X軸"), image, selected));
    EXPECT_EQ(image, pathwriter::kImageMade);
    // One made child is enough for the root, although $1-Y and $1-Z have no programs.
    ASSERT_TRUE(tree.GetItemImage(Item(kPositionRoot), image, selected));
    EXPECT_EQ(image, pathwriter::kImageMade);
    ASSERT_TRUE(tree.GetItemImage(Item(kPositionRoot, "$1-Y軸"), image, selected));
    EXPECT_EQ(image, pathwriter::kImageNew);
    EXPECT_EQ(tree.Children(TVI_ROOT).size(), 4u);
    // The circle root has a child per plane, the other roots one per axis; here both happen to be
    // three.
    EXPECT_EQ(tree.Children(Item(kCircleRoot)).size(), 3u);

    ASSERT_TRUE(driver.tree_check(pathwriter::IDC_SEL_TREE, Item(kPositionRoot)));
    for (const HTREEITEM child : tree.Children(Item(kPositionRoot))) EXPECT_TRUE(tree.GetCheck(child));
    EXPECT_TRUE(driver.enabled(ID_WIZNEXT));
    EXPECT_EQ(driver.utf8(pathwriter::IDC_SEL_WARNING),
              "作成済みの調整用加工ﾌﾟﾛｸﾞﾗﾑが存在します｡\n作成済みの調整用加工ﾌﾟﾛｸﾞﾗﾑは上書き作成されます｡");
    // The root tick reaches kinds 0 and 1 of all three axes. Kind 2 belongs to the time-constant
    // root and must stay unselected.
    for (int axis = 0; axis < 3; ++axis) {
        EXPECT_EQ(sheet.ProgramInfo(0)[axis].m_nSelected, 1);
        EXPECT_EQ(sheet.ProgramInfo(1)[axis].m_nSelected, 1);
        EXPECT_EQ(sheet.ProgramInfo(2)[axis].m_nSelected, 0);
    }
    // Unticking the existing set takes the warning; the last child the root
    // and Next.
    ASSERT_TRUE(driver.tree_check(pathwriter::IDC_SEL_TREE, Item(kPositionRoot, "$1-X軸")));
    EXPECT_EQ(driver.utf8(pathwriter::IDC_SEL_WARNING), "");
    // $1-Y and $1-Z are still ticked, and one ticked child keeps the root ticked.
    EXPECT_TRUE(tree.GetCheck(Item(kPositionRoot)));
    for (const char* child : {"$1-Y軸", "$1-Z軸"})
        ASSERT_TRUE(driver.tree_check(pathwriter::IDC_SEL_TREE, Item(kPositionRoot, child)));
    EXPECT_FALSE(tree.GetCheck(Item(kPositionRoot)));
    EXPECT_FALSE(driver.enabled(ID_WIZNEXT));
    // The space key ticks the selected item as a click on its box does.
    ASSERT_TRUE(driver.tree_select(pathwriter::IDC_SEL_TREE, Item(kLostMotionRoot, "$1-Z軸")));
    ASSERT_TRUE(driver.key(VK_SPACE));
    // $1-Z is the third axis and so has index 2 in the lost-motion sets.
    EXPECT_EQ(sheet.ProgramInfo(4)[2].m_nSelected, 1);
    EXPECT_TRUE(driver.enabled(ID_WIZNEXT));
}

// A program ended by hand on its page ("N20 M30") is written at Finish, and
// on the next start its set is made, so that ticking it again warns before
// the hand-edited programs are written over. A program edited so that no
// reader would take it keeps its page, saying what it lacks.
TEST_F(ProgramPages, AProgramEndedByHandIsWrittenAndTheNextStartShowsItsSetAsMade) {
    ToSelection("Hand");
    ASSERT_TRUE(driver.tree_check(pathwriter::IDC_SEL_TREE, Item(kPositionRoot, "$1-X軸")));
    ASSERT_TRUE(driver.next());
    ASSERT_EQ(Shown(), (ProgramStep{0, 0}));
    ASSERT_TRUE(driver.click(pathwriter::IDC_PROGRAM_CREATE));
    const std::string made = u8(driver.controls(pathwriter::IDC_PROGRAM_TEXT).GetText(pathwriter::IDC_PROGRAM_TEXT));
    ASSERT_TRUE(made.ends_with("\r\nM30\r\n")) << made;
    // Cuts off the last five characters, M30 and its line end. What is left still ends with a line
    // end, so a new last block can be appended directly.
    const std::string body = made.substr(0, made.size() - 5);

    // The program now ends with a move and has no M code, which a reader of the file would refuse.
    ASSERT_TRUE(driver.set_text(pathwriter::IDC_PROGRAM_TEXT, body + "G00X0.\r\n"));
    const std::size_t boxes = driver.boxes().size();
    ASSERT_TRUE(driver.next());
    EXPECT_EQ(Shown(), (ProgramStep{0, 0})) << "the page stays";
    ASSERT_EQ(driver.boxes().size(), boxes + 1);
    const std::filesystem::path file = ProjectPath() / "$1-X" / "POSITION" / "G0Pos.eia";
    const long lastLine = std::count(body.begin(), body.end(), '\n') + 1;
    const std::string lacks = "ﾌﾟﾛｸﾞﾗﾑがMｺｰﾄﾞの行と\"%\"の行で終わっていません｡" + std::to_string(lastLine) +
                              "行目: ﾌﾟﾛｸﾞﾗﾑの最後のﾌﾞﾛｯｸにMｺｰﾄﾞ(M30など)がありません｡\n";
    const std::string said = driver.box_texts().back();
    ASSERT_TRUE(said.starts_with(lacks)) << said;
    // After the fixed wording the message holds only a path. It is resolved before the comparison,
    // so a different spelling of the same file passes.
    EXPECT_EQ(pathwriter::files::resolve(said.substr(lacks.size()).c_str()), file) << "names the program's file";
    // A block the NC would stop on, after the M code on its line: the page
    // names that line.
    ASSERT_TRUE(driver.set_text(pathwriter::IDC_PROGRAM_TEXT, body + "M30 )\r\n"));
    ASSERT_TRUE(driver.next());
    EXPECT_EQ(Shown(), (ProgramStep{0, 0})) << "the page stays";
    EXPECT_TRUE(driver.box_texts().back().starts_with(
        "ﾌﾟﾛｸﾞﾗﾑにNCが読めないﾌﾞﾛｯｸがあります｡" + std::to_string(lastLine) + "行目: \")\"で始まるﾜｰﾄﾞはありません｡\n"))
        << driver.box_texts().back();

    // A block number in front of M30 is a valid ending, so this text must be accepted and stored
    // exactly as typed.
    const std::string edited = body + "N20 M30\r\n";
    ASSERT_TRUE(driver.set_text(pathwriter::IDC_PROGRAM_TEXT, edited));
    ASSERT_TRUE(driver.next());
    ASSERT_EQ(Shown(), (ProgramStep{1, 0}));
    ASSERT_TRUE(driver.click(pathwriter::IDC_PROGRAM_CREATE));
    ASSERT_TRUE(driver.next());
    ASSERT_EQ(sheet.GetActivePage(), &sheet.m_ProgramReqPage);
    ASSERT_TRUE(driver.finish());
    EXPECT_TRUE(driver.ended());
    // The closing percent line is added when the file is written; the text on the page does not
    // contain it.
    EXPECT_EQ(pwtest::read_bytes(file), edited + "%");

    // A second sheet with its own driver stands for the next start: it shares nothing with the
    // first but the files on disk.
    CProgramSheet next{1, nullptr, 0, nullptr, nullptr, nullptr};
    Driver nextDriver;
    ASSERT_TRUE(next.Prepare());
    ASSERT_TRUE(nextDriver.open(next));
    ASSERT_TRUE(nextDriver.set_text(pathwriter::IDC_PW_PROJECT_COMBO, "Hand"));
    // The first Next leads to the machine page and the second to the selection page, as the
    // project already fixes what the machine page asks.
    ASSERT_TRUE(nextDriver.next());
    ASSERT_TRUE(nextDriver.next());
    ASSERT_EQ(next.GetActivePage(), &next.m_SelProgPage);
    EXPECT_TRUE(nextDriver.boxes().empty()) << nextDriver.box_texts()[0];
    const HTREEITEM x = nextDriver.tree_item(pathwriter::IDC_SEL_TREE, {cp(kPositionRoot), cp("$1-X軸")});
    int image = -1;
    int selected = -1;
    ASSERT_TRUE(nextDriver.tree(pathwriter::IDC_SEL_TREE)->GetItemImage(x, image, selected));
    EXPECT_EQ(image, pathwriter::kImageMade);
    ASSERT_TRUE(nextDriver.tree_check(pathwriter::IDC_SEL_TREE, x));
    EXPECT_EQ(nextDriver.utf8(pathwriter::IDC_SEL_WARNING),
              "作成済みの調整用加工ﾌﾟﾛｸﾞﾗﾑが存在します｡\n作成済みの調整用加工ﾌﾟﾛｸﾞﾗﾑは上書き作成されます｡");
    ASSERT_TRUE(nextDriver.next());
    // The text is there without a click on Create, so it was loaded from the file, with the edit
    // kept.
    EXPECT_EQ(u8(nextDriver.controls(pathwriter::IDC_PROGRAM_TEXT).GetText(pathwriter::IDC_PROGRAM_TEXT)), edited)
        << "the program as it was edited";
}

TEST_F(ProgramPages, TestRunsTheShownProgramOnlyInMdiModeAndLeavesNoScratchFile) {
    ToSelection("Try");
    ASSERT_TRUE(driver.tree_check(pathwriter::IDC_SEL_TREE, Item(kLostMotionRoot, "$1-Y軸")));
    ASSERT_TRUE(driver.next());
    ASSERT_EQ(Shown(), (ProgramStep{4, 1}));
    // Without a created program there is nothing to run, so Test is off until Create has been
    // clicked.
    EXPECT_FALSE(driver.enabled(pathwriter::IDC_PROGRAM_TEST));
    ASSERT_TRUE(driver.click(pathwriter::IDC_PROGRAM_CREATE));
    ASSERT_TRUE(driver.select(pathwriter::IDC_PROGRAM_LIST, 1));
    ASSERT_TRUE(driver.enabled(pathwriter::IDC_PROGRAM_TEST));
    // Test writes the program to this file on its way to the NC; it must be gone however the
    // attempt ends.
    const std::filesystem::path scratch = platform::fs::user_data_dir() / "Program" / "test.eia";
    const std::string program = driver.utf8(pathwriter::IDC_PROGRAM_TEXT);
    EXPECT_NE(program.find("G01Y100.F1000."), std::string::npos) << program;

    // The NC starts in memory mode, so the first attempt has to be turned down.
    nc.set_mode(1, sim::kModeMem);
    driver.answer(IDYES);
    ASSERT_TRUE(driver.click(pathwriter::IDC_PROGRAM_TEST));
    // Two boxes: the question, which is answered Yes, and then the refusal. The mode is therefore
    // checked after the question.
    ASSERT_EQ(driver.boxes().size(), 2u);
    EXPECT_EQ(driver.box_texts()[1], "MDIﾓｰﾄﾞに設定してください｡( 系統 1 )");
    EXPECT_FALSE(std::filesystem::exists(scratch));

    nc.set_mode(1, sim::kModeMdi);
    driver.answer(IDYES);
    ASSERT_TRUE(driver.click(pathwriter::IDC_PROGRAM_TEST));
    // Three in all, so this attempt added the question and nothing else.
    EXPECT_EQ(driver.boxes().size(), 3u) << driver.box_texts().back();
    // The NC receives the text shown on the page with the closing percent sign added.
    EXPECT_EQ(nc.get_file("M01:\\PRG\\MDI\\MDI.PRG").value_or(""), program + "%");
    EXPECT_FALSE(std::filesystem::exists(scratch));

    // No answers Yes: nothing is sent.
    nc.remove_file("M01:\\PRG\\MDI\\MDI.PRG");
    driver.answer(IDNO);
    ASSERT_TRUE(driver.click(pathwriter::IDC_PROGRAM_TEST));
    // The file of the earlier run was removed just before, so finding one here would mean that No
    // still sent the program.
    EXPECT_FALSE(nc.get_file("M01:\\PRG\\MDI\\MDI.PRG").has_value());
}


// The operator runs what Test sent in MDI mode (here the NC's automatic
// operator; on the TCP controller, where Test only sends the program, cycle
// start is pressed by hand): the page follows the run. One that runs to its
// end adds no box; one that an NC alarm stops is said with the alarm's text,
// as the NC words it with the line of the refused block.
TEST_F(ProgramPages, ATestRunThatAnNcAlarmStopsSaysSoWithTheAlarmsText) {
    ToSelection("Alarm");
    ASSERT_TRUE(driver.tree_check(pathwriter::IDC_SEL_TREE, Item(kLostMotionRoot, "$1-Y軸")));
    ASSERT_TRUE(driver.next());
    ASSERT_TRUE(driver.click(pathwriter::IDC_PROGRAM_CREATE));
    ASSERT_TRUE(driver.select(pathwriter::IDC_PROGRAM_LIST, 1));
    nc.set_mode(1, sim::kModeMdi);
    // 100 ms of the clock at a time, the page's timer served when it is due.
    const auto run_while = [&](const std::function<bool()>& going) {
        // At most 3000 turns of 100 ms, which is 300 seconds on the test clock. The limit keeps a
        // run that does not end from hanging the test; the caller then sees that it is still being
        // followed.
        for (int i = 0; i < 3000 && going(); ++i) {
            clock.advance(std::chrono::milliseconds(100));
            driver.pump();
        }
    };

    const auto test = [&] {
        driver.answer(IDYES);
        ASSERT_TRUE(driver.click(pathwriter::IDC_PROGRAM_TEST));
        // Only this route needs the button press; on the other one the NC starts the program
        // itself.
        if (kvtif_testing::on_tcp_route()) nc.press_cycle_start(1);
    };

    const std::size_t before = driver.boxes().size();
    test();
    // Following has to be on as soon as Test returns, or the loop below would end at once and
    // prove nothing.
    EXPECT_TRUE(sheet.m_TestRun.IsFollowing());
    run_while([&] { return sheet.m_TestRun.IsFollowing(); });
    EXPECT_FALSE(sheet.m_TestRun.IsFollowing()) << "the run ended";
    EXPECT_EQ(nc.run_item(1), 2) << nc.alarm(1);
    // The one added box is the question before the run, so a run that ended normally said nothing.
    EXPECT_EQ(driver.boxes().size(), before + 1) << driver.box_texts().back();  // the question alone

    // The feed of the move taken to 0 by hand, as the page refuses to make it.
    std::string program = driver.utf8(pathwriter::IDC_PROGRAM_TEXT);
    const std::size_t move = program.find("G01Y100.F1000.");
    ASSERT_NE(move, std::string::npos) << program;
    // Only the feed changes, so the block keeps its line and the alarm must point to that line.
    program.replace(move, std::string("G01Y100.F1000.").size(), "G01Y100.F0.");
    int line = 1;
    for (std::size_t at = program.find("\r\n"); at != std::string::npos && at < move;
         at = program.find("\r\n", at + 2))
        ++line;
    ASSERT_TRUE(driver.set_text(pathwriter::IDC_PROGRAM_TEXT, cp(program.c_str())));
    test();
    run_while([&] { return sheet.m_TestRun.IsFollowing(); });
    // Three more than at the start: the question of the first run, the question of the second, and
    // the alarm.
    ASSERT_EQ(driver.boxes().size(), before + 3);
    EXPECT_EQ(driver.box_texts().back(),
              "ﾃｽﾄ運転がNCのｱﾗｰﾑで停止しました｡\n" + std::to_string(line) + "行目: 送り速度の指令がありません");
    EXPECT_EQ(driver.boxes().back().style & MB_ICONMASK, static_cast<UINT>(MB_ICONERROR));
    nc.reset();
}

TEST_F(ProgramPages, ATestWhoseUploadLosesTheLineSaysItStopped) {
    ToSelection("Cut");
    ASSERT_TRUE(driver.tree_check(pathwriter::IDC_SEL_TREE, Item(kLostMotionRoot, "$1-Y軸")));
    ASSERT_TRUE(driver.next());
    ASSERT_TRUE(driver.click(pathwriter::IDC_PROGRAM_CREATE));
    ASSERT_TRUE(driver.select(pathwriter::IDC_PROGRAM_LIST, 1));
    ASSERT_TRUE(driver.enabled(pathwriter::IDC_PROGRAM_TEST));
    nc.set_mode(1, sim::kModeMdi);
    // The program file is made on the NC; the line goes down at its first block.
    nc.cut_link_at_file_write(1);
    driver.answer(IDYES);
    ASSERT_TRUE(driver.click(pathwriter::IDC_PROGRAM_TEST));
    // With the link down only now, the failure came during the upload. Had the test been refused
    // earlier, the file write would not have been reached and the link would still be up.
    EXPECT_TRUE(nc.link_down()) << "the upload had begun";
    ASSERT_FALSE(driver.box_texts().empty());
    EXPECT_EQ(driver.box_texts().back(), "ﾃｽﾄが中断されました｡");
    // The scratch file has to be removed on the failing path too.
    EXPECT_FALSE(std::filesystem::exists(platform::fs::user_data_dir() / "Program" / "test.eia"));
    // Brings the line back up before the fixture is taken down.
    nc.set_link_down(false);
}

// Every file below a folder, by its path relative to the folder, with its bytes.
std::map<std::string, std::string> FilesBelow(const std::filesystem::path& folder) {
    // Keyed by relative path, so two folders can be compared as wholes: a missing file, an extra
    // one and one with other bytes all make the maps differ. Empty folders do not count.
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
            files[std::filesystem::relative(entry.path(), folder).string()] = pwtest::read_bytes(entry.path());
    return files;
}

TEST_F(ProgramPages, FinishWritesTheChosenSetsAsTheGoldenFilesOrStaysOpenAfterOneE014) {
    ToSelection("Golden");
    ASSERT_TRUE(driver.tree_check(pathwriter::IDC_SEL_TREE, Item(kLostMotionRoot, "$1-X軸")));
    ASSERT_TRUE(driver.tree_check(pathwriter::IDC_SEL_TREE, Item(kCircleRoot, "$1-IJ平面")));
    ASSERT_TRUE(driver.next());
    ASSERT_EQ(Shown(), (ProgramStep{4, 0}));
    EXPECT_EQ(driver.utf8(pathwriter::IDC_PROGRAM_TARGET), "$1-X軸");
    // The dwell field is locked until its box is ticked, so the box has to be checked before the
    // value is typed.
    EXPECT_FALSE(driver.enabled(pathwriter::IDC_PROGRAM_DWELL));
    ASSERT_TRUE(driver.set_text(pathwriter::IDC_PROGRAM_STROKE, "50"));
    ASSERT_TRUE(driver.set_text(pathwriter::IDC_PROGRAM_FEED, "2000"));
    ASSERT_TRUE(driver.check(pathwriter::IDC_PROGRAM_DWELL_BOX, true));
    ASSERT_TRUE(driver.set_text(pathwriter::IDC_PROGRAM_DWELL, "1"));
    // (50 / 2000 x 60 + 1) x 1.2
    EXPECT_EQ(driver.utf8(pathwriter::IDC_PROGRAM_SAMPLING_TIME), "3.00");
    // Column 1 is the start position and column 2 the order of movement: $1-X starts at 10 and
    // $1-Y at -20.5, while $1-X and $1-Z are both given order 1.
    for (const auto& [row, column, text] : {std::tuple{1, 1, "10"}, {1, 2, "1"}, {2, 1, "-20.5"}, {3, 2, "1"}})
        ASSERT_TRUE(driver.edit_cell(pathwriter::IDC_PROGRAM_GRID, row, column, text));
    ASSERT_TRUE(driver.click(pathwriter::IDC_PROGRAM_CREATE));
    ASSERT_TRUE(driver.next());

    ASSERT_EQ(Shown(), (ProgramStep{9, 0}));
    EXPECT_EQ(driver.utf8(pathwriter::IDC_PROGRAM_TARGET), "$1-IJ平面");
    // A circle is described by its radius, so stroke and dwell are locked on this page.
    EXPECT_FALSE(driver.enabled(pathwriter::IDC_PROGRAM_STROKE));
    EXPECT_FALSE(driver.enabled(pathwriter::IDC_PROGRAM_DWELL));
    EXPECT_EQ(driver.utf8(pathwriter::IDC_PROGRAM_RADIUS), "100");
    // 2 turns of 2 pi x 100 mm at 3000 mm/min
    EXPECT_EQ(driver.utf8(pathwriter::IDC_PROGRAM_SAMPLING_TIME), "25.13");
    EXPECT_EQ(u8(Page().m_strPlaneAxis[0]), "$1-X");
    EXPECT_EQ(u8(Page().m_strPlaneAxis[1]), "$1-Y");
    ASSERT_TRUE(driver.click(pathwriter::IDC_PROGRAM_CREATE));
    ASSERT_TRUE(driver.next());
    ASSERT_EQ(Shown(), (ProgramStep{10, 0}));
    ASSERT_TRUE(driver.click(pathwriter::IDC_PROGRAM_COUNTER_CLOCKWISE));
    ASSERT_TRUE(driver.click(pathwriter::IDC_PROGRAM_CREATE));
    // The second circle has its own estimate, 15.08 against 25.13 for the first. The same figure
    // is looked for in the program text on the confirmation page.
    EXPECT_EQ(driver.utf8(pathwriter::IDC_PROGRAM_SAMPLING_TIME), "15.08");
    ASSERT_TRUE(driver.next());

    ASSERT_EQ(sheet.GetActivePage(), &sheet.m_ProgramReqPage);
    EXPECT_EQ(driver.utf8(pathwriter::IDC_REQ_MACHINE), "ﾏｼﾆﾝｸﾞｾﾝﾀ系");
    EXPECT_EQ(driver.utf8(pathwriter::IDC_REQ_PROJECT), "Golden");
    const HTREEITEM lostMotionX = driver.tree_item(pathwriter::IDC_REQ_TREE, {cp(kLostMotionRoot), cp("$1-X軸")});
    ASSERT_TRUE(driver.tree_select(pathwriter::IDC_REQ_TREE, lostMotionX));
    // The 40 counts UTF-8 bytes: 4 for the opening, 18 for six characters of the title, 3 for the
    // closing, 2 for the line end, 11 for the sampling comment and 2 for its line end.
    EXPECT_EQ(driver.utf8(pathwriter::IDC_REQ_TEXT).substr(0, 40), "<<  基準位置移動 >>\r\n(smptime=0)\r\n");
    const HTREEITEM plane = driver.tree_item(pathwriter::IDC_REQ_TREE, {cp(kCircleRoot), cp("$1-IJ平面")});
    ASSERT_TRUE(driver.tree_select(pathwriter::IDC_REQ_TREE, plane));
    EXPECT_NE(driver.utf8(pathwriter::IDC_REQ_TEXT).find("<< 2回目 真円 >>\r\n(smptime=15.08)"), std::string::npos);
    int image = -1;
    int selected = -1;
    ASSERT_TRUE(driver.tree(pathwriter::IDC_REQ_TREE)->GetItemImage(lostMotionX, image, selected));
    // Nothing has been written yet; on this page a set that is about to be written counts as made.
    EXPECT_EQ(image, pathwriter::kImageMade);
    ASSERT_TRUE(driver.tree_select(pathwriter::IDC_REQ_TREE, driver.tree_item(pathwriter::IDC_REQ_TREE, {cp(kCircleRoot)})));
    // A root stands for no single set, so choosing it clears the text of the plane shown before.
    EXPECT_EQ(driver.utf8(pathwriter::IDC_REQ_TEXT), "");

    // A program that cannot be written, then a set folder that cannot be
    // made: one E014 each, the wizard stays, and no project file.
    const std::filesystem::path project = ProjectPath();
    // The first obstacle is a folder with the name of a program file, the second a file with the
    // name of a plane's folder.
    const std::filesystem::path obstacles[] = {project / "$1-X" / "LostMotion" / "G1Pls.eia", project / "$1-IJ"};
    std::filesystem::create_directories(obstacles[0]);
    pwtest::write_bytes(obstacles[1], "a file where the plane's folder goes");
    // In the first turn both obstacles are in place and still only one box appears, so writing
    // stops at the first failure. Each turn ends by removing its own obstacle, which leaves the
    // second one alone for the next turn.
    for (const auto& obstacle : obstacles) {
        const std::size_t boxes = driver.boxes().size();
        ASSERT_TRUE(driver.finish());
        ASSERT_EQ(driver.boxes().size(), boxes + 1);
        EXPECT_EQ(driver.box_texts().back(), "E014 ﾌｧｲﾙに書き込めませんでした｡");
        EXPECT_FALSE(driver.ended());
        EXPECT_EQ(sheet.GetActivePage(), &sheet.m_ProgramReqPage);
        EXPECT_FALSE(std::filesystem::exists(project / "Project.dat"));
        std::filesystem::remove_all(obstacle);
    }
    const std::size_t boxes = driver.boxes().size();
    ASSERT_TRUE(driver.finish());
    EXPECT_TRUE(driver.ended());
    EXPECT_EQ(driver.boxes().size(), boxes);
    // The whole folder is compared, so anything left behind by the two failed attempts would show
    // as well.
    EXPECT_EQ(FilesBelow(project), FilesBelow(pwtest::golden("finish_set")));
}

TEST_F(ProgramPages, LeavingTheMachinePageAgainAsksBeforeItDiscardsTheProgramPagesEdits) {
    ToSelection("Redo");
    ASSERT_TRUE(driver.tree_check(pathwriter::IDC_SEL_TREE, Item(kLostMotionRoot, "$1-Z軸")));
    ASSERT_TRUE(driver.next());
    // The edit alone, without Create, is enough to make the wizard ask later.
    ASSERT_TRUE(driver.set_text(pathwriter::IDC_PROGRAM_STROKE, "42"));
    ASSERT_TRUE(driver.back());
    ASSERT_EQ(sheet.GetActivePage(), &sheet.m_SelProgPage);
    ASSERT_TRUE(driver.back());
    ASSERT_EQ(sheet.GetActivePage(), &sheet.m_MakeInfoPage);
    // Fixed now that the sets were built for it.
    EXPECT_FALSE(driver.enabled(pathwriter::IDC_MACHINE_COMBO));

    driver.answer(IDNO);
    ASSERT_TRUE(driver.next());
    ASSERT_EQ(driver.boxes().size(), 1u);
    EXPECT_EQ(driver.boxes()[0].style & MB_ICONMASK, MB_ICONQUESTION);
    EXPECT_EQ(sheet.GetActivePage(), &sheet.m_MakeInfoPage);
    // No keeps both the page and the edited value.
    EXPECT_EQ(u8(sheet.ProgramInfo(4)[2].m_strStroke), "42");

    driver.answer(IDYES);
    ASSERT_TRUE(driver.next());
    EXPECT_EQ(sheet.GetActivePage(), &sheet.m_SelProgPage);
    // Yes builds the sets again, so the stroke is back at its initial 100.
    EXPECT_EQ(u8(sheet.ProgramInfo(4)[2].m_strStroke), "100");
    // Nothing edited since: no question.
    ASSERT_TRUE(driver.back());
    ASSERT_TRUE(driver.next());
    // Still the two questions from before: the sets just rebuilt hold no edits that could be lost.
    EXPECT_EQ(driver.boxes().size(), 2u);
    EXPECT_EQ(sheet.GetActivePage(), &sheet.m_SelProgPage);
}

TEST_F(ProgramPages, TheRapidEstimateTakesTheSpeedOfTheAxisNamedOnThePage) {
    // X and Y traverse at different rapid rates; with $1-X deleted by hand
    // the first set belongs to $1-Y.
    int speed = 12000;
    // The speeds are set before Prepare, so they are in place when the wizard first reads from the
    // NC.
    ASSERT_EQ(framework::Kvtif().NcSetParameter(0, 1, "AFTER_INTERP_G0_MAX_SPEED", &speed, 3), 0);
    speed = 20000;
    ASSERT_EQ(framework::Kvtif().NcSetParameter(0, 0, "AFTER_INTERP_G0_MAX_SPEED", &speed, 3), 0);
    ASSERT_TRUE(sheet.Prepare());
    ASSERT_TRUE(driver.open(sheet));
    ASSERT_TRUE(driver.set_text(pathwriter::IDC_PW_PROJECT_COMBO, "Rapid"));
    ASSERT_TRUE(driver.next());
    ASSERT_TRUE(driver.select(pathwriter::IDC_AXIS_LIST, 0));
    // Deleting $1-X moves $1-Y to index 0 of the sets, while its place on the NC stays the same.
    // Position in the list and axis on the NC now differ, which is the case under test.
    ASSERT_TRUE(driver.click(pathwriter::IDC_AXIS_DELETE));
    ASSERT_TRUE(driver.next());
    ASSERT_TRUE(driver.tree_check(pathwriter::IDC_SEL_TREE, Item(kPositionRoot, "$1-Y軸")));
    ASSERT_TRUE(driver.next());
    ASSERT_EQ(Shown(), (ProgramStep{0, 0}));
    // (350 / 12000 x 60 + 0.5) x 2 x 1.2
    EXPECT_EQ(driver.utf8(pathwriter::IDC_PROGRAM_SAMPLING_TIME), "5.40");
}

TEST_F(ProgramPages, CreateAsksBeforeItReplacesProgramsAndFocusShowsTheHints) {
    ToSelection("Hints");
    ASSERT_TRUE(driver.tree_check(pathwriter::IDC_SEL_TREE, Item(kPositionRoot, "$1-X軸")));
    ASSERT_TRUE(driver.next());
    ASSERT_TRUE(driver.click(pathwriter::IDC_PROGRAM_CREATE));
    EXPECT_TRUE(driver.boxes().empty());
    // Program 1 of the set is a measuring move and depends on the stroke. Had the No below been
    // ignored, the new stroke of 200 would have changed this text.
    const CString first = sheet.ProgramInfo(0)[0][1].GetText();
    ASSERT_TRUE(driver.set_text(pathwriter::IDC_PROGRAM_STROKE, "200"));
    driver.answer(IDNO);
    ASSERT_TRUE(driver.click(pathwriter::IDC_PROGRAM_CREATE));
    ASSERT_EQ(driver.boxes().size(), 1u);
    EXPECT_EQ(driver.box_texts()[0], "ﾌﾟﾛｸﾞﾗﾑを変更してもよろしいですか？");
    EXPECT_EQ(sheet.ProgramInfo(0)[0][1].GetText(), first);
    // An invalid stroke: the message, and Next waits for a good Create.
    ASSERT_TRUE(driver.set_text(pathwriter::IDC_PROGRAM_STROKE, "12a"));
    driver.answer(IDYES);
    ASSERT_TRUE(driver.click(pathwriter::IDC_PROGRAM_CREATE));
    EXPECT_EQ(driver.box_texts().back(), "E019 ｽﾄﾛｰｸの値が不正です｡\nﾌﾟﾛｸﾞﾗﾑが作成できませんでした｡");
    // The failed Create also takes away the programs made earlier, so the old ones cannot be
    // carried on with by mistake.
    EXPECT_FALSE(driver.enabled(ID_WIZNEXT));
    // The failed Create left no program shown: the next one asks nothing.
    ASSERT_TRUE(driver.set_text(pathwriter::IDC_PROGRAM_STROKE, "200"));
    const std::size_t asked = driver.boxes().size();
    ASSERT_TRUE(driver.click(pathwriter::IDC_PROGRAM_CREATE));
    // No new box, because there was no program left to replace.
    EXPECT_EQ(driver.boxes().size(), asked);
    EXPECT_TRUE(driver.enabled(ID_WIZNEXT));
    // Emptying a program's text by hand takes Next and Test away too.
    ASSERT_TRUE(driver.set_text(pathwriter::IDC_PROGRAM_TEXT, ""));
    EXPECT_FALSE(driver.enabled(ID_WIZNEXT));
    EXPECT_FALSE(driver.enabled(pathwriter::IDC_PROGRAM_TEST));

    struct Hint {
        UINT control;
        int column;
        const char* text;
    };
    for (const Hint& h : {Hint{pathwriter::IDC_PROGRAM_STROKE, -1, "開始位置から機械構成上設定可能なﾌﾙｽﾄﾛｰｸを設定してください｡"},
                          Hint{pathwriter::IDC_PROGRAM_LIST, -1, "調整で使用する各加工ﾌﾟﾛｸﾞﾗﾑの内容を表示します｡"},
                          Hint{pathwriter::IDC_PROGRAM_GRID, 1, "各軸の移動開始位置を設定してください｡"},
                          Hint{pathwriter::IDC_PROGRAM_GRID, 2,
                               "各軸の移動順番を設定してください｡\n全軸同時に移動する場合は､移動順序にすべて同じ値を設定してください｡"},
                          Hint{pathwriter::IDC_PROGRAM_CREATE, -1, ""}}) {
        // A column of -1 means that the control as a whole gets the focus. The grid has a hint per
        // column, so there a cell of row 1 is chosen instead.
        if (h.column < 0) {
            ASSERT_TRUE(driver.focus(h.control)) << driver.failure();
        } else {
            ASSERT_TRUE(driver.select_cell(h.control, 1, h.column));
        }
        // Create has no hint of its own and comes last, which shows that the text of the previous
        // control is cleared.
        EXPECT_EQ(driver.utf8(pathwriter::IDC_PROGRAM_HINT), h.text) << h.control << " " << h.column;
    }
    // The dwell is edited on the cutting feed's page.
    ASSERT_TRUE(driver.click(pathwriter::IDC_PROGRAM_CREATE));
    ASSERT_TRUE(driver.next()) << driver.failure();
    ASSERT_EQ(Shown(), (ProgramStep{1, 0}));
    ASSERT_TRUE(driver.focus(pathwriter::IDC_PROGRAM_DWELL)) << driver.failure();
    EXPECT_EQ(driver.utf8(pathwriter::IDC_PROGRAM_HINT), "ﾄﾞｳｪﾙ時間を設定してください｡");
    // Cancel asks, No being the default.
    ASSERT_TRUE(driver.cancel());
    EXPECT_FALSE(driver.ended());
    EXPECT_EQ(driver.boxes().back().style & MB_DEFMASK, MB_DEFBUTTON2);
}


// A bad feed ends Create with E017 and keeps Next off. No program of the set
// stays shown as if it had been made, so the next Create, with the feed
// mended, has nothing to ask before it replaces (a "No" to that question
// kept Next grey) and Next comes back: on a page that had its programs and
// on one that had none, on an axis's page and on a plane's.
TEST_F(ProgramPages, NextComesBackWhenCreateSucceedsAfterABadFeed) {
    ToSelection("Feed");
    ASSERT_TRUE(driver.tree_check(pathwriter::IDC_SEL_TREE, Item(kPositionRoot, "$1-X軸")));
    ASSERT_TRUE(driver.tree_check(pathwriter::IDC_SEL_TREE, Item(kLostMotionRoot, "$1-X軸")));
    ASSERT_TRUE(driver.tree_check(pathwriter::IDC_SEL_TREE, Item(kCircleRoot, "$1-IJ平面")));
    // The ticks cover one axis under two roots and one plane, which gives pages with and without a
    // feed field, for an axis and for a plane.
    const std::vector<ProgramStep> walk{{0, 0}, {1, 0}, {4, 0}, {9, 0}, {10, 0}};
    for (const ProgramStep& step : walk) {
        ASSERT_TRUE(driver.next()) << driver.failure();
        ASSERT_EQ(Shown(), step);
        const pathwriter::CProgramInfo& set = sheet.ProgramInfo(step.nKind)[step.nIndex];
        const bool feed = driver.visible(pathwriter::IDC_PROGRAM_FEED);
        for (const bool created_before : {false, true}) {
            // The rapid page has no feed to spoil, so a single pass is enough there.
            if (!feed && created_before) break;
            if (created_before) {
                // The first pass ended with a good Create, so the set has programs and this Create
                // asks before it replaces them.
                driver.answer(IDYES);
                ASSERT_TRUE(driver.click(pathwriter::IDC_PROGRAM_CREATE));
                ASSERT_TRUE(driver.enabled(ID_WIZNEXT)) << step.nKind;
            }
            if (feed) {
                driver.answer(IDYES);
                ASSERT_TRUE(driver.set_text(pathwriter::IDC_PROGRAM_FEED, "abc"));
                ASSERT_TRUE(driver.click(pathwriter::IDC_PROGRAM_CREATE));
                ASSERT_FALSE(driver.box_texts().empty());
                EXPECT_EQ(driver.box_texts().back(), "E017 速度の値が不正です｡\nﾌﾟﾛｸﾞﾗﾑが作成できませんでした｡");
                EXPECT_FALSE(driver.enabled(ID_WIZNEXT)) << step.nKind << " " << created_before;
                EXPECT_EQ(driver.utf8(pathwriter::IDC_PROGRAM_TEXT), "") << step.nKind;
                // Every program of the set must be empty, not only the one in view, as a single
                // one left over would bring the question back.
                for (int p = 0; p < set.GetSize(); ++p) EXPECT_TRUE(set[p].GetText().IsEmpty()) << step.nKind << " " << p;
                ASSERT_TRUE(driver.set_text(pathwriter::IDC_PROGRAM_FEED, "3000"));
            }
            const std::size_t boxes = driver.boxes().size();
            ASSERT_TRUE(driver.click(pathwriter::IDC_PROGRAM_CREATE));
            // The same count as before the click: the Create after a failure must not ask.
            EXPECT_EQ(driver.boxes().size(), boxes) << step.nKind << ": " << driver.box_texts().back();
            for (int p = 0; p < set.GetSize(); ++p) EXPECT_FALSE(set[p].GetText().IsEmpty()) << step.nKind << " " << p;
            EXPECT_TRUE(driver.enabled(ID_WIZNEXT)) << step.nKind << " " << created_before;
        }
    }
    ASSERT_TRUE(driver.next());
    EXPECT_EQ(sheet.GetActivePage(), &sheet.m_ProgramReqPage);
}

TEST_F(ProgramPages, APositionLoopSetWrittenByTheWizardIsWhatTheTuningsRead) {
    // The position-loop tunings find their programs through the framework's
    // own catalogue and readers, under the target's name and "Position".
    ToSelection("ForTuning");
    ASSERT_TRUE(driver.tree_check(pathwriter::IDC_SEL_TREE, Item(kPositionRoot, "$1-X軸")));
    // One ticked child of this root gives two pages, rapid traverse and cutting feed, and both
    // need their programs before Next works.
    for (int page = 0; page < 2; ++page) {
        ASSERT_TRUE(driver.next());
        ASSERT_TRUE(driver.click(pathwriter::IDC_PROGRAM_CREATE));
    }
    ASSERT_TRUE(driver.next());
    ASSERT_TRUE(driver.finish());
    ASSERT_TRUE(driver.ended());
    int machineType = -1;
    // Read through the framework and not through the wizard's own reader, so the two must agree on
    // the file's format.
    ASSERT_EQ(framework::ReadProjectMachineType("ForTuning", machineType), 1);
    EXPECT_EQ(machineType, pathwriter::kMachineCentre);
    // The project file agrees with the NC's G-code type as the position-loop
    // project page checks it.
    int matches = 0;
    EXPECT_EQ(framework::CheckProjectMatchesNc(framework::GetUserDataFolder() + "Program/ForTuning/Project.dat", 0, 0,
                                               matches),
              0);
    EXPECT_EQ(matches, 1);
    // The folder is spelt Position here and POSITION in the tests above, so the read also covers a
    // name that differs only in case.
    const CString folder = framework::GetUserDataFolder() + "Program/ForTuning/$1-X/Position/";
    for (const int kind : {0, 1}) {
        int count = 0;
        const framework::ProgramEntry* entries = framework::GetProgramCatalogue(kind, machineType, count);
        ASSERT_GT(count, 0);
        for (int i = 0; i < count; ++i) {
            CString text;
            ASSERT_EQ(framework::ReadProgramText(folder + entries[i].file, text), 1) << entries[i].file;
            // The sampling time comes from the comment in the program text. Entry 0 is the
            // reference move, hence the comparison with i > 0.
            const double seconds = framework::ParseSmpTime(text);
            // The reference move is sampled for no time; the measuring motions are.
            EXPECT_EQ(seconds > 0.0, i > 0) << entries[i].file << " " << seconds;
        }
    }
}


TEST(ProgramWalk, VisitsAxesPairByPairThenLostMotionThenThePlanesAndSkipsWhatIsNotTicked) {
    // Two axes and one plane give 2 x 4 + 2 + 2 = 12 steps.
    const pathwriter::CProgramWalk walk(2, 1);
    EXPECT_EQ(walk.Steps(), (std::vector<ProgramStep>{{0, 0}, {2, 0}, {1, 0}, {3, 0}, {0, 1}, {2, 1}, {1, 1}, {3, 1},
                                                      {4, 0}, {4, 1}, {9, 0}, {10, 0}}));
    const auto planesOnly = [](const ProgramStep& s) { return s.nKind >= 9; };
    // The search passes over positions 0 to 9, which hold the axis steps, and stops at position
    // 10.
    EXPECT_EQ(walk.Forward(-1, planesOnly), walk.Find({9, 0}));
    EXPECT_EQ(walk.Forward(walk.Find({10, 0}), planesOnly), -1);  // on to the confirmation page
    EXPECT_EQ(walk.Backward(walk.Find({9, 0}), planesOnly), -1);  // back to the selection page
    // Starting from the count puts the last step, position 11, within reach; this is how the way
    // back from the confirmation page begins.
    EXPECT_EQ(walk.Backward(walk.GetCount(), planesOnly), walk.Find({10, 0}));
    const auto nothing = [](const ProgramStep&) { return false; };
    EXPECT_EQ(walk.Forward(-1, nothing), -1);
    // An empty walk has nothing to offer, even to a selection that accepts everything.
    EXPECT_EQ(pathwriter::CProgramWalk(0, 0).Forward(-1, [](const ProgramStep&) { return true; }), -1);
}


TEST_F(ProgramPages, OnePageShowsTheSetsOfTwoAxesInTurn) {
    ToSelection("Turns");
    for (const char* axis : {"$1-X軸", "$1-Y軸"})
        ASSERT_TRUE(driver.tree_check(pathwriter::IDC_SEL_TREE, Item(kLostMotionRoot, axis)));
    ASSERT_TRUE(driver.next());
    ASSERT_EQ(Shown(), (ProgramStep{4, 0}));
    // Differs from the initial 100, so the two sets can be told apart when the page changes over.
    ASSERT_TRUE(driver.set_text(pathwriter::IDC_PROGRAM_STROKE, "30"));
    ASSERT_TRUE(driver.click(pathwriter::IDC_PROGRAM_CREATE));
    ASSERT_TRUE(driver.next());
    // The same page, now for $1-Y: its own set, still without programs.
    ASSERT_EQ(Shown(), (ProgramStep{4, 1}));
    EXPECT_EQ(driver.utf8(pathwriter::IDC_PROGRAM_TARGET), "$1-Y軸");
    // The initial value and not the 30 typed for $1-X, so the page loads its fields from the set
    // it shows.
    EXPECT_EQ(driver.utf8(pathwriter::IDC_PROGRAM_STROKE), "100");
    EXPECT_EQ(driver.utf8(pathwriter::IDC_PROGRAM_TEXT), "");
    EXPECT_FALSE(driver.enabled(ID_WIZNEXT));
    ASSERT_TRUE(driver.back());
    ASSERT_EQ(Shown(), (ProgramStep{4, 0}));
    // The stroke was stored when the page was left with Next, and so were the programs, which is
    // why Next is on without another Create.
    EXPECT_EQ(driver.utf8(pathwriter::IDC_PROGRAM_STROKE), "30");
    EXPECT_TRUE(driver.enabled(ID_WIZNEXT));
}

}  // namespace
