// plugins/valueboard/param_set_dlg.cpp
#include "plugins/valueboard/param_set_dlg.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "platform/message_box.h"
#include "platform/uikit/file_dialog.h"
#include "platform/uikit/grid_model.h"
#include "platform/uikit/wait_cursor.h"
#include "plugin_framework/kvtif.h"
#include "plugin_framework/nc_info.h"
#include "plugin_framework/parameter_restore.h"
#include "plugin_framework/servo_param_names.h"
#include "plugin_framework/strings.h"
#include "plugin_libs/servo_info/servo_value_text.h"
#include "plugins/valueboard/strings.h"

namespace valueboard {

namespace {

using framework::CServoParam;
using framework::CServoParamAry;
using framework::LoadText;
using platform::uikit::Kind;
using platform::uikit::MenuItem;

// Runs the parameter dialog: a grid with a row per servo parameter and a column per axis, filled
// from a CSV file or the NC, edited in place, then saved or written to the NC. FillGrid keeps
// copies of what it shows in m_axes and m_params; edits change only the grid text, and ReadGrid
// joins that text with the kept names and limits. Grid row p + 1 must therefore stay entry p of
// m_params. m_strFileName tells where the content came from, and m_bChanged whether closing asks
// first.
constexpr UINT ID_PRINT = 57607;
constexpr UINT kFileLabel = 1000;

constexpr int kValueColumn = 2;        // the first axis column
constexpr int kNumberWidth = 50;
constexpr int kColumnWidth = 60;
// LoadNcParams asks for no parameter number above this, whatever count the NC reports.
constexpr int kMaxServoParams = 128;
// Room for a text that an NC call fills in. The buffers start zeroed, so one left untouched reads
// as empty.
constexpr int kTextRoom = 32;

// Parameter numbers the grid never shows.
bool Hidden(int number) { return (number >= 66 && number <= 72) || (number >= 77 && number <= 80); }

void ErrorBox(UINT id) { AfxMessageBox(LoadText(id), MB_ICONERROR); }
// The error with a line that says what it concerns; the error alone when
// there is nothing to say.
void ErrorBox(UINT id, const CString& detail) {
    AfxMessageBox(detail.IsEmpty() ? LoadText(id) : LoadText(id) + "\n" + detail, MB_ICONERROR);
}
bool Asked(UINT id) { return AfxMessageBox(LoadText(id), MB_YESNO | MB_ICONQUESTION) == IDYES; }

// A menu text: the menu takes CP932.
std::string Cp932(const char8_t* text) { return CString(text).str(); }

// Gives -1 when the NC does not answer and 0 when the text is no number, so callers test for a
// count above 0.
int NcAxisCount() {
    char text[kTextRoom] = {};
    if (framework::Kvtif().NcGetInformation("AXISNUM", text, 0) != 0) return -1;
    return std::atoi(text);
}

}  // namespace

CParamSetDlg::CParamSetDlg(CDialogLogic* pParentWnd) : CDialogLogic(IDD_PARAM_SET, pParentWnd) {
    AddControls({{kFileLabel, Kind::Label, LoadText(IDS_FILE_LABEL).GetString(), 0, 0},
                 {IDC_FILE_NAME, Kind::Edit, "", 0, 1, 3, platform::uikit::kStyleReadOnly},
                 {IDC_PARAM_GRID, Kind::Grid, "", 1, 0, 4},
                 {IDC_DESCRIPTION, Kind::Label, "", 2, 0, 4},
                 {IDC_NOTE, Kind::Label, LoadText(IDS_NOTE).GetString(), 3, 0, 4}});
    Menu().AddPopup(MenuItem(Cp932(u8"ﾌｧｲﾙ(&F)"), {MenuItem(ID_FILE_OPEN, Cp932(u8"開く(&O)...")),
                                                  MenuItem(ID_FILE_SAVE, Cp932(u8"上書き保存(&S)")),
                                                  MenuItem(ID_FILE_SAVE_AS, Cp932(u8"名前を付けて保存(&A)...")),
                                                  MenuItem::separator(),
                                                  MenuItem(ID_PRINT, Cp932(u8"印刷(&P)...")),
                                                  MenuItem(ID_PRINTER_SETUP, Cp932(u8"ﾌﾟﾘﾝﾀの設定(&R)...")),
                                                  MenuItem::separator(),
                                                  MenuItem(ID_RECENT_FILES, Cp932(u8"最近使ったﾌｧｲﾙ")),
                                                  MenuItem::separator(),
                                                  MenuItem(ID_CLOSE, Cp932(u8"閉じる(&X)"))}));
    Menu().AddPopup(MenuItem(Cp932(u8"NC(&N)"), {MenuItem(ID_READ_FROM_NC, Cp932(u8"NCから読込み(&R)")),
                                                MenuItem(ID_WRITE_TO_NC, Cp932(u8"NCへ書込み(&W)")),
                                                MenuItem::separator(),
                                                MenuItem(ID_STANDARD_PARAMS, Cp932(u8"標準ﾊﾟﾗﾒｰﾀ(&D)"))}));
    // Items without an action stay grey.
    for (UINT id : {ID_PRINT, ID_PRINTER_SETUP, ID_RECENT_FILES, ID_STANDARD_PARAMS}) Menu().EnableItem(id, false);
    Menu().SetAccelerators({{'O', platform::uikit::kModControl, ID_FILE_OPEN},
                            {'S', platform::uikit::kModControl, ID_FILE_SAVE}});
}

BOOL CParamSetDlg::OnInitDialog() {
    CDialogLogic::OnInitDialog();
    SetWindowText(LoadText(framework::IDS_PLUGIN_NAME));
    return TRUE;
}

void CParamSetDlg::OnClicked(UINT id) {
    switch (id) {
    case ID_FILE_OPEN: OnFileOpen(); break;
    case ID_FILE_SAVE: OnFileSave(); break;
    case ID_FILE_SAVE_AS: OnFileSaveAs(); break;
    case ID_READ_FROM_NC: OnReadFromNc(); break;
    case ID_WRITE_TO_NC: OnWriteToNc(); break;
    case ID_CLOSE: OnCancel(); break;
    default: CDialogLogic::OnClicked(id); break;
    }
}

// Asks only while there are unsaved changes; an answer other than OK leaves the dialog open. The
// menu's close entry comes through here as well.
void CParamSetDlg::OnCancel() {
    if (m_bChanged && AfxMessageBox(LoadText(servoinfo::IDS_ASK_DISCARD), MB_OKCANCEL | MB_ICONQUESTION) != IDOK)
        return;
    CDialogLogic::OnCancel();
}

// The member and the shown field change together here, so the dialog shows the name that Save will
// go by.
void CParamSetDlg::SetFileName(const CString& name) {
    m_strFileName = name;
    SetDlgItemText(IDC_FILE_NAME, name);
}

// Rebuilds the grid from nothing. Parameter p goes to row 1 + p and axis a to column 2 + a, so the
// third parameter's value for the first axis stands in row 3, column 2.
void CParamSetDlg::FillGrid(const servoinfo::CServoInfoAry& axes, const CServoParamAry& params) {
    CGridModel& grid = *Controls().Grid(IDC_PARAM_GRID);
    const int axisCount = static_cast<int>(axes.GetSize());
    grid.DeleteAllItems();
    grid.SetRowCount(1 + static_cast<int>(params.GetSize()));
    grid.SetColumnCount(kValueColumn + axisCount);
    grid.SetFixedRowCount(1);
    grid.SetFixedColumnCount(kValueColumn);
    grid.SetItemText(0, 0, LoadText(framework::IDS_NUMBER_COLUMN));
    grid.SetColumnWidth(0, kNumberWidth);
    grid.SetItemText(0, 1, LoadText(framework::IDS_ABBREVIATION_COLUMN));
    grid.SetColumnWidth(1, kColumnWidth);
    for (int a = 0; a < axisCount; ++a) {
        CString header;
        header.Format(LoadText(IDS_AXIS_COLUMN).GetString(), axes[a].m_strName.GetString());
        grid.SetItemText(0, kValueColumn + a, header);
        grid.SetColumnWidth(kValueColumn + a, kColumnWidth);
    }
    for (INT_PTR p = 0; p < params.GetSize(); ++p) {
        const CServoParam& param = params[p];
        const int row = 1 + static_cast<int>(p);
        CString number;
        number.Format(LoadText(servoinfo::IDS_PARAM_NUMBER).GetString(), param.m_nNumber);
        grid.SetItemText(row, 0, number);
        // The shown name can carry a mark for the attribute, so code that takes a name from the
        // grid must unmark it before a lookup.
        grid.SetItemText(row, 1, servoinfo::MarkedServoName(param.m_strName, param.m_nAttribute));
        for (int a = 0; a < axisCount; ++a) {
            // A parameter with fewer values than there are axes shows 0 for the rest.
            const int value = a < param.GetSize() ? param[a] : 0;
            grid.SetItemText(row, kValueColumn + a, servoinfo::FormatServoValue(value, param.m_nAttribute));
        }
    }
    // Kept for what the grid text does not hold, such as attributes and limits. ReadGrid,
    // OnGridEndEdit and CellName rely on these copies matching the rows just filled.
    m_axes.Copy(axes);
    m_params.Copy(params);
}

// Takes the values from the grid text, so edits are included, and everything else about a
// parameter from m_params by position.
void CParamSetDlg::ReadGrid(CServoParamAry& params) const {
    const CGridModel& grid = *Controls().Grid(IDC_PARAM_GRID);
    params.RemoveAll();
    const int rows = grid.GetRowCount() - 1;
    const int axisCount = grid.GetColumnCount() - kValueColumn;
    for (int p = 0; p < rows && p < m_params.GetSize(); ++p) {
        CServoParam param;
        const CServoParam& shown = m_params[p];
        param.m_nNumber = shown.m_nNumber;
        param.m_strName = shown.m_strName;
        param.m_nAttribute = shown.m_nAttribute;
        param.m_nLimit1 = shown.m_nLimit1;
        param.m_nLimit2 = shown.m_nLimit2;
        param.SetSize(axisCount);
        for (int a = 0; a < axisCount; ++a) {
            param[a] = servoinfo::ParseServoValue(grid.GetItemText(1 + p, kValueColumn + a), param.m_nAttribute);
        }
        params.Add(param);
    }
}

// The header row and the two leading columns do not count: without a parameter row or an axis
// column there is nothing to save or write.
bool CParamSetDlg::GridEmpty() const {
    const CGridModel* grid = Controls().Grid(IDC_PARAM_GRID);
    return grid == nullptr || grid->GetRowCount() <= 1 || grid->GetColumnCount() <= kValueColumn;
}

BOOL CParamSetDlg::OnGridEndEdit(UINT id, int row, int column) {
    if (id != IDC_PARAM_GRID) return TRUE;
    CGridModel& grid = *Controls().Grid(IDC_PARAM_GRID);
    const CString name = servoinfo::UnmarkedServoName(grid.GetItemText(row, 1));
    const int index = m_params.FindByName(name);
    CString text = grid.GetItemText(row, column);
    // The index is tested first, because a name that is not found gives a negative one that must
    // not reach m_params.
    if (index < 0 || !servoinfo::CheckServoCellText(m_params[index], text)) {
        // Named as the write names a refused cell, with the text typed; the
        // cell keeps the value it had.
        ErrorBox(framework::IDS_INVALID_INPUT, CellName(row, column));
        return FALSE;
    }
    grid.SetItemText(row, column, text);
    m_bChanged = true;
    return TRUE;
}

// Shows the description of the parameter in the focused row. Text id 0 stands for none and clears
// the line, so an old description does not stay beside another row.
void CParamSetDlg::OnGridSelChanged(UINT id) {
    if (id != IDC_PARAM_GRID) return;
    const CGridModel& grid = *Controls().Grid(IDC_PARAM_GRID);
    const CString name = servoinfo::UnmarkedServoName(grid.GetItemText(grid.GetFocusRow(), 1));
    const UINT text = name.IsEmpty() ? 0 : framework::GetServoParamStringId(name);
    SetDlgItemText(IDC_DESCRIPTION, text != 0 ? LoadText(text).GetString() : "");
}

// Replaces the axes by the NC's, drops the parameters whose names the NC does not know and gives
// the others the NC's numbers. On false the axes are untouched, but params may already be shorter,
// so the caller passes a copy.
bool CParamSetDlg::TakeAxesFromNc(servoinfo::CServoInfoAry& axes, CServoParamAry& params) {
    const int count = NcAxisCount();
    if (count <= 0) return false;
    servoinfo::CServoInfoAry ncAxes;
    ncAxes.SetSize(count);
    for (int a = 0; a < count; ++a) {
        if (framework::Kvtif().GetAxisDisplayName(a, ncAxes[a].m_strName) != 0) return false;
    }
    // Runs from the back, since RemoveAt moves the later entries down: after entry 3 goes, entries
    // 2, 1 and 0 are still where the loop expects them.
    for (INT_PTR p = params.GetSize(); p-- > 0;) {
        int number = 0;
        if (params[p].m_strName.IsEmpty() ||
            framework::Kvtif().ParameterNameToNum(0, 0, 0, params[p].m_strName, &number) != 0) {
            params.RemoveAt(p);
        } else {
            params[p].m_nNumber = number;
        }
    }
    if (params.IsEmpty()) return false;
    axes.Copy(ncAxes);
    return true;
}

// Only appends, so values from the file stay. With two axes in the file and four on the NC, axes 2
// and 3, counted from 0, are read from the NC. One failed read gives up, as a made-up value could
// later be written.
bool CParamSetDlg::PadWithNcValues(CServoParamAry& params, int axisCount) {
    for (INT_PTR p = 0; p < params.GetSize(); ++p) {
        CServoParam& param = params[p];
        for (int a = static_cast<int>(param.GetSize()); a < axisCount; ++a) {
            int system = 0;
            int axis = 0;
            int value = 0;
            if (framework::Kvtif().ConvertSerialAxisToSystemAxis(a, &system, &axis) != 0 ||
                framework::Kvtif().ServoGetParameter(system, axis, param.m_strName, &value) != 0) {
                return false;
            }
            param.Add(value);
        }
    }
    return true;
}

void CParamSetDlg::OnFileOpen() {
    // kFromNc is a marker and not a path, so the dialog then starts without a proposed name.
    CString path = m_strFileName == kFromNc ? CString() : m_strFileName;
    if (!AskFileName(true, path)) return;
    CWaitCursor wait;
    servoinfo::CServoInfoAry axes;
    CServoParamAry params;
    CString why;
    // Read into local arrays, so a refused file leaves the grid, its name and the changed flag as
    // they were.
    if (!ReadCsvFile(path, axes, params, &why)) {
        ErrorBox(framework::IDS_FILE_READ_FAILED, why);
        return;
    }
    if (Asked(IDS_ASK_TAKE_AXES)) {
        servoinfo::CServoInfoAry ncAxes;
        CServoParamAry known;
        // Works on a copy: when the axes cannot be taken from the NC, params still holds the whole
        // file and is shown below with its own axes.
        known.Copy(params);
        if (TakeAxesFromNc(ncAxes, known)) {
            // An axis the file lacks shows what the NC holds, so that a
            // write leaves it as it is.
            if (!PadWithNcValues(known, static_cast<int>(ncAxes.GetSize()))) {
                ErrorBox(framework::IDS_NC_READ_FAILED);
                return;
            }
            FillGrid(ncAxes, known);
            // The grid is no longer the file's: Save asks for a name.
            SetFileName(CString());
            // The grid now mixes the file with NC data and matches no saved file, so closing must
            // ask.
            m_bChanged = true;
            return;
        }
    }
    if (params.IsEmpty()) {
        ErrorBox(framework::IDS_FILE_READ_FAILED);
        return;
    }
    FillGrid(axes, params);
    SetFileName(path);
    m_bChanged = false;
}

bool CParamSetDlg::AskFileName(bool open, CString& path) {
    // A prompt that has been set replaces the dialog altogether, and its answer is passed on as it
    // is.
    if (m_prompt) return m_prompt(open, path);
    // The process's current folder is the same after the dialog as before.
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::current_path(error);
    CFileDialog dialog(open ? TRUE : FALSE, LoadText(IDS_CSV_EXTENSION), path,
                       platform::uikit::kOfnHideReadOnly | platform::uikit::kOfnOverwritePrompt,
                       LoadText(IDS_CSV_FILTER), this);
    const bool chosen = dialog.DoModal() == IDOK;
    // Skipped when the folder could not be read before the dialog, since there is then nothing to
    // go back to. The error code form keeps a failure from throwing.
    if (!error) std::filesystem::current_path(folder, error);
    if (chosen) path = dialog.GetPathName();
    return chosen;
}

// Writes what the grid shows now, with the axes of the last fill. The changed flag falls only
// after a successful write, so closing still asks after a failed one.
bool CParamSetDlg::SaveTo(const CString& path) {
    CWaitCursor wait;
    CServoParamAry params;
    ReadGrid(params);
    if (!WriteCsvFile(path, m_axes, params)) {
        ErrorBox(framework::IDS_FILE_SAVE_FAILED);
        return false;
    }
    m_bChanged = false;
    return true;
}

void CParamSetDlg::OnFileSave() {
    if (m_strFileName.IsEmpty() || m_strFileName == kFromNc) {
        OnFileSaveAs();
        return;
    }
    SaveTo(m_strFileName);
}

void CParamSetDlg::OnFileSaveAs() {
    if (GridEmpty()) {
        ErrorBox(framework::IDS_NOTHING_TO_SAVE);
        return;
    }
    // Without a real file name the dialog proposes the pattern text instead.
    CString path =
        m_strFileName.IsEmpty() || m_strFileName == kFromNc ? LoadText(IDS_CSV_PATTERN) : m_strFileName;
    if (!AskFileName(false, path)) return;
    // The new name is taken only once the file is written; after a failure Save still goes to the
    // earlier one.
    if (SaveTo(path)) SetFileName(path);
}

// Decides whether reading from the NC may go on, showing the error itself when not. Controller
// type 1 passes at once; type 0 needs either the support flag or the tuning switch.
bool CParamSetDlg::CheckNcTuningFunction() {
    int type = -1;
    if (framework::GetNcControllerType(type) != 0) {
        ErrorBox(servoinfo::IDS_NC_TYPE_NOT_FOUND);
        return false;
    }
    if (type == 1) return true;
    if (type != 0) {
        ErrorBox(servoinfo::IDS_NC_TYPE_NOT_FOUND);
        return true;
    }
    int supported = 0;
    framework::Kvtif().CheckNcStatusForKVTFunction(0, &supported);
    // Only bit 0 counts: 3 passes, while 2 goes on to the switch. The value starts at 0, so an
    // answer that never came counts as not supported.
    if ((supported & 1) != 0) return true;
    char kvt[kTextRoom] = {};
    if (framework::Kvtif().NcGetInformation("KVT", kvt, 0) != 0) {
        ErrorBox(framework::IDS_NC_READ_FAILED);
        return false;
    }
    if (kvt[0] == 0) {  // the switch is one byte
        ErrorBox(framework::IDS_ENABLE_TUNING);
        return false;
    }
    return true;
}

// Turns the numbers from 1 up to the NC's count into names, leaves out hidden and nameless ones,
// and loads the values by name. One number whose name cannot be read fails the whole load.
bool CParamSetDlg::LoadNcParams(CServoParamAry& params) {
    int count = 0;
    if (framework::Kvtif().ServoGetNumber(0, 0, &count) != 0) return false;
    if (count > kMaxServoParams) count = kMaxServoParams;
    CStringArray names;
    for (int number = 1; number <= count; ++number) {
        char name[kTextRoom] = {};
        if (framework::Kvtif().ParameterNumToName(0, 0, 0, number, name) != 0) return false;
        if (Hidden(number) || name[0] == '\0') continue;
        names.Add(name);
    }
    return params.LoadFromNc(names) == 1;
}

void CParamSetDlg::OnReadFromNc() {
    if (!Asked(IDS_ASK_READ)) return;
    if (NcAxisCount() <= 0) {
        ErrorBox(framework::IDS_NC_READ_FAILED);
        return;
    }
    if (!CheckNcTuningFunction()) return;
    int count = 0;
    if (framework::Kvtif().ServoGetNumber(0, 0, &count) != 0) return;
    CWaitCursor wait;
    servoinfo::CServoInfoAry axes;
    CServoParamAry params;
    // Both loads must succeed before the grid is touched, so a broken link leaves the earlier
    // content on screen.
    if (!LoadNcParams(params) || !axes.LoadFromNc()) {
        ErrorBox(framework::IDS_NC_READ_FAILED);
        return;
    }
    FillGrid(axes, params);
    // The marker in place of a path makes a later Save ask for a file name.
    SetFileName(kFromNc);
    m_bChanged = false;
}

// Builds the text that names a cell in an error: number, unmarked name, axis and the value now
// shown. It takes grid positions, so a caller with a parameter and axis index adds the header row
// and the leading columns. A column outside the axes gets an empty axis name.
CString CParamSetDlg::CellName(int row, int column) const {
    const CGridModel& grid = *Controls().Grid(IDC_PARAM_GRID);
    const int axis = column - kValueColumn;
    CString name;
    name.Format(LoadText(IDS_REFUSED_CELL).GetString(), grid.GetItemText(row, 0).GetString(),
                servoinfo::UnmarkedServoName(grid.GetItemText(row, 1)).GetString(),
                axis >= 0 && axis < m_axes.GetSize() ? m_axes[axis].m_strName.GetString() : "",
                grid.GetItemText(row, column).GetString());
    return name;
}

// Finds the first cell that differs from the NC and is not allowed. The position is set only on
// true and counts as the grid does: entry 4, axis 1 gives row 5, column 3.
bool CParamSetDlg::FindRefusedCell(const CServoParamAry& params, const CServoParamAry& nc, int& row,
                                   int& column) {
    for (INT_PTR p = 0; p < params.GetSize(); ++p) {
        const CServoParam& param = params[p];
        const int index = nc.FindByName(param.m_strName);
        if (index < 0) continue;
        for (INT_PTR a = 0; a < param.GetSize(); ++a) {
            // An unchanged value passes even outside the limits, as it will not be written;
            // otherwise it would block the changes to other cells.
            if (param[a] == nc[index][a]) continue;
            if (!servoinfo::ServoValueAllowed(param[a], param.m_nAttribute, param.m_nLimit1, param.m_nLimit2)) {
                row = 1 + static_cast<int>(p);
                column = kValueColumn + static_cast<int>(a);
                return true;
            }
        }
    }
    return false;
}

void CParamSetDlg::OnWriteToNc() {
    if (GridEmpty()) {
        ErrorBox(framework::IDS_NOTHING_TO_SAVE);
        return;
    }
    if (!Asked(IDS_ASK_WRITE)) return;
    CWaitCursor wait;
    CServoParamAry grid;
    ReadGrid(grid);
    CServoParamAry nc;
    // The NC is read afresh, so the cells are compared with what it holds now and not with what it
    // held when the grid was filled.
    if (!LoadNcParams(nc)) {
        ErrorBox(framework::IDS_NC_LINK_FAILED);
        return;
    }
    const INT_PTR gridAxes = grid.IsEmpty() ? 0 : grid[0].GetSize();
    // Later steps index the NC's values by the grid's axes, so the NC must have at least as many.
    // Fewer axes in the grid are fine; the others are left alone.
    if (nc.IsEmpty() || nc[0].GetSize() < gridAxes) {
        ErrorBox(framework::IDS_NC_WRITE_FAILED);
        return;
    }
    // What will be written: the cells that differ from the NC, each checked
    // with the NC's limits before anything is written.
    CServoParamAry changes;
    // One entry per grid row, also for a parameter the NC does not know, so that an index here
    // still leads to its row in the grid. Such an entry keeps no values, and nothing is checked or
    // written for it.
    changes.SetSize(grid.GetSize());
    for (INT_PTR p = 0; p < grid.GetSize(); ++p) {
        const int index = nc.FindByName(grid[p].m_strName);
        CServoParam& change = changes[p];
        change.m_strName = grid[p].m_strName;
        if (index < 0) continue;
        // Attribute and limits come from the NC and replace those in the grid's copy, which can be
        // defaults from a file read without the NC.
        change.m_nAttribute = nc[index].m_nAttribute;
        change.m_nLimit1 = nc[index].m_nLimit1;
        change.m_nLimit2 = nc[index].m_nLimit2;
        change.SetSize(gridAxes);
        for (INT_PTR a = 0; a < gridAxes; ++a) change[a] = grid[p][a];
    }
    int refusedRow = 0;
    int refusedColumn = 0;
    if (FindRefusedCell(changes, nc, refusedRow, refusedColumn)) {
        ErrorBox(framework::IDS_INVALID_INPUT, CellName(refusedRow, refusedColumn));
        // Nothing has been written at this point; the focus goes to the refused cell so that it
        // can be corrected.
        Controls().Grid(IDC_PARAM_GRID)->SetFocusCell(refusedRow, refusedColumn);
        GotoDlgCtrl(IDC_PARAM_GRID);
        return;
    }
    // Each write checked; after the first that does not take nothing more is
    // written, and the box names every cell that stands apart from the grid:
    // the one that failed and each one not tried after it.
    // A cell whose axis does not convert is not written either: the error
    // names it, as the NC cannot be asked what it holds there.
    framework::CParameterRestore written(framework::CParameterRestore::Purpose::Write);
    bool failed = false;
    CString unconverted;
    for (INT_PTR p = 0; p < changes.GetSize(); ++p) {
        const int index = nc.FindByName(changes[p].m_strName);
        if (index < 0) continue;
        for (INT_PTR a = 0; a < changes[p].GetSize(); ++a) {
            // Only differences are written: where the NC holds 40, a cell with 40 is passed over
            // and one with 41 is written.
            if (changes[p][a] == nc[index][a]) continue;
            int system = 0;
            int axis = 0;
            if (framework::Kvtif().ConvertSerialAxisToSystemAxis(static_cast<int>(a), &system, &axis) != 0) {
                failed = true;
                if (!unconverted.IsEmpty()) unconverted += "\n";
                unconverted += CellName(1 + static_cast<int>(p), kValueColumn + static_cast<int>(a));
                continue;
            }
            const framework::ParameterPlace place = framework::ServoParameter(system, axis, changes[p].m_strName);
            // Failed stays set once it is set. If the second of three changed cells fails, the
            // first stands on the NC and the third is only recorded with the value it should have
            // had.
            if (failed) {
                written.NotTaken(place, changes[p][a]);
            } else if (!written.Write(place, changes[p][a])) {
                failed = true;
            }
        }
    }
    if (failed) {
        // Names the cells whose axis did not convert, one per line, or shows the error alone when
        // there are none. The report after it covers the cells that have a place on the NC.
        ErrorBox(framework::IDS_NC_WRITE_FAILED, unconverted);
        written.Report();
        return;
    }
    // Reached when each write took, and also when no cell differed. After a failure the flag keeps
    // its value.
    m_bChanged = false;
}

}  // namespace valueboard
