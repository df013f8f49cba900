// host/shell/dialogs/axis_setting_dlg.cpp
#include "host/shell/dialogs/axis_setting_dlg.h"

#include <cmath>
#include <optional>

#include "graph/graph_info.h"
#include "host/model/common_data.h"
#include "host/model/draw_setting_item.h"
#include "host/model/draw_setting_mng.h"
#include "host/model/host_hooks.h"
#include "host/shell/dialogs/dialog_support.h"

using dialogs::cp932;
using platform::uikit::Kind;
using platform::uikit::kStyleGroup;
using platform::uikit::kStyleReadOnly;

namespace {

// The standard position runs from -1000 to +1000 divisions.
constexpr double kStdPosReach = 1000.0;

// Edits the time axis and the vertical axes of one page of plot slots, with a tab for each slot.
// CAxisSettingDlg loads working copies from the common data, and its pane CAxisPartSettingDlg
// shows one slot's axis through a further copy of its own. Numbers are checked when a field loses
// the focus, and the fields are then redrawn from the copy, which undoes refused input. Before a
// tab is left or the settings are applied, TakePage collects the visible page; ApplyAll then
// stores the axes and tells the draw-setting manager which slots were taken.
void refuse_value() { dialogs::message(dialogs::kMsgInvalidAxisValue, MB_ICONWARNING); }

// Controls of the page that stay enabled for a control input/output signal.
bool editable_for_control_signal(UINT id) {
    switch (id) {
    case 1309:
    case 1191:
    case 1313:
    case 1303:
    case 1225:
    case 1308:
        return true;
    default:
        return false;
    }
}

// UpdateEnables walks this table, labels included. A control that is not listed here keeps its
// state whatever the mode or the signal type.
constexpr UINT kPageTable[] = {1309, 1234, 1233, 1228, 1230, 1191, 1313, 1193, 1192, 1186, 1187,
                               1310, 1303, 1304, 1225, 1308, 1189, 1302, 1232, 1188};

}  // namespace

namespace dialogs {

// Enter or Escape first moves the focus to OK, so that the field being edited is checked before
// the dialog can close. True means the key is used up; with OK already focused it returns false
// and the key has its normal effect.
bool keys_go_to_ok(CDialogLogic& dialog, const MSG* pMsg) {
    if (pMsg->message != WM_KEYDOWN || (pMsg->wParam != VK_RETURN && pMsg->wParam != VK_ESCAPE)) return false;
    // The slot page is a pane without an OK button of its own, so the search climbs to the
    // outermost dialog.
    CDialogLogic* top = &dialog;
    while (top->GetPaneParent() != nullptr) top = top->GetPaneParent();
    if (top->GetFocus() == IDOK) return false;
    top->GotoDlgCtrl(IDOK);
    return true;
}

}  // namespace dialogs

// ---- the slot page

CAxisPartSettingDlg::CAxisPartSettingDlg(CDialogLogic* parent) : CDialogLogic(kTemplate, parent) {
    AddControls({
        {1146, Kind::Label, u8"名称", 0, 0},
        {kName, Kind::Edit, "", 0, 1, 2},
        {1286, Kind::Label, u8"単位", 0, 3},
        {kUnit, Kind::Edit, "", 0, 4, 1, kStyleReadOnly},
        {kExponent, Kind::Check, u8"ﾗﾍﾞﾙ指数表示", 1, 0, 2},
        {kModeStdLine, Kind::Radio, u8"基準線/1Div値を設定する", 2, 0, 2, kStyleGroup},
        {1191, Kind::Label, u8"基準位置", 3, 0},
        {kStdPos, Kind::Edit, "", 3, 1},
        {kSpin, Kind::Spin, "", 3, 2},
        {1313, Kind::Label, "[Div]", 3, 3},
        {1193, Kind::Label, u8"基準値", 4, 0},
        {kStdVal, Kind::Edit, "", 4, 1},
        {1192, Kind::Label, u8"1Div値", 5, 0},
        {kOneDiv, Kind::Edit, "", 5, 1},
        {1310, Kind::Label, "[Val/Div]", 5, 3},
        {kModeMaxMin, Kind::Radio, u8"最大値/最小値を設定する", 6, 0, 2},
        {1186, Kind::Label, u8"最大値", 7, 0},
        {kMax, Kind::Edit, "", 7, 1},
        {1187, Kind::Label, u8"最小値", 8, 0},
        {kMin, Kind::Edit, "", 8, 1},
        {kDroopReturn, Kind::Check, u8"折り返し設定を行う", 9, 0, 2},
        {1188, Kind::Label, u8"折り返し量", 10, 0},
        {kReturnWidth, Kind::Edit, "", 10, 1},
    });
}

BOOL CAxisPartSettingDlg::OnInitDialog() {
    CDialogLogic::OnInitDialog();
    m_NameEdit.SubclassDlgItem(kName, this);
    m_NameEdit.SetMaxLength(kMaxName);
    m_UnitEdit.SubclassDlgItem(kUnit, this);
    const UINT numbers[6] = {kStdPos, kStdVal, kOneDiv, kMax, kMin, kReturnWidth};
    for (int i = 0; i < 6; ++i) m_NumberEdit[i].SubclassDlgItem(numbers[i], this);
    // The page starts blank and locked until the parent calls ShowAxis.
    ClearPage();
    return TRUE;
}

BOOL CAxisPartSettingDlg::PreTranslateMessage(MSG* pMsg) {
    return dialogs::keys_go_to_ok(*this, pMsg) ? TRUE : CDialogLogic::PreTranslateMessage(pMsg);
}

int CAxisPartSettingDlg::Mode() const {
    // The result matches m_iSetMode: 1 for maximum and minimum, and 0 for reference line and
    // division value, also when neither button is checked.
    return GetCheckedRadioButton(kModeStdLine, kModeMaxMin) == kModeMaxMin ? 1 : 0;
}

double CAxisPartSettingDlg::NumberOf(UINT id) const {
    // Text that cannot be read as a number counts as 0.
    return dialogs::axis_number(Controls().GetText(id).view()).value_or(0.0);
}

// All the numbers are rewritten from m_AxisInfo, which shows whatever a setter changed beside the
// edited value and replaces refused text. The name, the exponent box and the mode are left out, so
// unsaved changes to them survive.
void CAxisPartSettingDlg::Refresh() {
    SetDlgItemText(kStdPos, m_AxisInfo.GetStdPosStr());
    SetDlgItemText(kStdVal, m_AxisInfo.GetStdValStr());
    SetDlgItemText(kOneDiv, m_AxisInfo.GetOneDivValStr());
    SetDlgItemText(kMax, m_AxisInfo.GetMaxDispValStr());
    SetDlgItemText(kMin, m_AxisInfo.GetMinDispValStr());
    SetDlgItemText(kReturnWidth, m_AxisInfo.GetReturnWidthStr());
    CheckDlgButton(kDroopReturn, m_AxisInfo.GetDroopRetFlag() != 0 ? BST_CHECKED : BST_UNCHECKED);
}

void CAxisPartSettingDlg::SetSpin() {
    // The spin counts steps from the lower end of the 2000-division span: a step of 1 gives the
    // range 0 to 2000, a step of 0.5 gives 0 to 4000. The step must be above zero, which ShowAxis
    // ensures.
    const int upper = static_cast<int>((std::fabs(kStdPosReach) + std::fabs(-kStdPosReach)) / m_dSpinStep);
    Controls().SetRange(kSpin, 0, upper);
    Controls().SetPos(kSpin, m_AxisInfo.GetSpiBtnPos());
}

void CAxisPartSettingDlg::UpdateEnables() {
    const bool controlSignal = !m_AxisInfo.CheckAllEnable();
    const int mode = Mode();
    for (UINT id : kPageTable) {
        // A blank page locks everything, and a control signal leaves only its few controls. The
        // conditions that follow can only take permission away, so the mode never unlocks what
        // this line has locked.
        bool enable = !m_bCleared && (!controlSignal || editable_for_control_signal(id));
        if (id == kStdPos || id == kStdVal || id == kOneDiv) enable = enable && mode == 0;
        if (id == kMax || id == kMin) enable = enable && mode == 1;
        if (id == kReturnWidth) enable = enable && IsDlgButtonChecked(kDroopReturn) == BST_CHECKED;
        EnableControl(id, enable);
    }
}

void CAxisPartSettingDlg::ApplyModeRule() {
    if (Mode() == 1) {
        // In maximum/minimum mode the reference position is not typed, so it is initialised by the
        // axis itself and the spin is moved to match. A refusal is reported, but the page is still
        // updated.
        if (!m_AxisInfo.InitStdPos()) refuse_value();
        Controls().SetPos(kSpin, m_AxisInfo.GetSpiBtnPos());
    }
    UpdateEnables();
    Refresh();
}

void CAxisPartSettingDlg::ShowAxis(const CQVAxisYSetInfo& setting, const CString& unit) {
    m_AxisInfo = setting;
    const double step = m_AxisInfo.GetOneDivUnit();
    // A step of zero or less is replaced by 1, because SetSpin divides by it.
    m_dSpinStep = step > 0.0 ? step : 1.0;
    CString unitText;
    if (!unit.IsEmpty()) unitText.Format("[%s]", unit.GetString());
    SetDlgItemText(kUnit, unitText);
    SetDlgItemText(kName, m_AxisInfo.m_strName);
    CheckDlgButton(kExponent, m_AxisInfo.m_iExpFlag != 0 ? BST_CHECKED : BST_UNCHECKED);
    // The button has to be set before ApplyModeRule, which reads the mode from the controls and
    // not from m_AxisInfo.
    CheckRadioButton(kModeStdLine, kModeMaxMin, m_AxisInfo.m_iSetMode == 1 ? kModeMaxMin : kModeStdLine);
    // The flag is cleared before ApplyModeRule; otherwise UpdateEnables would lock the page that
    // has just been filled.
    m_bCleared = false;
    Refresh();
    SetSpin();
    ApplyModeRule();
}

// Only the fields are blanked; m_AxisInfo keeps the last axis. The flag makes the click, focus and
// spin handlers ignore the page until ShowAxis fills it again.
void CAxisPartSettingDlg::ClearPage() {
    for (UINT id : {kName, kUnit, kStdPos, kStdVal, kOneDiv, kMax, kMin, kReturnWidth}) SetDlgItemText(id, "");
    CheckDlgButton(kExponent, BST_UNCHECKED);
    CheckDlgButton(kDroopReturn, BST_UNCHECKED);
    m_bCleared = true;
    UpdateEnables();
}

// Takes what the controls show, not m_AxisInfo, and assigns most fields directly without the range
// checks of the setters. It therefore relies on each edit having been checked on losing the focus.
// Members not named here keep the values the target already had.
void CAxisPartSettingDlg::CopyTo(CQVAxisYSetInfo& setting) const {
    setting.m_strName = Controls().GetText(kName);
    setting.m_iExpFlag = IsDlgButtonChecked(kExponent) == BST_CHECKED ? 1 : 0;
    setting.m_iSetMode = Mode();
    setting.m_dStdPos = NumberOf(kStdPos);
    setting.m_dStdVal = NumberOf(kStdVal);
    setting.m_dOneDivVal = NumberOf(kOneDiv);
    setting.m_dMaxVal = NumberOf(kMax);
    setting.m_dMinVal = NumberOf(kMin);
    setting.SetDroopRetFlag(IsDlgButtonChecked(kDroopReturn) == BST_CHECKED ? 1 : 0);
    setting.SetReturnWidth(NumberOf(kReturnWidth));
}

void CAxisPartSettingDlg::OnClicked(UINT id) {
    if (m_bCleared) return;
    if (id == kModeStdLine || id == kModeMaxMin) {
        ApplyModeRule();
    } else if (id == kDroopReturn) {
        // The flag is stored at once because Refresh sets the box from m_AxisInfo: without this,
        // the next checked number would bring back the old tick.
        m_AxisInfo.SetDroopRetFlag(IsDlgButtonChecked(kDroopReturn) == BST_CHECKED ? 1 : 0);
        UpdateEnables();
    }
}

void CAxisPartSettingDlg::OnKillFocus(UINT id) {
    if (m_bCleared) return;
    if (id != kOneDiv && id != kMax && id != kMin && id != kStdPos && id != kStdVal && id != kReturnWidth) {
        return;
    }
    const std::optional<double> read = dialogs::axis_number(Controls().GetText(id).view());
    if (!read) {
        refuse_value();
        // Unreadable text is replaced by the last accepted value.
        Refresh();
        return;
    }
    double value = *read;
    bool accepted = false;
    switch (id) {
    case kOneDiv:
        accepted = m_AxisInfo.SetOneDivVal(value, 0);
        break;
    case kMax:
        // The new limit is tested against the stored opposite limit, so that the pair is accepted
        // or refused as a whole.
        accepted = m_AxisInfo.SetDispMinMax(value, m_AxisInfo.m_dMinVal);
        break;
    case kMin:
        accepted = m_AxisInfo.SetDispMinMax(m_AxisInfo.m_dMaxVal, value);
        break;
    case kStdPos:
        accepted = m_AxisInfo.SetStdPos(value);
        // A typed position has to move the spin too, or the next arrow click would start from the
        // old place.
        if (accepted) Controls().SetPos(kSpin, m_AxisInfo.GetSpiBtnPos());
        break;
    case kStdVal:
        accepted = m_AxisInfo.SetStdVal(value);
        break;
    default:
        accepted = m_AxisInfo.SetReturnWidth(value);
        break;
    }
    if (!accepted) refuse_value();
    Refresh();
}

BOOL CAxisPartSettingDlg::OnDeltaPos(UINT id, int pos, int delta) {
    if (id != kSpin || m_bCleared) return FALSE;
    // Turns spin steps into divisions: with a step of 0.5, position 2000 and one step up, 0.5 *
    // 2001 - 1000 gives 0.5.
    const double position = m_dSpinStep * (pos + delta) - kStdPosReach;
    const bool accepted = m_AxisInfo.SetStdPos(position);
    if (!accepted) refuse_value();
    Refresh();
    return accepted ? TRUE : FALSE;
}

// ---- the dialog

CAxisSettingDlg::CAxisSettingDlg(const long& page, CDialogLogic* parent)
    : CDialogLogic(kTemplate, parent), m_PartDlg(this), m_lPage(page), m_lFirst(8 * page - 8) {
    SetWindowText(CString(u8"軸設定"));
    AddControls({
        // The time axis's group frames its rows; the slots' tabs below reach
        // past its columns and stand outside it.
        {1118, Kind::Group, u8"時間軸", 0, 0, 5},
        {1151, Kind::Label, u8"時間軸名", 1, 0},
        {kName, Kind::Edit, "", 1, 1, 2},
        {kExponent, Kind::Check, u8"ﾗﾍﾞﾙ指数表示", 1, 3, 2},
        {1154, Kind::Label, u8"最小値", 2, 0},
        {kMin, Kind::Edit, "", 2, 1},
        {1190, Kind::Label, "[s]", 2, 2},
        {kModeOneDiv, Kind::Radio, u8"1Div値を設定する", 3, 0, 2, kStyleGroup},
        {1311, Kind::Label, u8"１Div値", 3, 2},
        {kOneDiv, Kind::Edit, "", 3, 3},
        {1312, Kind::Label, "[s/Div]", 3, 4},
        {kModeMax, Kind::Radio, u8"最大値を設定する", 4, 0, 2},
        {1152, Kind::Label, u8"最大値", 4, 2},
        {kMax, Kind::Edit, "", 4, 3},
        {1153, Kind::Label, "[s]", 4, 4},
        {kTab, Kind::Tab, "", 5, 0, 6},
        {kPage, Kind::Pane, "", 6, 0, 6},
        {kApply, Kind::Button, u8"適用", 7, 0},
        {IDOK, Kind::Button, "OK", 7, 4, 1, platform::uikit::kStyleDefault},
        {IDCANCEL, Kind::Button, u8"ｷｬﾝｾﾙ", 7, 5},
    });
}

BOOL CAxisSettingDlg::OnInitDialog() {
    CDialogLogic::OnInitDialog();
    CKVTCommonData& common = CKVTCommonData::m_lpcKvtCommData;
    common.GetAxisXSetInfo(m_AxisX);
    // Slots are numbered from zero across all pages. The constructor sets m_lFirst to 8 * page -
    // 8, so page 1 starts at slot 0 and page 2 at slot 8.
    for (int i = 0; i < kTabs; ++i) common.GetAxisYSetInfo(static_cast<int>(m_lFirst) + i, m_AxisY[i]);

    m_NameEdit.SubclassDlgItem(kName, this);
    m_NameEdit.SetMaxLength(CAxisPartSettingDlg::kMaxName);
    const UINT numbers[3] = {kMin, kOneDiv, kMax};
    for (int i = 0; i < 3; ++i) m_NumberEdit[i].SubclassDlgItem(numbers[i], this);
    // The page must exist before it is placed in the pane and before ShowAxis or ClearPage below
    // writes to its controls.
    m_PartDlg.Create();
    SetChildDialog(kPage, &m_PartDlg);

    for (int i = 0; i < kTabs; ++i) {
        // The captions count from one: the first tab of page 2 stands for slot 8 and shows 9.
        Controls().AddString(kTab, dialogs::format_text(61544, static_cast<int>(m_lFirst) + i + 1));
    }
    SetDlgItemText(kName, m_AxisX.m_strName);
    CheckDlgButton(kExponent, m_AxisX.m_iExpFlag != 0 ? BST_CHECKED : BST_UNCHECKED);
    CheckRadioButton(kModeOneDiv, kModeMax, m_AxisX.m_iSetMode == 1 ? kModeMax : kModeOneDiv);
    ShowTimeAxis();
    ApplyTimeModeRule();

    int wave = -1;
    // The dialog opens on the selected wave if there is one within the slot range; otherwise the
    // page stays blank on the first tab.
    if (common.GetActivePageSelectedWaveNo(wave) && wave >= 0 && wave < model::kPlotSlots) {
        COneDrawSettingItem item;
        CQVAxisYSetInfo setting;
        if (common.GetSettingItem(wave, item)) item.GetAxisYSetInfo(setting);
        m_PartDlg.ShowAxis(setting, common.GetUnitStr(wave));
        // The remainder is the wave's place within its page: with eight tabs, wave 10 opens tab 2,
        // counted from zero.
        Controls().SetCurSel(kTab, wave % kTabs);
    } else {
        m_PartDlg.ClearPage();
        Controls().SetCurSel(kTab, 0);
    }
    return TRUE;
}

// The page was created separately in OnInitDialog, so it is also destroyed explicitly.
void CAxisSettingDlg::OnDestroy() { m_PartDlg.Destroy(); }

BOOL CAxisSettingDlg::PreTranslateMessage(MSG* pMsg) {
    return dialogs::keys_go_to_ok(*this, pMsg) ? TRUE : CDialogLogic::PreTranslateMessage(pMsg);
}

int CAxisSettingDlg::TimeMode() const {
    return GetCheckedRadioButton(kModeOneDiv, kModeMax) == kModeMax ? 1 : 0;
}

void CAxisSettingDlg::ShowTimeAxis() {
    SetDlgItemText(kMin, m_AxisX.GetMinDispValStr());
    SetDlgItemText(kOneDiv, m_AxisX.GetOneDivValStr());
    SetDlgItemText(kMax, m_AxisX.GetMaxDispValStr());
}

// Only the division value and the maximum exclude each other; the minimum can be edited in both
// modes.
void CAxisSettingDlg::ApplyTimeModeRule() {
    const int mode = TimeMode();
    EnableControl(kOneDiv, mode == 0);
    EnableControl(kMax, mode == 1);
}

void CAxisSettingDlg::OnClicked(UINT id) {
    if (id == kModeOneDiv || id == kModeMax) {
        ApplyTimeModeRule();
    } else if (id == kApply) {
        ApplyAll();
        CKVTCommonData& common = CKVTCommonData::m_lpcKvtCommData;
        // The slot axes are read back after applying, so the working copies and the visible tab
        // show what the common data now holds. The false below keeps the wave selection as it is.
        for (int i = 0; i < kTabs; ++i) common.GetAxisYSetInfo(static_cast<int>(m_lFirst) + i, m_AxisY[i]);
        ShowTab(Controls().GetCurSel(kTab), false);
    }
}

void CAxisSettingDlg::OnKillFocus(UINT id) {
    if (id != kMin && id != kOneDiv && id != kMax) return;
    const std::optional<double> read = dialogs::axis_number(Controls().GetText(id).view());
    // Unreadable text leaves this false and so takes the same path as a refused value: a warning,
    // then the stored numbers again.
    bool accepted = false;
    if (read) {
        double value = *read;
        if (id == kMin) accepted = m_AxisX.SetDispMinVal(TimeMode(), value);
        if (id == kOneDiv) accepted = m_AxisX.SetOneDivVal(value, 0);
        if (id == kMax) accepted = m_AxisX.SetDispMinMax(value, m_AxisX.m_dMinVal);
    }
    if (!accepted) refuse_value();
    ShowTimeAxis();
}

void CAxisSettingDlg::TakePage(int tab) {
    // The check also covers a tab control with no selection, where there is no slot to store into.
    if (tab >= 0 && tab < kTabs) m_PartDlg.CopyTo(m_AxisY[tab]);
    // The time axis's name and exponent box have no check of their own and are collected here,
    // while its numbers already went into m_AxisX when their fields lost the focus.
    m_AxisX.m_strName = Controls().GetText(kName);
    m_AxisX.m_iExpFlag = IsDlgButtonChecked(kExponent) == BST_CHECKED ? 1 : 0;
}

BOOL CAxisSettingDlg::OnSelChanging(UINT id) {
    if (id != kTab) return TRUE;
    GotoDlgCtrl(kTab);  // a pending edit is checked first
    // The selection has not changed yet at this point, so the page is stored under the tab being
    // left. In OnSelChange the index would already be that of the new tab.
    TakePage(Controls().GetCurSel(kTab));
    return TRUE;
}

void CAxisSettingDlg::OnSelChange(UINT id) {
    if (id == kTab) ShowTab(Controls().GetCurSel(kTab), true);
}

void CAxisSettingDlg::ShowTab(int tab, bool selectWave) {
    if (tab < 0 || tab >= kTabs) return;
    model::HostHooks& hooks = model::host_hooks();
    const CGraphInfo* graph = hooks.GetPluginGraph(0);
    // Without the plug-in's graph it cannot be told whether the slot holds a wave, and the page is
    // left unchanged.
    if (graph == nullptr) return;
    const int slot = static_cast<int>(m_lFirst) + tab;
    if (graph->m_GraphData.IsEffectiveWave(slot) == 0) {
        // A slot without an effective wave gets a blank, locked page, and the selected wave does
        // not change.
        m_PartDlg.ClearPage();
        return;
    }
    CKVTCommonData& common = CKVTCommonData::m_lpcKvtCommData;
    m_PartDlg.ShowAxis(m_AxisY[tab], common.GetUnitStr(slot));
    if (!selectWave) return;
    // The selection changes before the redraws, so that the graphs and views are drawn with the
    // new wave selected.
    common.ChangeSelectedWave(slot, -1);
    hooks.PluginRedrawGraphs();
    hooks.RefreshViews();
}

void CAxisSettingDlg::ApplyAll() {
    // The visible page is held only in its controls until now, so it is collected before anything
    // is stored.
    TakePage(Controls().GetCurSel(kTab));
    CKVTCommonData& common = CKVTCommonData::m_lpcKvtCommData;
    // Automatic scaling runs on the working copy before it is stored, so the common data receives
    // the computed limits.
    if (m_AxisX.IsAutoScaleSetting()) m_AxisX.AutoScaleExec(0);
    common.SetAxisXSetInfo(m_AxisX);
    CQVDrawSettingMng& manager = common.GetDrawSettingMng();
    CArray<int> results;
    results.SetSize(model::kPlotSlots);
    // There is one result for each slot of all pages. Slots outside this page stay 0, and so does
    // a slot whose setting is refused.
    for (int s = 0; s < model::kPlotSlots; ++s) results[s] = 0;
    for (int i = 0; i < kTabs; ++i) {
        const int slot = static_cast<int>(m_lFirst) + i;
        // Stops before a slot outside the results array is reached.
        if (slot < 0 || slot >= model::kPlotSlots) break;
        if (m_AxisY[i].IsAutoScaleSetting()) m_AxisY[i].AutoScaleExec(manager.IsCtrlInOutType(slot) ? 1 : 0);
        results[slot] = common.SetAxisYSetInfo(slot, m_AxisY[i]) ? 1 : 0;
    }
    // The manager is called once, after the loop, when all slots of the page are stored and their
    // results are known.
    manager.ApplyAxisSetting(results);
}

void CAxisSettingDlg::OnOK() {
    ApplyAll();
    EndDialog(IDOK);
}
