// plugin_framework/position_loop/select_page.cpp
#include "plugin_framework/position_loop/select_page.h"

#include "platform/message_box.h"
#include "platform/uikit/grid_model.h"
#include "plugin_framework/adjust_info.h"
#include "plugin_framework/kvt_ini_accessor.h"
#include "plugin_framework/nc_info.h"
#include "plugin_framework/position_loop/project_page.h"
#include "plugin_framework/strings.h"
#include "plugin_framework/wizard_base_sheet.h"

namespace framework {

namespace {

// The four feed modes as the grid shows them; a lathe has no
// before-interpolation feeds where the layout says so.
CString feed_modes(const CAdjustInfo& target, int machineType, bool latheHidesBefore) {
    CString text;
    // Each mode adds its mark and a separator, the last one included. With latheHidesBefore set,
    // machine type 0 and the flags 1, 0, 1, 1, the text reads on, off, off, off, because modes 2
    // and 3 are the before-interpolation feeds.
    for (int mode = 0; mode < 4; ++mode) {
        const bool shown = target.m_anFeedMode[mode] != 0 && !(latheHidesBefore && machineType == 0 && mode >= 2);
        text += LoadText(shown ? IDS_FLAG_ON : IDS_FLAG_OFF);
        text += LoadText(IDS_FLAG_SEPARATOR);
    }
    return text;
}

}  // namespace

const SelectGridLayout& PositionSelectGrid() {
    // The static is built on the first call and lives until the program ends, which the page
    // relies on as it keeps only a reference. After the columns come the indexes, counted from 0,
    // of the run mark (5), the feed modes (6) and the acceleration mode (7).
    static const SelectGridLayout layout{{{IDS_AXIS_COLUMN, 40},
                                          {IDS_SPEED_GAIN_COLUMN, 0},
                                          {IDS_INTERPOLATION_COLUMN, 66},
                                          {IDS_TIME_CONSTANT_COLUMN, 0},
                                          {IDS_TIME_CONSTANT_MODES_COLUMN, 0},
                                          {IDS_POSITION_GAIN_COLUMN, 0},
                                          {IDS_POSITION_GAIN_MODES_COLUMN, 250},
                                          {IDS_ACCEL_MODE_COLUMN, 80}},
                                         5,
                                         6,
                                         7,
                                         true};
    return layout;
}

CSelectPage::CSelectPage(CProjectSheetHooks& hooks, const SelectGridLayout& layout)
    : CWizardBasePage(IDD_SELECT, 0, IDS_SELECT_TITLE, 0), m_Hooks(hooks), m_Layout(layout) {
    // The grid over the row of its three buttons.
    AddControls({{IDC_SELECT_GRID, platform::uikit::Kind::Grid, "", 0, 0, 3},
                 {IDC_SELECT_ADD, platform::uikit::Kind::Button, u8"追加", 1, 0},
                 {IDC_SELECT_CHANGE, platform::uikit::Kind::Button, u8"変更", 1, 1},
                 {IDC_SELECT_DELETE, platform::uikit::Kind::Button, u8"削除", 1, 2}});
}

CSelectPage::~CSelectPage() = default;

int CSelectPage::ProjectMachineType() const {
    CPropertySheetLogic* sheet = GetParentSheet();
    // Page 0 must be the project page, since the chosen name is taken from it. The type is read
    // anew on each call, so it follows a project changed by going back; without such a page it
    // stays -1 and the lathe rule does not apply.
    const auto* first = sheet != nullptr ? dynamic_cast<CWizardBasePage*>(sheet->GetPage(0)) : nullptr;
    int machineType = -1;
    if (first != nullptr) ReadProjectMachineType(first->m_strProjectName, machineType);
    return machineType;
}

BOOL CSelectPage::OnSetActive() {
    const BOOL result = CWizardBasePage::OnSetActive();
    FillGrid();
    return result;
}

void CSelectPage::FillGrid() {
    CProjectSheetHooks* hooks = Hooks();
    CGridModel* grid = Controls().Grid(IDC_SELECT_GRID);
    if (hooks == nullptr || grid == nullptr) return;
    const CAdjustInfoAry& targets = hooks->GetTargetTable();
    const int machineType = ProjectMachineType();
    grid->DeleteAllItems();
    const int columns = static_cast<int>(m_Layout.columns.size());
    grid->SetColumnCount(columns);
    grid->SetFixedRowCount(1);
    grid->SetFixedColumnCount(1);
    grid->SetEditable(false);
    grid->SetRowCount(1);
    for (int c = 0; c < columns; ++c) {
        grid->SetItemText(0, c, LoadText(m_Layout.columns[static_cast<std::size_t>(c)].header));
        grid->SetColumnWidth(c, m_Layout.columns[static_cast<std::size_t>(c)].width);
    }
    bool anyFree = false;
    for (INT_PTR i = 0; i < targets.GetSize(); ++i) {
        const CAdjustInfo& target = targets[i];
        // An entry that is not selected gets no row, but it means that Add still has something to
        // offer.
        if (target.m_nSelected == 0) {
            anyFree = true;
            continue;
        }
        const int row = grid->GetRowCount();
        grid->SetRowCount(row + 1);
        grid->SetItemText(row, 0, target.m_strName);
        // Column 2 is fixed here while the marks below take their columns from the layout, so
        // every layout must keep its interpolation column at index 2.
        if (target.m_nInterpolation != 0) grid->SetItemText(row, 2, LoadText(IDS_INTERPOLATED));
        grid->SetItemText(row, m_Layout.runColumn, LoadText(IDS_RUN));
        grid->SetItemText(row, m_Layout.feedModeColumn, feed_modes(target, machineType, m_Layout.latheHidesBefore));
        if (target.m_nAccelMode != 0) {
            CString mode;
            // Four hexadecimal digits show the low 16 bits: 0x11 becomes 0011, and a wider value
            // such as 0x12345 is cut to 2345 by Right. A mode of 0 leaves the cell empty.
            mode.Format("%04X", static_cast<unsigned>(target.m_nAccelMode));
            grid->SetItemText(row, m_Layout.accelModeColumn, mode.Right(4));
        }
        for (int c = 0; c < grid->GetColumnCount(); ++c) grid->SetItemReadOnly(row, c, true);
    }
    const bool rows = grid->GetRowCount() > 1;
    EnableControl(IDC_SELECT_ADD, anyFree ? TRUE : FALSE);
    EnableControl(IDC_SELECT_CHANGE, rows ? TRUE : FALSE);
    EnableControl(IDC_SELECT_DELETE, rows ? TRUE : FALSE);
    // Focusing the first target gives Change and Delete an entry to work on right after a rebuild.
    if (rows) grid->SetFocusCell(1, 1);
    if (auto* sheet = dynamic_cast<CWizardBaseSheet*>(GetParentSheet())) sheet->SetNextEnabled(rows ? 1 : 0);
}

int CSelectPage::FocusedEntry() const {
    const CGridModel* grid = Controls().Grid(IDC_SELECT_GRID);
    CProjectSheetHooks* hooks = Hooks();
    if (grid == nullptr || hooks == nullptr || grid->GetFocusRow() < 1) return -1;
    // The lookup goes by name because rows skip unselected entries and so differ from table
    // indexes: with only entries 1 and 3 selected, row 2 is entry 3. It needs target names that
    // are distinct.
    return hooks->GetTargetTable().FindByName(grid->GetItemText(grid->GetFocusRow(), 0));
}

void CSelectPage::OnClicked(UINT id) {
    CProjectSheetHooks* hooks = Hooks();
    if (hooks == nullptr) return CWizardBasePage::OnClicked(id);
    if (id == IDC_SELECT_ADD) {
        if (hooks->EditEntry(hooks->GetTargetTable(), ProjectMachineType(), m_pdChoices, m_nChoices, -1) == 1) {
            FillGrid();
        }
    } else if (id == IDC_SELECT_CHANGE) {
        const int entry = FocusedEntry();
        if (entry < 0) return;
        if (hooks->EditEntry(hooks->GetTargetTable(), ProjectMachineType(), m_pdChoices, m_nChoices, entry) == 1) {
            FillGrid();
        }
    } else if (id == IDC_SELECT_DELETE) {
        const int entry = FocusedEntry();
        if (entry < 0) return;
        // Deleting only clears the selection. The entry keeps its place, so the other indexes,
        // which also serve as axis numbers, do not shift, and Add becomes available for it again.
        hooks->GetTargetTable()[entry].m_nSelected = 0;
        FillGrid();
    } else {
        CWizardBasePage::OnClicked(id);
    }
}

LRESULT CSelectPage::OnWizardNext() {
    CProjectSheetHooks* hooks = Hooks();
    if (hooks == nullptr) return CWizardBasePage::OnWizardNext();
    const CAdjustInfoAry& targets = hooks->GetTargetTable();
    for (INT_PTR i = 0; i < targets.GetSize(); ++i) {
        // The check has told the user why; the page stays.
        if (targets[i].m_nSelected != 0 && CheckAmpConnection(static_cast<int>(i), targets[i].m_strName) != 0) {
            return -1;
        }
    }
    CString message;
    int master = -1;
    // Only one message is shown, in this order: a failed search for the master, a synchronous axis
    // found, then missing programs. The program check therefore runs only when the search
    // succeeded and left master negative.
    if (FindTandemMaster(targets, 1, master) != 0) {
        message = LoadText(IDS_NC_LINK_FAILED);
    } else if (master >= 0) {
        message.Format(LoadText(IDS_SYNCHRONOUS_AXIS).GetString(), targets[master].m_strName.GetString());
    } else {
        // Program flags exist only for NC axes, so the loop ends at the axis count even if the
        // table is longer; the first selected axis without programs is the one named.
        for (int i = 0; i < targets.m_nNcAxisCount && i < targets.GetSize(); ++i) {
            if (targets[i].m_nSelected == 0 || hooks->GetProgramExists(i) != 0) continue;
            message.Format(LoadText(IDS_NO_AXIS_PROGRAMS).GetString(), targets[i].m_strName.GetString());
            break;
        }
    }
    // An empty message means that no check objected.
    if (!message.IsEmpty()) {
        AfxMessageBox(message, MB_ICONERROR);
        return -1;
    }
    return CWizardBasePage::OnWizardNext();
}

}  // namespace framework
