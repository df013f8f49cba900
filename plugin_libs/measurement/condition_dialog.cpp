// plugin_libs/measurement/condition_dialog.cpp
#include "plugin_libs/measurement/condition_dialog.h"

#include "plugin_framework/adjust_info.h"
#include "plugin_framework/strings.h"
#include "plugin_libs/measurement/condition_lists.h"
#include "plugin_libs/measurement/mes_sampling_info.h"
#include "plugin_libs/measurement/samp_item_info.h"
#include "plugin_libs/measurement/strings.h"

namespace measure {

namespace {

using platform::uikit::Kind;

// The static texts of the cycle row; each control needs an id of its own.
constexpr UINT kCycleLabel = 7005;
constexpr UINT kCycleUnit = 7006;
// The data lists' entries.
constexpr int kNoDataEntry = 0;
// The entry numbers follow the order in which FillPositionDataList adds its strings, so the two
// must change together.
constexpr int kCommandEntry = 1;
constexpr int kFeedbackEntry = 2;

}  // namespace

CConditionDialog::CConditionDialog(UINT nIDTemplate, CDialogLogic* pParentWnd) : CDialogLogic(nIDTemplate, pParentWnd) {}

CConditionDialog::~CConditionDialog() = default;

// Keeps both pointers without taking ownership, so the table and the conditions must outlive the
// dialog. It must succeed before the axis and cycle lists are filled, because those methods use
// the pointers unchecked. When either argument is null, nothing is stored.
int CConditionDialog::SetData(framework::CAdjustInfoAry* axes, CMesSamplingInfo* conditions) {
    if (axes == nullptr || conditions == nullptr) return 0;
    m_pAxes = axes;
    m_pConditions = conditions;
    return 1;
}

void CConditionDialog::AddCycleRow(UINT id, int row) {
    AddControls({{kCycleLabel, Kind::Label, u8"ｻﾝﾌﾟﾘﾝｸﾞ周期", row, 0},
                 {id, Kind::Combo, "", row, 1},
                 {kCycleUnit, Kind::Label, "[ms]", row, 2}});
}

void CConditionDialog::AddOkCancelRow(int row) {
    AddControls({{IDOK, Kind::Button, "OK", row, 1, 1, platform::uikit::kStyleDefault},
                 {IDCANCEL, Kind::Button, u8"ｷｬﾝｾﾙ", row, 2}});
}

void CConditionDialog::FillAxisList(UINT id, int anchor) {
    // SelectAxis and SerialAxisOf count from this offset, so the list has to be filled before
    // either is used.
    m_iAxisOffset = measure::FillAxisList(Controls(), id, *m_pAxes, anchor);
}

void CConditionDialog::SelectAxis(UINT id, int serialAxis) {
    CControlState& c = Controls();
    // Inverse of SerialAxisOf: with an offset of 3, serial axis 4 is entry 4 - 3 + 1 = 2. An axis
    // of an earlier part system comes out below 1 and one past the list reaches GetCount; both
    // fall back to entry 0.
    const int entry = serialAxis - m_iAxisOffset + 1;
    c.SetCurSel(id, entry >= 1 && entry < c.GetCount(id) ? entry : 0);
}

void CConditionDialog::FillPositionDataList(UINT id) {
    CControlState& c = Controls();
    c.ResetContent(id);
    c.AddString(id, "");
    c.AddString(id, framework::LoadText(IDS_POSITION_COMMAND));
    c.AddString(id, framework::LoadText(IDS_POSITION_FEEDBACK));
}

int CConditionDialog::PositionDataEntry(int code) {
    if (code == kDataPositionCommand) return kCommandEntry;
    if (code == kDataPositionFeedback) return kFeedbackEntry;
    return kNoDataEntry;
}

int CConditionDialog::PositionDataCode(UINT id, int command, int feedback) const {
    // The choice is told by its text, not its entry number, so the strings compared here must be
    // the ones the list was filled with.
    const CString text = SelectedText(Controls(), id);
    if (text == framework::LoadText(IDS_POSITION_COMMAND)) return command;
    if (text == framework::LoadText(IDS_POSITION_FEEDBACK)) return feedback;
    return -1;
}

void CConditionDialog::FillCycleList(UINT id) {
    measure::FillCycleList(Controls(), id);
    // Entry 0 stands for kFewestCycles, so the cycle count is shifted down here and ChosenCycle
    // shifts it back up.
    Controls().SetCurSel(id, m_pConditions->m_iSmpCycle - kFewestCycles);
}

int CConditionDialog::ChosenCycle(UINT id) const { return Controls().GetCurSel(id) + kFewestCycles; }

}  // namespace measure
