// The target page through the headless driver: the grid of selected axes,
// adding, changing and removing targets, and the checks before going on.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/codec.h"
#include "platform/paths.h"
#include "platform/uikit/driver.h"
#include "platform/uikit/grid_model.h"
#include "plugin_framework/adjust_info.h"
#include "plugin_framework/position_loop/project_page.h"
#include "plugin_framework/position_loop/select_page.h"
#include "plugin_framework/wizard_base_sheet.h"
#include "fake_link.h"

namespace {

namespace fs = std::filesystem;
using framework::IDC_SELECT_ADD;
using framework::IDC_SELECT_CHANGE;
using framework::IDC_SELECT_DELETE;
using framework::IDC_SELECT_GRID;
using platform::uikit::Driver;

// Drives the target page inside a wizard of three pages: the project page at index 0, the target
// page at 1 and an empty last page at 2 that gives Next somewhere to go. Sheet holds the target
// table and answers for the target dialog and the program lookup, so tests steer the page through
// its members. Each test calls Open(), acts through m_driver, and reads the outcome from grid
// cells, button states, the active index or the message boxes.
class LastPage : public framework::CWizardBasePage {
public:
    LastPage() : CWizardBasePage(503, 0, 0, 0) {}
};

// The target dialog: selects the first free entry, or sets the acceleration
// mode of the changed one.
class Sheet : public framework::CWizardBaseSheet, public framework::CProjectSheetHooks {
public:
    Sheet() : CWizardBaseSheet(1, nullptr, 0, nullptr, nullptr, nullptr) {
        m_Targets.SetSize(4);
        // Entries 0 to 2 are NC axes and PLC1 follows them; m_Exists has room for just these
        // three, so its index has to stay below 3.
        m_Targets.m_nNcAxisCount = 3;
        const char* names[] = {"$1-X", "$1-Y", "$1-Z", "PLC1"};
        for (int i = 0; i < 4; ++i) m_Targets[i].m_strName = names[i];
    }
    INT_PTR RunModal() override { return DoModal(); }
    framework::CAdjustInfoAry& GetTargetTable() override { return m_Targets; }
    void SetProgramExists(int axis, BYTE exists) override { m_Exists[axis] = exists; }
    BYTE GetProgramExists(int axis) const override { return m_Exists[axis]; }
    void SetMachineType(int) override {}
    int EditEntry(framework::CAdjustInfoAry& targets, int machineType, const double* values, int count,
                  int index) override {
        // Recorded before anything changes, so tests can check what the page passed; index -1 asks
        // for a new target, 0 or more for a change.
        edits.push_back({machineType, index, count, values});
        if (index >= 0) {
            targets[index].m_nAccelMode = 0x12345;
            return 1;
        }
        for (INT_PTR i = 0; i < targets.GetSize(); ++i) {
            if (targets[i].m_nSelected == 0) {
                targets[i].m_nSelected = 1;
                return 1;
            }
        }
        return 0;
    }
    struct Edit {
        int machineType, index, count;
        // Keeps the pointer, not a copy, so that a test can tell that the page hands on the very
        // array given to SetChoiceTable.
        const double* values;
    };
    std::vector<Edit> edits;
    framework::CAdjustInfoAry m_Targets;
    BYTE m_Exists[3] = {1, 1, 1};
};

class SelectPage : public ::testing::Test {
protected:
    void SetUp() override {
        const fs::path project = platform::fs::user_data_dir() / "Program" / "Line1";
        fs::create_directories(project);
        std::ofstream(project / "Project.dat", std::ios::binary) << "[Machine]\r\nMachineInfo=0\r\n";
        m_project.m_strProjectName = "Line1";
        // The order of these calls sets the indexes: Open() activates 1, and an accepted Next ends
        // at 2.
        m_sheet.AddPage(&m_project);
        m_sheet.AddPage(&m_select);
        m_sheet.AddPage(&m_last);
        m_select.SetChoiceTable(m_choices);
        m_select.SetChoiceCount(2);
    }
    void Open() {
        ASSERT_TRUE(m_driver.open(m_sheet));
        ASSERT_TRUE(m_sheet.SetActivePage(1));
        m_driver.pump();
    }
    CGridModel& grid() { return *m_select.Controls().Grid(IDC_SELECT_GRID); }
    std::string cell(int row, int column) { return platform::codec::to_utf8(grid().GetItemText(row, column).view()); }

    pftest::OpenLink link;
    double m_choices[2] = {1.0, 2.0};
    // The pages take a reference to the sheet, so it is declared before them; the driver comes
    // last and is destroyed first, while the sheet it opened still exists.
    Sheet m_sheet;
    framework::CProjectPage m_project{m_sheet};
    framework::CSelectPage m_select{m_sheet};
    LastPage m_last;
    Driver m_driver;
};

TEST_F(SelectPage, ShowsOneRowPerSelectedTarget) {
    m_sheet.m_Targets[0].m_nSelected = 1;
    m_sheet.m_Targets[2].m_nSelected = 1;
    m_sheet.m_Targets[2].m_nInterpolation = 0;
    // Column 7 shows the low four hex digits: 0x12345 appears as 2345, while the untouched mode of
    // row 1 stays blank.
    m_sheet.m_Targets[2].m_nAccelMode = 0x12345;
    Open();
    ASSERT_EQ(grid().GetRowCount(), 3);
    EXPECT_EQ(cell(0, 0), "軸");
    EXPECT_EQ(cell(1, 0), "$1-X");
    EXPECT_EQ(cell(1, 2), "○");
    EXPECT_EQ(cell(1, 5), "実行");
    // A lathe shows no before-interpolation feeds.
    EXPECT_EQ(cell(1, 6), "○/○/--/--/");
    EXPECT_EQ(cell(1, 7), "");
    EXPECT_EQ(cell(2, 0), "$1-Z");
    EXPECT_EQ(cell(2, 2), "");
    EXPECT_EQ(cell(2, 7), "2345");
    EXPECT_EQ(grid().GetColumnWidth(1), 0);
    EXPECT_EQ(grid().GetFocusRow(), 1);
    EXPECT_TRUE(m_driver.enabled(ID_WIZNEXT));
    EXPECT_TRUE(m_driver.enabled(IDC_SELECT_ADD));
}

TEST_F(SelectPage, AddsChangesAndRemovesTargetsThroughTheTargetDialog) {
    Open();
    EXPECT_EQ(grid().GetRowCount(), 1);
    EXPECT_FALSE(m_driver.enabled(IDC_SELECT_DELETE));
    EXPECT_FALSE(m_driver.enabled(ID_WIZNEXT));
    ASSERT_TRUE(m_driver.click(IDC_SELECT_ADD));
    ASSERT_EQ(m_sheet.edits.size(), 1u);
    EXPECT_EQ(m_sheet.edits[0].index, -1);
    EXPECT_EQ(m_sheet.edits[0].machineType, 0);
    EXPECT_EQ(m_sheet.edits[0].values, m_choices);
    EXPECT_EQ(m_sheet.edits[0].count, 2);
    EXPECT_EQ(grid().GetRowCount(), 2);

    // Change acts on the focused row: row 1 is the target at index 0.
    ASSERT_TRUE(m_driver.click(IDC_SELECT_CHANGE));
    EXPECT_EQ(m_sheet.edits.back().index, 0);
    EXPECT_EQ(cell(1, 7), "2345");

    // Three more fill all four entries, which turns Add off; the grid then has the header and four
    // rows.
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(m_driver.click(IDC_SELECT_ADD));
    EXPECT_FALSE(m_driver.enabled(IDC_SELECT_ADD));

    grid().SetFocusCell(0, 1);  // the header: nothing to remove
    ASSERT_TRUE(m_driver.click(IDC_SELECT_DELETE));
    EXPECT_EQ(grid().GetRowCount(), 5);
    // With all targets selected, row 2 is index 1; removal clears m_nSelected and leaves the entry
    // in the table.
    grid().SetFocusCell(2, 0);
    ASSERT_TRUE(m_driver.click(IDC_SELECT_DELETE));
    EXPECT_EQ(grid().GetRowCount(), 4);
    EXPECT_EQ(m_sheet.m_Targets[1].m_nSelected, 0);
    EXPECT_TRUE(m_driver.enabled(IDC_SELECT_ADD));
}

TEST_F(SelectPage, RefusesATandemPartnerAndAnAxisWithoutPrograms) {
    link.fake.set_text("AMP_CONNECTION", "0");
    // The plain key is the general answer and the form with :0 overrides it for the first axis;
    // the value 2 counts axes from 1, so it means index 1.
    link.fake.set_text("TANDEM_AXISNUM", "0");
    link.fake.set_text("TANDEM_AXISNUM:0", "2");  // $1-X drives $1-Y
    m_sheet.m_Targets[1].m_nSelected = 1;
    m_sheet.m_Targets[2].m_nSelected = 1;
    Open();
    ASSERT_TRUE(m_driver.next());
    // next() reports the click, not a page change, so the index tells whether the page was left.
    EXPECT_EQ(m_sheet.GetActiveIndex(), 1);
    EXPECT_EQ(m_driver.box_texts(), (std::vector<std::string>{"同期軸は選択できません｡($1-Y軸)"}));

    link.fake.set_text("TANDEM_AXISNUM:0", "0");
    m_sheet.m_Exists[2] = 0;
    ASSERT_TRUE(m_driver.next());
    EXPECT_EQ(m_sheet.GetActiveIndex(), 1);
    // The box of the first refusal is still in the list, so only the last one is compared.
    EXPECT_EQ(m_driver.box_texts().back(), "E012 $1-Z軸の加工ﾌﾟﾛｸﾞﾗﾑが作成されていません｡");

    m_sheet.m_Exists[2] = 1;
    ASSERT_TRUE(m_driver.next());
    EXPECT_EQ(m_sheet.GetActiveIndex(), 2);
}

TEST_F(SelectPage, StaysOnAnAxisWithoutAmplifier) {
    link.fake.set_text("AMP_CONNECTION", "1");
    m_sheet.m_Targets[0].m_nSelected = 1;
    Open();
    ASSERT_TRUE(m_driver.next());
    EXPECT_EQ(m_sheet.GetActiveIndex(), 1);
    EXPECT_EQ(m_driver.box_texts(), (std::vector<std::string>{"ｱﾝﾌﾟ未接続軸は選択できません｡($1-X軸)"}));
}

}  // namespace
