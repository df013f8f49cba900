// plugins/placegain/position_set_page.cpp
#include "plugins/placegain/position_set_page.h"

#include <cstdlib>

#include "platform/gdi.h"
#include "platform/message_box.h"
#include "platform/uikit/grid_model.h"
#include "plugin_framework/nc_info.h"
#include "plugin_framework/strings.h"
#include "plugins/placegain/position_sheet.h"
#include "plugins/placegain/strings.h"

namespace placegain {

namespace {

// Shows the sheet's overshoot limits in a grid and writes accepted edits back to the sheet. Row 0
// holds the headers, column 0 the axis names, and there is one row per selected target. Since
// unselected targets get no row, a grid row is not a target index; edits find their target again
// by the axis name in column 0. FillGrid rebuilds the grid whenever the page becomes active,
// OnGridEndEdit checks and stores one cell, and CopyTopRow spreads the first row while the
// top-only choice is on.
constexpr int kColumns = 5;
// The order must match the switch in Limit: columns 1 and 2 are deceleration for G0 and G1,
// columns 3 and 4 acceleration for G0 and G1.
constexpr UINT kHeaders[kColumns] = {IDS_AXIS_NAME, IDS_DEC_G0, IDS_DEC_G1, IDS_ACC_G0, IDS_ACC_G1};
constexpr int kNameWidth = 80;
constexpr int kValueWidth = 100;
constexpr int kHeaderHeight = 60;
constexpr double kMaxLimitUm = 10000.0;
// The colour also serves as a mark: OnTopOnly reads it back to tell which cells have to stay
// read-only.
constexpr COLORREF kUnusedColour = RGB(210, 210, 210);
constexpr UINT kCentred = DT_CENTER | DT_WORDBREAK;
constexpr UINT kRight = DT_RIGHT | DT_SINGLELINE;

CString LimitText(double value) {
    CString text;
    // Six decimals at most reach the text; the limit kept in the sheet is the number itself and is
    // not rounded by this.
    text.Format("%f", value);
    framework::TrimTrailingZeros(text);
    return text;
}

}  // namespace

CPositionSetPage::CPositionSetPage(CPositionSheet& sheet)
    : CWizardBasePage(IDD_POSITION_SET, framework::IDS_PLUGIN_NAME, framework::IDS_SETTINGS_TITLE, 0), m_Sheet(sheet) {
    AddControls({{IDC_LIMIT_GRID, platform::uikit::Kind::Grid, "", 0, 0, 2},
                 {IDC_TOP_ONLY, platform::uikit::Kind::Check, u8"全て一番上の軸と同じ値を使用する", 1, 0, 2}});
}

CPositionSetPage::~CPositionSetPage() = default;

double& CPositionSetPage::Limit(int column, int entry) {
    const auto e = static_cast<std::size_t>(entry);
    // Returns a reference, so the same call reads and writes the list. The entry is not checked
    // against the list size here, and column 4 falls to the default, so callers pass columns 1 to
    // 4 and a valid target index.
    switch (column) {
    case 1: return m_Sheet.m_adDecLimit[0][e];
    case 2: return m_Sheet.m_adDecLimit[1][e];
    case 3: return m_Sheet.m_adAccLimit[0][e];
    default: return m_Sheet.m_adAccLimit[1][e];
    }
}

BOOL CPositionSetPage::OnSetActive() {
    const BOOL result = CWizardBasePage::OnSetActive();
    // Taken over before FillGrid, which uses it to choose the values shown and the cells that can
    // be edited.
    m_bTopOnly = m_Sheet.m_Settings.topOnly;
    CheckDlgButton(IDC_TOP_ONLY, m_bTopOnly);
    FillGrid();
    return result;
}

void CPositionSetPage::FillGrid() {
    CGridModel* grid = Controls().Grid(IDC_LIMIT_GRID);
    if (grid == nullptr) return;
    const framework::CAdjustInfoAry& targets = m_Sheet.m_aTarget;
    grid->DeleteAllItems();
    grid->SetColumnCount(kColumns);
    grid->SetFixedRowCount(1);
    grid->SetFixedColumnCount(1);
    grid->SetEditable(true);
    grid->SetRowCount(1);
    for (int c = 0; c < kColumns; ++c) {
        grid->SetItemText(0, c, framework::LoadText(kHeaders[c]));
        grid->SetItemFormat(0, c, kCentred);
        grid->SetColumnWidth(c, c == 0 ? kNameWidth : kValueWidth);
    }
    grid->SetRowHeight(0, kHeaderHeight);
    int top = -1;
    for (int i = 0; i < static_cast<int>(targets.GetSize()) && i < targets.m_nNcAxisCount; ++i) {
        const framework::CAdjustInfo& t = targets[i];
        if (t.m_nSelected == 0) continue;
        // This is a target index, not a grid row: with targets 1 and 3 selected, top is 1 while
        // their grid rows are 1 and 2.
        if (top < 0) top = i;
        const int row = grid->GetRowCount();
        grid->SetRowCount(row + 1);
        grid->SetItemText(row, 0, t.m_strName);
        for (int c = 1; c < kColumns; ++c) {
            grid->SetItemText(row, c, LimitText(Limit(c, m_bTopOnly != 0 ? top : i)));
            grid->SetItemFormat(row, c, kRight);
        }
        // Feed modes 0 and 2 are G0 after and before interpolation, 1 and 3 are G1 after and
        // before.
        const bool fast = t.m_anFeedMode[0] != 0 || t.m_anFeedMode[2] != 0;
        const bool cut = t.m_anFeedMode[1] != 0 || t.m_anFeedMode[3] != 0;
        // The G1 deceleration limit counts only with a dwell or with G1 before interpolation. An
        // axis tuned just for G1 after interpolation without dwell gets column 2 greyed, while
        // column 4 stays editable.
        const bool cutStop = CPositionSheet::Dwell(t) != 0 || t.m_anFeedMode[3] != 0;
        const bool unused[kColumns] = {false, !fast, !cut || !cutStop, !fast, !cut};
        for (int c = 1; c < kColumns; ++c) {
            if (!unused[c]) {
                // With the top-only choice on, row 1 is the single row that can be edited.
                grid->SetItemReadOnly(row, c, m_bTopOnly != 0 && row > 1);
                continue;
            }
            grid->SetItemBkColour(row, c, kUnusedColour);
            grid->SetItemReadOnly(row, c, true);
        }
    }
}

static int EntryOfRow(const CGridModel& grid, const framework::CAdjustInfoAry& targets, int row) {
    return targets.FindByName(grid.GetItemText(row, 0));
}

BOOL CPositionSetPage::OnGridEndEdit(UINT id, int row, int column) {
    CGridModel* grid = Controls().Grid(IDC_LIMIT_GRID);
    // Other controls and the name column are accepted without being looked at.
    if (id != IDC_LIMIT_GRID || grid == nullptr || column < 1) return TRUE;
    // Blanks typed around the number are no part of it.
    CString text = grid->GetItemText(row, column);
    text.Trim();
    char* end = nullptr;
    const double value = std::strtod(text.GetString(), &end);
    // Written so that a text read as not-a-number is refused too.
    const bool inRange = value >= 0 && value <= kMaxLimitUm;
    // The empty text needs its own test: strtod would read it as 0 and leave end on the
    // terminator, so it would pass as a limit of 0. A text such as "12x" is caught because end
    // stops at the x.
    if (text.IsEmpty() || end == nullptr || *end != '\0' || !inRange) {
        ShowRefusal(*grid, row, column);
        return FALSE;
    }
    grid->SetItemText(row, column, LimitText(value));
    const int entry = EntryOfRow(*grid, m_Sheet.m_aTarget, row);
    if (entry >= 0) Limit(column, entry) = value;
    // Only the first row can be edited in this mode, so the value just stored is the one to
    // spread.
    if (m_bTopOnly != 0) CopyTopRow();
    return TRUE;
}

void CPositionSetPage::ShowRefusal(const CGridModel& grid, int row, int column) const {
    // The cell by its axis and its column's header on one line.
    CString header = framework::LoadText(kHeaders[column]);
    header.Replace("\n", " ");
    AfxMessageBox(framework::RefusedCellText(grid.GetItemText(row, 0), header, grid.GetItemText(row, column),
                                             LimitText(0.0), LimitText(kMaxLimitUm)),
                  MB_ICONERROR);
}

void CPositionSetPage::OnClicked(UINT id) {
    if (id == IDC_TOP_ONLY) OnTopOnly();
}

void CPositionSetPage::OnTopOnly() {
    m_bTopOnly = IsDlgButtonChecked(IDC_TOP_ONLY) != 0 ? 1 : 0;
    m_Sheet.m_Settings.topOnly = m_bTopOnly;
    CGridModel* grid = Controls().Grid(IDC_LIMIT_GRID);
    if (grid == nullptr) return;
    // Starts at row 2 because row 0 is the header and row 1 stays editable as the source of the
    // copies.
    for (int row = 2; row < grid->GetRowCount(); ++row)
        for (int c = 1; c < kColumns; ++c)
            if (grid->GetItemBkColour(row, c) != kUnusedColour) grid->SetItemReadOnly(row, c, m_bTopOnly != 0);
    // Copying overwrites the other targets' own limits in the sheet, so clearing the box later
    // unlocks the cells but does not bring the earlier values back.
    if (m_bTopOnly != 0) CopyTopRow();
}

void CPositionSetPage::CopyTopRow() {
    CGridModel* grid = Controls().Grid(IDC_LIMIT_GRID);
    if (grid == nullptr || grid->GetRowCount() < 2) return;
    const int top = EntryOfRow(*grid, m_Sheet.m_aTarget, 1);
    if (top < 0) return;
    for (int row = 2; row < grid->GetRowCount(); ++row) {
        const int entry = EntryOfRow(*grid, m_Sheet.m_aTarget, row);
        if (entry < 0) continue;
        for (int c = 1; c < kColumns; ++c) {
            // The greyed columns are copied as well, so a mode switched on later starts from the
            // top row's limit.
            Limit(c, entry) = Limit(c, top);
            grid->SetItemText(row, c, LimitText(Limit(c, top)));
        }
    }
}

}  // namespace placegain
