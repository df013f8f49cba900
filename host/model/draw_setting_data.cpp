// host/model/draw_setting_data.cpp
#include "host/model/draw_setting_data.h"

#include <algorithm>

#include "graph/graph_info.h"
#include "commfunc/file_ctrl.h"
#include "commfunc/string_conv.h"
#include "host/model/common_data.h"
#include "host/model/host_hooks.h"
#include "host/model/kvt_lines.h"
#include "host/model/local_temp_data.h"
#include "host/model/sampling_data_conv_type.h"

namespace {

// Keeps the measured waves and the settings of each plot slot, and turns those settings into plot
// points in the document's graph 0. Initialize or ReadKvtFile fills the slots, and UpdateData
// takes over the slots of another object and flags the ones that differ. ApplyDrawSetting then
// converts the flagged slots, or all of them on request. RestoreWaveData wraps that step: it
// stores the graph's waves first, counts their points, converts, and works out the page limits
// again. Those limits decide whether a wave newly put in a slot starts out shown.
constexpr int kListBlock = 10;
// Must stay one above the 63 in the scan format, which leaves the last byte for the terminating
// zero.
constexpr int kTokenBytes = 64;

// Slots 0 to 7 give page 0 and slot 31 gives page 3. The division does not catch a bad slot, so
// callers check the range.
int page_of(int slot) { return slot / model::kSlotsPerPage; }

}  // namespace

CKVTDrawSettingData::CKVTDrawSettingData() {
    m_OrgSamplDataList.SetSize(0, kListBlock);
    m_SettingItemAry.SetSize(model::kPlotSlots);
}

CKVTDrawSettingData::CKVTDrawSettingData(const CKVTDrawSettingData& other) : CObject(other) {
    Assign(other);
}

CKVTDrawSettingData& CKVTDrawSettingData::operator=(const CKVTDrawSettingData& other) {
    if (this != &other) {
        Assign(other);
    }
    return *this;
}

CKVTDrawSettingData::~CKVTDrawSettingData() = default;

// The copy constructor and the assignment both come through here, so a new member that copies must
// carry has to be added to this list.
void CKVTDrawSettingData::Assign(const CKVTDrawSettingData& other) {
    m_strGraphTitle = other.m_strGraphTitle;
    m_iInitialized = other.m_iInitialized;
    m_OrgSamplDataList.Copy(other.m_OrgSamplDataList);
    m_SettingItemAry.Copy(other.m_SettingItemAry);
    std::copy(std::begin(other.m_iPointLimit), std::end(other.m_iPointLimit), std::begin(m_iPointLimit));
    m_PointNumMap = other.m_PointNumMap;
    m_lMaxPointNum = other.m_lMaxPointNum;
    m_iDispMinMax = other.m_iDispMinMax;
}

void CKVTDrawSettingData::ClearData() {
    m_OrgSamplDataList.RemoveAll();
    m_SettingItemAry.RemoveAll();
    // Sizing again after the removal gives fresh default slots, axis settings included. Other
    // methods index all the plot slots without asking for the size, so the array must not stay
    // empty.
    m_SettingItemAry.SetSize(model::kPlotSlots);
    m_strGraphTitle.LoadString(61535);
    m_iReserved = 0;
    std::fill(std::begin(m_iPointLimit), std::end(m_iPointLimit), 1);
    m_iInitialized = 0;
    m_PointNumMap.clear();
    m_lMaxPointNum = 0;
    m_iDispMinMax = 0;
}

// Page 1, for example, covers slots 8 to 15. The axis settings of these slots survive, because the
// item's Clear leaves them alone. The page counts as having room again, since an empty page adds
// no points.
void CKVTDrawSettingData::ClearPageData(int graph) {
    if (graph < 0 || graph >= model::kPages) {
        return;
    }
    for (int s = graph * model::kSlotsPerPage; s < (graph + 1) * model::kSlotsPerPage; ++s) {
        m_SettingItemAry[s].Clear();
    }
    m_iPointLimit[graph] = 1;
}

// Wave i goes to slot i. The list takes every wave, while waves beyond the last slot are refused
// by CreateOneSettingData and stay in the list only. On a first call the slots are not cleared
// beforehand, so slots past the end of the list keep what they held.
void CKVTDrawSettingData::Initialize(const CSamplingDataList& waves) {
    if (m_iInitialized != 0) {
        ClearData();
    }
    m_OrgSamplDataList.RemoveAll();
    for (int s = 0; s < waves.GetSize(); ++s) {
        m_OrgSamplDataList.Add(waves[s]);
        CreateOneSettingData(s, waves[s]);
    }
    m_iInitialized = 1;
}

// The order counts: the same waves in another sequence are not equal, because positions in this
// list are what the slots refer to in the settings file.
bool CKVTDrawSettingData::IsEqualSamplDataList(const CSamplingDataList& waves) const {
    if (waves.GetSize() != m_OrgSamplDataList.GetSize()) {
        return false;
    }
    for (INT_PTR i = 0; i < waves.GetSize(); ++i) {
        if (waves[i] != m_OrgSamplDataList[i]) {
            return false;
        }
    }
    return true;
}

COneDrawSettingItem& CKVTDrawSettingData::GetSettingItemAt(int slot) { return m_SettingItemAry.ElementAt(slot); }

const COneDrawSettingItem& CKVTDrawSettingData::GetSettingItemAt(int slot) const {
    return m_SettingItemAry.ElementAt(slot);
}

bool CKVTDrawSettingData::GetSettingItem(int slot, COneDrawSettingItem& item) const {
    if (!IsSlot(slot)) {
        return false;
    }
    item = m_SettingItemAry[slot];
    return true;
}

bool CKVTDrawSettingData::CreateOneSettingData(int slot, const CSamplingDataItem& wave) {
    if (!IsSlot(slot) || page_of(slot) >= model::kPages) {
        return false;
    }
    const int graph = page_of(slot);
    // The page's limit flag doubles as the show flag, so a wave added to a page without room is
    // set up but hidden. The flag is worked out again only afterwards, so this wave is judged by
    // the state before it was added.
    m_SettingItemAry[slot].CreateOne(wave, m_iPointLimit[graph]);
    RecalcPointLimit(graph);
    return true;
}

void CKVTDrawSettingData::SetOneData(int slot, int show, const CSamplingDataItem& wave1,
                                     const CSamplingDataItem& wave2, const CSamplingDataConvType* conv) {
    if (!IsSlot(slot)) {
        return;
    }
    m_SettingItemAry[slot].Set(show, wave1, wave2, conv);
    RecalcPointLimit(page_of(slot));
}

// Takes over title, slots, page limits and the detailed display flag. The axis settings, the wave
// list and the point counts of this object stay its own.
void CKVTDrawSettingData::UpdateData(const CKVTDrawSettingData& data, CArray<int>& changed) {
    m_strGraphTitle = data.m_strGraphTitle;
    changed.SetSize(model::kPlotSlots);
    for (int s = 0; s < model::kPlotSlots; ++s) {
        COneDrawSettingItem& slot = m_SettingItemAry[s];
        const COneDrawSettingItem& next = data.m_SettingItemAry[s];
        // Compare before Set overwrites the slot; afterwards the two sides would no longer show
        // the difference.
        changed[s] = slot != next ? 1 : 0;
        // Has to be read before Set replaces the wave: SetDroopReturnDefault needs the former type
        // to see that a slot has just left the droop type.
        const LONG previousTypeId = slot.m_Wave1.GetSamplingDataTypeID();
        slot.Set(next.m_iShowFlag, next.m_Wave1, next.m_Wave2, next.m_pConvType);
        if (changed[s] != 0) {
            slot.SetDroopReturnDefault(previousTypeId);
        }
    }
    std::copy(std::begin(data.m_iPointLimit), std::end(data.m_iPointLimit), std::begin(m_iPointLimit));
    m_iDispMinMax = data.m_iDispMinMax;
}

bool CKVTDrawSettingData::GetWaveBoxSettingItem(int slot, int which, CSamplingDataItem& wave) const {
    return IsSlot(slot) && m_SettingItemAry[slot].GetWaveItem(which, wave);
}

// Gives -1 for a bad slot and also when which is neither 0 nor 1.
LONG CKVTDrawSettingData::GetSamplingDataTypeID(int slot, int which) const {
    CSamplingDataItem wave;
    if (!GetWaveBoxSettingItem(slot, which, wave)) {
        return -1;
    }
    return wave.GetSamplingDataTypeID();
}

const CSamplingDataConvType* CKVTDrawSettingData::GetConvType(int slot) const {
    return IsSlot(slot) ? m_SettingItemAry[slot].m_pConvType : nullptr;
}

// A result of 0 means a null conversion pointer or a bad slot. It differs from ID 1, which belongs
// to an existing conversion object.
LONG CKVTDrawSettingData::GetConvTypeID(int slot) const {
    const CSamplingDataConvType* conv = GetConvType(slot);
    return conv != nullptr ? conv->GetID() : 0;
}

CString CKVTDrawSettingData::GetConvTypeName(int slot) const {
    return IsSlot(slot) ? m_SettingItemAry[slot].GetConvTypeName() : CString();
}

int CKVTDrawSettingData::GetWaveShowFlag(int slot) const {
    return IsSlot(slot) ? m_SettingItemAry[slot].m_iShowFlag : 0;
}

// For a bad slot info keeps its former content, so the caller should set it up beforehand.
void CKVTDrawSettingData::GetWaveBaseInfo(int slot, CWaveBaseInfo& info) const {
    if (IsSlot(slot)) {
        info = m_SettingItemAry[slot].m_WaveBaseInfo;
    }
}

bool CKVTDrawSettingData::GetAxisYSetInfo(int slot, CQVAxisYSetInfo& setting) {
    if (!IsSlot(slot)) {
        return false;
    }
    m_SettingItemAry[slot].GetAxisYSetInfo(setting);
    return true;
}

bool CKVTDrawSettingData::SetAxisYSetInfo(int slot, const CQVAxisYSetInfo& setting) {
    // "Changed" means the droop return changed: only such a slot needs its
    // wave converted and scaled anew.
    return IsSlot(slot) && m_SettingItemAry[slot].SetAxisYSetInfo(setting);
}

void CKVTDrawSettingData::InitAxisSettingData() {
    for (int s = 0; s < model::kPlotSlots; ++s) {
        m_SettingItemAry[s].SetAxisYSetInfo(CQVAxisYSetInfo());
    }
}

void CKVTDrawSettingData::InitAxisYSetInfo(int slot) {
    if (IsSlot(slot)) {
        // The -1 takes the place of a former type ID; it is also what GetSamplingDataTypeID
        // returns when it finds no wave.
        m_SettingItemAry[slot].SetDroopReturnDefault(-1);
    }
}

void CKVTDrawSettingData::SetDrawSettingDefaultDroopReturn(int slot) {
    if (!IsSlot(slot)) {
        return;
    }
    CQVAxisYSetInfo& axis = m_SettingItemAry[slot].m_AxisYSetInfo;
    if (axis.GetDroopRetFlag() == 0 && axis.GetReturnWidth() == 0.0) {
        axis.SetDefaultDroopReturn();
    }
}

void CKVTDrawSettingData::ResetAxisYAutoScaleInfo() {
    CGraphInfo* graph = model::host_hooks().GetDocGraph(0);
    if (graph == nullptr) {
        return;
    }
    const CGraphData& data = graph->m_GraphData;
    // The graph may hold fewer plots than there are slots, so both bounds are needed. A plot that
    // reports no rectangle keeps its present scale.
    for (int s = 0; s < model::kPlotSlots && s < data.GetPlotCount(); ++s) {
        tagDPOINT upper{};
        tagDPOINT lower{};
        if (data.GetPlotRect(s, &upper, &lower) != 0) {
            m_SettingItemAry[s].ResetAutoScale(upper, lower);
        }
    }
}

int CKVTDrawSettingData::IsPointInLimit(int graph) const {
    return graph >= 0 && graph < model::kPages ? m_iPointLimit[graph] : 0;
}

// Counts shown, valid slots by the channel of their first wave; a second wave adds nothing. A
// channel shown in two slots counts twice, and one without an entry in the map counts as zero, so
// before _WriteTempFile has run the total is 0.
long long CKVTDrawSettingData::_GetTotalPointNum(int graph) const {
    long long total = 0;
    for (int s = graph * model::kSlotsPerPage; s < (graph + 1) * model::kSlotsPerPage; ++s) {
        const COneDrawSettingItem& slot = m_SettingItemAry[s];
        if (slot.m_iShowFlag == 0 || !slot.IsValid()) {
            continue;
        }
        const auto found = m_PointNumMap.find(slot.m_Wave1.GetChannelNo());
        if (found != m_PointNumMap.end()) {
            total += found->second;
        }
    }
    return total;
}

bool CKVTDrawSettingData::CheckTotalPointNum(int graph) const {
    // Keeps m_lMaxPointNum points in reserve for one more wave. With that value at 262144, four
    // shown waves of this size give 1048576 + 262144 = 1310720, just under the limit. With a fifth
    // the sum is 1572864 and the page is full.
    return _GetTotalPointNum(graph) + m_lMaxPointNum < kPointLimit;
}

void CKVTDrawSettingData::RecalcPointLimit(int graph) {
    if (graph >= 0 && graph < model::kPages) {
        m_iPointLimit[graph] = CheckTotalPointNum(graph) ? 1 : 0;
    }
}

// Brings graph 0 in line with the slots. The order matters: points are converted first, then
// scaled, then passed to the plug-in, and the texts are updated last from the finished graph.
// Without a graph nothing happens.
void CKVTDrawSettingData::ApplyDrawSetting(const CArray<int>& changed, int restack, int all, int refresh) {
    model::HostHooks& hooks = model::host_hooks();
    CGraphInfo* graph = hooks.GetDocGraph(0);
    if (graph == nullptr) {
        return;
    }
    // The graph is only ever enlarged here. A slot without a plot could not be converted, as the
    // item gives up on a null plot.
    if (graph->m_GraphData.GetPlotCount() < model::kPlotSlots) {
        graph->m_GraphData.ResizeDPointAry(model::kPlotSlots);
    }
    for (int s = 0; s < model::kPlotSlots; ++s) {
        // A flag array shorter than the slot count is allowed; the slots beyond its end count as
        // unchanged.
        const int slotChanged = s < changed.GetSize() ? changed[s] : 0;
        m_SettingItemAry[s].ApplyToGraph(*graph, s, all == 1 ? 1 : slotChanged);
    }
    // The changed slots are scaled for their converted waves: a droop return
    // switched on folds the wave into the return width, which the old scale
    // would show as a flat line. The axis settings mark only such slots, so
    // the scales the user chose for the others stay.
    hooks.ApplyWaveScales(changed, restack);
    hooks.SyncGraphsWithPlugin(false);
    const int cursorMode = CKVTCommonData::GetInstatnce().Is2PCursor() ? 1 : 0;
    hooks.UpdateTextViewData(refresh, cursorMode, -1, all == 1 ? 1 : 0);
}

// Must run before the slots are converted. Plot i is taken to be wave i of the measured list, and
// conversion writes the slots' own points into these same plots.
bool CKVTDrawSettingData::_WriteTempFile() {
    CGraphInfo* graph = model::host_hooks().GetDocGraph(0);
    if (graph == nullptr) {
        return false;
    }
    m_PointNumMap.clear();
    for (int i = 0; i < graph->m_GraphData.GetPlotCount() && i < m_OrgSamplDataList.GetSize(); ++i) {
        // Keyed by channel, so if two waves share a channel the count of the later one stands.
        m_PointNumMap[m_OrgSamplDataList[i].GetChannelNo()] = graph->m_GraphData.GetDPointArraySize(i);
    }
    return CKVTCommonData::GetInstatnce().GetTempDataMng().WriteTempFiles(*graph);
}

// Stores the waves now in graph 0 and then converts the slots from them. The converted points
// replace the plots' content, so a failed store ends the work before any slot is touched.
bool CKVTDrawSettingData::RestoreWaveData(const CArray<int>& changed, int all, int refresh) {
    CGraphInfo* plugin = model::host_hooks().GetPluginGraph(0);
    if (plugin == nullptr) {
        return false;
    }
    m_lMaxPointNum = plugin->GetDPointArrayGetMaxSize();
    // The slots are converted from the waves just stored: they share the
    // stored points rather than load a copy of each back from its file.
    struct KeptWaves {
        CQVLocalTempData& store;
        explicit KeptWaves(CQVLocalTempData& s) : store(s) { store.KeepWrittenWaves(true); }
        ~KeptWaves() { store.KeepWrittenWaves(false); }
        KeptWaves(const KeptWaves&) = delete;
        // As a local object it switches the keeping off again on every way out, including the
        // early return after a failed write.
        KeptWaves& operator=(const KeptWaves&) = delete;
    } kept(CKVTCommonData::GetInstatnce().GetTempDataMng());
    if (!_WriteTempFile()) {
        return false;
    }
    for (int s = 0; s < model::kPlotSlots && s < changed.GetSize(); ++s) {
        if (changed[s] == 1) {
            // The droop default has to be in place before ApplyDrawSetting, because the conversion
            // reads the droop flag and the return width.
            InitAxisYSetInfo(s);
        }
    }
    ApplyDrawSetting(changed, 1, all, refresh);
    for (int g = 0; g < model::kPages; ++g) {
        // The counts and the reserve are new, so all pages are judged again, including those
        // without a changed slot.
        RecalcPointLimit(g);
    }
    return true;
}

BOOL CKVTDrawSettingData::_WriteKvtOrgWaveData(FILE* file) const {
    CString head;
    // The blank before the comma is needed on reading: the string scan stops only at white space
    // and would otherwise take the comma and the count into the tag.
    head.Format("%s ,%d,\n", "<OrgWaveInfo>", static_cast<int>(m_OrgSamplDataList.GetSize()));
    if (!CommFunc::CFileCtrl::ExecWriteFile(file, head)) {
        return FALSE;
    }
    for (INT_PTR i = 0; i < m_OrgSamplDataList.GetSize(); ++i) {
        if (!m_OrgSamplDataList[i].WriteKvtFile(file)) {
            return FALSE;
        }
    }
    return CommFunc::CFileCtrl::ExecWriteFile(file, "</OrgWaveInfo>\n");
}

BOOL CKVTDrawSettingData::_ReadKvtOrgWaveData(FILE* file) {
    char token[kTokenBytes] = {};
    int count = 0;
    if (std::fscanf(file, "%63s ,%d,", token, &count) != 2 || CString(token) != "<OrgWaveInfo>") {
        return FALSE;
    }
    m_OrgSamplDataList.RemoveAll();
    // The count is only a claim: the list grows with the lines actually read.
    for (int i = 0; i < count; ++i) {
        CSamplingDataItem wave;
        if (!wave.ReadKvtFile(i, file)) {
            return FALSE;
        }
        m_OrgSamplDataList.Add(wave);
    }
    return CommFunc::CStringConv::CheckKvtFileTagStr(file, "</OrgWaveInfo>") ? TRUE : FALSE;
}

// The waves go first because the slot lines name them by number; ReadKvtFile relies on the same
// order.
BOOL CKVTDrawSettingData::WriteKvtFile(FILE* file) const {
    if (!_WriteKvtOrgWaveData(file)) {
        return FALSE;
    }
    CString head;
    head.Format("<DrawSetting>\n%s,\n", m_strGraphTitle.GetString());
    if (!CommFunc::CFileCtrl::ExecWriteFile(file, head)) {
        return FALSE;
    }
    for (int s = 0; s < model::kPlotSlots; ++s) {
        if (!m_SettingItemAry[s].WriteKvtFile(file, s)) {
            return FALSE;
        }
    }
    return CommFunc::CFileCtrl::ExecWriteFile(file, "</DrawSetting>\n");
}

// Stops at the first mismatch and does not restore the former content, so after FALSE the object
// may be partly filled.
BOOL CKVTDrawSettingData::ReadKvtFile(FILE* file) {
    if (!_ReadKvtOrgWaveData(file)) {
        return FALSE;
    }
    m_SettingItemAry.RemoveAll();
    m_SettingItemAry.SetSize(model::kPlotSlots);
    if (!CommFunc::CStringConv::CheckKvtFileTagStr(file, "<DrawSetting>")) {
        return FALSE;
    }
    if (!model::read_name_line(file, m_strGraphTitle)) {
        return FALSE;
    }
    for (int s = 0; s < model::kPlotSlots; ++s) {
        if (!m_SettingItemAry[s].ReadKvtFile(file, m_OrgSamplDataList, s)) {
            return FALSE;
        }
    }
    return CommFunc::CStringConv::CheckKvtFileTagStr(file, "</DrawSetting>") ? TRUE : FALSE;
}
