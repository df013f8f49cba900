// host/model/common_data.cpp
#include "host/model/common_data.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "graph/graph_info.h"
#include "host/model/draw_setting_mng.h"
#include "host/model/graph_mode_state.h"
#include "host/model/host_hooks.h"
#include "host/model/local_temp_data.h"
#include "host/model/two_point_cursor.h"
#include "platform/mbcs.h"

namespace {

// Keeps the shared state of the graph area in one static object and passes work on to the
// draw-setting manager, the current graph mode, the cursor drawer and the host hooks. The graph
// mode steers much of it: menu checks go to the mode object, and the setting blocks of a document
// file are written and read in time mode only. Deleting a graph, opening a file and running a
// measurement each reset their own part of the state. The language found at construction picks the
// fonts.
constexpr DWORD kLangJapanese = 1041;
constexpr DWORD kLangEnglish = 1033;

// The locale id of the user's default locale: Japanese when the locale
// environment names it.
DWORD default_language() {
    // The first variable that is set and not empty decides, and later ones are not looked at.
    // LC_ALL=en_US with LANG=ja_JP gives 1033, while an empty LC_ALL lets LANG=ja_JP give 1041. A
    // one-character value such as "C" is fine for substr and counts as English.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0') {
            return std::string_view(value).substr(0, 2) == "ja" ? kLangJapanese : kLangEnglish;
        }
    }
    return kLangEnglish;
}

}  // namespace

CKVTCommonData CKVTCommonData::m_lpcKvtCommData;

// Only the address of m_DrawSetMng is taken and nothing is called on it, so this constructor does
// not need that static object to be initialised first. The object starts in XY mode; time mode
// needs a call of ChangeGraphMode(1).
CKVTCommonData::CKVTCommonData()
    : m_p2PCursorDrawer(&C2PointCursorDrawer::GetInstance()),
      m_pGraphModeState(&CKVTGraphModeStateXY::GetInstance()),
      m_pDrawSetMng(&CQVDrawSettingMng::m_DrawSetMng),
      m_pLocalTempData(&CQVLocalTempData::GetInstance()),
      m_dwLanguage(default_language()) {}

CKVTCommonData::~CKVTCommonData() = default;

void CKVTCommonData::Initialize(CTextViewData* textViewData) {
    m_pTextViewData = textViewData;
    m_strGraphFileName.LoadString(61537);
}

bool CKVTCommonData::ChangeGraphMode(int mode) {
    switch (mode) {
    case 0: m_pGraphModeState = &CKVTGraphModeStateXY::GetInstance(); return true;
    case 1: m_pGraphModeState = &CKVTGraphModeStateTime::GetInstance(); return true;
    // With no mode object, IsTimeMode, IsXYMode and CheckEnableMenu all answer false, so code that
    // uses GetCurrentGraphMode directly has to test for null.
    default: m_pGraphModeState = nullptr; return false;
    }
}

bool CKVTCommonData::IsTimeMode() const { return m_pGraphModeState != nullptr && m_pGraphModeState->IsTimeMode(); }
bool CKVTCommonData::IsXYMode() const { return m_pGraphModeState != nullptr && m_pGraphModeState->IsXYMode(); }
bool CKVTCommonData::CheckEnableMenu(UINT id) const {
    return m_pGraphModeState != nullptr && m_pGraphModeState->CheckEnableMenu(id);
}

void CKVTCommonData::SetActiveGraphViewPages(int page) {
    // A page outside the range is ignored and the current page stays, which keeps the slot numbers
    // computed from it inside the existing pages.
    if (page >= 1 && page <= model::kPages) {
        m_iActivePage = page;
    }
}

void CKVTCommonData::GetPlotIndexFromActivePages(int& first, int& last) const {
    GetPlotIndexFromActivePages(m_iActivePage, first, last);
}

void CKVTCommonData::GetPlotIndexFromActivePages(int page, int& first, int& last) {
    // Pages count from 1 and slots from 0, and last is inclusive. With n slots per page, page 1
    // covers 0 to n-1 and page 2 covers n to 2n-1. The page is not range-checked here.
    first = page * model::kSlotsPerPage - model::kSlotsPerPage;
    last = page * model::kSlotsPerPage - 1;
}

int CKVTCommonData::ConvertTextViewIndexToPlotIndex(int row) const {
    // The row counts from 0 within the active page: row 3 on page 2 is slot kSlotsPerPage + 3.
    return row + m_iActivePage * model::kSlotsPerPage - model::kSlotsPerPage;
}

bool CKVTCommonData::GetActivePageSelectedWaveNo(int& slot) const {
    return model::host_hooks().GetSelectedWave(m_pTextViewData, slot);
}

void CKVTCommonData::ChangeSelectedWave(int slot, int page) {
    model::host_hooks().SelectWave(m_pTextViewData, slot, page);
}

void CKVTCommonData::SetAxisXSetInfo(const CQVAxisXSetInfo& setting) {
    m_AxisXSetInfo = setting;
    model::HostHooks& hooks = model::host_hooks();
    // Without a document graph the setting is only stored. Otherwise its limits go to graph 0 of
    // the document and of the plug-in, so that both have the same time range; either pointer may
    // be null.
    if (hooks.GetDocGraphCount() < 1) {
        return;
    }
    for (CGraphInfo* graph : {hooks.GetDocGraph(0), hooks.GetPluginGraph(0)}) {
        if (graph != nullptr) {
            graph->m_AxisX.SetMinValue(setting.m_dMinVal);
            graph->m_AxisX.SetMaxValue(setting.m_dMaxVal);
        }
    }
}

bool CKVTCommonData::GetAxisYSetInfo(int slot, CQVAxisYSetInfo& setting) const {
    return m_pDrawSetMng->GetAxisYSetInfo(slot, setting);
}
bool CKVTCommonData::SetAxisYSetInfo(int slot, const CQVAxisYSetInfo& setting) {
    return m_pDrawSetMng->SetAxisYSetInfo(slot, setting);
}
void CKVTCommonData::GetWaveBaseInfo(int slot, CWaveBaseInfo& info) const {
    m_pDrawSetMng->GetWaveBaseInfo(slot, info);
}
bool CKVTCommonData::GetSettingItem(int slot, COneDrawSettingItem& item) const {
    return m_pDrawSetMng->GetSettingItem(slot, item);
}
CString CKVTCommonData::GetGraphTitleStr() const { return m_pDrawSetMng->GetGraphTitleStr(); }
bool CKVTCommonData::IsCtrlInOutType(int slot) const { return m_pDrawSetMng->IsCtrlInOutType(slot); }
CString CKVTCommonData::GetUnitStr(int slot) const { return m_pDrawSetMng->GetUnitStr(slot); }
bool CKVTCommonData::GetTempFileReadGraphData(CGraphData& data) const {
    return m_pDrawSetMng->GetTempFileReadGraphData(data);
}

void CKVTCommonData::SetDefaultDroopReturn(int slot) {
    CQVAxisYSetInfo setting;
    // Works on a copy that must be written back to take effect. A slot whose setting cannot be
    // read is left alone.
    if (!GetAxisYSetInfo(slot, setting)) {
        return;
    }
    setting.SetDefaultDroopReturn();
    SetAxisYSetInfo(slot, setting);
}

void CKVTCommonData::UpdateGraphSetInfo(const CQVGraphSettingInfo& info) {
    m_GraphSetInfo = info;
    // The new settings must be stored before they are applied, and applied before the graphs are
    // synchronised. SetGraphSetInfo, by contrast, only stores them.
    m_GraphSetInfo.ApplyData();
    model::host_hooks().SyncGraphsWithPlugin(false);
}

bool CKVTCommonData::Is2PCursor() const {
    // Either of the two bits is enough: a cursor that is shown or one that is linked.
    return (model::host_hooks().GetToolMode() & (model::kToolCursorShown | model::kToolCursorLinked)) != 0;
}

void CKVTCommonData::Redraw2PCursor(CDC* dc) { m_p2PCursorDrawer->Redraw2PCursor(dc); }

void CKVTCommonData::SetProcessingProgramName(const char* name) { m_strProcessingProgramName = name; }

BOOL CKVTCommonData::GetProcessingProgramName(char* buffer) const {
    return GetProcessingProgramName(buffer, kProgramNameBuffer);
}

BOOL CKVTCommonData::GetProcessingProgramName(char* buffer, int size) const {
    if (m_strProcessingProgramName.IsEmpty() || buffer == nullptr || size <= 0) {
        return FALSE;
    }
    // One byte is held back for the terminator, so a size of 640 takes at most 639 bytes of the
    // name, and a size of 1 gives an empty string and TRUE. The view has no terminator at the cut,
    // hence the copy by length and the zero written by hand.
    const std::string_view name =
        platform::mbcs::cut(m_strProcessingProgramName.view(), static_cast<std::size_t>(size - 1));
    std::memcpy(buffer, name.data(), name.size());
    buffer[name.size()] = '\0';
    return TRUE;
}

CString CKVTCommonData::GetLabelFont() {
    // The choice is made on the first call and kept in the member, whereas GetTextViewFont chooses
    // again on each call.
    if (m_strLabelFont.IsEmpty()) {
        m_strLabelFont = m_dwLanguage == kLangJapanese ? CString(u8"ＭＳ Ｐゴシック") : CString("Arial");
    }
    return m_strLabelFont;
}

CString CKVTCommonData::GetTextViewFont() const {
    return m_dwLanguage == kLangJapanese ? CString(u8"ＭＳ ゴシック") : CString("Courier New");
}

double CKVTCommonData::SetPrintScale(int a, int b, int /*c*/, int /*d*/) {
    // The casts keep the fraction: 300 and 200 give 1.5, where integer division would give 1.
    m_dPrintScale = static_cast<double>(a) / static_cast<double>(b);
    return m_dPrintScale;
}

// The print scale starts at 0.0, so SetPrintScale has to run before anything is scaled for
// printing. On screen the factor is 1.
double CKVTCommonData::GetDrawScale() const { return model::host_hooks().IsPrinting() ? m_dPrintScale : 1.0; }

void CKVTCommonData::SetGraphInfoInDoc(const CGraphInfo& graph) {
    model::HostHooks& hooks = model::host_hooks();
    // Makes sure entry 0 exists before copying into it; an existing graph 0 is overwritten, not
    // added to.
    if (hooks.GetDocGraphCount() < 1) {
        hooks.GrowDocGraphs(1);
    }
    if (CGraphInfo* doc = hooks.GetDocGraph(0)) {
        *doc = graph;
    }
}

void CKVTCommonData::SetDefaultAxisInfo() { model::host_hooks().SetDefaultWaveScales(1); }

void CKVTCommonData::UpdateTextView() { model::host_hooks().RefreshViews(); }

void CKVTCommonData::InitAxisSettingData() {
    m_AxisXSetInfo = CQVAxisXSetInfo();
    m_pDrawSetMng->InitAxisSettingData();
}

BOOL CKVTCommonData::WriteKvtFile(FILE* file) const {
    // Having nothing to write outside time mode counts as success. In time mode the blocks must
    // keep the order in which ReadTimeBlocks reads them, and the first one that fails stops the
    // rest.
    if (!IsTimeMode()) {
        return TRUE;
    }
    return m_AxisXSetInfo.WriteKvtFile(file) && m_pDrawSetMng->WriteKvtFile(file) &&
                   m_GraphSetInfo.WriteKvtFile(file) && m_SamplTimeData.WriteKvtFile(file)
               ? TRUE
               : FALSE;
}

bool CKVTCommonData::ReadTimeBlocks(FILE* file, CQVAxisXSetInfo& axisX, CKVTDrawSettingData& draw,
                                    CQVGraphSettingInfo& colours, CQVSamplingTimeData& time) {
    return axisX.ReadKvtFile(file) && draw.ReadKvtFile(file) && colours.ReadKvtFile(file) &&
           time.ReadKvtFile(file);
}

BOOL CKVTCommonData::ReadKvtFile(FILE* file) {
    // Resetting first keeps the previous document's graph settings from showing through when no
    // blocks are read. The mode must already match the file, since it decides whether they are
    // read at all. The outcome of the blocks is not passed on; ReadTimeBlocks itself reports it.
    m_GraphSetInfo.Initialize();
    if (IsTimeMode()) {
        ReadTimeBlocks(file, m_AxisXSetInfo, m_pDrawSetMng->GetCurrentData(), m_GraphSetInfo,
                       m_SamplTimeData);
    }
    return TRUE;
}

void CKVTCommonData::OnDeleteGraph(int /*graph*/, int refresh) {
    model::HostHooks& hooks = model::host_hooks();
    m_strGraphFileName.LoadString(61537);
    m_strFilePath.Empty();
    m_pLocalTempData->DeleteTempDir();
    m_p2PCursorDrawer->Reset();
    // The flag starts at 1 and drops to 0 here, so the settings are cleared once and survive later
    // deletions until SetInitSettingDataFlg(1) asks for another reset.
    if (m_iInitSettingDataFlg == 1) {
        m_pDrawSetMng->ClearData();
        InitAxisSettingData();
        m_GraphSetInfo.Initialize();
        m_iInitSettingDataFlg = 0;
        m_iAutoScale = 1;
    }
    m_pDrawSetMng->SaveAmpSample();
    m_SamplTimeData.ClearData();
    hooks.HideTimeScrollBar();
    hooks.ClearTextViewData(m_pTextViewData);
    if (refresh == 1) {
        hooks.RefreshViews();
    }
    // The return to XY mode happens only when there is a memo view; otherwise the current mode
    // stays.
    if (hooks.HasMemoView()) {
        hooks.ClearMemoView();
        ChangeGraphMode(0);
    }
}

void CKVTCommonData::OnOpenFile(const CString& fileName) {
    model::HostHooks& hooks = model::host_hooks();
    m_strGraphFileName = fileName;
    m_iActivePage = 1;
    // Applies whatever m_GraphSetInfo holds now, so settings that come from the file must have
    // been read before this call.
    m_GraphSetInfo.ApplyData();
    m_pDrawSetMng->RestoreWaveData(1, 0, 1);
    hooks.SetDefaultWaveScales(1);
    if (hooks.HasMemoView()) {
        hooks.ClearMemoView();
    }
}

void CKVTCommonData::OnExecMeasurement(int refresh, int autoScale, double span) {
    model::HostHooks& hooks = model::host_hooks();
    m_iActivePage = 1;
    m_pDrawSetMng->RestoreWaveData(autoScale, 1, refresh);
    // With autoScale 1 the time axis and the wave scales start afresh. Otherwise the present
    // setting is adapted to the new span: ResetMaxVal is tried first, and ResetAutoScaleInfo runs
    // only when that returns false.
    if (autoScale == 1) {
        m_AxisXSetInfo.Initialize();
        hooks.SetDefaultWaveScales(0);
    } else {
        if (!m_AxisXSetInfo.ResetMaxVal(span)) {
            m_AxisXSetInfo.ResetAutoScaleInfo(span);
        }
        m_pDrawSetMng->ResetAxisYAutoScaleInfo();
    }
    m_GraphSetInfo.ApplyData();
    // Cleared after either branch; the settings reset in OnDeleteGraph raises it again.
    m_iAutoScale = 0;
    hooks.ShowTimeScrollBarIfNeeded();
}
