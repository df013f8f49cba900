// plugin_framework/position_loop/param_diff_page.cpp
#include "plugin_framework/position_loop/param_diff_page.h"

#include <cstdlib>
#include <vector>

#include "platform/message_box.h"
#include "platform/uikit/grid_model.h"
#include "plugin_framework/adjust_info.h"
#include "plugin_framework/kvtif.h"
#include "plugin_framework/parameter_restore.h"
#include "plugin_framework/servo_param.h"
#include "plugin_framework/servo_param_names.h"
#include "plugin_framework/strings.h"

namespace framework {

namespace {

// Shows the parameters of every selected target before and after tuning in a grid, lets the user
// correct the after values, and writes either these or the kept ones to the NC. Side 0 is the kept
// set and side 1 the tuned one throughout. FillGrid builds the rows and, in step with them,
// m_RowModes, which tells Apply where each row's values belong. Edits stay in the grid, checked by
// OnGridEndEdit, until Apply copies them into side 1 and writes them. The name in column 1,
// without its star, ties a row to its parameter.
constexpr COLORREF kChangedColour = 0xFF0000;  // blue, as a colour reference
constexpr COLORREF kDefaultColour = CLR_DEFAULT;
// After these come two columns for each selected target, before and after: the first target takes
// columns 2 and 3, the second 4 and 5.
constexpr int kFixedColumns = 2;
constexpr int kNumberColumnWidth = 50;
constexpr int kNameColumnWidth = 60;
constexpr int kFirstParameterRow = 1;
// What a cell shows of a value the sheet could not read from the NC, as a
// result the tuning could not measure is shown.
constexpr const char* kUnknownValue = "***";

// Hexadecimal values show their low 16 bits only. The format pads to four digits but does not cut,
// so -1 becomes FFFFFFFF and Right(4) leaves FFFF, which read_value turns into 65535.
CString format_value(int value, bool hex) {
    CString text;
    if (hex) {
        text.Format("%04X", static_cast<unsigned>(value));
        return text.Right(4);
    }
    text.Format("%d", value);
    return text;
}

// Bit 0 of the attribute makes a value hexadecimal, bit 1 puts a star behind its name; an
// attribute of 3 does both.
bool servo_hex(const CServoParam& p) { return (p.m_nAttribute & 1) != 0; }
bool servo_star(const CServoParam& p) { return (p.m_nAttribute & 2) != 0; }

// FindByName needs the bare name, so the star FillGrid added is cut off again: "PGN1*" gives
// "PGN1".
CString name_of_row(const CGridModel& grid, int row) {
    CString name = grid.GetItemText(row, 1);
    const int star = name.Find('*');
    return star >= 0 ? name.Left(star) : name;
}

// Runs write(serial axis, part system, axis) for every selected target.
template <typename Write>
void for_each_selected_axis(const CAdjustInfoAry& targets, Write write) {
    for (INT_PTR i = 0; i < targets.GetSize(); ++i) {
        // Skipped targets still count in the index, which is the serial axis. With targets 0 and 2
        // selected, write gets 0 and 2, not 0 and 1.
        if (targets[i].m_nSelected == 0) continue;
        int system = 0;
        int axis = 0;
        Kvtif().ConvertSerialAxisToSystemAxis(static_cast<int>(i), &system, &axis);
        write(i, system, axis);
    }
}

// strtol stops at the first character that does not fit: "12abc" gives 12, and text with no
// leading number gives 0.
int read_value(const CString& text, bool hex) {
    return static_cast<int>(std::strtol(text, nullptr, hex ? 16 : 10));
}

}  // namespace

CParamDiffSheetHooks::~CParamDiffSheetHooks() = default;

// By default every value counts as read; a sheet whose reads can fail overrides this to have such
// values shown as unknown.
bool CParamDiffSheetHooks::WasServoParamRead(int, const CString&) const { return true; }

// A list's position here is the mode passed to GetTimeConstants and stored in m_RowModes, so the
// order must match that of the records behind GetTimeConstants.
const std::vector<TimeConstantList>& CParamDiffSheetHooks::GetTimeConstantLists() const {
    // After G0, after G1, before G1, before G0: the library counts the
    // after-interpolation stage as 1.
    static const std::vector<TimeConstantList> lists{{1, 0, "TIME_CONSTANT2", true},
                                                     {1, 1, "TIME_CONSTANT2", true},
                                                     {0, 1, "TIME_CONSTANT2", true},
                                                     {0, 0, "TIME_CONSTANT2", true}};
    return lists;
}

CParamDiffPage::CParamDiffPage(CParamDiffSheetHooks& hooks, DiffRowRule rule, DiffGridStyle style)
    : CWizardBasePage(IDD_PARAM_DIFF, 0, IDS_RESULT_TITLE, 0), m_Hooks(hooks), m_RowRule(rule), m_Style(style) {
    // The grid over the parameter's description and the row of the two buttons.
    AddControls({{IDC_DIFF_GRID, platform::uikit::Kind::Grid, "", 0, 0, 3},
                 {IDC_DIFF_TEXT, platform::uikit::Kind::Label, "", 1, 0, 3},
                 {IDC_DIFF_RESTORE, platform::uikit::Kind::Button, u8"調整元に戻す", 2, 1},
                 {IDC_DIFF_APPLY, platform::uikit::Kind::Button, u8"適用", 2, 2}});
}

CParamDiffPage::~CParamDiffPage() = default;

// The comparison is exact, so the name must come without its star. A null name is compared as an
// empty string and matches none.
int CParamDiffPage::IsPositionGainName(const char* name) const {
    const CString text(name != nullptr ? name : "");
    return text == "PGN1" || text == "PGN2" || text == "VQJC" ? 1 : 0;
}

// The grid is rebuilt from the sheet's sets on each activation, so edits that were not applied,
// which exist only in the grid, are replaced.
BOOL CParamDiffPage::OnSetActive() {
    const BOOL result = CWizardBasePage::OnSetActive();
    FillGrid();
    return result;
}

// Decides whether a servo parameter gets a row. Only the axes given are compared, so a difference
// on a target that is not selected does not list it. A null after means there is nothing to
// compare with: the parameter then appears only under a rule that does not need a difference.
bool CParamDiffPage::Lists(const CServoParam& before, const CServoParam* after, const std::vector<int>& axes) const {
    switch (m_RowRule) {
        case DiffRowRule::PositionGains:
            return IsAlwaysListedName(before.m_strName) != 0;
        case DiffRowRule::Always:
            return true;
        case DiffRowRule::DifferingOrListed:
            if (IsAlwaysListedName(before.m_strName) != 0) return true;
            [[fallthrough]];
        case DiffRowRule::Differing:
            if (after == nullptr) return false;
            for (const int axis : axes) {
                // An axis beyond the end of either array counts as 0, so a missing value and a
                // stored 0 are taken as equal.
                const int was = axis < before.GetSize() ? before.GetAt(axis) : 0;
                const int now = axis < after->GetSize() ? after->GetAt(axis) : 0;
                if (was != now) return true;
            }
            return false;
    }
    return false;
}

void CParamDiffPage::FillGrid() {
    CParamDiffSheetHooks* hooks = Hooks();
    CGridModel* grid = Controls().Grid(IDC_DIFF_GRID);
    if (hooks == nullptr || grid == nullptr) return;
    const CAdjustInfoAry& targets = hooks->GetTargetTable();
    // Serial axes of the selected targets; the position in this vector gives the column pair. With
    // targets 0 and 2 selected it holds {0, 2}, the grid has six columns, and target 2 stands in
    // columns 4 and 5.
    std::vector<int> axes;
    for (INT_PTR i = 0; i < targets.GetSize(); ++i) {
        if (targets[i].m_nSelected != 0) axes.push_back(static_cast<int>(i));
    }
    grid->DeleteAllItems();
    grid->SetColumnCount(kFixedColumns + 2 * static_cast<int>(axes.size()));
    grid->SetFixedRowCount(1);
    grid->SetFixedColumnCount(kFixedColumns);
    grid->SetColumnWidth(0, kNumberColumnWidth);
    grid->SetColumnWidth(1, kNameColumnWidth);
    grid->SetRowCount(1);
    // The grid is opened for editing as a whole and cells are then locked one by one, which leaves
    // the after values that were read as the parameter cells a user can change.
    grid->SetEditable(true);
    grid->SetItemText(0, 0, LoadText(IDS_NUMBER_COLUMN));
    grid->SetItemText(0, 1, LoadText(IDS_ABBREVIATION_COLUMN));
    for (std::size_t t = 0; t < axes.size(); ++t) {
        CString before;
        before.Format(LoadText(IDS_BEFORE_HEADER).GetString(), targets[axes[t]].m_strName.GetString());
        grid->SetItemText(0, kFixedColumns + 2 * static_cast<int>(t), before);
        grid->SetItemText(0, kFixedColumns + 2 * static_cast<int>(t) + 1, LoadText(IDS_AFTER_HEADER));
    }
    // One entry for each grid row, the header included, so that a row number indexes it directly.
    // Each add_row below therefore needs its own push_back: -1 for a servo parameter, else the
    // index of the time-constant list.
    m_RowModes.assign(1, -1);
    // read(side): whether that side's values were read; an unread one has
    // nothing to show or to correct.
    const auto add_row = [&](const CString& number, const CString& name, auto value_of, bool hex, auto read) {
        const int row = grid->GetRowCount();
        grid->SetRowCount(row + 1);
        grid->SetItemText(row, 0, number);
        grid->SetItemText(row, 1, name);
        // value_of is called only for a side that was read, so a placeholder value never reaches
        // the grid as a number.
        const auto shown = [&](int side, int axis) {
            return read(side) ? format_value(value_of(side, axis), hex) : CString(kUnknownValue);
        };
        for (std::size_t t = 0; t < axes.size(); ++t) {
            const int column = kFixedColumns + 2 * static_cast<int>(t);
            const CString before = shown(0, axes[t]);
            const CString after = shown(1, axes[t]);
            grid->SetItemText(row, column, before);
            grid->SetItemReadOnly(row, column, true);
            grid->SetItemText(row, column + 1, after);
            if (!read(1)) grid->SetItemReadOnly(row, column + 1, true);
            // The texts are compared, not the numbers, so the colour follows what the user sees:
            // hexadecimal values that differ only above the low 16 bits count as equal, and a
            // known value beside an unknown one counts as changed.
            grid->SetItemFgColour(row, column + 1, after == before ? kDefaultColour : kChangedColour);
        }
    };
    CServoParamAry& before = hooks->GetServoParams(0);
    CServoParamAry& after = hooks->GetServoParams(1);
    for (INT_PTR p = 0; p < before.GetSize(); ++p) {
        const CServoParam& param = before[p];
        // Matched by name because the two sets need not hold their parameters at the same index;
        // negative when the after set lacks this one.
        const int inAfter = after.FindByName(param.m_strName);
        // An after value that was not read is not known to differ.
        const bool afterRead = hooks->WasServoParamRead(1, param.m_strName);
        // With null for an unread after value, a rule that needs a difference drops the row, while
        // a parameter listed for its name alone stays and shows the unknown mark.
        if (!Lists(param, inAfter >= 0 && afterRead ? &after[inAfter] : nullptr, axes)) continue;
        CString number;
        number.Format(LoadText(IDS_SV_NUMBER).GetString(), param.m_nNumber);
        m_RowModes.push_back(-1);
        add_row(
            number, param.m_strName + (servo_star(param) ? "*" : ""),
            [&](int side, int axis) {
                // A parameter missing from the after set takes its before value on both sides, so
                // it looks unchanged instead of falling to 0.
                const CServoParam* source = side == 0 ? &param : (inAfter >= 0 ? &after[inAfter] : &param);
                return axis < source->GetSize() ? source->GetAt(axis) : 0;
            },
            servo_hex(param), [&](int side) { return hooks->WasServoParamRead(side, param.m_strName); });
    }
    const std::vector<TimeConstantList>& lists = hooks->GetTimeConstantLists();
    for (int mode = 0; mode < static_cast<int>(lists.size()); ++mode) {
        // A hidden list gets no row but keeps its number: with list 1 hidden, the rows carry modes
        // 0, 2 and 3.
        if (!lists[static_cast<std::size_t>(mode)].shown) continue;
        CNCServoParamAry& kept = hooks->GetTimeConstants(0, mode);
        CNCServoParamAry& tuned = hooks->GetTimeConstants(1, mode);
        // Without a first record there is no name or number format for the row. The rows that
        // follow do not go through Lists, so a time constant is shown even when tuning left it
        // unchanged.
        if (kept.GetSize() == 0) continue;
        const CNCServoParam& first = kept[0];
        m_RowModes.push_back(mode);
        add_row(
            "-----", first.m_strName + (first.IsStarMarked() ? "*" : ""),
            [&](int side, int axis) {
                const CNCServoParamAry& source = side == 0 ? kept : tuned;
                return axis < source.GetSize() ? source[axis].m_nValue : 0;
            },
            first.IsHexFormat(), [](int) { return true; });
    }
    // The name is the key by which Apply and LimitsOf find the parameter, so it must not be
    // edited.
    for (int row = 1; row < grid->GetRowCount(); ++row) {
        grid->SetItemReadOnly(row, 0, true);
        grid->SetItemReadOnly(row, 1, true);
    }
    // A negative focus column leaves the focus and the description as they are.
    if (m_Style.focusColumn < 0) return;
    // The first parameter is where the user starts, its description beside it.
    GotoDlgCtrl(IDC_DIFF_GRID);
    // One selected target makes four columns, so a focus column of at most 3 can be reached. With
    // no parameter row or no such column the description is cleared.
    const bool any = grid->GetRowCount() > kFirstParameterRow && grid->GetColumnCount() > m_Style.focusColumn;
    if (any) grid->SetFocusCell(kFirstParameterRow, m_Style.focusColumn);
    SetDlgItemText(IDC_DIFF_TEXT, any ? DescriptionOf(kFirstParameterRow) : CString());
}

// An identifier of 0 means that the name has no description; the style then chooses between the
// bare name and an empty text.
CString CParamDiffPage::DescriptionOf(int row) const {
    const CGridModel* grid = Controls().Grid(IDC_DIFF_GRID);
    if (grid == nullptr) return CString();
    const CString name = name_of_row(*grid, row);
    const UINT description = GetServoParamStringId(name);
    if (description != 0) return LoadText(description);
    return m_Style.nameWithoutDescription ? name : CString();
}

// Servo parameters are searched first, then the time-constant lists in order, hidden ones
// included, and the first match supplies the limits. Both searches use the kept set. On false the
// three outputs are left untouched.
bool CParamDiffPage::LimitsOf(const CString& name, int& lower, int& upper, bool& hex) const {
    CParamDiffSheetHooks* hooks = Hooks();
    const CServoParamAry& servo = hooks->GetServoParams(0);
    const int index = servo.FindByName(name);
    if (index >= 0) {
        lower = servo[index].m_nLimit1;
        upper = servo[index].m_nLimit2;
        hex = servo_hex(servo[index]);
        return true;
    }
    const int listCount = static_cast<int>(hooks->GetTimeConstantLists().size());
    for (int mode = 0; mode < listCount; ++mode) {
        const CNCServoParamAry& records = hooks->GetTimeConstants(0, mode);
        const int at = records.FindByName(name);
        if (at < 0) continue;
        lower = records[at].m_nLower;
        upper = records[at].m_nUpper;
        hex = records[at].IsHexFormat();
        return true;
    }
    return false;
}

BOOL CParamDiffPage::OnGridEndEdit(UINT id, int row, int column) {
    CGridModel* grid = Controls().Grid(IDC_DIFF_GRID);
    if (id != IDC_DIFF_GRID || grid == nullptr || Hooks() == nullptr) return TRUE;
    int lower = 0;
    int upper = 0;
    bool hex = false;
    // This has to run before the text is read, since it also sets the number base. A name found
    // nowhere is refused like a value out of range.
    bool accepted = LimitsOf(name_of_row(*grid, row), lower, upper, hex);
    const int value = read_value(grid->GetItemText(row, column), hex);
    if (accepted && hex) {
        // With a lower mask of 0001 and an upper mask of 00FF, 0013 is accepted, 0012 is refused
        // for lacking bit 0, and 0101 for having a bit outside the upper mask.
        const auto bits = static_cast<unsigned>(value);
        // The limits are bit masks: every bit of the lower one must be set,
        // none outside the upper one.
        accepted = (bits & static_cast<unsigned>(lower)) == static_cast<unsigned>(lower) &&
                   (bits & ~static_cast<unsigned>(upper)) == 0;
    } else if (accepted) {
        accepted = value >= lower && value <= upper;
    }
    if (!accepted) {
        AfxMessageBox(LoadText(IDS_INVALID_INPUT), MB_ICONERROR);
        // FALSE refuses the edit; the stored format, the colour and the changed flag below are
        // reached only by an accepted value.
        return FALSE;
    }
    // Written back from the parsed number, so the cell shows what was understood: "12abc" becomes
    // 12, and hexadecimal "1f" becomes 001F. This also gives both cells the same form for the
    // comparison below.
    const CString text = format_value(value, hex);
    grid->SetItemText(row, column, text);
    // The column to the left is the same target's before value, which holds because only after
    // columns can be edited.
    grid->SetItemFgColour(row, column, text == grid->GetItemText(row, column - 1) ? kDefaultColour : kChangedColour);
    m_nChanged = 1;
    EnableControl(IDC_DIFF_APPLY, TRUE);
    return TRUE;
}

void CParamDiffPage::OnGridSelChanged(UINT id) {
    const CGridModel* grid = Controls().Grid(IDC_DIFF_GRID);
    // A focus on the header row keeps the description shown last.
    if (id != IDC_DIFF_GRID || grid == nullptr || grid->GetFocusRow() < kFirstParameterRow) return;
    SetDlgItemText(IDC_DIFF_TEXT, DescriptionOf(grid->GetFocusRow()));
}

void CParamDiffPage::OnClicked(UINT id) {
    if (id == IDC_DIFF_APPLY) {
        if (AfxMessageBox(LoadText(IDS_CONFIRM_APPLY), MB_ICONQUESTION | MB_OKCANCEL) == IDOK) Apply();
    } else if (id == IDC_DIFF_RESTORE) {
        if (AfxMessageBox(LoadText(IDS_CONFIRM_RESTORE), MB_ICONQUESTION | MB_OKCANCEL) == IDOK) Restore();
    } else {
        CWizardBasePage::OnClicked(id);
    }
}

// Works in two passes: first every after cell is copied into the sheet's side 1, then the servo
// set is written as a whole and the time constants one by one. The copy must be finished first,
// because the writes take their values from side 1 and not from the grid.
void CParamDiffPage::Apply() {
    CParamDiffSheetHooks* hooks = Hooks();
    const CGridModel* grid = Controls().Grid(IDC_DIFF_GRID);
    if (hooks == nullptr || grid == nullptr) return;
    const CAdjustInfoAry& targets = hooks->GetTargetTable();
    CServoParamAry& after = hooks->GetServoParams(1);
    const std::vector<TimeConstantList>& lists = hooks->GetTimeConstantLists();
    const int listCount = static_cast<int>(lists.size());
    // Every write checked; what does not take is told in one box and the tuning log.
    CParameterRestore written(CParameterRestore::Purpose::Write);
    // The time constants as they were before this apply, to write only changes.
    std::vector<CNCServoParamAry> previous;
    // Must be taken before the loop below overwrites these records. Hidden lists are copied too,
    // so that a mode indexes this vector directly.
    for (int mode = 0; mode < listCount; ++mode) previous.push_back(hooks->GetTimeConstants(1, mode));

    // Counts selected targets only, as the columns do, while i counts them all: with targets 0 and
    // 2 selected, target 2 has t = 1 and its after column is 2 + 2 * 1 + 1 = 5.
    int t = 0;
    for (INT_PTR i = 0; i < targets.GetSize(); ++i) {
        if (targets[i].m_nSelected == 0) continue;
        const int column = kFixedColumns + 2 * t + 1;
        const int axis = static_cast<int>(i);
        for (int row = 1; row < grid->GetRowCount() && row < static_cast<int>(m_RowModes.size()); ++row) {
            const CString text = grid->GetItemText(row, column);
            const int mode = m_RowModes[static_cast<std::size_t>(row)];
            // The row belongs to a servo parameter. One that the after set lacks, or that has no
            // value for this axis, is passed over.
            if (mode < 0) {
                const int p = after.FindByName(name_of_row(*grid, row));
                if (p >= 0 && axis < after[p].GetSize()) after[p].SetAt(axis, read_value(text, servo_hex(after[p])));
                continue;
            }
            CNCServoParamAry& records = hooks->GetTimeConstants(1, mode);
            if (axis < records.GetSize()) records[axis].m_nValue = read_value(text, records[axis].IsHexFormat());
        }
        ++t;
    }
    // The second argument picks the set: 1 for the values just stored, where Restore passes 0 for
    // the kept ones.
    hooks->WriteParameterSet(1, 1);
    for_each_selected_axis(targets, [&](INT_PTR i, int system, int axis) {
        for (int mode = 0; mode < listCount; ++mode) {
            const TimeConstantList& list = lists[static_cast<std::size_t>(mode)];
            CNCServoParamAry& records = hooks->GetTimeConstants(1, mode);
            if (i >= records.GetSize() || i >= previous[mode].GetSize()) continue;
            if (records[i].m_nValue == previous[mode][i].m_nValue) continue;
            written.Write(TimeConstant(list.stage, system, axis, list.feed, list.name), records[i].m_nValue);
            // Reads the value back into the record, so that side 1 follows the NC and the next
            // Apply compares with that.
            Kvtif().NcGetAccelerationParameter(list.stage, system, axis, list.feed, list.name, &records[i].m_nValue);
        }
    });
    written.Report();
}

// Writes the kept values without comparing them with the present ones, and includes the
// time-constant lists that have no row. It leaves the grid's texts alone.
void CParamDiffPage::Restore() {
    CParamDiffSheetHooks* hooks = Hooks();
    if (hooks == nullptr) return;
    const CAdjustInfoAry& targets = hooks->GetTargetTable();
    const std::vector<TimeConstantList>& lists = hooks->GetTimeConstantLists();
    CParameterRestore restore;
    for_each_selected_axis(targets, [&](INT_PTR i, int system, int axis) {
        for (int mode = 0; mode < static_cast<int>(lists.size()); ++mode) {
            const TimeConstantList& list = lists[static_cast<std::size_t>(mode)];
            const CNCServoParamAry& kept = hooks->GetTimeConstants(0, mode);
            // A list may hold fewer records than there are targets, or none; such an axis has no
            // kept value to write.
            if (i >= kept.GetSize()) continue;
            restore.Write(TimeConstant(list.stage, system, axis, list.feed, list.name), kept[i].m_nValue);
        }
    });
    hooks->WriteParameterSet(1, 0);
    restore.Report();
}

CString CParamDiffPage::RowName(int row) const {
    const CGridModel* grid = Controls().Grid(IDC_DIFF_GRID);
    return grid != nullptr ? name_of_row(*grid, row) : CString();
}

// -1 stands for the header, a servo parameter and a row outside the grid alike, so it does not
// prove that the row exists.
int CParamDiffPage::RowList(int row) const {
    return row >= 0 && row < static_cast<int>(m_RowModes.size()) ? m_RowModes[static_cast<std::size_t>(row)] : -1;
}

BOOL CParamDiffPage::OnQueryCancel() {
    // Set by the first accepted edit; until then the page closes without a question.
    if (m_nChanged == 0) return TRUE;
    return AfxMessageBox(LoadText(IDS_END_WITHOUT_APPLY), MB_ICONQUESTION | MB_OKCANCEL) == IDOK ? TRUE : FALSE;
}

}  // namespace framework
