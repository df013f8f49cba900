// host/shell/dialogs/draw_setting_dlg.cpp
#include "host/shell/dialogs/draw_setting_dlg.h"

#include <algorithm>

#include "host/model/draw_setting_data.h"
#include "host/model/draw_setting_mng.h"
#include "host/model/sampling_data_conv_type.h"
#include "host/model/sampling_data_item.h"
#include "host/shell/dialogs/dialog_support.h"
#include "host/shell/dialogs/graph_setting_dlg.h"
#include "host/shell/dialogs/measured_data_confirm.h"

using dialogs::cp932;
using platform::uikit::Kind;

namespace {

// Other entries carry their index in the sampled-wave list, so the blank entry needs a value of
// its own to be told apart from wave 0.
constexpr DWORD kNoEntry = 0xFFFFFFFF;  // item data of a combo's empty entry
constexpr int kMaxTitle = 32;
// The page bar counts from 0, so with 4 pages its positions run from 0 to 3.
constexpr int kLastPage = model::kPages - 1;

UINT row_id(UINT base, long row) { return base + static_cast<UINT>(row); }

}  // namespace

// Takes a private copy of the manager's settings, which this dialog owns, and builds the controls.
// The manager itself is held by reference and must outlive the dialog, because SaveAmpSample hands
// the copy back to it.
CDrawSettingDlg::CDrawSettingDlg(const long& page, CQVDrawSettingMng& manager, const int& enableGraphSetting,
                                 const CString& samplingCycleText, const CString& samplingTimeText,
                                 CDialogLogic* parent)
    : CDialogLogic(kTemplate, parent),
      m_DrawSetMng(manager),
      m_pDrawSetData(new CKVTDrawSettingData(manager.GetDrawSetDataCopy())),
      m_lPage(page),
      m_iEnableGraphSetting(enableGraphSetting),
      m_strSamplingCycle(samplingCycleText),
      m_strSamplingTime(samplingTimeText) {
    SetWindowText(CString(u8"描画設定"));
    AddControls({
        {1119, Kind::Label, u8"ｸﾞﾗﾌﾀｲﾄﾙ", 0, 0},
        {kTitle, Kind::Edit, "", 0, 1, 3},
        {1121, Kind::Label, u8"表示", 1, 0},
        {1122, Kind::Label, u8"ﾃﾞｰﾀ1", 1, 1},
        {1123, Kind::Label, u8"加工方法", 1, 2},
        {1124, Kind::Label, u8"ﾃﾞｰﾀ2", 1, 3},
    });
    for (long r = 0; r < kRows; ++r) {
        // The initialisers follow the member order of dispDdxMap, which puts Data2 ahead of the
        // conversion, while on screen the conversion stands in column 2 and Data2 in column 3.
        const dispDdxMap row{row_id(kShow, r), row_id(kData1, r), row_id(kData2, r), row_id(kConv, r)};
        m_DispDdxMap.Add(row);
        const int line = 2 + static_cast<int>(r);
        AddControl({row.m_nShow, Kind::Check, "", line, 0});
        AddControl({row.m_nWave1, Kind::Combo, "", line, 1});
        AddControl({row.m_nConv, Kind::Combo, "", line, 2});
        AddControl({row.m_nWave2, Kind::Combo, "", line, 3});
    }
    AddControls({
        {kPageBar, Kind::Spin, "", 2, 4},
        {kDetail, Kind::Check, u8"ﾃｷｽﾄｴﾘｱの詳細表示", 2 + kRows, 0, 2},
        {kConfirm, Kind::Button, u8"測定ﾃﾞｰﾀ確認", 3 + kRows, 0},
        {kSetDefault, Kind::Button, u8"ﾃﾞﾌｫﾙﾄ設定にする", 3 + kRows, 1},
        {kOpenWaveData, Kind::Button, u8"波形ﾃﾞｰﾀを開く", 3 + kRows, 2},
        {kGraphSetting, Kind::Button, u8"ｸﾞﾗﾌ設定", 3 + kRows, 3},
        {IDOK, Kind::Button, "OK", 4 + kRows, 1, 1, platform::uikit::kStyleDefault},
        {IDCANCEL, Kind::Button, u8"ｷｬﾝｾﾙ", 4 + kRows, 2},
        {kApply, Kind::Button, u8"適用", 4 + kRows, 3},
    });
}

// Row edits that were never applied are dropped here together with the copy.
CDrawSettingDlg::~CDrawSettingDlg() { delete m_pDrawSetData; }

void CDrawSettingDlg::DoDataExchange(CDataExchange* pDX) {
    // Rows are read from their controls when they change; only the title edit is bound.
    DDX_Control(pDX, kTitle, m_TitleEdit);
}

BOOL CDrawSettingDlg::OnInitDialog() {
    CDialogLogic::OnInitDialog();
    ShowControl(kOpenWaveData, FALSE);
    Controls().SetRange(kPageBar, 0, kLastPage);
    // m_lPage counts from 1 and the bar from 0: page 2 becomes position 1, and values outside the
    // pages go to the nearest end. The position must be set before InitDisp, which works out the
    // slots of the rows from it.
    Controls().SetPos(kPageBar, std::clamp(static_cast<int>(m_lPage) - 1, 0, kLastPage));
    m_TitleEdit.SetMaxLength(kMaxTitle);
    InitDisp();
    EnableControl(kGraphSetting, m_iEnableGraphSetting != 0);
    return TRUE;
}

long CDrawSettingDlg::RowOf(UINT id, UINT base) {
    // The columns lie directly next to each other, so the upper bound must stay exclusive: 1267 is
    // row 2 of Data2 (base 1265), while 1273 is no longer Data2 but row 0 of the show boxes.
    // Testing the lower bound first keeps the unsigned subtraction from wrapping.
    return id >= base && id < base + kRows ? static_cast<long>(id - base) : -1;
}

long CDrawSettingDlg::GetDrawSetIndex(const long& row) const {
    // Row 3 with the bar at position 2 is slot 3 + 8 * 2 = 19. The bar is read at each call, so a
    // row must be stored before the bar moves.
    return row + model::kSlotsPerPage * Controls().GetPos(kPageBar);
}

void CDrawSettingDlg::OnOK() {
    SaveAmpSample();
    CDialogLogic::OnOK();
}

void CDrawSettingDlg::OnClicked(UINT id) {
    switch (id) {
    case kApply:
        OnApply();
        return;
    case kOpenWaveData:
        OnDrawSettingOpenWaveDataButton();
        return;
    case kGraphSetting:
        OnDrawSettingGraphSettingButton();
        return;
    case kConfirm:
        OnDrawSettingConfirmButton();
        return;
    case kSetDefault:
        OnDrawSettingSetDefaultButton();
        return;
    default:
        // The show boxes have eight ids in a row and are recognised by range; other ids are
        // ignored.
        if (RowOf(id, kShow) >= 0) OnWaveShowCheck(id);
        return;
    }
}

void CDrawSettingDlg::OnSelChange(UINT id) {
    // The three id ranges do not overlap, so at most one of these handlers runs for a change.
    if (RowOf(id, kData1) >= 0) OnChangeCombWave1(id);
    if (RowOf(id, kData2) >= 0) OnChangeCombWave2(id);
    if (RowOf(id, kConv) >= 0) OnChangeCombConv(id);
}

BOOL CDrawSettingDlg::OnDeltaPos(UINT id, int pos, int delta) {
    if (id != kPageBar || delta == 0) return FALSE;
    // The step is turned into a target position and passed on as a thumb move, so both ways of
    // turning a page share OnVScroll. At position 3 a step of +1 stays at 3, and no page is
    // rebuilt.
    OnVScroll(dialogs::kSbThumbPosition, std::clamp(pos + delta, 0, kLastPage));
    return FALSE;  // the bar has been placed already
}

// Hands over the same data as OK but leaves the dialog open, so editing goes on with the same
// copy.
void CDrawSettingDlg::OnApply() { SaveAmpSample(); }
void CDrawSettingDlg::OnDrawSettingOpenWaveDataButton() { SaveAmpSample(); }

void CDrawSettingDlg::OnDrawSettingGraphSettingButton() {
    // The draw settings go to the manager before the second dialog opens. Its result is not looked
    // at, because CGraphSettingDlg passes its own changes on in ApplyAll.
    SaveAmpSample();
    CGraphSettingDlg graphSetting(nullptr);
    graphSetting.DoModal();
}

void CDrawSettingDlg::OnDrawSettingConfirmButton() {
    // The confirmation works on the private copy, so it is given row changes that have not been
    // applied yet.
    CMeasuredDataConfirm confirm(m_pDrawSetData, m_strSamplingCycle, m_strSamplingTime, this);
    confirm.DoModal();
}

void CDrawSettingDlg::OnDrawSettingSetDefaultButton() {
    // The second button is the default one, so pressing Enter straight away cancels and keeps the
    // settings.
    if (::MessageBox(GetSafeHwnd(), dialogs::text(61575), dialogs::text(61542), MB_OKCANCEL | MB_DEFBUTTON2) !=
        IDOK) {
        return;
    }
    // The defaults concern the first page, whichever page the bar shows. Its slots are emptied
    // first, then slot i gets sampled wave i: with three waves slots 0 to 2 are filled and 3 to 7
    // stay cleared. Only the copy changes until it is applied.
    m_pDrawSetData->ClearPageData(0);
    const CSamplingDataList& waves = m_pDrawSetData->GetOrgSamplDataList();
    for (int i = 0; i < model::kSlotsPerPage && i < waves.GetSize(); ++i) {
        m_pDrawSetData->CreateOneSettingData(i, waves.GetAt(i));
    }
    InitDisp();
}

void CDrawSettingDlg::OnVScroll(UINT code, int position) {
    UpdateData(TRUE);
    const int old = Controls().GetPos(kPageBar);
    Controls().SetPos(kPageBar, dialogs::scrolled_page(code, position, old, kLastPage));
    // At either end of the range the clamped position equals the old one and the rows need no
    // refill. Changes to ticks and combos were stored by SaveTempData when they were made, so the
    // rows can be filled anew for the new page.
    if (Controls().GetPos(kPageBar) != old) InitDisp();
    UpdateData(FALSE);
}

void CDrawSettingDlg::OnWaveShowCheck(UINT id) {
    const long row = RowOf(id, kShow);
    if (row < 0) return;
    SaveTempData(row);
}

void CDrawSettingDlg::OnChangeCombWave1(UINT id) {
    const long row = RowOf(id, kData1);
    if (row < 0) return;
    // The order matters: the conversions offered depend on the first wave, and the second waves
    // offered depend on both. Saving comes last, so that the slot receives the newly preselected
    // conversion and not the one of the previous wave.
    ResetConvTypeComb(row);
    ResetWave2Comb(row);
    SaveTempData(row);
}

void CDrawSettingDlg::OnChangeCombWave2(UINT id) {
    const long row = RowOf(id, kData2);
    if (row < 0) return;
    SaveTempData(row);
}

void CDrawSettingDlg::OnChangeCombConv(UINT id) {
    const long row = RowOf(id, kConv);
    if (row < 0) return;
    // Rebuilding the list also clears the Data2 selection, so the slot is saved without a second
    // wave until the user picks one again.
    ResetWave2Comb(row);
    SaveTempData(row);
}

// Fills the visible rows from the copy for the page at which the bar stands. In each row the
// combos are built from left to right, and each gets its selection before the next is built,
// because the next list is derived from that selection.
void CDrawSettingDlg::InitDisp() {
    CControlState& c = Controls();
    c.SetText(kTitle, m_pDrawSetData->GetGraphTitleStr());
    CheckDlgButton(kDetail, m_pDrawSetData->IsDispMinMax() != 0 ? BST_CHECKED : BST_UNCHECKED);
    for (long r = 0; r < kRows; ++r) {
        const dispDdxMap& row = m_DispDdxMap[r];
        const int slot = static_cast<int>(GetDrawSetIndex(r));
        const COneDrawSettingItem& item = m_pDrawSetData->GetSettingItemAt(slot);
        CheckDlgButton(row.m_nShow, m_pDrawSetData->GetWaveShowFlag(slot) != 0 ? BST_CHECKED : BST_UNCHECKED);
        // Slots count from 0 in the data and from 1 in the caption.
        c.SetText(row.m_nShow, dialogs::format_text(61536, slot + 1));
        ResetWave1Comb(r);
        if (c.GetCount(row.m_nWave1) > 0) {
            c.SetCurSel(row.m_nWave1, c.FindStringExact(row.m_nWave1, -1, item.GetWaveDispName(0)));
        }
        ResetConvTypeComb(r);
        if (c.GetCount(row.m_nConv) > 0) {
            // Replaces the default that ResetConvTypeComb has just selected with the conversion
            // stored for the slot. This must happen before the Data2 list is built from it.
            c.SetCurSel(row.m_nConv, c.FindStringExact(row.m_nConv, -1, m_pDrawSetData->GetConvTypeName(slot)));
        }
        ResetWave2Comb(r);
        if (c.GetCount(row.m_nWave2) > 0) {
            c.SetCurSel(row.m_nWave2, c.FindStringExact(row.m_nWave2, -1, item.GetWaveDispName(1)));
        }
    }
    // Runs after the loop because it looks at the first-wave selection of all rows.
    _UpdateDispBtn();
}

// Lists the sampled waves behind a blank entry: three waves give four entries with the item data
// kNoEntry, 0, 1, 2. Without waves the combo stays empty and is disabled. Nothing is selected
// here; InitDisp does that.
void CDrawSettingDlg::ResetWave1Comb(const long& row) {
    if (row < 0 || row >= kRows) return;
    const UINT id = m_DispDdxMap[row].m_nWave1;
    CControlState& c = Controls();
    c.ResetContent(id);
    const CSamplingDataList& waves = m_pDrawSetData->GetOrgSamplDataList();
    if (waves.GetSize() > 0) {
        c.SetItemData(id, c.AddString(id, ""), kNoEntry);
        for (INT_PTR i = 0; i < waves.GetSize(); ++i) {
            c.SetItemData(id, c.AddString(id, waves.GetAt(i).GetDispName()), static_cast<DWORD>(i));
        }
    }
    EnableControl(id, c.GetCount(id) > 0);
}

void CDrawSettingDlg::ResetConvTypeComb(const long& row) {
    if (row < 0 || row >= kRows) return;
    const UINT id = m_DispDdxMap[row].m_nConv;
    CControlState& c = Controls();
    c.ResetContent(id);
    CSamplingDataItem wave;
    // Without a first wave the list stays empty and the combo is disabled, which in turn leaves
    // Data2 empty.
    if (_GetCurrentWave1Item(row, wave) != 0) {
        const CSamplingDataConvTypeList& types = GetSamplingDataConvTypeList();
        for (INT_PTR i = 0; i < types.GetSize(); ++i) {
            const CSamplingDataConvType* conv = types.GetAt(i);
            if (!wave.CheckEnableConvType(conv)) continue;
            // The item data is the index in the full type list, not the position in the combo,
            // because unsuitable types are skipped. If only types 0 and 2 suit the wave, the two
            // entries carry 0 and 2, and _GetConvTypeItem finds the type through that number.
            c.SetItemData(id, c.AddString(id, conv->GetName()), static_cast<DWORD>(i));
        }
        c.SetCurSel(id, c.FindStringExact(id, -1, wave.GetDefConvTypeName()));
    }
    EnableControl(id, c.GetCount(id) > 0);
}

void CDrawSettingDlg::ResetWave2Comb(const long& row) {
    if (row < 0 || row >= kRows) return;
    const UINT id = m_DispDdxMap[row].m_nWave2;
    CControlState& c = Controls();
    c.ResetContent(id);
    const CSamplingDataConvType* conv = nullptr;
    CSamplingDataItem wave1;
    // conv is null unless this call succeeds, so the loop that uses it must stay inside the
    // branch.
    if (_GetConvTypeItem(row, &conv) != 0) {
        _GetCurrentWave1Item(row, wave1);
        const CSamplingDataList& waves = m_pDrawSetData->GetOrgSamplDataList();
        for (INT_PTR i = 0; i < waves.GetSize(); ++i) {
            if (!conv->CheckTwoWave(wave1, waves.GetAt(i))) continue;
            // The blank entry is added only when the first fitting wave turns up. A conversion
            // that accepts no second wave thus leaves the count at 0, and the combo is disabled
            // below.
            if (c.GetCount(id) == 0) c.SetItemData(id, c.AddString(id, ""), kNoEntry);
            c.SetItemData(id, c.AddString(id, waves.GetAt(i).GetDispName()), static_cast<DWORD>(i));
        }
    }
    c.SetCurSel(id, -1);
    EnableControl(id, c.GetCount(id) > 0);
}

void CDrawSettingDlg::SaveTempData(const long& row) {
    if (row < 0 || row >= kRows) return;
    // Where nothing is selected, the wave items stay default-constructed and the conversion stays
    // null. They are stored like that, so choosing the blank entry overwrites the slot's earlier
    // wave.
    CSamplingDataItem wave1;
    CSamplingDataItem wave2;
    _GetCurrentWave1Item(row, wave1);
    _GetCurrentWave2Item(row, wave2);
    const CSamplingDataConvType* conv = nullptr;
    _GetConvTypeItem(row, &conv);
    const int show = IsDlgButtonChecked(m_DispDdxMap[row].m_nShow) == BST_CHECKED ? 1 : 0;
    m_pDrawSetData->SetOneData(static_cast<int>(GetDrawSetIndex(row)), show, wave1, wave2, conv);
    // The change may have altered whether the page has room left, so the show boxes of all rows
    // are set again.
    _UpdateDispBtn();
}

// The title and the detail flag go from their controls into the copy here, while the rows are
// there already through SaveTempData. Then the whole copy goes to the manager, not just the
// visible page.
void CDrawSettingDlg::SaveAmpSample() {
    m_pDrawSetData->SetGraphTitleStr(Controls().GetText(kTitle));
    m_pDrawSetData->SetDispMinMax(IsDlgButtonChecked(kDetail) == BST_CHECKED ? 1 : 0);
    m_DrawSetMng.ApplyDrawSetting(*m_pDrawSetData, 1);
}

void CDrawSettingDlg::_UpdateDispBtn() {
    const int page = Controls().GetPos(kPageBar);
    const bool roomLeft = m_pDrawSetData->IsPointInLimit(page) == 1;
    for (long r = 0; r < kRows; ++r) {
        const UINT id = m_DispDdxMap[r].m_nShow;
        if (roomLeft) {
            EnableControl(id, TRUE);
            continue;
        }
        // At the point limit waves can be switched off but not on.
        CSamplingDataItem wave;
        // A box stays usable only if it is ticked and its row has a first wave; otherwise it is
        // cleared and locked until the page has room again.
        const bool keep = IsDlgButtonChecked(id) == BST_CHECKED && _GetCurrentWave1Item(r, wave) != 0;
        if (!keep) CheckDlgButton(id, BST_UNCHECKED);
        EnableControl(id, keep);
    }
}

// Looks up the wave behind the selection of Data1 (which 0) or Data2 (other values). It returns 1
// and assigns out on success; on 0 out is left untouched, so callers pass in a fresh item.
int CDrawSettingDlg::_GetWaveItem(const long& row, const long& which, CSamplingDataItem& out) const {
    if (row < 0 || row >= kRows) return 0;
    const UINT id = which == 0 ? m_DispDdxMap[row].m_nWave1 : m_DispDdxMap[row].m_nWave2;
    const int sel = Controls().GetCurSel(id);
    if (sel < 0) return 0;
    const DWORD index = Controls().GetItemData(id, sel);
    const CSamplingDataList& waves = m_pDrawSetData->GetOrgSamplDataList();
    // The blank entry counts as no wave, and the bounds check keeps GetAt within the list.
    if (index == kNoEntry || static_cast<INT_PTR>(index) >= waves.GetSize()) return 0;
    out = waves.GetAt(static_cast<INT_PTR>(index));
    return 1;
}

int CDrawSettingDlg::_GetCurrentWave1Item(const long& row, CSamplingDataItem& out) const {
    return _GetWaveItem(row, 0, out);
}

int CDrawSettingDlg::_GetCurrentWave2Item(const long& row, CSamplingDataItem& out) const {
    return _GetWaveItem(row, 1, out);
}

// Sets out to null before any check, so callers may use the pointer even when they ignore the
// result, as SaveTempData does. On success it points to an entry of the shared type list and must
// not be deleted by the caller.
int CDrawSettingDlg::_GetConvTypeItem(const long& row, const CSamplingDataConvType** out) const {
    *out = nullptr;
    if (row < 0 || row >= kRows) return 0;
    const UINT id = m_DispDdxMap[row].m_nConv;
    const int sel = Controls().GetCurSel(id);
    if (sel < 0) return 0;
    const CSamplingDataConvTypeList& types = GetSamplingDataConvTypeList();
    const DWORD index = Controls().GetItemData(id, sel);
    if (static_cast<INT_PTR>(index) >= types.GetSize()) return 0;
    *out = types.GetAt(static_cast<INT_PTR>(index));
    return 1;
}
