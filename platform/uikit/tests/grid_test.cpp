// The editable grid: its model, and cell edits that the dialog accepts,
// rewrites or refuses.
#include <gtest/gtest.h>

#include "platform/number_text.h"
#include "platform/uikit/driver.h"

namespace {

using platform::uikit::Driver;
using platform::uikit::Kind;

// Checks the grid model first on its own and then through a dialog that a Driver opens and types
// into. When the dialog's OnGridEndEdit runs, the typed text is already in the model, so the hook
// reads it from there, and its return value decides whether the edit stands. A refused edit ends
// with the cell's earlier text back in place, although the hook itself restores nothing. Each edit
// case opens a fresh dialog and driver, so no text or box count carries over.
constexpr UINT kGrid = 1004;
constexpr UINT kNote = 1050;

TEST(GridModel, ResizingKeepsTheCellsThatStay) {
    CGridModel grid;
    grid.SetRowCount(3);
    grid.SetColumnCount(3);
    grid.SetItemText(1, 1, "kept");
    grid.SetItemText(2, 2, "dropped");
    grid.SetFixedRowCount(1);
    grid.SetFixedColumnCount(2);
    grid.SetColumnCount(2);
    // Growing back brings an empty third column: (2, 2) lost its text when the count fell to 2,
    // while (1, 1) was inside the grid throughout.
    grid.SetColumnCount(3);
    EXPECT_EQ(grid.GetItemText(1, 1), "kept");
    EXPECT_EQ(grid.GetItemText(2, 2), "");
    grid.SetRowCount(1);
    EXPECT_EQ(grid.GetFixedRowCount(), 1);
    EXPECT_EQ(grid.GetItemText(5, 0), "");
    EXPECT_FALSE(grid.SetItemText(5, 0, "outside"));
    EXPECT_FALSE(grid.SetRowCount(-1));
    // Column 2 lies past the two fixed columns, so it is fixed row 0 that makes this cell
    // read-only.
    EXPECT_TRUE(grid.IsItemReadOnly(0, 2));  // fixed cells are never editable
}

TEST(GridModel, AColumnWhoseWidthIsSetTo0IsHidden) {
    CGridModel grid;
    grid.SetColumnCount(3);
    grid.SetColumnWidth(1, 0);
    grid.SetColumnWidth(2, 40);
    EXPECT_FALSE(grid.IsColumnHidden(0)) << "a width never set is the view's";
    EXPECT_TRUE(grid.IsColumnHidden(1));
    EXPECT_FALSE(grid.IsColumnHidden(2));
    grid.DeleteAllItems();
    grid.SetColumnCount(3);
    EXPECT_FALSE(grid.IsColumnHidden(1)) << "a new grid has no widths";
}

class ValueDialog : public CDialogLogic {
public:
    ValueDialog() : CDialogLogic(158) {
        AddControls({{kGrid, Kind::Grid}, {kNote, Kind::Label}});
    }
    BOOL OnInitDialog() override {
        CDialogLogic::OnInitDialog();
        CGridModel& grid = *Controls().Grid(kGrid);
        grid.SetRowCount(3);
        grid.SetColumnCount(3);
        grid.SetFixedRowCount(1);
        grid.SetFixedColumnCount(1);
        grid.SetItemText(1, 1, "10");
        grid.SetItemText(2, 1, "20");
        grid.SetItemReadOnly(2, 2, true);
        grid.SetItemBkColour(2, 2, RGB(210, 210, 210));
        return TRUE;
    }
    BOOL OnGridEndEdit(UINT id, int row, int column) override {
        CGridModel& grid = *Controls().Grid(id);
        const auto value = platform::numtext::parse_double(grid.GetItemText(row, column).view());
        // The empty result is tested first because the comparisons dereference it. Both limits, 0
        // and 10000, are accepted.
        if (!value || *value < 0 || *value > 10000) {
            AfxMessageBox("E005", MB_ICONERROR);
            return FALSE;
        }
        // %g drops trailing zeros, so "0.50" becomes "0.5", and its six significant digits still
        // print the upper limit as "10000".
        grid.SetItemText(row, column, platform::numtext::format("%g", *value).c_str());
        return TRUE;
    }
    void OnGridSelChanged(UINT id) override {
        SetDlgItemText(kNote, Controls().Grid(id)->GetItemText(Controls().Grid(id)->GetFocusRow(), 1));
    }
};

TEST(GridEditing, AcceptsRewritesOrRefusesAnEdit) {
    struct Case { const char* typed; bool accepted; const char* shown; };
    // A refused case shows "10" because OnInitDialog put that text in cell (1, 1).
    const Case cases[] = {{"10000", true, "10000"}, {"0.50", true, "0.5"},
                          {"10001", false, "10"},   {"-1", false, "10"}, {"x", false, "10"}};
    for (const Case& c : cases) {
        ValueDialog dialog;
        Driver driver;
        ASSERT_TRUE(driver.open(dialog));
        EXPECT_EQ(driver.edit_cell(kGrid, 1, 1, c.typed), c.accepted) << c.typed;
        EXPECT_EQ(dialog.Controls().Grid(kGrid)->GetItemText(1, 1), c.shown) << c.typed;
        EXPECT_EQ(driver.boxes().size(), c.accepted ? 0u : 1u) << c.typed;
    }
}

TEST(GridEditing, ReadOnlyAndFixedCellsCannotBeEdited) {
    ValueDialog dialog;
    Driver driver;
    ASSERT_TRUE(driver.open(dialog));
    // The three refusals have different causes: (2, 2) carries the read-only flag, (0, 1) is in
    // the fixed row and (1, 0) in the fixed column.
    EXPECT_FALSE(driver.edit_cell(kGrid, 2, 2, "1"));
    EXPECT_FALSE(driver.edit_cell(kGrid, 0, 1, "1"));
    EXPECT_FALSE(driver.edit_cell(kGrid, 1, 0, "1"));
    EXPECT_EQ(dialog.Controls().Grid(kGrid)->GetItemBkColour(2, 2), RGB(210, 210, 210));
    ASSERT_TRUE(driver.select_cell(kGrid, 2, 1));
    EXPECT_EQ(driver.text(kNote), "20");
}

}  // namespace
