// plugins/speedgain/axis_page.cpp
#include <cstdlib>

#include "platform/message_box.h"
#include "platform/uikit/grid_model.h"
#include "platform/window.h"
#include "plugin_framework/kvtif.h"
#include "plugin_framework/nc_info.h"
#include "plugin_framework/strings.h"
#include "plugin_libs/freq_response/engine_log.h"
#include "plugins/speedgain/frame.h"
#include "plugins/speedgain/strings.h"
#include "plugins/speedgain/wizard.h"

namespace speedgain {
namespace {

using freqrsps::Utf8;

using framework::Kvtif;
using framework::LoadText;
using platform::uikit::Kind;

// Also the distance between two runs of string ids: IDS_AXIS_HEADER + 0 to 2 hold the header texts
// and + 3 to 5 the column widths, so a new column shifts the width ids too.
constexpr int kAxisColumns = 3;
constexpr int kItemRoom = 32;
// The entry preselected when a record's stored tuning level lies outside 0 to 7.
constexpr int kDefaultTuningLevel = 3;
// The timer ids tell WindowProc which message to show before it closes the dialog.
constexpr UINT kTimerNoAxis = 0;
constexpr UINT kTimerNoLevels = 1;
constexpr UINT kTimerDelayMs = 500;
// Returned from OnWizardNext to keep the sheet on this page, as property sheets take -1.
constexpr INT_PTR kStay = -1;
// The add/change dialog's labels, each a control of its own.
constexpr UINT IDC_AXIS_LABEL = 1030;
constexpr UINT IDC_LEVEL_LABEL = 1031;
constexpr UINT IDC_TUNING_LABEL = 1032;

// Levels 0 to 7 map to consecutive string ids. Any other level gives an empty text, so the grid
// cell stays blank instead of loading an unrelated string.
CString TuningLevelText(int level) {
    return level >= 0 && level < kTuningLevelCount ? LoadText(IDS_TUNING_LEVEL_FIRST + static_cast<UINT>(level))
                                                   : CString();
}

// A return of 0 from the query means success. A failed query, or a text without a leading number,
// counts as 0 axes.
int AxisCount() {
    char text[kItemRoom] = {};
    return Kvtif().NcGetInformation("AXISNUM", text, 0) == 0 ? std::atoi(text) : 0;
}

// The checks of a target the user chose; the message of the first that fails (0 for none).
// A failed query shows nothing more here (the amplifier check shows its own).
enum class Check { Passed, Failed, Shown };
// The order is amplifier link, tandem query, then the flags stored in the record, and the first
// failure ends it. A tandemFailure of 0 keeps a failed tandem query silent and returns Failed; any
// other id is shown and gives Shown. The callers here only compare with Passed.
Check CheckTarget(const framework::CAdjustInfo& record, int index, UINT tandemFailure) {
    if (framework::CheckAmpConnection(index, record.m_strName) != 0) return Check::Shown;
    int tandem = 0;
    // The return value only says whether the query worked; the answer itself arrives in tandem.
    if (framework::IsTandemAxis(AxisCount(), index, 1, tandem) != 0) {
        if (tandemFailure != 0) AfxMessageBox(LoadText(tandemFailure), MB_ICONINFORMATION);
        return tandemFailure != 0 ? Check::Shown : Check::Failed;
    }
    CString text;
    if (tandem == 1) {
        text.Format(LoadText(framework::IDS_SYNCHRONOUS_AXIS).GetString(), record.m_strName.GetString());
        AfxMessageBox(text, MB_ICONERROR);
        return Check::Shown;
    }
    // These are the two flags IsExcluded tests. BuildTable leaves such axes out of the grid, but
    // the dialog's axis list does not filter them, so they are turned down here. With both flags
    // set, the servo-off message wins.
    const UINT stored = record.m_anSetting2[0] == 1 ? IDS_SERVO_OFF
                        : record.m_nInterpolation == 1 ? IDS_DRIVE_UNSUPPORTED
                                                       : static_cast<UINT>(0);
    if (stored != 0) {
        text.Format(LoadText(stored).GetString(), record.m_strName.GetString());
        AfxMessageBox(text, MB_ICONINFORMATION);
        return Check::Shown;
    }
    return Check::Passed;
}

}  // namespace

CPage01::CPage01(CMainSheet& sheet) : CWizardBasePage(IDD_AXES, 0, IDS_TITLE_AXES, 0), m_Sheet(sheet) {
    AddControls({{IDC_GRID, Kind::Grid, "", 0, 0, 4},
                 {IDC_ADD, Kind::Button, u8"追加", 1, 0},
                 {IDC_CHANGE, Kind::Button, u8"変更", 1, 1},
                 {IDC_DELETE, Kind::Button, u8"削除", 1, 2},
                 {0, Kind::Group, u8"標準ﾊﾟﾗﾒｰﾀに戻してから調整", 2, 0},
                 {IDC_STANDARD_CHECK, Kind::Check, u8"有効(調整前に標準ﾊﾟﾗﾒｰﾀを設定する場合は有効にしてください)", 2, 1, 3}});
}

BOOL CPage01::OnSetActive() {
    const BOOL result = CWizardBasePage::OnSetActive();
    // Only the first activation ticks the box. m_nCheckSet then keeps the user's own choice when
    // the page is entered again.
    if (m_nCheckSet == 0) CheckDlgButton(IDC_STANDARD_CHECK, BST_CHECKED);
    m_nCheckSet = 1;
    BuildTable();
    return result;
}

// Collects the indices of the selected targets in m_Rows, then fills grid row r + 1 from
// m_Rows[r], row 0 being the header. With targets 0 and 2 selected and 1 free, m_Rows is {0, 2},
// addable is 1 and grid row 2 shows target 2.
void CPage01::BuildTable() {
    freqrsps::LogCall(Utf8(u8"調整軸選択ページの表作成"));
    const freqrsps::CAdjustInfoAryFreq& targets = m_Sheet.Frame().m_Targets;
    m_Rows.clear();
    int addable = 0;
    for (int i = 0; i < targets.GetSize(); ++i) {
        // Excluded axes count neither as rows nor as addable, so the add button stays disabled
        // when only such axes are left.
        if (IsExcluded(targets[i])) continue;
        if (targets[i].m_nSelected == 1) {
            m_Rows.push_back(i);
        } else {
            ++addable;
        }
    }
    CGridModel* grid = Controls().Grid(IDC_GRID);
    if (grid != nullptr) {
        grid->DeleteAllItems();
        grid->SetColumnCount(kAxisColumns);
        grid->SetRowCount(1 + static_cast<int>(m_Rows.size()));
        grid->SetFixedRowCount(1);
        grid->SetFixedColumnCount(1);
        for (int c = 0; c < kAxisColumns; ++c) {
            grid->SetItemText(0, c, LoadText(IDS_AXIS_HEADER + static_cast<UINT>(c)));
            // The widths are kept as number texts in the string table, directly after the header
            // texts.
            grid->SetColumnWidth(c, std::atoi(LoadText(IDS_AXIS_HEADER + kAxisColumns + static_cast<UINT>(c))));
        }
        for (std::size_t r = 0; r < m_Rows.size(); ++r) {
            const framework::CAdjustInfo& record = targets[m_Rows[r]];
            const int row = static_cast<int>(r) + 1;
            const CString level = m_Sheet.Frame().ReadMsigLevelName(MsigLevel(record));
            const CString tuning = TuningLevelText(TuningLevel(record));
            grid->SetItemText(row, 0, record.m_strName);
            grid->SetItemText(row, 1, level);
            grid->SetItemText(row, 2, tuning);
            grid->SetItemReadOnly(row, 1, true);
            grid->SetItemReadOnly(row, 2, true);
            freqrsps::LogResult(freqrsps::kLogInfo, "%s %s %s", freqrsps::ToUtf8(record.m_strName).c_str(),
                                freqrsps::ToUtf8(level).c_str(), freqrsps::ToUtf8(tuning).c_str());
        }
        // Puts the focus on the first data row, so that change and delete have a record to act on
        // before the user clicks anywhere.
        if (!m_Rows.empty()) grid->SetFocusCell(1, 1);
    }
    EnableControl(IDC_ADD, addable > 0);
    EnableControl(IDC_CHANGE, !m_Rows.empty());
    EnableControl(IDC_DELETE, !m_Rows.empty());
    // Without a selected axis both wizard buttons are off, so the run cannot be started with
    // nothing to tune.
    m_Sheet.SetWizardButtons(m_Rows.empty() ? 0 : PSWIZB_BACK | PSWIZB_NEXT);
    freqrsps::LogEnd();
}

// Finds the target by the name in column 0 of the focused row rather than through m_Rows, so the
// names in the grid must match those in the records. Gives -1 when there is no grid or the focus
// is on the header row or nowhere.
int CPage01::FocusRecord() const {
    const CGridModel* grid = Controls().Grid(IDC_GRID);
    if (grid == nullptr || grid->GetFocusRow() < 1) return -1;
    return m_Sheet.Frame().m_Targets.FindByName(grid->GetItemText(grid->GetFocusRow(), 0));
}

void CPage01::OnClicked(UINT id) {
    if (id == IDC_ADD) {
        // Index -1 opens the dialog in add mode. Only OK rebuilds the table, since cancelling
        // leaves the records untouched.
        if (CSelectInfoDlg::EditEntry(m_Sheet, -1, &m_Sheet) == IDOK) BuildTable();
    } else if (id == IDC_CHANGE) {
        const int index = FocusRecord();
        if (index >= 0 && CSelectInfoDlg::EditEntry(m_Sheet, index, &m_Sheet) == IDOK) BuildTable();
    } else if (id == IDC_DELETE) {
        const int index = FocusRecord();
        // Deleting only clears the selection. The record stays in the array with its levels and is
        // offered again in the add dialog.
        if (index >= 0) m_Sheet.Frame().m_Targets[index].m_nSelected = 0;
        BuildTable();
    } else {
        CWizardBasePage::OnClicked(id);
    }
}

// Checks each selected target again, because a selection restored from the INI file by LoadTargets
// has not passed through the dialog's own check. The first failure stops the loop and keeps the
// page. Unlike the dialog, it passes a message id, so a failed tandem query is reported.
LRESULT CPage01::OnWizardNext() {
    const freqrsps::CAdjustInfoAryFreq& targets = m_Sheet.Frame().m_Targets;
    for (int i = 0; i < targets.GetSize(); ++i) {
        if (targets[i].m_nSelected == 1 && CheckTarget(targets[i], i, framework::IDS_NC_LINK_FAILED) != Check::Passed)
            return kStay;
    }
    return CWizardBasePage::OnWizardNext();
}

// --- the add/change dialog --------------------------------------------------

CSelectInfoDlg::CSelectInfoDlg(CMainSheet& sheet, int index, CDialogLogic* parent)
    : CDialogLogic(IDD_SELECT_INFO, parent), m_Sheet(sheet), m_nIndex(index) {
    AddControls({{IDC_AXIS_LABEL, Kind::Label, u8"軸", 0, 0},
                 {IDC_AXIS_COMBO, Kind::Combo, "", 0, 1},
                 {IDC_LEVEL_LABEL, Kind::Label, u8"加振信号", 1, 0},
                 {IDC_LEVEL_COMBO, Kind::Combo, "", 1, 1},
                 {IDC_TUNING_LABEL, Kind::Label, u8"調整ﾚﾍﾞﾙ", 2, 0},
                 {IDC_TUNING_COMBO, Kind::Combo, "", 2, 1},
                 {IDOK, Kind::Button, "OK", 3, 0},
                 {IDCANCEL, Kind::Button, u8"ｷｬﾝｾﾙ", 3, 1}});
}

// Runs the dialog for the target at index, or for adding when index is negative. OnOK writes the
// record before the dialog ends, so on IDOK the caller only has to refresh its view.
INT_PTR CSelectInfoDlg::EditEntry(CMainSheet& sheet, int index, CDialogLogic* parent) {
    CSelectInfoDlg dialog(sheet, index, parent);
    return dialog.DoModal();
}

BOOL CSelectInfoDlg::OnInitDialog() {
    CDialogLogic::OnInitDialog();
    const freqrsps::CAdjustInfoAryFreq& targets = m_Sheet.Frame().m_Targets;
    const bool adding = m_nIndex < 0;
    SetWindowText(LoadText(adding ? IDS_ADD_CAPTION : IDS_CHANGE_CAPTION));
    CControlState& c = Controls();
    for (int i = 0; i < targets.GetSize(); ++i) {
        // The comparison works as an exclusive or: adding lists the unselected axes, changing
        // lists the selected ones.
        if ((targets[i].m_nSelected == 1) != adding) c.AddString(IDC_AXIS_COMBO, targets[i].m_strName);
    }
    if (adding) {
        c.SetCurSel(IDC_AXIS_COMBO, 0);
    } else {
        // A start of -1 searches from the first entry. The list is then disabled, since a change
        // applies to the axis the dialog was opened for.
        c.SetCurSel(IDC_AXIS_COMBO, c.FindStringExact(IDC_AXIS_COMBO, -1, targets[m_nIndex].m_strName));
        EnableControl(IDC_AXIS_COMBO, FALSE);
    }
    // With nothing to choose, the level lists stay unfilled and the timer reports it and closes
    // the dialog once initialisation has returned.
    if (c.GetCount(IDC_AXIS_COMBO) == 0) {
        SetTimer(GetSafeHwnd(), kTimerNoAxis, kTimerDelayMs);
        return TRUE;
    }
    // The list position is not the target index, because selected axes are skipped: with target 0
    // selected, entry 0 is target 1. Hence the lookup by name.
    const int record = adding ? targets.FindByName(c.GetText(IDC_AXIS_COMBO)) : m_nIndex;
    const framework::CAdjustInfo& target = targets[record < 0 ? 0 : record];
    FillLevels(MsigLevel(target));
    // All levels are added in order, so the entry index equals the level. OnOK depends on this
    // when it stores the selection.
    for (int level = 0; level < kTuningLevelCount; ++level) c.AddString(IDC_TUNING_COMBO, TuningLevelText(level));
    const int tuning = TuningLevel(target);
    c.SetCurSel(IDC_TUNING_COMBO, tuning >= 0 && tuning < kTuningLevelCount ? tuning : kDefaultTuningLevel);
    return TRUE;
}

// Fills the level list and m_Levels in step: entry i of the list stands for level m_Levels[i],
// which is how OnOK turns the selection back into a level number. Without a readable level list
// the timer ends the dialog.
void CSelectInfoDlg::FillLevels(int level) {
    freqrsps::LogCall(Utf8(u8"加振信号レベル設定コンボボックスを初期化(レベルの初期値は%d)"), level);
    m_Levels.clear();
    CArray<freqrsps::MsigLevelEntry> levels;
    if (!freqrsps::ListMsigLevels(levels)) {
        SetTimer(GetSafeHwnd(), kTimerNoLevels, kTimerDelayMs);
        freqrsps::LogEnd();
        return;
    }
    for (int i = 0; i < levels.GetSize(); ++i) {
        Controls().AddString(IDC_LEVEL_COMBO, levels[i].strName);
        m_Levels.push_back(levels[i].nLevel);
    }
    Controls().SetCurSel(IDC_LEVEL_COMBO, LevelEntryOf(levels, level));
    freqrsps::LogEnd();
}

// An equal level number always wins over an equal name, and the first match counts. When neither
// is found, entry 0 is taken.
int CSelectInfoDlg::LevelEntryOf(const CArray<freqrsps::MsigLevelEntry>& levels, int level) const {
    for (int i = 0; i < levels.GetSize(); ++i) {
        if (levels[i].nLevel == level) return i;
    }
    // A level the list lacks shows in the grid under the name it reads as
    // (the standard name for one outside the table, which the tuning runs
    // with the standard amplitude): the dialog starts on the entry of that
    // name, so OK without a choice keeps what the row shows.
    const CString shown = m_Sheet.Frame().ReadMsigLevelName(level);
    for (int i = 0; i < levels.GetSize(); ++i) {
        if (levels[i].strName == shown) return i;
    }
    return 0;
}

LRESULT CSelectInfoDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != WM_TIMER) return CDialogLogic::WindowProc(message, wParam, lParam);
    // The timer repeats every 500 ms and the message box runs its own message loop, so without
    // stopping it first further boxes would pile up.
    KillTimer(GetSafeHwnd(), wParam);
    AfxMessageBox(LoadText(wParam == kTimerNoAxis ? IDS_NOTHING_TO_ADD : IDS_NO_LEVELS), MB_ICONERROR);
    // Ending as cancelled makes the caller leave its table as it is.
    EndDialog(IDCANCEL);
    return 0;
}

// Nothing is written until the checks have passed. The early returns skip EndDialog, so the dialog
// stays open for another choice.
void CSelectInfoDlg::OnOK() {
    freqrsps::CAdjustInfoAryFreq& targets = m_Sheet.Frame().m_Targets;
    const CString name = Controls().GetText(IDC_AXIS_COMBO);
    // A change keeps the index it was opened with; adding looks up the chosen name.
    const int index = m_nIndex >= 0 ? m_nIndex : targets.FindByName(name);
    if (index < 0) return;
    // The 0 means that a failed tandem query shows no message here.
    if (CheckTarget(targets[index], index, 0) != Check::Passed) return;
    framework::CAdjustInfo& record = targets[index];
    const int levelEntry = Controls().GetCurSel(IDC_LEVEL_COMBO);
    record.m_strName = name;
    record.m_nSelected = 1;
    // Without a valid entry the record keeps the M-signal level it had.
    if (levelEntry >= 0 && static_cast<std::size_t>(levelEntry) < m_Levels.size()) {
        MsigLevel(record) = m_Levels[static_cast<std::size_t>(levelEntry)];
    }
    TuningLevel(record) = Controls().GetCurSel(IDC_TUNING_COMBO);
    EndDialog(IDOK);
}

}  // namespace speedgain
