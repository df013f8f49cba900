// plugins/speedgain/result_page.cpp
#include <cstdlib>
#include <optional>

#include "platform/message_box.h"
#include "platform/number_text.h"
#include "platform/uikit/grid_model.h"
#include "platform/uikit/wait_cursor.h"
#include "plugin_framework/parameter_restore.h"
#include "plugin_framework/servo_param_names.h"
#include "plugin_framework/strings.h"
#include "plugins/speedgain/frame.h"
#include "plugins/speedgain/save_file.h"
#include "plugins/speedgain/strings.h"
#include "plugins/speedgain/value_text.h"
#include "plugins/speedgain/wizard.h"

namespace speedgain {
namespace {

using framework::LoadText;
using platform::uikit::Kind;

// The number and abbreviation columns. After them each shown target t has a pair: before at 2 + 2t
// and after at 3 + 2t, so the second target uses columns 4 and 5.
constexpr int kFixedColumns = 2;
constexpr int kNumberWidth = 50;
constexpr int kNameWidth = 60;
constexpr int kValueWidth = 75;
constexpr COLORREF kChangedColour = 0xFF0000;  // blue, as a colour reference
constexpr COLORREF kDefaultColour = CLR_DEFAULT;
constexpr int kHexBase = 16;
constexpr int kDecimalBase = 10;
// Shown whether or not the run changed them.
constexpr const char* kAlwaysShown[] = {"VGN1", "FHz1", "FHz2", "FHz4", "FHz5", "SSF2", "SSF6"};

bool IsHex(const framework::CServoParam& p) { return (p.m_nAttribute & 1) != 0; }
bool IsStarred(const framework::CServoParam& p) { return (p.m_nAttribute & 2) != 0; }

// The star BuildTable appends is for display only, and lookups by name need it cut off: "VGN1*"
// gives "VGN1".
CString NameOfRow(const CGridModel& grid, int row) {
    CString name = grid.GetItemText(row, 1);
    const int star = name.Find('*');
    return star >= 0 ? name.Left(star) : name;
}

// Whether a value passes the record's limits. For a hexadecimal parameter
// they are bit masks: every bit of the lower one set, none outside the upper one.
bool WithinLimits(int value, const framework::CServoParam& record) {
    // With limits 0x0001 and 0x00FF, 0x0011 passes, 0x0010 fails for the missing lowest bit and
    // 0x0101 fails for a bit outside the upper mask.
    if (IsHex(record)) {
        const auto bits = static_cast<unsigned>(value);
        return (bits & static_cast<unsigned>(record.m_nLimit1)) == static_cast<unsigned>(record.m_nLimit1) &&
               (bits & ~static_cast<unsigned>(record.m_nLimit2)) == 0;
    }
    return value >= record.m_nLimit1 && value <= record.m_nLimit2;
}

// Without an after record there is nothing to compare, so the parameter is listed only if its name
// is among those shown regardless.
bool Listed(const framework::CServoParam& before, const framework::CServoParam* after) {
    for (const char* name : kAlwaysShown) {
        if (before.m_strName == name) return true;
    }
    return after != nullptr && before != *after;
}

}  // namespace

CPage04::CPage04(CMainSheet& sheet) : CWizardBasePage(IDD_RESULT, 0, IDS_TITLE_RESULT, 0), m_Sheet(sheet) {
    // The group frames the table and its controls below it.
    AddControls({{0, Kind::Group, u8"変更前/変更後", 0, 0, 4},
                 {IDC_GRID, Kind::Grid, "", 1, 0, 4},
                 {IDC_PARAM_NAME, Kind::Label, "", 2, 0, 2},
                 {IDC_APPLY, Kind::Button, u8"適用", 2, 2},
                 {IDC_RESTORE, Kind::Button, u8"調整元に戻す", 2, 3}});
}

BOOL CPage04::OnInitDialog() {
    const BOOL result = CWizardBasePage::OnInitDialog();
    m_Sheet.EnableControl(IDCANCEL, TRUE);
    return result;
}

BOOL CPage04::OnSetActive() {
    const BOOL result = CWizardBasePage::OnSetActive();
    // Built on each activation, so the table shows the lists as they stand when the page is
    // entered.
    BuildTable();
    return result;
}

void CPage04::BuildTable() {
    CPluginFrame& frame = m_Sheet.Frame();
    CGridModel* grid = Controls().Grid(IDC_GRID);
    if (grid == nullptr) return;
    m_ColumnTargets.clear();
    // Maps a pair of columns to its target's index, which is also the axis index in each record.
    // With targets 0 and 2 selected it holds {0, 2}, and columns 4 and 5 belong to axis 2.
    for (int i = 0; i < frame.m_Targets.GetSize(); ++i) {
        if (frame.m_Targets[i].m_nSelected == 1) m_ColumnTargets.push_back(i);
    }
    grid->DeleteAllItems();
    grid->SetColumnCount(kFixedColumns + 2 * static_cast<int>(m_ColumnTargets.size()));
    grid->SetRowCount(1);
    grid->SetFixedRowCount(1);
    grid->SetFixedColumnCount(kFixedColumns);
    grid->SetEditable(true);
    grid->SetItemText(0, 0, LoadText(framework::IDS_NUMBER_COLUMN));
    grid->SetItemText(0, 1, LoadText(framework::IDS_ABBREVIATION_COLUMN));
    grid->SetColumnWidth(0, kNumberWidth);
    grid->SetColumnWidth(1, kNameWidth);
    for (std::size_t t = 0; t < m_ColumnTargets.size(); ++t) {
        const int column = kFixedColumns + 2 * static_cast<int>(t);
        CString header;
        header.Format(LoadText(IDS_BEFORE_HEADER).GetString(), frame.m_Targets[m_ColumnTargets[t]].m_strName.GetString());
        grid->SetItemText(0, column, header);
        grid->SetItemText(0, column + 1, LoadText(IDS_AFTER_HEADER));
        grid->SetColumnWidth(column, kValueWidth);
        grid->SetColumnWidth(column + 1, kValueWidth);
    }
    const framework::CServoParamAry& before = frame.BeforeList();
    const framework::CServoParamAry& after = frame.AfterList();
    for (int p = 0; p < before.GetSize(); ++p) {
        const framework::CServoParam& was = before[p];
        // The two lists are paired by position, not by name, so they must keep the same parameter
        // order. A shorter after list gives null here.
        const framework::CServoParam* now = p < after.GetSize() ? &after[p] : nullptr;
        if (!Listed(was, now)) continue;
        const int row = grid->GetRowCount();
        grid->SetRowCount(row + 1);
        CString number;
        number.Format(LoadText(IDS_SV_NUMBER).GetString(), was.m_nNumber);
        grid->SetItemText(row, 0, number);
        grid->SetItemText(row, 1, was.m_strName + (IsStarred(was) ? "*" : ""));
        grid->SetItemReadOnly(row, 0, true);
        grid->SetItemReadOnly(row, 1, true);
        for (std::size_t t = 0; t < m_ColumnTargets.size(); ++t) {
            const int axis = m_ColumnTargets[t];
            const int column = kFixedColumns + 2 * static_cast<int>(t);
            // An axis the record does not hold is shown as 0.
            const CString b = FormatParameterValue(axis < was.GetSize() ? was[axis] : 0, IsHex(was));
            // The before record decides the base for both cells, so equal values give equal texts
            // for the comparison below.
            const CString a = FormatParameterValue(now != nullptr && axis < now->GetSize() ? (*now)[axis] : 0, IsHex(was));
            grid->SetItemText(row, column, b);
            grid->SetItemReadOnly(row, column, true);
            grid->SetItemText(row, column + 1, a);
            grid->SetItemFgColour(row, column + 1, a == b ? kDefaultColour : kChangedColour);
        }
    }
    if (grid->GetRowCount() > 1 && !m_ColumnTargets.empty()) grid->SetFocusCell(1, kFixedColumns);
    // With no parameter row, row 1 is out of range and ShowName clears the label.
    ShowName(1);
}

void CPage04::ShowName(int row) {
    const CGridModel* grid = Controls().Grid(IDC_GRID);
    if (grid == nullptr || row < 1 || row >= grid->GetRowCount()) {
        SetDlgItemText(IDC_PARAM_NAME, "");
        return;
    }
    const UINT id = framework::GetServoParamStringId(NameOfRow(*grid, row));
    SetDlgItemText(IDC_PARAM_NAME, id != 0 ? LoadText(id) : CString());
}

void CPage04::OnGridSelChanged(UINT id) {
    const CGridModel* grid = Controls().Grid(IDC_GRID);
    if (id == IDC_GRID && grid != nullptr) ShowName(grid->GetFocusRow());
}

// Accepts edits in after columns only: column 3 gives (3 - 2) % 2 = 1 and passes, column 4 gives 0
// and is turned down. An accepted value stays in the grid until Apply carries it to the after
// list.
BOOL CPage04::OnGridEndEdit(UINT id, int row, int column) {
    CGridModel* grid = Controls().Grid(IDC_GRID);
    if (id != IDC_GRID || grid == nullptr || row < 1 || column <= kFixedColumns || (column - kFixedColumns) % 2 != 1) {
        return FALSE;
    }
    const framework::CServoParamAry& before = m_Sheet.Frame().BeforeList();
    // Rows cannot index the list directly, because BuildTable leaves out parameters that are not
    // listed.
    const int index = before.FindByName(NameOfRow(*grid, row));
    if (index < 0) return FALSE;
    const framework::CServoParam& record = before[index];
    const bool hex = IsHex(record);
    // The whole text one number of the parameter's base: a typing slip
    // ("abc", "12x", an empty cell) is no value to write.
    const std::optional<int> typed =
        platform::numtext::parse_int(grid->GetItemText(row, column).GetString(), hex ? kHexBase : kDecimalBase);
    if (!typed || !WithinLimits(*typed, record)) {
        ShowRefusal(*grid, row, column, record);
        return FALSE;
    }
    const int value = *typed;
    // The typed text is replaced by the table's own format, since the colour depends on a text
    // comparison with the before cell to its left.
    const CString text = FormatParameterValue(value, hex);
    grid->SetItemText(row, column, text);
    grid->SetItemFgColour(row, column, text == grid->GetItemText(row, column - 1) ? kDefaultColour : kChangedColour);
    // Set even when the value typed equals the old one. It stays 1 until Apply or Restore, and
    // OnQueryCancel asks before closing while it is.
    m_nChanged = 1;
    EnableControl(IDC_APPLY, TRUE);
    return TRUE;
}

void CPage04::ShowRefusal(const CGridModel& grid, int row, int column, const framework::CServoParam& record) const {
    // The cell by its axis, its column's header on one line and its parameter.
    const std::size_t target = static_cast<std::size_t>((column - kFixedColumns) / 2);
    const auto& targets = m_Sheet.Frame().m_Targets;
    const CString axis = target < m_ColumnTargets.size() && m_ColumnTargets[target] < targets.GetSize()
                             ? targets[m_ColumnTargets[target]].m_strName
                             : CString();
    CString header = LoadText(IDS_AFTER_HEADER);
    // The header text may break over lines to fit the table, but the message needs it on one.
    header.Replace("\n", " ");
    header.Trim();
    const CString cell = header + " " + record.m_strName;
    // The cell still holds the refused text, as OnGridEndEdit rewrites it only after the checks.
    // The limits are formatted in the parameter's own base.
    AfxMessageBox(framework::RefusedCellText(axis, cell, grid.GetItemText(row, column),
                                             FormatParameterValue(record.m_nLimit1, IsHex(record)),
                                             FormatParameterValue(record.m_nLimit2, IsHex(record))),
                  MB_ICONERROR);
}

void CPage04::OnClicked(UINT id) {
    if (id == IDC_APPLY) {
        if (AfxMessageBox(LoadText(framework::IDS_CONFIRM_APPLY), MB_ICONQUESTION | MB_OKCANCEL) == IDOK) Apply();
    } else if (id == IDC_RESTORE) {
        if (AfxMessageBox(LoadText(framework::IDS_CONFIRM_RESTORE), MB_ICONQUESTION | MB_OKCANCEL) == IDOK) Restore();
    } else {
        CWizardBasePage::OnClicked(id);
    }
}

// Moves the grid's values into the after list, writes the changed parameters to the NC, then
// reloads the list and rebuilds the table from it.
void CPage04::Apply() {
    CWaitCursor wait;
    CPluginFrame& frame = m_Sheet.Frame();
    const CGridModel* grid = Controls().Grid(IDC_GRID);
    if (grid == nullptr) return;
    // Keeps the values from before the edits. SetServoParameters writes only parameters that
    // differ between this copy and the after list, so a copy taken after the loop would leave
    // nothing to write.
    frame.m_EditedList = frame.AfterList();
    framework::CServoParamAry& after = frame.AfterList();
    for (int row = 1; row < grid->GetRowCount(); ++row) {
        const int index = frame.BeforeList().FindByName(NameOfRow(*grid, row));
        // The index found in the before list is used in the after list too, so a parameter beyond
        // its end is skipped.
        if (index < 0 || index >= after.GetSize()) continue;
        const bool hex = IsHex(frame.BeforeList()[index]);
        for (std::size_t t = 0; t < m_ColumnTargets.size(); ++t) {
            const int axis = m_ColumnTargets[t];
            const int column = kFixedColumns + 2 * static_cast<int>(t) + 1;
            // Such a cell shows 0 only as a filler and has no element to be stored in.
            if (axis >= after[index].GetSize()) continue;
            // strtol reports no error here; it relies on OnGridEndEdit having checked typed text.
            // In base 16 it takes digits with or without a leading 0x.
            after[index][axis] = static_cast<int>(std::strtol(grid->GetItemText(row, column), nullptr, hex ? 16 : 10));
        }
    }
    framework::CParameterRestore written(framework::CParameterRestore::Purpose::Write);
    // The first 1 keeps the after list as edited; with 0 it would be read from the NC first and
    // the edits lost.
    if (SetServoParameters(frame, 1, 1) != 1) AfxMessageBox(LoadText(IDS_NOT_APPLIED), MB_ICONERROR);
    written.Report();
    // Done whether or not the writes succeeded, so the table is filled from the reloaded list and
    // not from the typed cells.
    frame.LoadAfterList();
    BuildTable();
    EnableControl(IDC_APPLY, FALSE);
    m_nChanged = 0;
}

// Puts back the before values. Edits not yet applied exist only in the grid, so they play no part
// in the writes and vanish when the table is rebuilt.
void CPage04::Restore() {
    CWaitCursor wait;
    CPluginFrame& frame = m_Sheet.Frame();
    framework::CParameterRestore restore;
    // The after list in memory is compared with the before list, and only parameters that differ
    // are written. Lists of different sizes give 0 without a write.
    if (SetServoParameters(frame, 1, 0) != 1) AfxMessageBox(LoadText(IDS_NOT_RESTORED), MB_ICONERROR);
    restore.Report();
    frame.LoadAfterList();
    BuildTable();
    EnableControl(IDC_APPLY, FALSE);
    m_nChanged = 0;
}

BOOL CPage04::OnQueryCancel() {
    BOOL close = TRUE;
    // The box appears only while an edit is unapplied; any answer but OK makes the result FALSE.
    if (m_nChanged == 1 && AfxMessageBox(LoadText(framework::IDS_END_WITHOUT_APPLY), MB_OKCANCEL) != IDOK)
        close = FALSE;
    DeleteSaveFile();
    return close;
}

}  // namespace speedgain
