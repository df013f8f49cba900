// host/model/document/kvt_doc.cpp
#include "host/model/document/kvt_doc.h"

#include <algorithm>
#include <cmath>

#include "commfunc/file_ctrl.h"
#include "graph/drawing_lock.h"
#include "host/model/common_data.h"
#include "host/model/document/doc_strings.h"
#include "host/model/graph_mode_state.h"
#include "host/model/two_point_cursor.h"
#include "platform/number_text.h"
#include "platform/profile.h"

using namespace document;

namespace {

// Keeps the document's own copies of the plug-in's graphs and carries out commands on them. A full
// start empties the old state, runs the plug-in through m_pHost and copies its graphs into
// m_Graphs, with an axis set at the same index in m_InitialAxes. Axis shifts and camera moves then
// read the graph from the plug-in, change it, write it back and redraw. Commands on a graph use a
// preselected index or a prompt, tool modes share m_dwToolMode, and cursor read-outs go from the
// first graph into m_TextViewData.
constexpr UINT kIdFileOpen = 57601;
constexpr UINT kIdReadPlot = 35117;
constexpr UINT kIdSaveAs = 57604;
constexpr UINT kIdSave = 57603;
constexpr UINT kIdSaveCursors = 35136;
constexpr UINT kIdSaveCursorsKey = 35027;
constexpr UINT kIdPrevPage = 35147;
constexpr UINT kIdNextPage = 35146;
constexpr UINT kIdRemeasure = 35144;
constexpr UINT kIdMultiSearch = 35126;
constexpr UINT kIdDeleteGraph = 35110;
constexpr UINT kIdDroop = 35130;

constexpr UINT kIdsDecide = 61462;
constexpr UINT kIdsCancel = 61463;

CKVTCommonData& common() { return CKVTCommonData::GetInstatnce(); }

CString kvt_ini() { return CommFunc::CFileCtrl::GetLocalDirPath() + "KVT.ini"; }

CString number(const char* format, double value) {
    return CString(platform::numtext::crt_format(format, value));
}

// Command rows: the tool-mode bits that disable the command and whether it
// needs condition E (graph mode allows it, plug-in loaded, some plot data).
struct CommandRule {
    UINT id;
    bool needsE;
    DWORD notBits;
    DWORD checkBits;
};

constexpr DWORD kNot1_2_4_16 = kToolZoom | kToolSearch | kToolDrag | kToolMultiSearch;
// The same list without drag, so the drag mode does not disable the commands that use it.
constexpr DWORD kNot1_2_16 = kToolZoom | kToolSearch | kToolMultiSearch;
constexpr DWORD kCursorBits = kToolCursor | kToolCursorLink;

// Commands with a case of their own in GetCommandState never reach this table. In the row for
// 35085 the cursor modes disable the command and zoom gives it a check mark; zoom is not among its
// disabling bits, so the command stays available to switch zoom off again.
constexpr CommandRule kRules[] = {
    {kIdReadPlot, true, kNot1_2_4_16, 0},
    {kIdSaveAs, true, kNot1_2_4_16, 0},
    {kIdSave, true, kNot1_2_4_16, 0},
    {35083, true, 0, 0},
    {57607, true, 0, 0},
    {57609, true, 0, 0},
    {35158, true, 0, 0},
    {35157, true, 0, 0},
    {35145, true, 0, 0},
    {35084, true, kNot1_2_16, 0},
    {35000, true, 0, 0},
    {35003, true, kNot1_2_16, 0},
    {35127, true, kNot1_2_16, 0},
    {35085, true, kCursorBits, kToolZoom},
    {35086, true, kToolMultiSearch | kCursorBits, kToolSearch},
    {35105, true, kNot1_2_16 | kCursorBits, kToolDrag},
    {35142, true, kNot1_2_16, 0},
    {35133, true, kNot1_2_16, kCursorBits},
    {35131, true, kNot1_2_16, 0},
    {35132, true, kNot1_2_16, 0},
    {35155, true, kNot1_2_16, 0},
    {35148, true, kNot1_2_16, 0},
    {35153, true, kNot1_2_16, 0},
    {35154, true, kNot1_2_16, 0},
};

// The fields of a graph's view that the initial view keeps beside the ones
// shown, as (kept, shown) pairs: keeping copies one way, restoring the other.
template <class Visit> void for_each_kept_view_field(CGraphInfo& graph, Visit visit) {
    // The visitor decides the direction by which argument it writes. A pair added here is
    // therefore both kept and restored, with no second list to update.
    visit(graph.m_iKeepOffsetX, graph.m_iOffsetX);
    visit(graph.m_iKeepOffsetY, graph.m_iOffsetY);
    if (graph.m_iGraphType == graph::kGraph3D) {
        visit(graph.m_CameraKeep, graph.m_CameraPos);
        visit(graph.m_stMagKeep.m_i3DZoom, graph.m_stMag.m_i3DZoom);
        visit(graph.m_iKeepZoom, graph.m_iLastZoom);
        visit(graph.m_iKeepPanX, graph.m_iPanX);
        visit(graph.m_iKeepPanY, graph.m_iPanY);
    }
}

}  // namespace

// Without a host the document uses m_NoHost, so m_pHost is never null and the methods call it
// without a test.
CKVTDoc::CKVTDoc(DocHost* host)
    : m_pHost(host != nullptr ? host : &m_NoHost),
      m_TextSource([this]() -> const CGraphInfo* {
          // Looked up at each call, because m_Graphs is emptied and refilled by starts and syncs
          // and a stored pointer would dangle. With no graph the source answers null.
          return m_Graphs.GetSize() > 0 ? &m_Graphs[0] : nullptr;
      }) {
    m_TextViewData.SetDocument(&m_TextSource);
    common().Initialize(&m_TextViewData);
}

CKVTDoc::~CKVTDoc() = default;

// ---- queries -------------------------------------------------------------

bool CKVTDoc::HasPlotData(int n) {
    // The plug-in's graphs may be changed by its worker thread meanwhile.
    graph::DrawingLock lock;
    if (!m_pHost->IsPluginLoaded() || n < 0 || n >= m_pHost->GetGraphInfoSize()) {
        return false;
    }
    // A missing graph counts as one without plot data.
    const CGraphInfo* graph = m_pHost->GetPluginGraphInfoPtr(n);
    return graph != nullptr && graph->m_GraphData.IsPlot() == 1;
}

bool CKVTDoc::HasAnyPlotData() {
    const int count = m_pHost->IsPluginLoaded() ? m_pHost->GetGraphInfoSize() : 0;
    // The drawing lock is taken for one graph at a time inside HasPlotData, which checks the index
    // again, so a count that shrinks during the loop does no harm.
    for (int n = 0; n < count; ++n) {
        if (HasPlotData(n)) {
            return true;
        }
    }
    return false;
}

// Tells whether at least m regions of one column hold plot data. With m = 2 and plots in rows 0
// and 2, found reaches 2 at row 2 and the search stops there. A column outside the pattern gives
// false.
bool CKVTDoc::HasPlottedGraphsOnPage(int column, int m) {
    const CViewPattern* pattern = m_GlobalInfo.GetViewPattern();
    if (column < 0 || column >= pattern->GetColumns()) {
        return false;
    }
    int found = 0;
    for (int row = 0; row < pattern->GetRows(); ++row) {
        // found grows only for plotted regions, because the right side of && is skipped for the
        // others.
        if (HasPlotData(pattern->CnvRgnNo(row, column)) && ++found >= m) {
            return true;
        }
    }
    return false;
}

// Condition E of the command table: the current graph mode allows the command, a plug-in is loaded
// and at least one of its graphs has plot data.
bool CKVTDoc::EnabledE(UINT id) {
    return common().CheckEnableMenu(id) && m_pHost->IsPluginLoaded() && HasAnyPlotData();
}

CommandState CKVTDoc::GetCommandState(UINT id) {
    CommandState state;
    // The two commands that save cursors use this in place of EnabledE, so the graph mode's menu
    // check does not apply to them.
    const bool loadedWithData = m_pHost->IsPluginLoaded() && HasAnyPlotData();
    switch (id) {
        case kIdFileOpen:
            state.enabled = common().CheckEnableMenu(id) && !IsToolModeOn(kNot1_2_4_16);
            return state;
        case kIdSaveCursors:
        case kIdSaveCursorsKey:
            state.enabled = loadedWithData && IsToolModeOn(kCursorBits);
            return state;
        case kIdDroop:
            state.enabled = true;
            return state;
        case kIdRemeasure:
            return state;
        case kIdDeleteGraph:
            state.enabled = EnabledE(id) && !IsToolModeOn(kToolSearch | kToolMultiSearch) &&
                            common().IsXYMode();
            return state;
        case kIdMultiSearch:
            // Multi-search needs two or more plotted graphs in the first column.
            state.enabled = EnabledE(id) && HasPlottedGraphsOnPage(0, 2) &&
                            !IsToolModeOn(kToolSearch);
            state.checked = IsToolModeOn(kToolMultiSearch);
            return state;
        case 35134:
            state.enabled = EnabledE(id) && !IsToolModeOn(kNot1_2_16) && IsToolModeOn(kCursorBits);
            state.checked = IsToolModeOn(kToolCursorLink);
            return state;
        case 35137:
            state.enabled = EnabledE(id) && IsToolModeOn(kCursorBits);
            return state;
        case kIdPrevPage:
        case kIdNextPage: {
            const int page = common().GetActiveGraphViewPages();
            // Pages run from 1 to 4: on page 1 only the next page is open, on page 4 only the
            // previous one.
            const bool room = id == kIdPrevPage ? page > 1 : page < 4;
            state.enabled = room && EnabledE(id) && !IsToolModeOn(kNot1_2_16);
            return state;
        }
        default:
            break;
    }
    for (const CommandRule& rule : kRules) {
        if (rule.id == id) {
            // A command stays enabled while its own mode is on unless that mode is listed in
            // notBits, which lets the same command end the mode.
            state.enabled = (!rule.needsE || EnabledE(id)) && !IsToolModeOn(rule.notBits);
            state.checked = rule.checkBits != 0 && IsToolModeOn(rule.checkBits);
            return state;
        }
    }
    state.enabled = true;  // commands of the tools menu and the shortcuts
    return state;
}

// ---- plug-in start flows -------------------------------------------------

void CKVTDoc::ClearForStart() {
    // The graphs are cleared one by one while they are still in the array; ClearAll then removes
    // them and frees the plug-in.
    for (int n = 0; n < GetGraphCount(); ++n) {
        m_Graphs[n].ClearGraph();
    }
    m_TextInfo.ClearTextData();
    ClearAll();
    ClearGraphsAndText();
    m_pHost->ResetGraphBitmap();
    m_pHost->ResetLineBitmap();
    // Must be set before the start, since m_GlobalInfo is what the plug-in is started with.
    m_GlobalInfo.m_pStatusBar = m_pHost->GetStatusBar();
}

void CKVTDoc::TakePluginResults() {
    m_pHost->GetGlobalInfo(m_GlobalInfo);
    const CViewPattern* pattern = m_GlobalInfo.GetViewPattern();
    // The size is taken over from the plug-in's pattern, which arrived with the global info just
    // above.
    m_ViewPattern.SetSize(pattern->GetRows(), pattern->GetColumns());
    for (int i = 0; i < m_pHost->GetGraphInfoSize(); ++i) {
        // Both arrays must be empty on entry, as ClearForStart leaves them. The graph is stored at
        // the index Add returns, while KeepInitialView uses i; the two agree only when the arrays
        // start at 0.
        CGraphInfo scratch;
        m_pHost->GetGraphInfo(scratch, i);
        const int at = static_cast<int>(m_Graphs.Add(scratch));
        m_InitialAxes.Add(CAxisInfoSet(scratch.m_AxisX, scratch.m_AxisY, scratch.m_AxisZ));
        // Zero makes KeepInitialView save the overlay labels and lines as the initial ones.
        m_Graphs[at].m_bOverlayRefit = 0;
        KeepInitialView(i, true);
    }
    // Comes after the loop, because the empty graphs are appended behind the plug-in's own.
    PadGraphsToPattern(*m_GlobalInfo.GetViewPattern());
    m_bResults = 1;
    // The text may have changed after the plug-in last drew it (results
    // marked once the parameters went back): the views show it as it is.
    RefreshViews();
}

void CKVTDoc::StartPluginIntoDocument(UINT id) {
    m_pHost->SetToolCursor(0);
    m_pHost->BeginWaitCursor();
    if (m_bResults != 1) {
        // After a cancelled measurement the launcher only runs again.
        m_pHost->RunPluginOnce(id);
        m_pHost->EndWaitCursor();
        // The next start takes the full path again, with its results copied into the document.
        m_bResults = 1;
        return;
    }
    // Has to come before ClearForStart, which removes the graphs and axis sets and frees the
    // plug-in; afterwards only default values would be left to write.
    SaveAxisSettings();
    ClearForStart();
    m_pHost->StartPlugin(id, m_GlobalInfo);
    m_pHost->EndWaitCursor();
    TakePluginResults();
}

void CKVTDoc::StartPluginFromPath(const CString& path) {
    m_pHost->SetToolCursor(0);
    m_pHost->BeginWaitCursor();
    ClearForStart();
    // Reset before the start, so the value tested below belongs to this run and not to an earlier
    // one.
    m_bMeasurementCanceled = 0;
    m_pHost->StartPluginByPath(path, m_GlobalInfo);
    m_pHost->EndWaitCursor();
    TakePluginResults();
    // A cancelled measurement still has its results taken first. Only then is the plug-in freed
    // and m_bResults set to 0, which marks a restart as pending; TakePluginResults sets it to 1,
    // so the order cannot be swapped.
    if (m_bMeasurementCanceled == 1) {
        m_pHost->FreePlugin();
        m_bResults = 0;
        m_pHost->SetRestartTimer();
    }
}

void CKVTDoc::OnPluginCommand(UINT id) {
    // Settles a pending restart first, because StartPluginIntoDocument chooses its path by
    // m_bResults. The id is recorded last, so that this call can still compare it with the
    // previous command.
    TakeOverPendingRestart(id);
    StartPluginIntoDocument(id);
    m_uLastPluginCommand = id;
}

void CKVTDoc::TakeOverPendingRestart(UINT id) {
    if (m_bResults == 1) return;
    // The launcher itself runs once, as the restart would have run it, and
    // its timer goes: it would start the launcher a second time.
    if (id == m_uLastPluginCommand) {
        // m_bResults stays as it is, so the start that follows takes the run-once path.
        m_pHost->KillRestartTimer();
        return;
    }
    // Another plug-in starts as any start does, its results taken.
    DropPendingRestart();
}

void CKVTDoc::DropPendingRestart() {
    if (m_bResults == 1) return;
    m_pHost->KillRestartTimer();
    // Marks the restart as settled, so the next start clears the document and takes new results.
    m_bResults = 1;
}

// ---- clearing and views --------------------------------------------------

void CKVTDoc::ClearAll() {
    m_pHost->FreePlugin();
    m_Graphs.RemoveAll();
    m_InitialAxes.RemoveAll();
    m_PromptItems.RemoveAll();
    m_iPromptState = kPromptIdle;
    m_dwToolMode = 0;
    std::fill(std::begin(m_iMultiGraphs), std::end(m_iMultiGraphs), 0);
    // The graph mode may have no state object, in which case there is nothing to tell.
    if (CKVTGraphModeState* state = common().GetCurrentGraphMode()) {
        state->OnDeleteGraph(0);
    }
}

// Empties the document's side only: the plug-in, the tool modes and the prompt items stay as they
// are.
void CKVTDoc::ClearGraphsAndText() {
    m_Graphs.RemoveAll();
    m_InitialAxes.RemoveAll();
    m_TextInfo.Init();
    m_iPromptState = kPromptIdle;
    std::fill(std::begin(m_iMultiGraphs), std::end(m_iMultiGraphs), 0);
}

// With store set, reads graph n anew from the plug-in, keeps its view fields as the initial ones
// and writes it back. Without store, copies the kept view fields and overlay into the graph,
// writes it to the plug-in and redraws. Does nothing unless n is valid in both m_Graphs and
// m_InitialAxes.
void CKVTDoc::KeepInitialView(int n, bool store) {
    if (n < 0 || n >= GetGraphCount() || n >= GetAxisSetCount()) {
        return;
    }
    CGraphInfo& graph = m_Graphs[n];
    CAxisInfoSet& set = m_InitialAxes[n];
    auto keepRange = [](CAxisInfo& kept, const CAxisInfo& axis) {
        kept.SetExponent(axis);
        kept.SetMaxValue(axis.GetMaxValue());
        kept.SetMinValue(axis.GetMinValue());
        kept.CopyLabel(axis);
    };
    keepRange(set.m_AxisX, graph.m_AxisX);
    keepRange(set.m_AxisY, graph.m_AxisY);
    if (graph.m_iGraphType == graph::kGraph3D) {
        keepRange(set.m_AxisZ, graph.m_AxisZ);
    }
    if (store) {
        // What the refresh replaces and the kept view takes from the
        // document's graph as it was; its points are not needed, so the
        // graph is not copied whole.
        const int overlayRefit = graph.m_bOverlayRefit;
        const auto camera = graph.m_CameraPos;
        const tagCIRCLE_ES circle = graph.m_stCircleData;
        // Overwrites the document's graph, so the three values above have to be read before this
        // call.
        m_pHost->GetGraphInfo(graph, n);
        set.m_AxisX.SetAxisInfo(graph.m_AxisX);
        set.m_AxisY.SetAxisInfo(graph.m_AxisY);
        set.m_AxisZ.SetAxisInfo(graph.m_AxisZ);
        // When the flag was set, the labels and lines saved earlier stay the initial ones.
        if (overlayRefit == 0) {
            graph.m_SavedOverlayLabels.Copy(graph.m_OverlayLabels);
            graph.m_SavedOverlayLines.Copy(graph.m_OverlayLines);
        }
        // Put back after the read so that the plug-in receives the document's flag; it is cleared
        // once the graph has been written.
        graph.m_bOverlayRefit = overlayRefit;
        for_each_kept_view_field(graph, [](auto& kept, const auto& shown) { kept = shown; });
        if (graph.m_iGraphType == graph::kGraph3D) {
            // The camera as the document had it, not as the plug-in gave it back.
            graph.m_CameraKeep = camera;
        } else if (graph.m_iGraphType == graph::kGraphCircle) {
            // Kept field by field (part from the document's graph, part from
            // the plug-in's) and restored whole, so not in the list.
            tagCIRCLE_ES& keep = graph.m_stCircleKeep;
            keep.m_ptCenterPos = circle.m_ptCenterPos;
            keep.m_dMagVal = circle.m_dMagVal;
            keep.m_dWindowAngle = circle.m_dWindowAngle;
            keep.m_bAutoCenterPos = circle.m_bAutoCenterPos;
            // From here the values come from the graph just read, unlike the four above, which are
            // the document's from before the read.
            keep.m_dRefRadius = graph.m_stCircleData.m_dRefRadius;
            keep.m_dCircleScale = graph.m_stCircleData.m_dCircleScale;
            keep.m_dFeed = graph.m_stCircleData.m_dFeed;
        }
        // Raised only for the transfer: the plug-in sees the flag set, while the document's copy
        // is lowered again right after.
        graph.m_bRescaleOnCopy = 1;
        m_pHost->SetGraphInfo(graph, n);
        graph.m_bOverlayRefit = 0;
        graph.m_bRescaleOnCopy = 0;
        return;
    }
    graph.m_AxisX = set.m_AxisX;
    graph.m_AxisY = set.m_AxisY;
    graph.m_AxisZ = set.m_AxisZ;
    graph.m_OverlayLabels.Copy(graph.m_SavedOverlayLabels);
    graph.m_OverlayLines.Copy(graph.m_SavedOverlayLines);
    graph.m_rcOverlay = graph.m_rcOverlayKeep;
    // The same pairs as when keeping, copied the other way.
    for_each_kept_view_field(graph, [](const auto& kept, auto& shown) { shown = kept; });
    if (graph.m_iGraphType == graph::kGraphCircle) {
        graph.m_stCircleData = graph.m_stCircleKeep;
    }
    graph.m_bRescaleOnCopy = 1;
    m_pHost->SetGraphInfo(graph, n);
    graph.m_bOverlayRefit = 0;
    graph.m_bRescaleOnCopy = 0;
    m_pHost->RedrawGraph();
}

// Gives every region of the pattern a graph. With a 2 by 2 pattern and three plug-in graphs, i
// runs once, for region 3; with four or more graphs nothing is added. Each empty graph goes to the
// plug-in, m_Graphs and m_InitialAxes together, which keeps their indices in step.
void CKVTDoc::PadGraphsToPattern(const CViewPattern& pattern) {
    const int regions = pattern.GetRows() * pattern.GetColumns();
    for (int i = m_pHost->GetGraphInfoSize(); i < regions; ++i) {
        CGraphInfo graph;
        m_pHost->SetGraphInfo(graph, i);
        m_Graphs.Add(graph);
        m_InitialAxes.Add(CAxisInfoSet(graph.m_AxisX, graph.m_AxisY, graph.m_AxisZ));
    }
}

void CKVTDoc::SyncGraphsWithPlugin(bool rebuild) {
    if (rebuild) {
        // Ends the life of all references into the array. The initial axes are not touched, so
        // they still belong to the same indices only if the plug-in's graphs kept their order.
        m_Graphs.RemoveAll();
        for (int i = 0; i < m_pHost->GetGraphInfoSize(); ++i) {
            CGraphInfo graph;
            m_pHost->GetGraphInfo(graph, i);
            m_Graphs.Add(graph);
        }
        return;
    }
    for (int i = 0; i < GetGraphCount(); ++i) {
        // As in KeepInitialView, the flag is up only while the graph is handed over.
        m_Graphs[i].m_bRescaleOnCopy = 1;
        m_pHost->SetGraphInfo(m_Graphs[i], i);
        m_Graphs[i].m_bRescaleOnCopy = 0;
    }
    m_pHost->RedrawGraph();
}

void CKVTDoc::SaveAxisSettings() {
    const CString file = kvt_ini();
    auto put = [&](const char* key, int n, const CString& value) {
        CString name;
        // The graph number is part of the key: AxisXMin of graph 2 is stored as AxisXMin2.
        name.Format("%s%d", key, n);
        WritePrivateProfileString("AxisInfo", name, value, file);
    };
    // Without graphs only number 0 is written, with auto scale on and zeros for the rest; its
    // graph type is left as stored.
    if (GetGraphCount() == 0) {
        put("AutoScale", 0, "1");
        put("MagVal", 0, number("%e", 0.0));
        put("CircleScale", 0, number("%e", 0.0));
        for (const char* key : {"AxisXMin", "AxisXMax", "AxisYMin", "AxisYMax"}) {
            put(key, 0, number("%f", 0.0));
        }
        return;
    }
    for (int n = 0; n < GetGraphCount(); ++n) {
        // A graph without plot data, or without an axis set, is written with default values, so
        // its number does not keep entries from an earlier run.
        const bool plotted = HasPlotData(n) && n < GetAxisSetCount();
        // Declared as objects of their own because graph and set below are only references and
        // need something that lives through the whole pass.
        const CGraphInfo fallback;
        const CAxisInfoSet fallbackSet;
        const CGraphInfo& graph = plotted ? m_Graphs[n] : fallback;
        const CAxisInfoSet& set = plotted ? m_InitialAxes[n] : fallbackSet;
        CString value;
        value.Format("%d", graph.m_iGraphType);
        put("GraphType", n, value);
        value.Format("%d", graph.m_bAutoScale);
        put("AutoScale", n, value);
        put("MagVal", n, number("%e", graph.m_stCircleData.m_dMagVal));
        put("CircleScale", n, number("%e", graph.m_stCircleData.m_dCircleScale));
        put("AxisXMin", n, number("%f", set.m_AxisX.GetMinValue()));
        put("AxisXMax", n, number("%f", set.m_AxisX.GetMaxValue()));
        put("AxisYMin", n, number("%f", set.m_AxisY.GetMinValue()));
        put("AxisYMax", n, number("%f", set.m_AxisY.GetMaxValue()));
    }
}

// ---- the graph-pick prompt -----------------------------------------------

int CKVTDoc::BeginGraphSelection(int promptId, COLORREF colour) {
    // Without a plug-in no prompt starts; the pending command is dropped and 0 tells the caller
    // so.
    if (!m_pHost->IsPluginLoaded()) {
        m_iPendingPrompt = -1;
        return 0;
    }
    // Only zoom and drag are ended; a running search stays on during the prompt.
    EndToolModes(kToolZoom | kToolDrag);
    m_iPendingPrompt = promptId;
    m_pHost->SetStatusText(doc_string(static_cast<UINT>(promptId)));
    m_iPromptState = kPromptRunning;
    m_PromptItems.RemoveAll();
    SMenuItemInfo decide;
    decide.strText = doc_string(kIdsDecide);
    decide.iItemId = 1;
    SMenuItemInfo cancel;
    cancel.strText = doc_string(kIdsCancel);
    cancel.iItemId = 2;
    m_PromptItems.Add(decide);
    m_PromptItems.Add(cancel);
    m_pHost->SetPromptItems(m_PromptItems);
    // The pick starts at region 0, whose frame is drawn next. EndGraphSelection erases the frame
    // at this index, so index and drawn frame must change together.
    m_iHighlighted = 0;
    m_pHost->DrawRegionFrame(0, colour);
    m_pHost->FocusMainFrame();
    return 1;
}

// Takes the prompt's outcome: kPromptCancelled drops the pending command, another state runs it.
// Once the prompt is over, a second answer has no effect.
void CKVTDoc::DecidePrompt(int state) {
    if (m_iPromptState != kPromptRunning) {
        return;
    }
    m_iPromptState = state;
    EndGraphSelection();
}

void CKVTDoc::OnMainMenuOpened() {
    // Forgotten first, so a preselection made earlier cannot steer the next command.
    m_iPreselected = -1;
    CancelRunningPrompt();
}

void CKVTDoc::CancelRunningPrompt() {
    if (m_iPromptState == kPromptRunning) {
        m_iPromptState = kPromptCancelled;
        EndGraphSelection();
    }
}

void CKVTDoc::EndGraphSelection() {
    // Erased while m_iHighlighted still names the framed region; a cancel sets it to -1 below.
    m_pHost->DrawRegionFrame(m_iHighlighted, kEraseFrameColour);
    m_PromptItems.RemoveAll();
    m_pHost->SetPromptItems(m_PromptItems);
    // Remembered here because the state goes back to idle before the decision is used.
    const bool cancelled = m_iPromptState == kPromptCancelled;
    if (cancelled) {
        m_iHighlighted = -1;
        m_iPendingPrompt = -1;
    }
    // Idle before the command runs, so that a command calling CancelRunningPrompt does not find
    // this prompt still open and end it twice.
    m_iPromptState = kPromptIdle;
    m_pHost->SetStatusText(CString());
    m_pHost->RestoreFunctionBar();
    if (!cancelled) {
        RunPendingPrompt(m_iHighlighted);
    }
}

// The text id of the prompt also selects the command, and n is the region that was highlighted. An
// id without a case, such as the -1 of a dropped prompt, does nothing.
void CKVTDoc::RunPendingPrompt(int n) {
    switch (m_iPendingPrompt) {
        case kPromptSaveAs:
            SaveGraphFile(n, kSaveAs);
            break;
        case kPromptOverwrite:
            SaveGraphFile(n, kSaveOverwrite);
            break;
        case kPromptOpen:
            OpenGraphFile(n);
            break;
        case kPromptReadPlot:
            ReadPlotData(n);
            break;
        case kPromptSearch:
            StartSearch(n);
            break;
        case kPromptMultiSearch:
            StartMultiSearch(n);
            break;
        case kPromptAxisRange:
            AxisRange(n);
            break;
        case kPromptGraphSetting:
            GraphSetting(n);
            break;
        case kPromptDeleteGraph:
            DeleteGraph(n);
            break;
        case kPromptDeletePlot:
            DeletePlot(n);
            break;
        default:
            break;
    }
}

void CKVTDoc::RunOnGraph(int promptId, void (CKVTDoc::*command)(int)) {
    CancelRunningPrompt();
    if (m_iPreselected >= 0) {
        const int n = m_iPreselected;
        // Used once: cleared before the command runs, so the next command asks again.
        m_iPreselected = -1;
        (this->*command)(n);
        return;
    }
    BeginGraphSelection(promptId, kPromptFrameColour);
}

// ---- tool modes ----------------------------------------------------------

void CKVTDoc::OnZoom() {
    // Works as a switch: the same call starts zoom or ends it. EndToolModes relies on this and
    // calls it only while zoom is on.
    if (IsToolModeOn(kToolZoom)) {
        // The search points stay where the search left them.
        auto keepPoint = [this](int n) {
            CGraphInfo scratch;
            m_pHost->GetGraphInfo(scratch, n);
            if (n >= 0 && n < GetGraphCount()) {
                m_Graphs[n].m_stMag.m_iSearchPoint = scratch.m_stMag.m_iSearchPoint;
            }
        };
        if (IsToolModeOn(kToolSearch)) {
            keepPoint(m_iCurrentGraph);
        }
        if (IsToolModeOn(kToolMultiSearch)) {
            for (int i = 0; i < m_iMultiCount; ++i) {
                keepPoint(m_iMultiGraphs[i]);
            }
        }
        m_pHost->SetToolCursor(0);
        ClearToolMode(kToolZoom);
    } else {
        SetToolMode(kToolZoom);
    }
    // Replaces all graphs of the document on both paths, so references to them do not survive this
    // call.
    SyncGraphsWithPlugin(true);
}

void CKVTDoc::OnDrag() {
    if (IsToolModeOn(kToolDrag)) {
        ClearToolMode(kToolDrag);
        m_pHost->SetToolCursor(0);
    } else {
        SetToolMode(kToolDrag);
    }
}

// Ends what cannot run beside the new mode, then sets its bit. Zoom and the two searches may be on
// together but exclude drag and the cursors; a cursor excludes the other four. Setting drag while
// zoom is on calls OnZoom, which clears the zoom bit, then hides the cursor and sets drag.
void CKVTDoc::SetToolMode(DWORD bit) {
    auto hideCursor = [this]() {
        common().Get2PointCursorDrawer().HideCursor();
        ClearToolMode(kCursorBits);
    };
    // The tests compare whole values, so bit has to be a single mode. Two modes joined in one call
    // would be set without ending anything.
    if (bit == kToolZoom || bit == kToolSearch || bit == kToolMultiSearch) {
        EndToolModes(kToolDrag);
        hideCursor();
    } else if (bit == kToolDrag) {
        EndToolModes(kToolZoom | kToolSearch | kToolMultiSearch);
        hideCursor();
    } else if (bit == kToolCursor || bit == kToolCursorLink) {
        EndToolModes(kToolZoom | kToolSearch | kToolDrag | kToolMultiSearch);
    }
    m_dwToolMode |= bit;
}

void CKVTDoc::EndToolModes(DWORD modes) {
    // A mode is ended only if it is asked for and on at this moment. OnZoom and OnDrag are
    // switches, so calling them for a mode that is off would start it.
    auto on = [&](DWORD bit) { return (modes & bit) != 0 && IsToolModeOn(bit); };
    // Zoom goes before the searches, because OnZoom still looks at the search bits to find whose
    // search points to keep.
    if (on(kToolZoom)) {
        OnZoom();
    }
    if (on(kToolSearch)) {
        EndSearch();
    }
    if (on(kToolDrag)) {
        OnDrag();
    }
    if (on(kToolMultiSearch)) {
        EndMultiSearch();
    }
}

// ---- mouse operations ----------------------------------------------------

void CKVTDoc::GetPixelScale(int n, double& ux, double& uy) {
    // Zero is the answer for a bad index or an empty plot area, which makes a later shift zero
    // instead of dividing by zero.
    ux = 0.0;
    uy = 0.0;
    if (n < 0 || n >= GetGraphCount()) {
        return;
    }
    const CGraphInfo& g = m_Graphs[n];
    const int width = g.m_rcPlot.right - g.m_rcPlot.left;
    const int height = g.m_rcPlot.bottom - g.m_rcPlot.top;
    if (width != 0) {
        // Axis units per pixel: a range of 0 to 10 over 500 pixels gives 0.02.
        ux = (g.m_AxisX.GetMaxValue() - g.m_AxisX.GetMinValue()) / width;
    }
    if (height != 0) {
        uy = (g.m_AxisY.GetMaxValue() - g.m_AxisY.GetMinValue()) / height;
    }
}

void CKVTDoc::ShiftGraphAxes(int n, int dx, int dy) {
    if (n < 0 || n >= GetGraphCount() || n >= m_pHost->GetGraphInfoSize()) {
        return;
    }
    CGraphInfo& g = m_Graphs[n];
    // Three-dimensional graphs are moved by MoveGraphCamera instead.
    if (g.m_iGraphType == graph::kGraph3D) {
        return;
    }
    // The shift starts from the plug-in's current ranges; an older copy would undo changes made
    // there.
    m_pHost->GetGraphInfo(g, n);
    double ux = 0.0;
    double uy = 0.0;
    GetPixelScale(n, ux, uy);
    const double sx = dx * ux;
    const double sy = dy * uy;
    if (g.m_iGraphType == graph::kGraphLog) {
        // The logarithmic X axis is scaled by f; a factor that is not above
        // 0 (a shift of at most one unit) would divide by zero or flip the
        // axis, so it changes nothing.
        const double m = g.m_AxisX.GetMinValue();
        const double f = std::log10(std::fabs(sx));
        if (!(f > 0.0)) {
            return;
        }
        if (dx < 0) {
            // For a minimum above 0, the divisor is limited so that the minimum stops at 1. With f
            // = 3, a minimum of 12 becomes 4, while a minimum of 2 is divided by itself and
            // becomes 1.
            const double by = m / f >= 1.0 ? f : m;
            if (by == 0.0) {
                return;
            }
            g.m_AxisX.DivMaxValue(by);
            g.m_AxisX.DivMinValue(by);
        } else {
            // Refuses a scaling that would leave the minimum below 1; written as a negation, it
            // also refuses a result that is not a number.
            if (!(f * m >= 1.0)) {
                return;
            }
            g.m_AxisX.MulMaxValue(f);
            g.m_AxisX.MulMinValue(f);
        }
        g.m_iDragX = 0;
    } else {
        // Both limits move by the same amount, so the width of the range stays: 25 pixels at 0.02
        // turn 0 to 10 into 0.5 to 10.5.
        g.m_AxisX.AddMaxValue(sx);
        g.m_AxisX.AddMinValue(sx);
        g.m_iDragX = dx;
    }
    g.m_AxisY.AddMaxValue(sy);
    g.m_AxisY.AddMinValue(sy);
    g.m_iDragY = dy;
    g.m_bAutoScale = 0;
    g.m_bRescaleOnCopy = 1;
    m_pHost->SetGraphInfo(g, n);
    g.m_bRescaleOnCopy = 0;
    m_pHost->RedrawGraph();
}

void CKVTDoc::RestoreInitialAxes(int n) {
    if (n < 0 || n >= GetGraphCount() || n >= GetAxisSetCount()) {
        return;
    }
    KeepInitialView(n, false);
}

// Adds the mouse distance to the camera's x and z without scaling and leaves y alone. The graph
// type is not checked here, so choosing a three-dimensional graph is up to the caller.
void CKVTDoc::MoveGraphCamera(int n, int dx, int dy) {
    if (n < 0 || n >= GetGraphCount() || n >= m_pHost->GetGraphInfoSize()) {
        return;
    }
    CGraphInfo& g = m_Graphs[n];
    m_pHost->GetGraphInfo(g, n);
    g.m_CameraPos.x += dx;
    g.m_CameraPos.z += dy;
    m_pHost->SetGraphInfo(g, n);
    m_pHost->RedrawGraph();
}

// ---- cursor read-outs ----------------------------------------------------

const CGraphData* CKVTDoc::CursorWaveData(int wave, int a, int b) const {
    // Cursor values come from the first graph only, and wave is a plot number in it.
    if (GetGraphCount() == 0 || wave < 0 || wave >= m_Graphs[0].m_GraphData.GetPlotCount()) {
        return nullptr;
    }
    const CGraphData& data = m_Graphs[0].m_GraphData;
    const LONG points = data.GetDPointArraySize(wave);
    // Both cursors must lie on existing points; otherwise the callers leave the earlier read-out
    // unchanged.
    if (a < 0 || b < 0 || a >= points || b >= points) {
        return nullptr;
    }
    return &data;
}

void CKVTDoc::SetCursorReadout(int wave, int a, int b) {
    const CGraphData* found = CursorWaveData(wave, a, b);
    if (found == nullptr) {
        return;
    }
    const CGraphData& data = *found;
    const double ta = data.GetDPointArray(wave, a).x;
    const double tb = data.GetDPointArray(wave, b).x;
    m_TextViewData.SetCursorATime(ta);
    m_TextViewData.SetCursorBTime(tb);
    // Signed, unlike the span used for the frequency: A at 2.0 and B at 1.5 give a difference of
    // -0.5 and a frequency of 2.
    m_TextViewData.SetCursorDiffTime(tb - ta);
    const double span = std::fabs(ta - tb);
    // Cursors at the same time give 0 instead of a division by zero.
    m_TextViewData.SetFrequency(span == 0.0 ? 0.0 : 1.0 / span);
}

void CKVTDoc::SetCursorStatistics(int wave, int a, int b) {
    const CGraphData* found = CursorWaveData(wave, a, b);
    if (found == nullptr) {
        return;
    }
    const CGraphData& data = *found;
    // The cursors may stand in either order. Only the loop uses the sorted pair; the values for A
    // and B below keep their own index.
    const int from = std::min(a, b);
    const int to = std::max(a, b);
    // Starting from a real point keeps the extremes right for waves that are wholly negative. The
    // comparisons are strict, so among equal extremes the earliest supplies the time.
    tagDPOINT highest = data.GetDPointArray(wave, from);
    tagDPOINT lowest = highest;
    double sum = 0.0;
    double squares = 0.0;
    for (int i = from; i <= to; ++i) {
        const tagDPOINT p = data.GetDPointArray(wave, i);
        if (p.y > highest.y) {
            highest = p;
        }
        if (p.y < lowest.y) {
            lowest = p;
        }
        sum += p.y;
        squares += p.y * p.y;
    }
    // Both ends count: cursors at 7 and 4 cover 4 points, and equal cursors cover 1, so the
    // divisor is never 0.
    const double count = to - from + 1;
    m_TextViewData.SetValA(wave, data.GetDPointArray(wave, a).y);
    m_TextViewData.SetValB(wave, data.GetDPointArray(wave, b).y);
    m_TextViewData.SetMaxWithTime(wave, highest.y, highest.x);
    m_TextViewData.SetMinWithTime(wave, lowest.y, lowest.x);
    m_TextViewData.SetPeakToPeak(wave, highest.y - lowest.y);
    m_TextViewData.SetAverage(wave, sum / count);
    // Root of the mean square: the values 3 and 4 give the root of 12.5, about 3.54, beside an
    // average of 3.5.
    m_TextViewData.SetRms(wave, std::sqrt(squares / count));
}
