// plugins/rigidthread/mes_cond_set_dlg.cpp
#include "plugins/rigidthread/mes_cond_set_dlg.h"

#include <algorithm>

#include "platform/message_box.h"
#include "plugin_framework/adjust_info.h"
#include "plugin_framework/kvtif.h"
#include "plugin_framework/nc_info.h"
#include "plugin_framework/strings.h"
#include "plugin_libs/measurement/condition_lists.h"
#include "plugin_libs/measurement/execute_status_page.h"
#include "plugin_libs/measurement/mes_sampling_info.h"
#include "plugin_libs/measurement/samp_item_info.h"
#include "plugins/rigidthread/strings.h"

namespace rigidthread {

namespace {

using framework::LoadText;
using platform::uikit::Kind;

// The dialog's static texts; each control needs an id of its own.
constexpr UINT kCh1Label = 7001;
constexpr UINT kSpindleLabel = 7002;
constexpr int kFirstSpindle = 0;
constexpr int kVersionRoom = 32;
// Any value but 0 makes OnOK stop; this one serves where the library has no failing code to hand
// back.
constexpr int kNoSpindleAnswer = 1;

// A spindle's position code stored as CH1 data still names its signal: the
// axis's code of the same signal.
int AxisCodeOf(int code) {
    if (code == measure::kDataSpindlePositionCommand) return measure::kDataPositionCommand;
    if (code == measure::kDataSpindlePositionFeedback) return measure::kDataPositionFeedback;
    return code;
}

}  // namespace

// The spindle's data list starts disabled because it only mirrors the CH1 list: OnSelChange copies
// the choice, and UpdateOkButton keeps the list locked.
CMesCondSetDlg::CMesCondSetDlg(CDialogLogic* pParentWnd) : CConditionDialog(IDD_CONDITIONS, pParentWnd) {
    AddControls({{kCh1Label, Kind::Label, "CH1", 0, 0},
                 {IDC_TAP_AXIS, Kind::Combo, "", 0, 1},
                 {IDC_CH1_DATA, Kind::Combo, "", 0, 2},
                 {kSpindleLabel, Kind::Label, u8"主軸", 1, 0},
                 {IDC_SPINDLE_DATA, Kind::Combo, "", 1, 2, 1, platform::uikit::kStyleDisabled}});
    AddCycleRow(IDC_SAMPLING_CYCLE, 2);
    AddControls({{IDC_SPINDLE_REVERSE, Kind::Check, u8"主軸指令極性を反転する", 3, 0, 3}});
    AddOkCancelRow(4);
}

CMesCondSetDlg::~CMesCondSetDlg() = default;

// Item 0 of the conditions has to exist before the dialog opens; the sheet's PrepareConditions
// sizes the list for that. The lists are filled before anything is selected in them, and
// UpdateOkButton comes last because it judges the selected texts.
BOOL CMesCondSetDlg::OnInitDialog() {
    CDialogLogic::OnInitDialog();
    SetWindowText(LoadText(framework::IDS_PLUGIN_NAME));
    CControlState& c = Controls();
    const measure::CSampItemInfo tap = m_pConditions->m_aryItems.GetAt(0);
    FillAxisList(IDC_TAP_AXIS, tap.m_iAxis);
    SelectAxis(IDC_TAP_AXIS, tap.m_iAxis);
    FillPositionDataList(IDC_CH1_DATA);
    FillPositionDataList(IDC_SPINDLE_DATA);
    FillCycleList(IDC_SAMPLING_CYCLE);
    // The stored code may be an axis code or a spindle code. Mapped to the axis's code it gives
    // one entry number, which fits both lists because the same call filled them.
    const int data = PositionDataEntry(AxisCodeOf(tap.m_iDataType));
    c.SetCurSel(IDC_CH1_DATA, data);
    c.SetCurSel(IDC_SPINDLE_DATA, data);
    CheckDlgButton(IDC_SPINDLE_REVERSE, m_pConditions->m_iSpindleReverse);
    UpdateOkButton();
    return TRUE;
}

// OK is enabled only while all three lists show a text, so OnOK does not start from an empty
// choice.
void CMesCondSetDlg::UpdateOkButton() {
    bool filled = true;
    for (const UINT id : {IDC_TAP_AXIS, IDC_CH1_DATA, IDC_SPINDLE_DATA}) {
        if (measure::SelectedText(Controls(), id).IsEmpty()) filled = false;
    }
    EnableControl(IDOK, filled ? TRUE : FALSE);
    EnableControl(IDC_SPINDLE_DATA, FALSE);
}

void CMesCondSetDlg::OnSelChange(UINT id) {
    // The copy has to come before UpdateOkButton, which also reads the spindle list's text. Equal
    // entry numbers mean the same signal in both lists.
    if (id == IDC_CH1_DATA) Controls().SetCurSel(IDC_SPINDLE_DATA, Controls().GetCurSel(IDC_CH1_DATA));
    if (id == IDC_TAP_AXIS || id == IDC_CH1_DATA) UpdateOkButton();
}

// Asks the NC for the spindle's software version purely to learn whether the spindle is there; the
// text itself is not kept. Each failing path shows its own box, so the caller just returns.
int CMesCondSetDlg::CheckSpindle() {
    // An NC that counts no spindle has no spindle 1 to ask about.
    if (m_pAxes->m_nSpindleCount == 0) {
        AfxMessageBox(LoadText(IDS_NO_SPINDLE), MB_ICONSTOP);
        return kNoSpindleAnswer;
    }
    // The library addresses a spindle by its serial number, after the NC's
    // and the PLC's axes.
    const int serial = std::max(m_pAxes->m_nNcAxisCount, 0) + std::max(m_pAxes->m_nPlcAxisCount, 0) + kFirstSpindle;
    char version[kVersionRoom] = {};
    // The serial number counts from 0: with 3 NC axes and 2 PLC axes those take 0 to 4, and the
    // first spindle is 5. A negative count is taken as 0 so that it cannot pull the number down
    // onto an axis.
    const int result = framework::Kvtif().ServoGetInformation("SP_SW_VER", version, serial);
    if (result != 0) {
        const bool linkLost = result == measure::kNcLinkLost || result == measure::kNcNoAnswer;
        AfxMessageBox(LoadText(linkLost ? framework::IDS_NC_LINK_FAILED : framework::IDS_NC_COMMUNICATION_ERROR),
                      MB_ICONSTOP);
        return result;
    }
    // The call can succeed and still report no spindle: a version text that begins with a dash is
    // taken as that answer.
    if (version[0] == '-') {
        AfxMessageBox(LoadText(IDS_NO_SPINDLE), MB_ICONSTOP);
        return kNoSpindleAnswer;
    }
    return 0;
}

// The three checks run before anything is written. If one fails, the dialog stays open and the
// sheet's conditions keep their former values.
void CMesCondSetDlg::OnOK() {
    const CControlState& c = Controls();
    if (CheckSpindle() != 0) return;
    const int sel = c.GetCurSel(IDC_TAP_AXIS);
    const CString name = measure::SelectedText(c, IDC_TAP_AXIS);
    if (framework::CheckAmpConnection(SerialAxisOf(sel), name) != 0) return;
    if (measure::CheckReadyToMeasure(name, sel) != 0) return;
    // The items are worked on as local copies, so the changes reach the conditions only through
    // SetAt below. Fields not set here keep what they held.
    measure::CSampItemInfo tap = m_pConditions->m_aryItems.GetAt(0);
    measure::CSampItemInfo spindle = m_pConditions->m_aryItems.GetAt(1);
    // The list entry is not the axis number: SerialAxisOf turns it into the serial number that the
    // conditions store and the sheet later splits into system and axis.
    tap.m_iAxis = SerialAxisOf(sel);
    tap.m_iDataType = PositionDataCode(IDC_CH1_DATA, measure::kDataPositionCommand, measure::kDataPositionFeedback);
    // The same choice as CH1 is stored under the spindle's own code, so a position command on the
    // axis is paired with the spindle's position command, and feedback with feedback.
    spindle.m_iDataType = PositionDataCode(IDC_SPINDLE_DATA, measure::kDataSpindlePositionCommand,
                                           measure::kDataSpindlePositionFeedback);
    m_pConditions->m_aryItems.SetAt(0, tap);
    m_pConditions->m_aryItems.SetAt(1, spindle);
    m_pConditions->m_iSmpCycle = ChosenCycle(IDC_SAMPLING_CYCLE);
    // Folded to exactly 0 or 1, because the measurement compares the switch with 1 when it picks
    // the spindle's sign.
    m_pConditions->m_iSpindleReverse = IsDlgButtonChecked(IDC_SPINDLE_REVERSE) != 0 ? 1 : 0;
    EndDialog(IDOK);
}

}  // namespace rigidthread
