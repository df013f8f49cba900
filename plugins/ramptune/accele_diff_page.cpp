// plugins/ramptune/accele_diff_page.cpp
#include "plugins/ramptune/accele_diff_page.h"

#include <cstdlib>
#include <vector>

#include "platform/uikit/grid_model.h"
#include "platform/uikit/wait_cursor.h"
#include "plugin_framework/adjust_info.h"
#include "plugin_framework/kvtif.h"
#include "plugin_framework/parameter_restore.h"
#include "plugin_libs/position_loop_result/wizard_start.h"
#include "plugins/ramptune/accele_sheet.h"

namespace ramptune {

namespace {

using framework::Kvtif;
// Each selected target takes two columns after the fixed ones, its value from before and then its
// value from after, so the first target has columns 2 and 3. Apply steps through the grid by the
// same layout.
constexpr int kFixedColumns = 2;
constexpr int kFirstBeforeColumn = kFixedColumns;  // the cell the grid opens on, in row 1

// Reading stops at the first character that is no digit of the base, and text without a leading
// number gives 0: "12x" is 12 in decimal, an emptied cell is 0.
int ReadValue(const CString& text, bool hex) { return static_cast<int>(std::strtol(text, nullptr, hex ? 16 : 10)); }

// Runs write(list, serial axis, part system, axis) for every list on every selected target.
template <typename Write>
void ForEachSelectedList(const framework::CAdjustInfoAry& targets, int lists, Write write) {
    // The index of a target is its serial axis. A target that is not selected, or whose index has
    // no system and axis, is passed over for all lists at once.
    for (INT_PTR i = 0; i < targets.GetSize(); ++i) {
        int system = 0, axis = 0;
        if (targets[i].m_nSelected == 0 || !placegain::ToSystemAxis(static_cast<int>(i), system, axis)) continue;
        for (int k = 0; k < lists; ++k) write(k, i, system, axis);
    }
}

}  // namespace

CAcceleDiffPage::CAcceleDiffPage(CGAcceleSheet& sheet)
    : CParamDiffPage(sheet, framework::DiffRowRule::Differing, {kFirstBeforeColumn, false}), m_Sheet(sheet) {}

// The refill follows the base class's activation, so that the read-only marks and the disabled
// Apply button are set last. The base class's result is handed on unchanged.
BOOL CAcceleDiffPage::OnSetActive() {
    const BOOL result = CParamDiffPage::OnSetActive();
    Refill();
    return result;
}

void CAcceleDiffPage::Refill() {
    FillGrid();
    if (CGridModel* grid = Controls().Grid(framework::IDC_DIFF_GRID)) {
        for (int row = 1; row < grid->GetRowCount(); ++row) {
            // A negative list number marks a row that belongs to no time-constant list. Apply
            // passes over rows by the same test, so the two must change together.
            if (RowList(row) >= 0) continue;
            for (int column = 0; column < grid->GetColumnCount(); ++column) grid->SetItemReadOnly(row, column, true);
        }
    }
    EnableControl(framework::IDC_DIFF_APPLY, FALSE);
    SetChanged(0);
}

// Works in two passes: the edited cells go into the kept after-records, with the old values set
// aside in `shown`, then each record that differs from its old value is written. A cell changed
// from 40 to 45 leaves 40 in `shown` and writes 45; an untouched cell writes nothing.
void CAcceleDiffPage::Apply() {
    const CGridModel* grid = Controls().Grid(framework::IDC_DIFF_GRID);
    if (grid == nullptr) return;
    placegain::CKeptTimeConstants& kept = m_Sheet.m_TimeConstants;
    // What the NC holds as far as the page knows, to write only what the grid changed.
    std::vector<std::vector<int>> shown(static_cast<std::size_t>(kept.Count()));
    for (int k = 0; k < kept.Count(); ++k) {
        const framework::CNCServoParamAry& after = kept.Records(1, k);
        for (INT_PTR i = 0; i < after.GetSize(); ++i) shown[static_cast<std::size_t>(k)].push_back(after[i].m_nValue);
    }
    int column = kFixedColumns + 1;
    for (INT_PTR i = 0; i < m_Sheet.m_aTarget.GetSize(); ++i) {
        if (m_Sheet.m_aTarget[i].m_nSelected == 0) continue;
        for (int row = 1; row < grid->GetRowCount(); ++row) {
            if (RowList(row) < 0) continue;
            const CString name = RowName(row);
            // Every list that names the row's parameter takes its value.
            for (int k = 0; k < kept.Count(); ++k) {
                framework::CNCServoParamAry& after = kept.Records(1, k);
                if (i >= after.GetSize() || after[i].m_strName != name) continue;
                after[i].m_nValue = ReadValue(grid->GetItemText(row, column), after[i].IsHexFormat());
            }
        }
        // Only selected targets move the column on: with targets 0 and 2 selected, their
        // after-values stand in columns 3 and 5.
        column += 2;
    }
    CWaitCursor wait;
    framework::CParameterRestore written(framework::CParameterRestore::Purpose::Write);
    m_Sheet.ReadServoParamsAfter();
    const std::vector<framework::TimeConstantList>& lists = kept.Lists();
    ForEachSelectedList(m_Sheet.m_aTarget, kept.Count(), [&](int k, INT_PTR i, int system, int axis) {
        const framework::CNCServoParamAry& after = kept.Records(1, k);
        const auto& before = shown[static_cast<std::size_t>(k)];
        if (i >= after.GetSize() || static_cast<std::size_t>(i) >= before.size()) return;
        if (after[i].m_nValue == before[static_cast<std::size_t>(i)]) return;
        const framework::TimeConstantList& list = lists[static_cast<std::size_t>(k)];
        written.Write(framework::TimeConstant(list.stage, system, axis, list.feed, list.name), after[i].m_nValue);
    });
    written.Report();
    // Read again only after the writes, so that the grid is rebuilt from this reading and not from
    // the typed text.
    kept.ReadAfter();
    Refill();
}

// Compares the two kept sets, not the grid, so edits that were not applied play no part. With 40
// before and 55 after, 40 is written. The set from before is left as it is, so Restore can be run
// again.
void CAcceleDiffPage::Restore() {
    CWaitCursor wait;
    framework::CParameterRestore restore;
    placegain::CKeptTimeConstants& kept = m_Sheet.m_TimeConstants;
    const std::vector<framework::TimeConstantList>& lists = kept.Lists();
    ForEachSelectedList(m_Sheet.m_aTarget, kept.Count(), [&](int k, INT_PTR i, int system, int axis) {
        const framework::CNCServoParamAry& before = kept.Records(0, k);
        const framework::CNCServoParamAry& after = kept.Records(1, k);
        // A value that was never read has nothing to go back to.
        if (!kept.WasRead(k, static_cast<int>(i)) || i >= before.GetSize() || i >= after.GetSize()) return;
        if (before[i].m_nValue == after[i].m_nValue) return;
        const framework::TimeConstantList& list = lists[static_cast<std::size_t>(k)];
        restore.Write(framework::TimeConstant(list.stage, system, axis, list.feed, list.name), before[i].m_nValue);
    });
    restore.Report();
    kept.ReadAfter();
    m_Sheet.ReadServoParamsAfter();
    Refill();
}

}  // namespace ramptune
