// plugin_libs/lost_motion_pages/lostmotion_select_page.cpp
#include "plugin_libs/lost_motion_pages/lostmotion_select_page.h"

#include "platform/uikit/grid_model.h"
#include "plugin_framework/adjust_info.h"
#include "plugin_framework/position_loop/project_page.h"
#include "plugin_framework/strings.h"
#include "plugin_framework/wizard_base_sheet.h"

namespace backlash {

namespace {

// Shows the selected targets of the sheet's table in a read-only grid and lets the user add,
// change or delete them. FillTargets rebuilds the whole grid from the table, on activation and
// after each confirmed edit or delete, and sets the buttons and Next to match. The table belongs
// to the sheet and is changed in place, so the grid holds no state of its own beyond the focused
// row. FocusedEntry leads from that row back to the table entry.
constexpr int kNameWidth = 40;
constexpr int kItemsWidth = 100;
constexpr int kNameColumn = 0;
constexpr int kItemsColumn = 1;

}  // namespace

CLostMotionSelectPage::CLostMotionSelectPage(framework::CProjectSheetHooks& hooks, const LostMotionVariant& variant)
    : CSelectPage(hooks), m_Sheet(hooks), m_Variant(variant) {}

BOOL CLostMotionSelectPage::OnSetActive() {
    // Calls the CWizardBasePage version directly, so an override in CSelectPage does not run;
    // FillTargets supplies the list instead.
    const BOOL result = framework::CWizardBasePage::OnSetActive();
    FillTargets();
    return result;
}

// The third item has no part in the text: a target of AxisState 4, {1, 1, 1}, reads the same as
// one of AxisState 1, {1, 1, 0}. With neither of the first two set the text is empty.
CString CLostMotionSelectPage::ItemsText(const framework::CAdjustInfo& target) {
    const bool lost = LostMotionItem(target) != 0;
    const bool offset = TorqueOffsetItem(target) != 0;
    if (lost && offset) return framework::LoadText(IDS_ITEMS_BOTH);
    if (lost) return framework::LoadText(IDS_ITEMS_LOST_MOTION);
    if (offset) return framework::LoadText(IDS_ITEMS_TORQUE_OFFSET);
    return CString();
}

void CLostMotionSelectPage::FillTargets() {
    CGridModel* grid = Controls().Grid(framework::IDC_SELECT_GRID);
    if (grid == nullptr) return;
    const framework::CAdjustInfoAry& targets = m_Sheet.GetTargetTable();
    grid->DeleteAllItems();
    grid->SetColumnCount(2);
    grid->SetFixedRowCount(1);
    grid->SetFixedColumnCount(1);
    grid->SetEditable(false);
    // Only the header row is left, so the first target found goes to row 1.
    grid->SetRowCount(1);
    grid->SetItemText(0, kNameColumn, framework::LoadText(framework::IDS_AXIS_COLUMN));
    grid->SetItemText(0, kItemsColumn, framework::LoadText(m_Variant.itemsTitle));
    grid->SetColumnWidth(kNameColumn, kNameWidth);
    grid->SetColumnWidth(kItemsColumn, kItemsWidth);
    bool anyFree = false;
    // The targets are the NC axes; the table's spindles and PLC axes are none.
    for (INT_PTR i = 0; i < targets.GetSize() && i < targets.m_nNcAxisCount; ++i) {
        const framework::CAdjustInfo& target = targets[i];
        if (target.m_nSelected == 0) {
            anyFree = true;
            continue;
        }
        // The old row count is the index of the row about to be appended. With three axes of which
        // the first and third are selected, they get rows 1 and 2, and anyFree keeps Add enabled
        // for the second.
        const int row = grid->GetRowCount();
        grid->SetRowCount(row + 1);
        grid->SetItemText(row, kNameColumn, target.m_strName);
        grid->SetItemText(row, kItemsColumn, ItemsText(target));
        grid->SetItemReadOnly(row, kNameColumn, true);
        grid->SetItemReadOnly(row, kItemsColumn, true);
    }
    const bool rows = grid->GetRowCount() > 1;
    EnableControl(framework::IDC_SELECT_ADD, anyFree ? TRUE : FALSE);
    EnableControl(framework::IDC_SELECT_CHANGE, rows ? TRUE : FALSE);
    EnableControl(framework::IDC_SELECT_DELETE, rows ? TRUE : FALSE);
    // Puts the focus on the first target, so that Change and Delete have an entry to act on after
    // a refill.
    if (rows) grid->SetFocusCell(1, 1);
    if (auto* sheet = dynamic_cast<framework::CWizardBaseSheet*>(GetParentSheet())) sheet->SetNextEnabled(rows ? 1 : 0);
}

int CLostMotionSelectPage::FocusedEntry() const {
    const CGridModel* grid = Controls().Grid(framework::IDC_SELECT_GRID);
    if (grid == nullptr || grid->GetFocusRow() < 1) return -1;
    // Looked up by name because rows skip unselected axes: with entries 0 and 2 selected, row 2 is
    // entry 2, not entry 1.
    return m_Sheet.GetTargetTable().FindByName(grid->GetItemText(grid->GetFocusRow(), kNameColumn));
}

void CLostMotionSelectPage::OnClicked(UINT id) {
    framework::CAdjustInfoAry& targets = m_Sheet.GetTargetTable();
    if (id == framework::IDC_SELECT_ADD) {
        if (m_Sheet.EditEntry(targets, -1, nullptr, 0, -1) == 1) FillTargets();
    } else if (id == framework::IDC_SELECT_CHANGE || id == framework::IDC_SELECT_DELETE) {
        const int entry = FocusedEntry();
        if (entry < 0) return;
        if (id == framework::IDC_SELECT_DELETE) {
            // Only the selection is cleared; the item fields keep their values.
            targets[entry].m_nSelected = 0;
            FillTargets();
        } else if (m_Sheet.EditEntry(targets, -1, nullptr, 0, entry) == 1) {
            FillTargets();
        }
    } else {
        framework::CWizardBasePage::OnClicked(id);
    }
}

}  // namespace backlash
