// plugins/speedgain/standard_page.cpp
#include <cstdlib>
#include <cstring>

#include "platform/clock.h"
#include "platform/message_box.h"
#include "platform/uikit/grid_model.h"
#include "plugin_framework/kvtif.h"
#include "plugin_framework/strings.h"
#include "plugin_libs/freq_response/engine_log.h"
#include "plugins/speedgain/frame.h"
#include "plugins/speedgain/strings.h"
#include "plugins/speedgain/value_text.h"
#include "plugins/speedgain/wizard.h"

namespace speedgain {
namespace {

using freqrsps::Utf8;

using framework::Kvtif;
using framework::LoadText;
using platform::uikit::Kind;

// Shows the starting parameters of the selected axes in a grid and lets the user change them
// before the wizard goes on. OnSetActive has BuildTable choose the elements of the frame's
// standard table to show and keep their indexes in m_Columns. OnGridEndEdit checks a cell and goes
// through m_Columns to the element, so an edit lands directly in the shared table. OnWizardNext
// holds the page until the selected axes' systems report that a tuning can run.
constexpr int kRows = 9;
constexpr int kTitleWidth = 100;
constexpr int kAxisWidth = 80;
constexpr int kValueRowFirst = 2;
constexpr DWORD kNextGuardMs = 100;
constexpr COLORREF kEditedColour = 0x0000FF;  // red, as a colour reference
constexpr INT_PTR kStay = -1;

// A value row: its title, slot, digits and range (lowest >= highest: any value).
struct ValueRow {
    const char* title;
    int slot;
    bool hexadecimal;
    int lowest, highest;
};
// Entry n is shown in grid row n + 2, below the axis name and the motor name. The hexadecimal rows
// have 0, 0 as their range, which turns the range check off.
constexpr ValueRow kValueRows[kRows - kValueRowFirst] = {
    {"SV005(VGN1)", kSlotVgn1, false, 1, 999}, {"SV033(SSF2)", kSlotSsf2, true, 0, 0},
    {"SV038(FHz1)", kSlotFhz1, false, 0, 4500}, {"SV046(FHz2)", kSlotFhz2, false, 0, 4500},
    {"SV083(SSF6)", kSlotSsf6, true, 0, 0},    {"SV087(FHz4)", kSlotFhz4, false, 0, 4500},
    {"SV088(FHz5)", kSlotFhz5, false, 0, 4500},
};

// Signs and blanks are refused as well. Empty text passes, so the caller has to test for it first.
bool OnlyDigits(const CString& text, bool hexadecimal) {
    const char* digits = hexadecimal ? "0123456789ABCDEFabcdef" : "0123456789";
    for (const char* p = text.GetString(); *p != '\0'; ++p) {
        if (std::strchr(digits, *p) == nullptr) return false;
    }
    return true;
}

}  // namespace

CPage02::CPage02(CMainSheet& sheet) : CWizardBasePage(IDD_STANDARD, 0, IDS_TITLE_STANDARD, 0), m_Sheet(sheet) {
    AddControls({{0, Kind::Label, u8"表示のﾊﾟﾗﾒｰﾀから調整を開始します。\n変更する場合は入力後、「次へ」を押してください。", 0, 0},
                 {IDC_GRID, Kind::Grid, "", 1, 0, 4}});
}

BOOL CPage02::OnSetActive() {
    freqrsps::LogCall(Utf8(u8"標準パラメータ入力ページ開始処理"));
    const BOOL result = CWizardBasePage::OnSetActive();
    BuildTable();
    // Taken after the table is built, so the time spent building does not use up the guard.
    // OnWizardNext holds the page until this moment.
    m_dwGuardUntil = GetTickCount() + kNextGuardMs;
    freqrsps::LogEnd();
    return result;
}

void CPage02::BuildTable() {
    freqrsps::LogCall(Utf8(u8"標準パラメータ設定ページの表作成"));
    const CServoR52Csv& table = m_Sheet.Frame().m_StandardTable;
    freqrsps::CFreqIniAccessor ini;
    CString editAll;
    // Unless the setting reads "1", the page shows just the selected axes for which no motor was
    // found.
    const bool all = ini.GetString("SpeedGain_Adjust", "EditAllAxisParameter", editAll) && editAll == "1";
    m_Columns.clear();
    for (std::size_t i = 0; i < table.m_Elements.size(); ++i) {
        const CServoR52Csv::CElm& element = table.m_Elements[i];
        // The element's index is kept because hidden axes make grid columns and elements differ:
        // with only element 2 shown, grid column 1 stands for element 2.
        if (element.nSelected == 1 && (all || element.nFound != 1)) m_Columns.push_back(static_cast<int>(i));
    }
    CGridModel* grid = Controls().Grid(IDC_GRID);
    if (grid != nullptr) {
        grid->DeleteAllItems();
        grid->SetColumnCount(1 + static_cast<int>(m_Columns.size()));
        grid->SetRowCount(kRows);
        grid->SetFixedColumnCount(1);
        grid->SetFixedRowCount(2);
        grid->SetEditable(true);
        grid->SetColumnWidth(0, kTitleWidth);
        grid->SetItemText(1, 0, "Motor");
        for (int r = kValueRowFirst; r < kRows; ++r) grid->SetItemText(r, 0, kValueRows[r - kValueRowFirst].title);
        for (std::size_t c = 0; c < m_Columns.size(); ++c) {
            const CServoR52Csv::CElm& element = table.m_Elements[static_cast<std::size_t>(m_Columns[c])];
            const int column = static_cast<int>(c) + 1;
            grid->SetColumnWidth(column, kAxisWidth);
            grid->SetItemText(0, column, element.strAxisName);
            grid->SetItemText(1, column, element.nFound == 1 ? element.strMotorName : CString());
            for (int r = kValueRowFirst; r < kRows; ++r) {
                const ValueRow& row = kValueRows[r - kValueRowFirst];
                grid->SetItemText(r, column, FormatParameterValue(element.anValues[row.slot], row.hexadecimal));
            }
            freqrsps::LogResult(freqrsps::kLogInfo, "%s %s...", freqrsps::ToUtf8(element.strAxisName).c_str(),
                                freqrsps::ToUtf8(element.strMotorName).c_str());
        }
        // With no axis to show there is no column 1 to put the focus on.
        if (!m_Columns.empty()) grid->SetFocusCell(kValueRowFirst, 1);
    }
    freqrsps::LogEnd();
}

BOOL CPage02::OnGridEndEdit(UINT id, int row, int column) {
    CGridModel* grid = Controls().Grid(IDC_GRID);
    // The row and column limits protect the lookups below: the row indexes kValueRows and the
    // column m_Columns, where grid column 0 holds the titles.
    if (id != IDC_GRID || grid == nullptr || row < kValueRowFirst || row >= kRows || column < 1 ||
        column > static_cast<int>(m_Columns.size())) {
        return FALSE;
    }
    const ValueRow& rule = kValueRows[row - kValueRowFirst];
    const CString text = grid->GetItemText(row, column);
    if (text.IsEmpty()) {
        MessageBeep(MB_ICONWARNING);
        return FALSE;
    }
    if (!OnlyDigits(text, rule.hexadecimal)) {
        MessageBeep(MB_OK);
        return FALSE;
    }
    const long value = std::strtol(text, nullptr, rule.hexadecimal ? 16 : 10);
    // For VGN1, 999 is accepted and 1000 refused. A refused entry leaves the element as it was.
    if (rule.lowest < rule.highest && (value < rule.lowest || value > rule.highest)) {
        MessageBeep(MB_OK);
        return FALSE;
    }
    CServoR52Csv::CElm& element =
        m_Sheet.Frame().m_StandardTable.m_Elements[static_cast<std::size_t>(m_Columns[static_cast<std::size_t>(column - 1)])];
    // Stored as soon as the cell is accepted; the page has no separate step that applies the
    // edits.
    element.anValues[rule.slot] = static_cast<int>(value);
    grid->SetItemFgColour(row, column, kEditedColour);
    m_nEdited = 1;
    return TRUE;
}

LRESULT CPage02::OnWizardNext() {
    const freqrsps::CAdjustInfoAryFreq& targets = m_Sheet.Frame().m_Targets;
    bool shown = false;
    for (int i = 0; i < targets.GetSize() && !shown; ++i) {
        if (targets[i].m_nSelected != 1) continue;
        int system = 0, axis = 0, state = 0;
        CString text;
        // The order matters: the conversion fills in system, which the readiness check then uses.
        // The first step that fails skips the rest and gives the link message.
        if (!Kvtif().IsReady() || Kvtif().ConvertSerialAxisToSystemAxis(i, &system, &axis) != 0 ||
            Kvtif().CheckTuningExecReady(system, 0, &state) != 0) {
            text = LoadText(framework::IDS_NC_LINK_FAILED);
        } else if (state != 0) {
            // system counts from 0 and the message from 1, so system 0 is shown as 1.
            text.Format(LoadText(framework::IDS_SET_MEMORY_MODE).GetString(), system + 1);
        }
        if (!text.IsEmpty()) {
            AfxMessageBox(text, MB_ICONERROR);
            // Ends the loop, so one message appears even when several axes are not ready.
            shown = true;
        }
    }
    // The guard is tested after the axes, so an error is shown even when Next comes within the
    // first 100 ms.
    if (shown || GetTickCount() < m_dwGuardUntil) return kStay;
    return CWizardBasePage::OnWizardNext();
}

}  // namespace speedgain
