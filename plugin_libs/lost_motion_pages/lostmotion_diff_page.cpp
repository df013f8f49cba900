// plugin_libs/lost_motion_pages/lostmotion_diff_page.cpp
#include "plugin_libs/lost_motion_pages/lostmotion_diff_page.h"

#include <cstdlib>

#include "platform/message_box.h"
#include "platform/uikit/grid_model.h"
#include "platform/uikit/wait_cursor.h"
#include "plugin_framework/adjust_info.h"
#include "plugin_framework/parameter_restore.h"
#include "plugin_framework/servo_param.h"
#include "plugin_framework/strings.h"

namespace backlash {

namespace {

// Lists servo parameters before and after tuning and writes one of the two sets to the NC. An
// accepted edit in the grid sets the modified flag, Apply copies the after columns into the
// sheet's after set and writes it, and Restore writes set 0 instead. Both end in Refill, which
// reads the after set again, fills the grid and clears the flag that OnQueryCancel asks about.
constexpr int kFixedColumns = 2;
constexpr int kNameColumn = 1;

// Cuts the name at its first star, so that a cell "ABC*" gives "ABC" and FindByName can match it.
CString name_of_row(const CGridModel& grid, int row) {
    CString name = grid.GetItemText(row, kNameColumn);
    const int star = name.Find('*');
    return star >= 0 ? name.Left(star) : name;
}

}  // namespace

CLostMotionDiffPage::CLostMotionDiffPage(CLostMotionDiffHooks& hooks, const LostMotionVariant& variant)
    : CParamDiffPage(hooks, framework::DiffRowRule::DifferingOrListed, {kNameColumn, false}),
      m_Sheet(hooks),
      m_Variant(variant) {}

int CLostMotionDiffPage::IsAlwaysListedName(const char* name) const {
    // A null name is compared as empty text.
    const CString text(name != nullptr ? name : "");
    for (const char* listed : m_Variant.alwaysListed) {
        if (text == listed) return 1;
    }
    return 0;
}

BOOL CLostMotionDiffPage::OnSetActive() {
    const BOOL result = CParamDiffPage::OnSetActive();
    // Apply waits for an after value the user changed.
    EnableControl(framework::IDC_DIFF_APPLY, FALSE);
    m_nModified = 0;
    return result;
}

BOOL CLostMotionDiffPage::OnGridEndEdit(UINT id, int row, int column) {
    const BOOL accepted = CParamDiffPage::OnGridEndEdit(id, row, column);
    if (accepted != FALSE && id == framework::IDC_DIFF_GRID) m_nModified = 1;
    return accepted;
}

void CLostMotionDiffPage::OnClicked(UINT id) {
    if (id == framework::IDC_DIFF_APPLY) {
        if (AfxMessageBox(framework::LoadText(framework::IDS_CONFIRM_APPLY), MB_ICONQUESTION | MB_OKCANCEL) == IDOK)
            Apply();
    } else if (id == framework::IDC_DIFF_RESTORE) {
        if (AfxMessageBox(framework::LoadText(framework::IDS_CONFIRM_RESTORE), MB_ICONQUESTION | MB_OKCANCEL) == IDOK)
            Restore();
    } else {
        CParamDiffPage::OnClicked(id);
    }
}

void CLostMotionDiffPage::Apply() {
    const CGridModel* grid = Controls().Grid(framework::IDC_DIFF_GRID);
    if (grid == nullptr) return;
    // Has to run before the loop below changes the after set, or the values as shown would be
    // lost.
    m_Sheet.KeepShownAfterSet();
    CWaitCursor wait;
    const framework::CAdjustInfoAry& targets = m_Sheet.GetTargetTable();
    framework::CServoParamAry& after = m_Sheet.GetServoParams(1);
    int column = kFixedColumns + 1;  // the first target's after column
    for (INT_PTR axis = 0; axis < targets.GetSize(); ++axis) {
        // A target that is not selected has no columns in the grid, so column stays where it is.
        // Selected targets take two columns each, which puts their after values in columns 3, 5, 7
        // and so on.
        if (targets[axis].m_nSelected == 0) continue;
        for (int row = 1; row < grid->GetRowCount(); ++row) {
            const int p = after.FindByName(name_of_row(*grid, row));
            // Skips a row whose name is not in the after set or whose parameter has no value for
            // this axis.
            if (p < 0 || axis >= after[p].GetSize()) continue;
            // Bit 0 of the attribute marks a parameter shown in hexadecimal: "1F" is then read as
            // 31.
            const bool hex = (after[p].m_nAttribute & 1) != 0;
            after[p].SetAt(axis, static_cast<int>(std::strtol(grid->GetItemText(row, column), nullptr, hex ? 16 : 10)));
        }
        column += 2;
    }
    {
        // The inner block ends this object's life before Refill reads the NC.
        framework::CParameterRestore written(framework::CParameterRestore::Purpose::Write);
        m_Sheet.WriteParameterSet(1, 1);
    }
    Refill();
}

void CLostMotionDiffPage::Restore() {
    CWaitCursor wait;
    {
        framework::CParameterRestore restore;
        m_Sheet.WriteParameterSet(1, 0);
    }
    Refill();
}

void CLostMotionDiffPage::Refill() {
    m_Sheet.ReadAfterSet();
    FillGrid();
    EnableControl(framework::IDC_DIFF_APPLY, FALSE);
    m_nModified = 0;
}

BOOL CLostMotionDiffPage::OnQueryCancel() {
    if (m_nModified == 0) return TRUE;
    return AfxMessageBox(framework::LoadText(framework::IDS_END_WITHOUT_APPLY), MB_ICONQUESTION | MB_OKCANCEL) == IDOK
               ? TRUE
               : FALSE;
}

}  // namespace backlash
