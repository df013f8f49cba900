// plugins/firstnotch/param_set_dlg.cpp
#include "plugins/firstnotch/param_set_dlg.h"

#include <climits>
#include <cstdlib>

#include "platform/clock.h"
#include "platform/message_box.h"
#include "platform/uikit/grid_model.h"
#include "platform/uikit/wait_cursor.h"
#include "plugin_framework/kvtif.h"
#include "plugin_framework/nc_info.h"
#include "plugin_framework/strings.h"
#include "plugin_framework/write_tuning_log.h"
#include "plugins/firstnotch/strings.h"
#include "plugin_libs/servo_info/servo_value_text.h"

namespace firstnotch {

namespace {

using framework::CServoParam;
using framework::CServoParamAry;
using framework::LoadText;
using platform::uikit::Kind;

// The static texts: every control of a dialog has an id of its own.
constexpr UINT kAxisGroup = 1013;
constexpr UINT kParamGroup = 1007;
constexpr UINT kNoteLabel = 1012;

constexpr int kDecimal = 10;
// With the pause after each round, one measurement takes about 0.3 s plus the time of the readings
// themselves.
constexpr int kMeasureRounds = 100;
constexpr DWORD kRoundPauseMs = 3;
constexpr int kTextRoom = 32;
constexpr int kFirstAxisColumn = 2;  // parameter grid: number, name, then before/after per axis
constexpr int kNameWidth = 120;
constexpr int kAxisWidth = 50;
constexpr int kFixedWidth = 60;
constexpr COLORREF kBeforeBack = RGB(235, 235, 235);
constexpr COLORREF kChangedText = RGB(0, 0, 255);

// Axis 0 has columns 2 and 3, axis 1 has 4 and 5. The after cell sits directly right of its before
// cell, which OnGridEndEdit relies on when it compares with column - 1.
int BeforeColumn(int axis) { return kFirstAxisColumn + 2 * axis; }
int AfterColumn(int axis) { return BeforeColumn(axis) + 1; }

void ErrorBox(const CString& text) { AfxMessageBox(text, MB_ICONERROR); }
bool Confirmed(UINT id) { return AfxMessageBox(LoadText(id), MB_OKCANCEL | MB_ICONQUESTION) == IDOK; }

}  // namespace

// Set, Restore and Apply start disabled and are enabled once they have something to act on: a
// frequency cell other than 0, a write that was tried, or an edited after cell.
CParamSetDlg::CParamSetDlg(CDialogLogic* pParentWnd) : CDialogLogic(IDD_FIRST_NOTCH, pParentWnd) {
    AddControls({{kAxisGroup, Kind::Group, LoadText(IDS_AXIS_GROUP).GetString(), 0, 0, 5},
                 {IDC_AXIS_GRID, Kind::Grid, "", 1, 0, 4},
                 {IDC_GET, Kind::Button, LoadText(IDS_GET).GetString(), 1, 4},
                 {kParamGroup, Kind::Group, LoadText(IDS_PARAM_GROUP).GetString(), 2, 0, 5},
                 {IDC_PARAM_GRID, Kind::Grid, "", 3, 0, 4},
                 {IDC_SET, Kind::Button, LoadText(IDS_SET).GetString(), 3, 4, 1, platform::uikit::kStyleDisabled},
                 {kNoteLabel, Kind::Label, LoadText(IDS_NOTE).GetString(), 4, 0, 4},
                 {IDC_RESTORE, Kind::Button, LoadText(IDS_RESTORE).GetString(), 5, 1, 1,
                  platform::uikit::kStyleDisabled},
                 {IDC_APPLY, Kind::Button, LoadText(IDS_APPLY).GetString(), 5, 2, 1, platform::uikit::kStyleDisabled},
                 {IDC_CLOSE, Kind::Button, LoadText(IDS_CLOSE).GetString(), 5, 4}});
}

// Runs the checks that must pass before the dialog opens; a failed one shows its message and
// returns -1. The controller type has to be read before the later checks, because it decides which
// of them apply.
INT_PTR CParamSetDlg::DoModalChecked() {
    if (!framework::IsNcIfReady()) {
        ErrorBox(LoadText(framework::IDS_NC_LINK_FAILED));
        return -1;
    }
    int type = -1;
    if (framework::GetNcControllerType(type) != 0) {
        ErrorBox(LoadText(servoinfo::IDS_NC_TYPE_NOT_FOUND));
        return -1;
    }
    char kvt[kTextRoom] = {};
    // Asked only for types 0 and 1. A query that fails does not keep the dialog closed; only one
    // that succeeds with an empty answer does.
    if ((type == 0 || type == 1) && framework::Kvtif().NcGetInformation("KVT", kvt, 0) == 0 && kvt[0] == 0) {
        ErrorBox(LoadText(framework::IDS_ENABLE_TUNING));
        return -1;
    }
    // Starts at 0 so that no request is sent if the call leaves it untouched.
    int supported = 0;
    framework::Kvtif().CheckNcStatusForKVTFunction(0, &supported);
    if (type == 0 && (supported & 1) != 0) {
        const int request = 0;
        const int result = framework::Kvtif().SetKVTRequestToCNCFunction(&request);
        if (result != 0) {
            // The dialog works without it; a refused request is said in the log.
            framework::CWriteTuningLog log;
            log.LoadSettings();
            log.WriteFormat("FirstNotch: the NC refused the tuning request (%08X)\n", static_cast<unsigned>(result));
        }
    }
    return DoModal();
}

// The grids are built only when both the axes and the parameters were loaded, since building them
// indexes m_before and m_after. After a failure the dialog still opens, but with its four working
// buttons disabled, so only closing is left.
BOOL CParamSetDlg::OnInitDialog() {
    CDialogLogic::OnInitDialog();
    SetWindowText(LoadText(framework::IDS_PLUGIN_NAME));
    m_settings = LoadNotchSettings();
    bool ready = m_axes.LoadFromNc() == 1;
    if (!ready) ErrorBox(LoadText(IDS_AXIS_INFO_FAILED));
    // The parameters are not read after an axis failure, which also keeps a second message from
    // following the first.
    ready = ready && LoadParams(&m_before, &m_after);
    // One entry per axis: the measurement and OnSet take the size of their own vectors from this
    // one.
    m_frequencies.assign(static_cast<std::size_t>(AxisCount()), 0);
    if (ready) {
        BuildAxisGrid();
        BuildParamGrid();
    } else {
        for (UINT id : {IDC_APPLY, IDC_SET, IDC_GET, IDC_RESTORE}) EnableControl(id, FALSE);
    }
    return TRUE;
}

// Reads into a local array and copies it out only when every parameter was read, so a failure
// leaves the caller's arrays as they were. Either pointer may be null to skip that copy.
bool CParamSetDlg::LoadParams(CServoParamAry* before, CServoParamAry* after) {
    char text[kTextRoom] = {};
    // A failed query and a text that is no number both give 0 and are treated as missing axis
    // information.
    const int axes = framework::Kvtif().NcGetInformation("AXISNUM", text, 0) == 0 ? std::atoi(text) : 0;
    if (axes <= 0) {
        ErrorBox(LoadText(IDS_AXIS_INFO_FAILED));
        return false;
    }
    CServoParamAry loaded;
    loaded.SetSize(kRelatedCount);
    for (int j = 0; j < kRelatedCount; ++j) {
        CServoParam& param = loaded[j];
        int number = 0;
        // A failed lookup of the number is not an error: the parameter is read and written by its
        // name, and the number is only shown.
        if (framework::Kvtif().ParameterNameToNum(0, 0, 0, kRelatedNames[j], &number) == 0) param.m_nNumber = number;
        param.SetSize(axes);
        if (param.ReadFromNc(kRelatedNames[j]) != 0) {
            ErrorBox(LoadText(IDS_PARAMS_FAILED));
            return false;
        }
    }
    if (before != nullptr) before->Copy(loaded);
    if (after != nullptr) after->Copy(loaded);
    return true;
}

// Brings m_after in line with what the NC holds after a write, whether the write succeeded or not.
// Each parameter is read into a copy first, so one that cannot be read keeps its last known value.
void CParamSetDlg::RereadAfter() {
    for (INT_PTR j = 0; j < m_after.GetSize(); ++j) {
        CServoParam fresh = m_after[j];
        if (fresh.ReadFromNc(kRelatedNames[j]) == 0) m_after[j] = fresh;
    }
}

// One row of frequencies below the header row. Column 0 holds the captions, so axis a is in column
// 1 + a, the offset that ReadFrequency and OnGridEndEdit use as well.
void CParamSetDlg::BuildAxisGrid() {
    CGridModel& grid = *Controls().Grid(IDC_AXIS_GRID);
    grid.DeleteAllItems();
    grid.SetRowCount(2);
    grid.SetColumnCount(1 + AxisCount());
    grid.SetFixedRowCount(1);
    grid.SetFixedColumnCount(1);
    grid.SetItemText(0, 0, LoadText(IDS_AXIS_NAME));
    grid.SetColumnWidth(0, kNameWidth);
    grid.SetItemText(1, 0, LoadText(IDS_FREQUENCY_ROW));
    for (int a = 0; a < AxisCount(); ++a) {
        CString header;
        header.Format(LoadText(IDS_AXIS_COLUMN).GetString(), m_axes[a].m_strName.GetString());
        grid.SetItemText(0, 1 + a, header);
        grid.SetColumnWidth(1 + a, kAxisWidth);
        grid.SetItemText(1, 1 + a, "0");
    }
}

// Parameter j is in row 1 + j, and the axes follow the two fixed columns in pairs: three axes make
// 2 + 2 * 3 = 8 columns. The before cells are read-only, as they are the reference the after cells
// are compared with.
void CParamSetDlg::BuildParamGrid() {
    CGridModel& grid = *Controls().Grid(IDC_PARAM_GRID);
    grid.DeleteAllItems();
    grid.SetRowCount(1 + kRelatedCount);
    grid.SetColumnCount(kFirstAxisColumn + 2 * AxisCount());
    grid.SetFixedRowCount(1);
    grid.SetFixedColumnCount(kFirstAxisColumn);
    grid.SetItemText(0, 0, LoadText(framework::IDS_NUMBER_COLUMN));
    grid.SetColumnWidth(0, kFixedWidth);
    grid.SetItemText(0, 1, LoadText(framework::IDS_ABBREVIATION_COLUMN));
    grid.SetColumnWidth(1, kFixedWidth);
    for (int a = 0; a < AxisCount(); ++a) {
        CString header;
        header.Format(LoadText(IDS_BEFORE_COLUMN).GetString(), m_axes[a].m_strName.GetString());
        grid.SetItemText(0, BeforeColumn(a), header);
        grid.SetItemText(0, AfterColumn(a), LoadText(IDS_AFTER_COLUMN));
        grid.SetColumnWidth(BeforeColumn(a), kAxisWidth);
        grid.SetColumnWidth(AfterColumn(a), kAxisWidth);
    }
    for (int j = 0; j < kRelatedCount; ++j) {
        const CServoParam& param = m_before[j];
        CString number;
        number.Format(LoadText(servoinfo::IDS_PARAM_NUMBER).GetString(), param.m_nNumber);
        grid.SetItemText(1 + j, 0, number);
        grid.SetItemText(1 + j, 1, servoinfo::MarkedServoName(param.m_strName, param.m_nAttribute));
        for (int a = 0; a < AxisCount(); ++a) {
            grid.SetItemText(1 + j, BeforeColumn(a), servoinfo::FormatServoValue(param[a], param.m_nAttribute));
            grid.SetItemReadOnly(1 + j, BeforeColumn(a), true);
            grid.SetItemBkColour(1 + j, BeforeColumn(a), kBeforeBack);
        }
    }
    RefreshAfterCells();
}

// Overwrites every after cell from m_after. Text typed into a cell but not yet parsed into m_after
// is lost here, so a caller that wants it must parse it first, as OnApply does.
void CParamSetDlg::RefreshAfterCells() {
    CGridModel& grid = *Controls().Grid(IDC_PARAM_GRID);
    for (int j = 0; j < kRelatedCount && j < m_after.GetSize(); ++j) {
        for (int a = 0; a < AxisCount(); ++a) {
            const CString text = servoinfo::FormatServoValue(m_after[j][a], m_after[j].m_nAttribute);
            grid.SetItemText(1 + j, AfterColumn(a), text);
            // Compares the shown texts, as OnGridEndEdit does, so a cell is coloured by the same
            // rule after an edit and after a refresh.
            const bool changed = text != grid.GetItemText(1 + j, BeforeColumn(a));
            grid.SetItemFgColour(1 + j, AfterColumn(a), changed ? kChangedText : CLR_DEFAULT);
        }
    }
}

// Looks only for a cell that is neither empty nor "0"; the accepted band is not checked here but
// in OnSet.
void CParamSetDlg::UpdateSetButton() {
    const CGridModel& grid = *Controls().Grid(IDC_AXIS_GRID);
    bool any = false;
    for (int a = 0; a < AxisCount(); ++a) {
        const CString text = grid.GetItemText(1, 1 + a);
        any = any || (!text.IsEmpty() && text != "0");
    }
    EnableControl(IDC_SET, any ? TRUE : FALSE);
}

// Averages the readings of each axis over all rounds, leaving zeros out of both sum and count:
// 500, 0 and 504 give 1004 / 2 = 502, not 334. The first failed reading ends the measurement and
// leaves m_frequencies unchanged.
bool CParamSetDlg::MeasureFilterFrequencies() {
    std::vector<long long> sums(m_frequencies.size(), 0);
    std::vector<int> counts(m_frequencies.size(), 0);
    for (int round = 0; round < kMeasureRounds; ++round) {
        for (int a = 0; a < AxisCount(); ++a) {
            char text[kTextRoom] = {};
            if (framework::Kvtif().ServoGetInformation("AFLT_FREQ", text, a) != 0) return false;
            const int reading = std::atoi(text);
            if (reading != 0) {
                sums[a] += reading;
                ++counts[a];
            }
        }
        Sleep(kRoundPauseMs);
    }
    for (std::size_t a = 0; a < m_frequencies.size(); ++a) {
        // The division drops the fraction. An axis without a single reading other than 0 gets 0,
        // which also keeps the division from having a zero divisor.
        m_frequencies[a] = counts[a] > 0 ? static_cast<int>(sums[a] / counts[a]) : 0;
    }
    return true;
}

// A failed measurement returns without a message and leaves the cells as they were. The averages
// are shown without a band check, so one outside the band is refused only when it is set.
void CParamSetDlg::OnGet() {
    CWaitCursor wait;
    if (!MeasureFilterFrequencies()) return;
    CGridModel& grid = *Controls().Grid(IDC_AXIS_GRID);
    const int focusRow = grid.GetFocusRow();
    const int focusColumn = grid.GetFocusColumn();
    for (int a = 0; a < AxisCount(); ++a) {
        CString text;
        text.Format("%d", m_frequencies[static_cast<std::size_t>(a)]);
        grid.SetItemText(1, 1 + a, text);
    }
    grid.SetFocusCell(focusRow, focusColumn);
    UpdateSetButton();
}

// Returns false for text that is no whole number and for a number outside the accepted band. In
// the second case frequency has already been changed, so callers may use it only after true.
bool CParamSetDlg::ReadFrequency(int axis, int& frequency) const {
    // Blanks typed around the number are no part of it.
    CString text = Controls().Grid(IDC_AXIS_GRID)->GetItemText(1, 1 + axis);
    text.Trim();
    // A cleared cell sets no filter, as 0 does.
    if (text.IsEmpty()) {
        frequency = 0;
        return true;
    }
    char* end = nullptr;
    const long value = std::strtol(text.GetString(), &end, kDecimal);
    // The number must use up the whole text: "500Hz" stops at the H and is refused. The int limits
    // guard the cast below where long is wider than int.
    if (end == text.GetString() || *end != '\0' || value < INT_MIN || value > INT_MAX) return false;
    frequency = static_cast<int>(value);
    return m_settings.Accepts(frequency);
}

// Quotes the cell as it stands in the grid, so it has to be called while the refused text is still
// there.
void CParamSetDlg::ShowRangeError(int axis) {
    CString cell;
    cell.Format(LoadText(IDS_REFUSED_FREQUENCY).GetString(), m_axes[axis].m_strName.GetString(),
                Controls().Grid(IDC_AXIS_GRID)->GetItemText(1, 1 + axis).GetString());
    CString range;
    range.Format(LoadText(IDS_FREQUENCY_RANGE).GetString(), m_settings.minimum, m_settings.maximum);
    ErrorBox(LoadText(framework::IDS_INVALID_INPUT) + "\n" + cell + range);
}

// Names a cell for a message, with number and name taken from the grid. The parameters are sized
// by the NC's own axis count, which may exceed the loaded axis list; an axis beyond that list gets
// an empty name.
CString CParamSetDlg::ParamCellName(int param, int axis, int value) const {
    const CGridModel& grid = *Controls().Grid(IDC_PARAM_GRID);
    CString name;
    name.Format(LoadText(IDS_UNWRITTEN_CELL).GetString(), grid.GetItemText(1 + param, 0).GetString(),
                servoinfo::UnmarkedServoName(grid.GetItemText(1 + param, 1)).GetString(),
                axis < AxisCount() ? m_axes[axis].m_strName.GetString() : "",
                servoinfo::FormatServoValue(value, m_after[param].m_nAttribute).GetString());
    return name;
}

// Returns FALSE for a refused edit. An accepted frequency only updates the Set button, and an
// accepted parameter value stays in its cell: m_after does not change until OnApply parses the
// cells.
BOOL CParamSetDlg::OnGridEndEdit(UINT id, int row, int column) {
    if (id == IDC_AXIS_GRID) {
        int frequency = 0;
        // The column is tested before ReadFrequency, so that no axis outside the grid is read.
        if (column < 1 || column > AxisCount() || !ReadFrequency(column - 1, frequency)) {
            if (column >= 1 && column <= AxisCount()) ShowRangeError(column - 1);
            return FALSE;
        }
        UpdateSetButton();
        return TRUE;
    }
    if (id != IDC_PARAM_GRID) return TRUE;
    const int j = row - 1;
    // Lets only after columns through: column 3 gives 1 % 2 = 1, the before column 4 gives 0, and
    // the name column gives -1, since the remainder keeps the sign of the dividend.
    if (j < 0 || j >= m_after.GetSize() || (column - kFirstAxisColumn) % 2 != 1) return FALSE;
    CGridModel& grid = *Controls().Grid(IDC_PARAM_GRID);
    CString text = grid.GetItemText(row, column);
    if (!servoinfo::CheckServoCellText(m_after[j], text)) {
        ErrorBox(LoadText(framework::IDS_INVALID_INPUT));
        return FALSE;
    }
    grid.SetItemText(row, column, text);
    const bool changed = text != grid.GetItemText(row, column - 1);
    grid.SetItemFgColour(row, column, changed ? kChangedText : CLR_DEFAULT);
    m_bChanged = true;
    EnableControl(IDC_APPLY, TRUE);
    return TRUE;
}

// Writes the parameters whose source differs from a reference: Restore writes m_before where
// m_after differs, and Apply writes m_after where m_work differs. Before an apply the caller must
// therefore fill m_work with the values to compare against. A parameter that differs on one axis
// is written for all its axes.
bool CParamSetDlg::WriteParams(WriteMode mode) {
    // Each write checked (the NC waited for when it does not answer); a way
    // back tries every parameter, an apply ends at the first that does not
    // take, and each write it leaves untried is told as not written.
    bool all = true;
    m_strUnconverted.Empty();
    for (int j = 0; j < kRelatedCount; ++j) {
        const CServoParam& from = mode == WriteMode::Restore ? m_before[j] : m_after[j];
        const CServoParam& other = mode == WriteMode::Restore ? m_after[j] : m_work[j];
        if (!(from != other)) continue;
        for (int a = 0; a < from.GetSize(); ++a) {
            int system = 0;
            int axis = 0;
            // Without a system and axis there is no place to write to, so the cell is collected as
            // text for WriteFailed to show. In an apply this also stops the writes that follow.
            if (framework::Kvtif().ConvertSerialAxisToSystemAxis(a, &system, &axis) != 0) {
                all = false;
                m_strUnconverted += "\n" + ParamCellName(j, a, from[a]);
                continue;
            }
            const framework::ParameterPlace place = framework::ServoParameter(system, axis, kRelatedNames[j]);
            if (!all && mode != WriteMode::Restore) {
                framework::ReportNotTaken(place, from[a]);
            } else if (!framework::CheckedWrite(place, from[a], framework::CParameterRestore::When::Always)) {
                all = false;
            }
        }
    }
    return all;
}

// Belongs directly after a failed WriteParams, with the restore object that was alive during it.
// Some writes may have taken before the failure, so the after values are read back from the NC and
// Restore is enabled all the same.
void CParamSetDlg::WriteFailed(framework::CParameterRestore& writes) {
    ErrorBox(LoadText(framework::IDS_NC_WRITE_FAILED) + m_strUnconverted);
    writes.Report();
    RereadAfter();
    RefreshAfterCells();
    EnableControl(IDC_RESTORE, TRUE);
}

// Every cell is read into a local vector before anything changes, so one refused cell leaves
// m_frequencies, m_after and the NC as they were, and the focus goes to that cell.
void CParamSetDlg::OnSet() {
    std::vector<int> frequencies(m_frequencies.size(), 0);
    for (int a = 0; a < AxisCount(); ++a) {
        if (!ReadFrequency(a, frequencies[static_cast<std::size_t>(a)])) {
            ShowRangeError(a);
            Controls().Grid(IDC_AXIS_GRID)->SetFocusCell(1, 1 + a);
            GotoDlgCtrl(IDC_AXIS_GRID);
            return;
        }
    }
    m_frequencies = frequencies;
    std::vector<int> full;
    // Edits m_after in place. An axis with no free notch only causes a warning; the other axes are
    // still written.
    AssignNotchFilters(m_before, m_after, m_frequencies, m_settings, full);
    for (int a : full) {
        CString text;
        text.Format(LoadText(IDS_FILTERS_IN_USE).GetString(), m_axes[a].m_strName.GetString());
        AfxMessageBox(text, MB_ICONWARNING);
    }
    CWaitCursor wait;
    // Taking m_before as the reference makes WriteParams write every parameter that differs from
    // the opening values, including one already changed by an earlier set or apply.
    m_work.Copy(m_before);
    // Created before WriteParams and kept until the end of the method, because WriteFailed reports
    // from it.
    framework::CParameterRestore writes(framework::CParameterRestore::Purpose::Write);
    if (!WriteParams(WriteMode::Apply)) {
        WriteFailed(writes);
        return;
    }
    RereadAfter();
    RefreshAfterCells();
    EnableControl(IDC_RESTORE, TRUE);
}

// Goes back to the values OnInitDialog loaded into m_before. m_after follows the NC through
// RereadAfter, so a parameter that is already back at its before value is skipped.
void CParamSetDlg::OnRestore() {
    if (!Confirmed(framework::IDS_CONFIRM_RESTORE)) return;
    CWaitCursor wait;
    framework::CParameterRestore writes;
    if (!WriteParams(WriteMode::Restore)) {
        WriteFailed(writes);
        return;
    }
    RereadAfter();
    RefreshAfterCells();
    // The refresh has replaced all edited cells, so nothing is left to apply or to ask about on
    // closing.
    EnableControl(IDC_APPLY, FALSE);
    m_bChanged = false;
}

void CParamSetDlg::OnApply() {
    if (!Confirmed(framework::IDS_CONFIRM_APPLY)) return;
    // Has to come before the loop that parses the cells into m_after. Copied afterwards, m_work
    // would equal m_after, and WriteParams would find no difference and write nothing.
    m_work.Copy(m_after);
    CWaitCursor wait;
    const CGridModel& grid = *Controls().Grid(IDC_PARAM_GRID);
    for (int j = 0; j < kRelatedCount; ++j) {
        for (int a = 0; a < AxisCount(); ++a) {
            // Relies on OnGridEndEdit having checked each edited text; the cells are not checked
            // again here.
            m_after[j][a] = servoinfo::ParseServoValue(grid.GetItemText(1 + j, AfterColumn(a)), m_after[j].m_nAttribute);
        }
    }
    framework::CParameterRestore writes(framework::CParameterRestore::Purpose::Write);
    if (!WriteParams(WriteMode::Apply)) {
        WriteFailed(writes);
        return;
    }
    RereadAfter();
    RefreshAfterCells();
    EnableControl(IDC_APPLY, FALSE);
    EnableControl(IDC_RESTORE, TRUE);
    m_bChanged = false;
}

void CParamSetDlg::OnClicked(UINT id) {
    switch (id) {
    case IDC_GET: OnGet(); break;
    case IDC_SET: OnSet(); break;
    case IDC_RESTORE: OnRestore(); break;
    case IDC_APPLY: OnApply(); break;
    case IDC_CLOSE: OnCancel(); break;
    default: CDialogLogic::OnClicked(id); break;
    }
}

// The close button arrives here too, through OnClicked. Only edits in the parameter grid set
// m_bChanged, so a frequency that was typed but not set is dropped without a question.
void CParamSetDlg::OnCancel() {
    if (m_bChanged && !Confirmed(servoinfo::IDS_ASK_DISCARD)) return;
    CDialogLogic::OnCancel();
}

// Passes Enter on only when an edit or button control has the focus. Anywhere else, such as on a
// grid or with no control focused, the key is swallowed before the dialog's own handling sees it.
BOOL CParamSetDlg::PreTranslateMessage(MSG* pMsg) {
    if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_RETURN) {
        const platform::uikit::Control* focused = Controls().Find(GetFocus());
        const bool passes = focused != nullptr &&
                            (focused->spec.kind == Kind::Edit || focused->spec.kind == Kind::Button);
        if (!passes) return TRUE;
    }
    return CDialogLogic::PreTranslateMessage(pMsg);
}

}  // namespace firstnotch
