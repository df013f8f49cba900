// host/model/graph_mode_state.cpp
#include "host/model/graph_mode_state.h"

#include "graph/graph_info.h"
#include "host/model/common_data.h"
#include "host/model/graph_setting_info.h"
#include "host/model/host_hooks.h"

namespace {

// Commands with extra rules once the mode allows them.
constexpr UINT kIdSaveBetweenCursors = 35136;
constexpr UINT kIdCursorLink = 35134;
constexpr UINT kIdShowBetweenCursors = 35137;
// Refused in both modes: its table row admits time mode, but the last test in check_menu turns it
// down.
constexpr UINT kIdMeasureAgain = 35144;

// One command id with the graph modes that admit it.
struct MenuRow {
    UINT id;
    bool xy;
    bool time;
};

// Searched from the top; the first row of an id wins.
constexpr MenuRow kMenuTable[] = {
    {57601, true, true},  {35117, true, false}, {57604, true, true},  {57603, false, true},
    {35136, false, true}, {35083, true, true},  {57607, true, true},  {57609, true, true},
    {57606, true, true},  {57665, true, true},  {35158, true, true},  {35157, true, true},
    {59392, true, true},  {59393, true, true},  {35002, true, true},  {35130, true, true},
    {35145, false, true}, {35084, true, true},  {35000, true, true},  {35003, true, false},
    {35110, true, false}, {35127, true, false}, {35085, true, false}, {35086, true, false},
    {35126, true, false}, {35105, true, false}, {35084, true, true},  {35142, false, true},
    {35133, false, true}, {35134, false, true}, {35137, false, true}, {35144, false, true},
    {35155, false, true}, {35148, false, true}, {35131, false, true}, {35132, false, true},
    {35153, false, true}, {35154, false, true}, {35147, false, true}, {35146, false, true},
    {57664, true, true},
};

// Decides whether a command is enabled in the given mode. An id without a row is refused, so a new
// command needs a row first. For example, 35134 in XY mode stops at its row (false, true), while
// in time mode it passes the row and then depends on the two-point cursor being on.
bool check_menu(UINT id, bool timeMode) {
    for (const MenuRow& row : kMenuTable) {
        if (row.id != id) {
            continue;
        }
        if (!(timeMode ? row.time : row.xy)) {
            return false;
        }
        if (id == kIdSaveBetweenCursors || id == kIdCursorLink || id == kIdShowBetweenCursors) {
            return CKVTCommonData::GetInstatnce().Is2PCursor();
        }
        return id != kIdMeasureAgain;
    }
    return false;
}

}  // namespace

// Only the address of the static object is taken, so its contents do not matter while a state is
// being constructed.
CKVTGraphModeState::CKVTGraphModeState() : m_pCommonData(&CKVTCommonData::m_lpcKvtCommData) {}

void CKVTGraphModeState::OnDeleteGraph(int graph) { m_pCommonData->OnDeleteGraph(graph, 1); }

// The flag is set before the mode's own OnOpenFile, so code reached from there already sees it as
// 1.
void CKVTGraphModeState::ExecOpenFile(const CString& fileName) {
    m_pCommonData->SetInitSettingDataFlg(1);
    OnOpenFile(fileName);
}

CKVTGraphModeStateXY& CKVTGraphModeStateXY::GetInstance() {
    static CKVTGraphModeStateXY state;
    return state;
}

// Works on a copy of the plug-in's graph, so cancelling the dialog leaves both the plug-in and the
// document untouched. Without a plug-in graph, or with one that has no plots, no dialog opens.
void CKVTGraphModeStateXY::ShowGraphSettingDlg(int graph) {
    model::HostHooks& hooks = model::host_hooks();
    CGraphInfo* plugin = hooks.GetPluginGraph(graph);
    if (plugin == nullptr || plugin->m_GraphData.GetPlotCount() <= 0) {
        return;
    }
    CGraphInfo edited(*plugin);
    if (!hooks.RunXYGraphSettingDlg(edited)) {
        return;
    }
    hooks.PluginSetGraphInfo(edited, graph);
    hooks.PluginRedrawGraphs();
    // The document may have no graph at this index; the edit then lives in the plug-in alone.
    if (CGraphInfo* doc = hooks.GetDocGraph(graph)) {
        *doc = edited;
    }
}

bool CKVTGraphModeStateXY::CheckEnableMenu(UINT id) const { return check_menu(id, false); }

CString CKVTGraphModeStateXY::GetFileDlgFilter() const {
    return "Axiotune File(*.kvt)|*.kvt|PlotData(*.csv)|*.csv|All(*.kvt/*.csv)|*.kvt;*.csv||";
}

// XY mode needs no more than a redraw, whereas time mode passes the file name on to the common
// data.
void CKVTGraphModeStateXY::OnOpenFile(const CString& /*fileName*/) { model::host_hooks().PluginRedrawGraphs(); }

CKVTGraphModeStateTime& CKVTGraphModeStateTime::GetInstance() {
    static CKVTGraphModeStateTime state;
    return state;
}

void CKVTGraphModeStateTime::ShowGraphSettingDlg(int graph) { model::host_hooks().ShowTimeGraphSettingDlg(graph); }

// Ignores the line count of the file: 3 plot lines still give 32 plots here, but 3 in XY mode.
int CKVTGraphModeStateTime::GetReadPlotNum(int /*plotLines*/) const { return model::kPlotSlots; }

bool CKVTGraphModeStateTime::CheckEnableMenu(UINT id) const { return check_menu(id, true); }

CString CKVTGraphModeStateTime::GetFileDlgFilter() const { return "Axiotune File(*.kvt)|*.kvt|"; }

void CKVTGraphModeStateTime::OnOpenFile(const CString& fileName) { m_pCommonData->OnOpenFile(fileName); }
