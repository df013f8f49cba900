// The before/after page through the headless driver: the grid of kept
// values, edits checked against the limits, applying and restoring.
#include <gtest/gtest.h>

#include "platform/codec.h"
#include "platform/uikit/driver.h"
#include "platform/uikit/grid_model.h"
#include "plugin_framework/adjust_info.h"
#include "plugin_framework/position_loop/param_diff_page.h"
#include "plugin_framework/servo_param.h"
#include "plugin_framework/servo_param_names.h"
#include "plugin_framework/strings.h"
#include "plugin_framework/wizard_base_sheet.h"
#include "fake_link.h"

namespace {

using framework::CNCServoParamAry;
using framework::CServoParam;
using framework::CServoParamAry;
using framework::IDC_DIFF_APPLY;
using framework::IDC_DIFF_GRID;
using framework::IDC_DIFF_RESTORE;
using platform::uikit::Driver;

// Drives CParamDiffPage through the headless driver on a sheet holding made-up before and after
// tables, and checks what the grid shows and what Apply and Restore send. Sheet is both the wizard
// sheet and the page's hooks: index 0 of its tables is the side before tuning, index 1 the side
// after. Writing a servo parameter set is only noted in its writes string, while time constants go
// out over the fake link, which lists its calls. ParamDiff shows the default page, ShownPage one
// with a chosen row rule and grid style; in both, the page must be made active before its grid is
// examined.
CServoParam servo(const char* name, int number, int attribute, int lower, int upper, std::vector<int> values) {
    CServoParam p;
    p.m_strName = name;
    p.m_nNumber = number;
    p.m_nAttribute = attribute;
    p.m_nLimit1 = lower;
    p.m_nLimit2 = upper;
    for (const int v : values) p.Add(v);
    return p;
}

class FirstPage : public framework::CWizardBasePage {
public:
    // Stands at index 0 so that the page under test is at index 1 and is reached by a page change.
    FirstPage() : CWizardBasePage(501, 0, 0, 0) {}
};

// Two axes, the second tuned; PGN1 (decimal 1..100), VQJC (hexadecimal
// masks 0x0001..0x00FF) and VGN1 (not shown); TIME_CONSTANT2 per mode.
class Sheet : public framework::CWizardBaseSheet, public framework::CParamDiffSheetHooks {
public:
    // Only the second target is selected, so the grid has one before/after pair of columns,
    // although every parameter carries values for both axes.
    Sheet() : CWizardBaseSheet(1, nullptr, 0, nullptr, nullptr, nullptr) {
        m_Targets.SetSize(2);
        m_Targets[0].m_strName = "$1-X";
        m_Targets[1].m_strName = "$1-Y";
        m_Targets[1].m_nSelected = 1;
        // Both sides are alike but for two values of the tuned axis' rows: PGN1 goes from 33 to
        // 47, and the time constant of mode 0 from 10 to 15.
        for (int side = 0; side < 2; ++side) {
            m_Servo[side].Add(servo("PGN1", 3, 0, 1, 100, {33, side == 0 ? 33 : 47}));
            m_Servo[side].Add(servo("VGN1", 5, 0, 1, 9999, {100, 100}));
            // Attribute 3 makes the value hexadecimal and turns the two limits into bit masks;
            // ChecksEditedValuesAgainstTheLimitsOrBitMasks depends on both.
            m_Servo[side].Add(servo("VQJC", 57, 3, 1, 0xFF, {1, 1}));
            for (int mode = 0; mode < framework::kAccelModes; ++mode) {
                m_Tc[side][mode].SetSize(2);
                for (int axis = 0; axis < 2; ++axis) {
                    auto& r = m_Tc[side][mode][axis];
                    r.m_strName = "TIME_CONSTANT2";
                    // Mode 0 holds 10 before and 15 after; mode 1 holds 20 on both sides, mode 2
                    // holds 30, and so on.
                    r.m_nValue = 10 * (mode + 1) + (side == 1 && mode == 0 ? 5 : 0);
                    r.m_nLower = 0;
                    r.m_nUpper = 500;
                }
            }
        }
    }
    INT_PTR RunModal() override { return DoModal(); }
    framework::CAdjustInfoAry& GetTargetTable() override { return m_Targets; }
    CServoParamAry& GetServoParams(int after) override { return m_Servo[after]; }
    CNCServoParamAry& GetTimeConstants(int after, int mode) override { return m_Tc[after][mode]; }
    // Nothing is sent from here, so servo writes never show up in the fake link's calls; a test
    // looks for them in writes.
    int WriteParameterSet(int refresh, int set) override {
        writes += "set(" + std::to_string(refresh) + "," + std::to_string(set) + ");";
        return 0;
    }
    std::string writes;
    framework::CAdjustInfoAry m_Targets;
    CServoParamAry m_Servo[2];
    CNCServoParamAry m_Tc[2][framework::kAccelModes];
};

class ParamDiff : public ::testing::Test {
protected:
    // The fake link is reset last, so that calls made while the sheet opened do not count in a
    // test's expected list.
    void SetUp() override {
        m_sheet.AddPage(&m_first);
        m_sheet.AddPage(&m_page);
        ASSERT_TRUE(m_driver.open(m_sheet));
        ASSERT_TRUE(m_sheet.SetActivePage(1));
        m_driver.pump();
        link.fake.reset();
    }
    CGridModel& grid() { return *m_page.Controls().Grid(IDC_DIFF_GRID); }
    std::string cell(int row, int column) { return platform::codec::to_utf8(grid().GetItemText(row, column).view()); }

    // The order of these members matters: m_page takes a reference to m_sheet and so comes after
    // it, and m_driver, declared last, is destroyed before the sheet and pages it works on.
    pftest::OpenLink link;
    FirstPage m_first;
    Sheet m_sheet;
    framework::CParamDiffPage m_page{m_sheet};
    Driver m_driver;
};

TEST_F(ParamDiff, ShowsThePositionGainsAndTimeConstantsOfTheTunedAxes) {
    ASSERT_EQ(grid().GetColumnCount(), 4);
    // A header row, the two servo parameters PGN1 and VQJC, and one time constant row for each of
    // the four modes.
    ASSERT_EQ(grid().GetRowCount(), 1 + 2 + 4);
    EXPECT_EQ(cell(0, 2), "$1-Y軸\n調整前");
    EXPECT_EQ(cell(0, 3), "\n調整後");
    EXPECT_EQ(cell(1, 0), "SV003");
    EXPECT_EQ(cell(1, 1), "PGN1");
    EXPECT_EQ(cell(1, 2), "33");
    EXPECT_EQ(cell(1, 3), "47");
    // A value after tuning that differs from the one before (47 against 33) is coloured; set back
    // to 33 it returns to CLR_DEFAULT.
    EXPECT_EQ(grid().GetItemFgColour(1, 3), 0xFF0000u);
    EXPECT_EQ(cell(2, 1), "VQJC*");
    EXPECT_EQ(cell(2, 3), "0001");
    // A time constant has no SV number, so dashes fill its number column.
    EXPECT_EQ(cell(3, 0), "-----");
    EXPECT_EQ(cell(3, 1), "TIME_CONSTANT2");
    EXPECT_EQ(cell(3, 3), "15");
    EXPECT_EQ(cell(4, 3), "20");
    EXPECT_TRUE(grid().IsItemReadOnly(1, 2));
    EXPECT_FALSE(grid().IsItemReadOnly(1, 3));
    // The id is 6000 plus the SV number, found by name (VQJC is SV057) or by the SV form itself.
    // The name is case-sensitive, and an unknown one gives 0.
    EXPECT_EQ(framework::GetServoParamStringId("VQJC"), 6057u);
    EXPECT_EQ(framework::GetServoParamStringId("SV130"), 6130u);
    EXPECT_EQ(framework::GetServoParamStringId("vqjc"), 0u);
}

// A page of its own rule and grid style shown on its own sheet.
struct ShownPage {
    // The result of opening is kept in opened for the test to assert, since a gtest ASSERT cannot
    // be used in a constructor.
    explicit ShownPage(framework::DiffRowRule rule, framework::DiffGridStyle style = {})
        : page(sheet, rule, style) {
        sheet.AddPage(&first);
        sheet.AddPage(&page);
        opened = driver.open(sheet) && sheet.SetActivePage(1);
        driver.pump();
    }
    CGridModel& Grid() { return *page.Controls().Grid(IDC_DIFF_GRID); }

    pftest::OpenLink link;
    FirstPage first;
    Sheet sheet;
    framework::CParamDiffPage page;
    Driver driver;
    bool opened = false;
};

// The plug-in's row rule: PGN1 differs on the tuned axis, VGN1 and VQJC
// do not; the time constants are listed under every rule.
TEST(ParamDiffRows, ListTheServoParametersByThePluginsRule) {
    // PositionGains lists VQJC though it is unchanged, and leaves out VGN1; Differing goes by the
    // values alone; Always takes all three.
    const struct {
        framework::DiffRowRule rule;
        std::vector<std::string> names;
    } cases[] = {
        {framework::DiffRowRule::PositionGains, {"PGN1", "VQJC*"}},
        {framework::DiffRowRule::Differing, {"PGN1"}},
        {framework::DiffRowRule::Always, {"PGN1", "VGN1", "VQJC*"}},
    };
    for (const auto& c : cases) {
        ShownPage shown(c.rule);
        ASSERT_TRUE(shown.opened);
        CGridModel& grid = shown.Grid();
        std::vector<std::string> names;
        for (int row = 1; row < grid.GetRowCount(); ++row) {
            const std::string name = platform::codec::to_utf8(grid.GetItemText(row, 1).view());
            // The time constants are left out of the names here and covered by the row count
            // below: under Differing that is 1 + 1 + 4 = 6 rows.
            if (name != "TIME_CONSTANT2") names.push_back(name);
        }
        EXPECT_EQ(names, c.names) << static_cast<int>(c.rule);
        EXPECT_EQ(grid.GetRowCount(), 1 + static_cast<int>(c.names.size()) + framework::kAccelModes);
    }
}

// Every variant's grid: the number and name columns 50 and 60 wide. The
// variants that open on a cell give it the focus with the description of its
// parameter (PGN1) beside; the description of a parameter the caption table
// lacks (TIME_CONSTANT2) is its name on the framework's page and nothing on
// the others.
TEST(ParamDiffStyles, OpenOnTheirCellAndDescribeOnlyWhatTheTableDescribes) {
    // A focus of -1, -1 means that the page opened on no cell, and its description text is then
    // empty until a cell is selected.
    const struct {
        framework::DiffGridStyle style;
        int focusRow, focusColumn;
        bool pgn1Described;
        const char* undescribed;
    } cases[] = {
        {{}, -1, -1, false, "TIME_CONSTANT2"},
        {{2, false}, 1, 2, true, ""},
        {{1, false}, 1, 1, true, ""},
    };
    const CString pgn1 = framework::LoadText(framework::GetServoParamStringId("PGN1"));
    // An empty caption would equal the empty text expected for an undescribed parameter, and the
    // comparisons below would prove nothing.
    ASSERT_FALSE(pgn1.IsEmpty());
    for (const auto& c : cases) {
        const int at = c.style.focusColumn;
        ShownPage shown(framework::DiffRowRule::PositionGains, c.style);
        ASSERT_TRUE(shown.opened);
        CGridModel& grid = shown.Grid();
        framework::CParamDiffPage& page = shown.page;
        Driver& driver = shown.driver;
        EXPECT_EQ(grid.GetColumnWidth(0), 50) << at;
        EXPECT_EQ(grid.GetColumnWidth(1), 60) << at;
        EXPECT_EQ(grid.GetFocusRow(), c.focusRow) << at;
        EXPECT_EQ(grid.GetFocusColumn(), c.focusColumn) << at;
        if (at >= 0) {
            EXPECT_EQ(page.GetFocus(), IDC_DIFF_GRID) << at;
        }
        EXPECT_EQ(driver.text(framework::IDC_DIFF_TEXT), c.pgn1Described ? pgn1 : CString()) << at;
        // Row 3 is the first time constant, after the header, PGN1 and VQJC; the selection below
        // relies on this.
        ASSERT_EQ(platform::codec::to_utf8(grid.GetItemText(3, 1).view()), "TIME_CONSTANT2");
        ASSERT_TRUE(driver.select_cell(IDC_DIFF_GRID, 3, 3));
        EXPECT_EQ(driver.text(framework::IDC_DIFF_TEXT), c.undescribed) << at;
        // Going back to row 1 shows that the text follows the selection, also for the style that
        // opened without one.
        ASSERT_TRUE(driver.select_cell(IDC_DIFF_GRID, 1, 3));
        EXPECT_EQ(driver.text(framework::IDC_DIFF_TEXT), pgn1) << at;
    }
}

TEST_F(ParamDiff, ChecksEditedValuesAgainstTheLimitsOrBitMasks) {
    struct EditCase {
        int row;
        const char* text;
        bool accepted;
        const char* shown;
    };
    // The cases run in order on one page, so a refused edit must show what the last accepted one
    // left. For VQJC, 0100 has a bit outside 0x00FF and 0002 lacks the bit of 0x0001, though 2
    // lies between the limits as a number; 3 passes both masks. For PGN1, 12abc is read as 12, and
    // then 101 and 0 fall outside 1..100 and leave 12 standing.
    for (const EditCase& c : {EditCase{2, "0100", false, "0001"}, EditCase{2, "0002", false, "0001"},
                              EditCase{2, "3", true, "0003"}, EditCase{1, "12abc", true, "12"},
                              EditCase{1, "101", false, "12"}, EditCase{1, "0", false, "12"}}) {
        const std::size_t boxes = m_driver.boxes().size();
        EXPECT_EQ(m_driver.edit_cell(IDC_DIFF_GRID, c.row, 3, c.text), c.accepted) << c.text;
        EXPECT_EQ(cell(c.row, 3), c.shown) << c.text;
        // A refused edit brings up exactly one message box, an accepted one none.
        EXPECT_EQ(m_driver.boxes().size(), boxes + (c.accepted ? 0 : 1)) << c.text;
    }
    EXPECT_EQ(m_driver.box_texts().back(), "E005 入力値が不正です｡");
    // Back to the value from before: default colour, but the page stays changed.
    ASSERT_TRUE(m_driver.edit_cell(IDC_DIFF_GRID, 1, 3, "33"));
    EXPECT_EQ(grid().GetItemFgColour(1, 3), CLR_DEFAULT);
    EXPECT_EQ(m_page.IsChanged(), 1);
}

TEST_F(ParamDiff, AppliesTheShownValuesAndWritesOnlyChangedTimeConstants) {
    ASSERT_TRUE(m_driver.edit_cell(IDC_DIFF_GRID, 1, 3, "50"));
    // Row 4 is mode 1, which held 20 on both sides.
    ASSERT_TRUE(m_driver.edit_cell(IDC_DIFF_GRID, 4, 3, "25"));
    // The answer is given before the click, because the question is asked while the click is still
    // being handled.
    m_driver.answer(IDOK);
    ASSERT_TRUE(m_driver.click(IDC_DIFF_APPLY));
    // The indices are side after, first parameter (PGN1), second axis; the edit has reached the
    // sheet's own table.
    EXPECT_EQ(m_sheet.m_Servo[1][0][1], 50);
    EXPECT_EQ(m_sheet.m_Tc[1][1][1].m_nValue, 25);
    EXPECT_EQ(m_sheet.writes, "set(1,1);");
    // Each write is checked: the NC's value read before it, and the new one after.
    EXPECT_EQ(link.fake.calls(), "NcGetAccelerationParameter;NcSetAccelerationParameter;NcGetAccelerationParameter;");
}

TEST_F(ParamDiff, RestoresTheTimeConstantsAndServoParametersFromBefore) {
    m_driver.answer(IDOK);
    ASSERT_TRUE(m_driver.click(IDC_DIFF_RESTORE));
    // The second argument picks the side: 0 is the set from before, where Apply passes 1.
    EXPECT_EQ(m_sheet.writes, "set(1,0);");
    // Each write checked: the NC's value read before it.
    EXPECT_EQ(link.fake.calls(), "NcGetAccelerationParameter;NcSetAccelerationParameter;"
                                 "NcGetAccelerationParameter;NcSetAccelerationParameter;"
                                 "NcGetAccelerationParameter;NcSetAccelerationParameter;"
                                 "NcGetAccelerationParameter;NcSetAccelerationParameter;");
}

TEST_F(ParamDiff, AsksBeforeClosingWithUnappliedChanges) {
    ASSERT_TRUE(m_driver.edit_cell(IDC_DIFF_GRID, 1, 3, "50"));
    m_driver.answer(IDCANCEL);
    // The cancel itself is carried out, but answering the question with IDCANCEL keeps the sheet
    // open with its unapplied edit.
    ASSERT_TRUE(m_driver.cancel());
    EXPECT_FALSE(m_sheet.IsEnded());
    EXPECT_EQ(m_driver.box_texts().back(), "調整後のﾊﾟﾗﾒｰﾀが変更されています｡\n適用せずに終了しますか?");
}

}  // namespace
