// plugins/placegain/select_info_dlg.cpp
#include "plugins/placegain/select_info_dlg.h"

#include "platform/message_box.h"
#include "plugin_framework/nc_info.h"
#include "plugin_framework/strings.h"
#include "plugins/placegain/select_dlg_details.h"
#include "plugins/placegain/strings.h"
#include "plugin_libs/position_loop_result/wizard_start.h"

namespace placegain {

namespace {

// Lets the user edit one tuning target and writes the confirmed settings into its list entry.
// EditEntry stores the machine type and gain choices, then runs the dialog, whose controls
// LoadEntry fills and UpdateControls enables. The S-curve values and gain limit have no controls
// here: they wait in m_Work, which OnDetails passes to the detail dialog as a copy. They reach the
// entry once RunOnEntry returns a valid index.
constexpr const char* kDefaultTimeConstant2 = "57";
constexpr const char* kDefaultLimit = "47";
// The four feed-mode ids must keep this order, since position m also selects m_Work.modes[m] in
// OnDetails. The ids' own numbers do not follow it.
constexpr FeedModeTargetIds kTargetIds{IDC_AXIS_COMBO,
                                       IDC_INTERP,
                                       {IDC_AFTER_FAST, IDC_AFTER_CUT, IDC_BEFORE_FAST, IDC_BEFORE_CUT},
                                       IDC_DWELL_ON,
                                       IDC_DWELL_OFF,
                                       IDC_BASIS_FIXED,
                                       IDC_BASIS_LIMIT,
                                       IDC_DETAILS};

}  // namespace

CSelectInfoDlg::CSelectInfoDlg(CDialogLogic* pParentWnd)
    : CFeedModeTargetDlg(IDD_SELECT_INFO, pParentWnd, kTargetIds, u8"位置ｹﾞｲﾝ固定", u8"限界調整") {}

CSelectInfoDlg::~CSelectInfoDlg() = default;

int CSelectInfoDlg::EditEntry(framework::CAdjustInfoAry& targets, int machineType, const double* choices, int count,
                              int index) {
    // Must be set before RunOnEntry, because LoadEntry uses the machine type. The choices are kept
    // as a pointer, so the caller's array must outlive the dialog.
    m_nMachineType = machineType;
    m_Work.choices = choices;
    m_Work.choiceCount = count;
    const int chosen = RunOnEntry(targets, index);
    // A negative result leaves the S-curve, dwell, basis and limit fields below unwritten.
    if (chosen < 0) return 0;
    // Uses the returned index because the index argument is -1 when a target is added.
    framework::CAdjustInfo& e = targets[chosen];
    e.m_nAfterFastSw = m_Work.modes[0].sw;
    e.m_strAfterFastVal = m_Work.modes[0].value;
    e.m_nAfterCutSw = m_Work.modes[1].sw;
    e.m_strAfterCutVal = m_Work.modes[1].value;
    e.m_nBeforeFastSw = m_Work.modes[2].sw;
    e.m_strBeforeFastVal = m_Work.modes[2].value;
    e.m_nBeforeCutSw = m_Work.modes[3].sw;
    e.m_strBeforeCutVal = m_Work.modes[3].value;
    // Slot 0 holds the dwell choice and slot 1 the basis, the same slots that CPositionSheet's
    // Dwell and AdjustBasis return. Both are read from the buttons after RunOnEntry has returned,
    // so the buttons' state must still be available then.
    e.m_anSetting8[0] = IsDlgButtonChecked(IDC_DWELL_ON) != 0 ? 1 : 0;
    e.m_anSetting8[1] = IsDlgButtonChecked(IDC_BASIS_LIMIT) != 0 ? 1 : 0;
    e.m_strLimitVal = m_Work.limit;
    return 1;
}

BOOL CSelectInfoDlg::OnInitDialog() {
    CDialogLogic::OnInitDialog();
    InitTargetControls(IDS_ADD, IDS_CHANGE);
    // The axis can be chosen only while adding; an existing target keeps its axis.
    EnableControl(IDC_AXIS_COMBO, Adding() ? TRUE : FALSE);
    // Has to come before UpdateControls, which derives the enabled state from the boxes set here.
    LoadEntry();
    UpdateControls();
    return TRUE;
}

void CSelectInfoDlg::LoadEntry() {
    const int chosen = ChosenEntry();
    if (chosen < 0) return;
    // Machine type 0 rules out both feed modes before interpolation: their boxes are disabled
    // below, and a stored choice is shown unchecked.
    const bool beforeAllowed = m_nMachineType != 0;
    if (Adding()) {
        CheckDlgButton(IDC_INTERP, 0);
        CheckDlgButton(IDC_AFTER_FAST, 1);
        CheckDlgButton(IDC_AFTER_CUT, 0);
        CheckRadioButton(IDC_DWELL_ON, IDC_DWELL_OFF, IDC_DWELL_ON);
        CheckDlgButton(IDC_BEFORE_FAST, 0);
        CheckDlgButton(IDC_BEFORE_CUT, 0);
        CheckRadioButton(IDC_BASIS_FIXED, IDC_BASIS_LIMIT, IDC_BASIS_FIXED);
        // All four switches start off but already hold a time constant, so switching one on in the
        // detail dialog does not begin with an empty value.
        for (auto& m : m_Work.modes) {
            m.sw = 0;
            m.value = kDefaultTimeConstant2;
        }
        m_Work.limit = kDefaultLimit;
    } else {
        const framework::CAdjustInfo& e = (*m_pTargets)[chosen];
        CheckDlgButton(IDC_INTERP, e.m_nInterpolation != 0 ? 1 : 0);
        CheckDlgButton(IDC_AFTER_FAST, e.m_anFeedMode[0] != 0 ? 1 : 0);
        CheckDlgButton(IDC_AFTER_CUT, e.m_anFeedMode[1] != 0 ? 1 : 0);
        CheckRadioButton(IDC_DWELL_ON, IDC_DWELL_OFF, e.m_anSetting8[0] != 0 ? IDC_DWELL_ON : IDC_DWELL_OFF);
        CheckDlgButton(IDC_BEFORE_FAST, beforeAllowed && e.m_anFeedMode[2] != 0 ? 1 : 0);
        CheckDlgButton(IDC_BEFORE_CUT, beforeAllowed && e.m_anFeedMode[3] != 0 ? 1 : 0);
        // Only the value 1 selects the limit basis, whereas any nonzero dwell setting selects
        // dwell on.
        CheckRadioButton(IDC_BASIS_FIXED, IDC_BASIS_LIMIT, e.m_anSetting8[1] == 1 ? IDC_BASIS_LIMIT : IDC_BASIS_FIXED);
        // The leading 0 is the enabled flag, which OnDetails sets from the feed-mode boxes in its
        // own copy.
        m_Work.modes[0] = {0, e.m_nAfterFastSw, e.GetAfterFastVal()};
        m_Work.modes[1] = {0, e.m_nAfterCutSw, e.GetAfterCutVal()};
        m_Work.modes[2] = {0, e.m_nBeforeFastSw, e.GetBeforeFastVal()};
        m_Work.modes[3] = {0, e.m_nBeforeCutSw, e.GetBeforeCutVal()};
        m_Work.limit = e.GetLimitVal();
    }
    EnableControl(IDC_BEFORE_FAST, beforeAllowed ? TRUE : FALSE);
    EnableControl(IDC_BEFORE_CUT, beforeAllowed ? TRUE : FALSE);
}

// The dwell choice applies only to the cutting feed after interpolation. Without any feed mode
// checked, OK is disabled, so the user cannot confirm an empty target.
void CSelectInfoDlg::UpdateControls() {
    const bool any = AnyFeedModeChecked();
    const BOOL cut = IsDlgButtonChecked(IDC_AFTER_CUT) != 0 ? TRUE : FALSE;
    EnableControl(IDC_DWELL_ON, cut);
    EnableControl(IDC_DWELL_OFF, cut);
    for (UINT id : {IDC_BASIS_FIXED, IDC_BASIS_LIMIT, IDC_DETAILS, static_cast<UINT>(IDOK), IDC_INTERP})
        EnableControl(id, any ? TRUE : FALSE);
    // The interpolation box is disabled in this case, so its check is cleared too and cannot
    // remain set out of reach.
    if (!any) CheckDlgButton(IDC_INTERP, 0);
}

void CSelectInfoDlg::OnSelChange(UINT id) {
    if (id != IDC_AXIS_COMBO) return;
    // While adding, a new axis brings back the defaults, including any values already changed in
    // the detail dialog.
    LoadEntry();
    UpdateControls();
}

void CSelectInfoDlg::OnClicked(UINT id) {
    if (id == IDC_DETAILS) {
        OnDetails();
        return;
    }
    if (IsFeedMode(id)) UpdateControls();
    CDialogLogic::OnClicked(id);
}

void CSelectInfoDlg::OnDetails() {
    // Working on a copy means that cancelling the detail dialog leaves m_Work untouched. Basis and
    // enabled flags are taken from the current buttons and are not copied back, as this dialog's
    // controls hold them.
    DetailsRecord record = m_Work;
    record.basis = IsDlgButtonChecked(IDC_BASIS_LIMIT) != 0 ? 1 : 0;
    for (int m = 0; m < kTargetFeedModes; ++m)
        record.modes[m].enabled = IsDlgButtonChecked(kTargetIds.modes[m]) != 0 ? 1 : 0;
    CSelectDlgDetails details(this);
    if (details.RunDetails(record) != IDOK) return;
    for (int m = 0; m < kTargetFeedModes; ++m) {
        m_Work.modes[m].sw = record.modes[m].sw;
        m_Work.modes[m].value = record.modes[m].value;
    }
    m_Work.limit = record.limit;
}

}  // namespace placegain
