// host/model/document/kvt_doc_graph.cpp
// The document's graph commands: search and multi search, the search keys,
// deleting a graph or a plot, the layout, graph and axis settings, copying
// the text, the plug-in shortcuts and the two-point cursor commands.
#include "host/model/common_data.h"
#include "host/model/document/kvt_doc.h"
#include "host/model/graph_mode_state.h"
#include "host/model/two_point_cursor.h"

using namespace document;

namespace {

// Caps the list that StartMultiSearch builds in m_iMultiGraphs; once ten regions are taken, the
// collecting loop stops and later ones are left out.
constexpr int kMultiLimit = 10;
// An id minus this value is the index into the host's shortcut names, so 35012 stands for name 3.
// With 26 entries the range ends at 35034.
constexpr UINT kFirstShortcut = 35009;
constexpr int kShortcutCount = 26;
// Lies inside the shortcut range, at index 18, so OnCommand has to test for it before it tests the
// range.
constexpr UINT kSaveCursorsShortcut = 35027;
// Both ends belong to the plug-in range, which OnCommand checks before anything else.
constexpr UINT kFirstPluginCommand = 32771;
constexpr UINT kLastPluginCommand = 33771;

CKVTCommonData& common() { return CKVTCommonData::GetInstatnce(); }

// The device a print or an image renders on, else null (the window).
CDC* output_device(const CGlobalInfo& info) {
    // The print device wins when both are set.
    return info.m_pPrintDC != nullptr ? info.m_pPrintDC : info.m_pImageDC;
}

// Point and step both go back to 0. ScrollOne refuses to scroll from point 0, so the first line
// drawn after a start leaves the axes where they are.
void start_search_on(CGraphInfo& graph, int plot) {
    graph.m_stMag.m_bSearch = 1;
    graph.m_stMag.m_iSearchPlot = plot;
    graph.m_stMag.m_iSearchPoint = 0;
    graph.m_stMag.m_iSearchStep = 0;
}

}  // namespace

// ---- search --------------------------------------------------------------

bool CKVTDoc::ScrollOne(int n, int step) {
    // Shifts the axes of graph n when the point that lies step away from the current search point
    // falls on or outside the visible range. It returns true only if an axis changed and leaves
    // the redraw to the caller, so that several graphs can share one.
    CGraphInfo* g = m_pHost->GetPluginGraphInfoPtr(n);
    if (g == nullptr) {
        return false;
    }
    const int plot = g->m_stMag.m_iSearchPlot;
    const int point = g->m_stMag.m_iSearchPoint;
    if (plot < 0 || plot >= g->m_GraphData.GetPlotCount() || point == 0) {
        return false;
    }
    // The target index is checked against the plot's size before the point is read; a step past
    // either end of the data scrolls nothing.
    const long i = static_cast<long>(step) + point;
    if (i < 0 || i >= g->m_GraphData.GetDPointArraySize(plot)) {
        return false;
    }
    double ux = 0.0;
    double uy = 0.0;
    // The two scales serve as the margin that keeps the point just inside the edge after a shift.
    GetPixelScale(n, ux, uy);
    const tagDPOINT p = g->m_GraphData.GetDPointArray(plot, static_cast<int>(i));
    bool moved = false;
    auto follow = [&moved](CAxisInfo& axis, double v, double unit) {
        // The width is taken before either limit changes, because both branches derive the second
        // limit from the new first one and need the old width for it.
        const double span = axis.GetMaxValue() - axis.GetMinValue();
        // A value equal to the limit already counts as outside. With an axis from 0 to 10, a unit
        // of 0.1 and v = 12, the maximum becomes 12.1 and the minimum 2.1, so the width stays 10.
        if (v >= axis.GetMaxValue()) {
            axis.SetMaxValue(v + unit);
            axis.SetMinValue(axis.GetMaxValue() - span);
            moved = true;
        } else if (v <= axis.GetMinValue()) {
            // The mirror case: an axis from 5 to 15 with v = 3 and a unit of 0.1 becomes 2.9 to
            // 12.9.
            axis.SetMinValue(v - unit);
            axis.SetMaxValue(axis.GetMinValue() + span);
            moved = true;
        }
    };
    follow(g->m_AxisX, p.x, ux);
    follow(g->m_AxisY, p.y, uy);
    if (!moved) {
        return false;
    }
    // A shifted range is no longer an automatic one, so the flag is dropped before the graph is
    // copied; the document's copy then carries the new range and the flag together.
    g->m_bAutoScale = 0;
    // The host may know more graphs than the document holds, so the index is checked before the
    // copy is written.
    if (n < GetGraphCount()) {
        m_Graphs[n] = *g;
    }
    return true;
}

void CKVTDoc::ScrollSearch(int step) {
    // The step is kept even when nothing has to scroll.
    m_iSearchStep = step;
    if (ScrollOne(m_iCurrentGraph, step)) {
        m_pHost->RedrawGraph();
    }
}

void CKVTDoc::DrawSearchLine(int step) {
    // Scrolling comes first because it may redraw the whole graph; the search line is then drawn
    // over the shifted axes.
    ScrollSearch(step);
    CGraphInfo* g = m_pHost->GetPluginGraphInfoPtr(m_iCurrentGraph);
    if (g == nullptr) {
        return;
    }
    g->m_stMag.m_iSearchStep = step;
    // On a printer or image the line goes straight to that device. The window's begin, combine and
    // end calls and the copy into m_Graphs are all passed over.
    if (CDC* out = output_device(m_GlobalInfo)) {
        g->GetSearchLineBmp(out);
        return;
    }
    // A null device ends the drawing here, and EndSearchLines is then not called; it pairs only
    // with a successful begin.
    CDC* dc = m_pHost->BeginSearchLines(true);
    if (dc == nullptr) {
        return;
    }
    // A point below 0 is raised to the first one before the line is drawn.
    if (g->m_stMag.m_iSearchPoint < 0) {
        g->m_stMag.m_iSearchPoint = 0;
    }
    if (m_bCursorHide != 0) {
        g->ShowCursorFlagOFF();
    }
    g->GetSearchLineBmp(dc);
    m_pHost->CombineSearchLines();
    m_pHost->EndSearchLines();
    // Copied after the drawing, so that the document also gets what the drawing calls changed in
    // the graph.
    if (m_iCurrentGraph < GetGraphCount()) {
        m_Graphs[m_iCurrentGraph] = *g;
    }
}

// Starts the search on graph n. It edits a local copy and writes it back with SetGraphInfo, so
// leaving early, before a plot is chosen, keeps the host's graph as it was.
void CKVTDoc::StartSearch(int n) {
    if (n < 0 || n >= m_pHost->GetGraphInfoSize()) {
        m_iPendingPrompt = -1;
        return;
    }
    // DrawSearchLine and EndSearch take no graph number; they work on m_iCurrentGraph, which
    // therefore has to be set before either runs.
    m_iCurrentGraph = n;
    CGraphInfo g;
    m_pHost->GetGraphInfo(g, n);
    if (g.m_GraphData.IsPlot() != 1) {
        return;
    }
    // Fetches the host's text before the search draws; EndSearch hands m_TextInfo back.
    m_pHost->GetTextInfo(m_TextInfo);
    const int plot = m_pHost->SelectPlot(g, 0);
    if (plot < 0) {
        return;
    }
    start_search_on(g, plot);
    m_pHost->SetGraphInfo(g, n);
    m_pHost->RedrawGraph();
    if (n < GetGraphCount()) {
        m_Graphs[n].m_stMag.m_bSearch = 1;
        m_Graphs[n].m_stMag.m_iSearchPlot = plot;
    }
    // With the mode on, the next OnSearch ends the search instead of starting another, and
    // OnSearchKey begins to pass steps on.
    SetToolMode(kToolSearch);
    DrawSearchLine(0);
}

// Undoes StartSearch. If the host has no such graph, only its flag is passed over; the text, the
// tool mode, the views and the line bitmap are still reset.
void CKVTDoc::EndSearch() {
    if (CGraphInfo* g = m_pHost->GetPluginGraphInfoPtr(m_iCurrentGraph)) {
        g->m_stMag.m_bSearch = 0;
        m_pHost->SetGraphInfo(*g, m_iCurrentGraph);
    }
    m_pHost->SetTextInfo(m_TextInfo);
    ClearToolMode(kToolSearch);
    m_pHost->RedrawGraph();
    m_pHost->RedrawText();
    if (m_iCurrentGraph < GetGraphCount()) {
        m_Graphs[m_iCurrentGraph].m_stMag.m_bSearch = 0;
    }
    m_pHost->ResetLineBitmap();
}

void CKVTDoc::OnSearch() {
    // The command is a toggle: the same menu entry or button that starts the search also ends it.
    if (IsToolModeOn(kToolSearch)) {
        EndSearch();
        return;
    }
    RunOnGraph(kPromptSearch, &CKVTDoc::StartSearch);
}

// ---- multi search --------------------------------------------------------

void CKVTDoc::StartMultiSearch(int n) {
    // Searches several graphs at once. The graphs come from the list collected here; n is only
    // checked for its range and does not choose among them.
    const CViewPattern* pattern = m_GlobalInfo.GetViewPattern();
    const int regions = pattern->GetRows() * pattern->GetColumns();
    int count = 0;
    for (int region = 0; region < regions && count < kMultiLimit; ++region) {
        CViewPattern position;
        pattern->CnvViewPattern(region, &position);
        // Only regions in the first column that hold plot data are taken, and the region number
        // doubles as the graph number. A pattern of 3 rows and 2 columns gives at most 3 graphs.
        if (position.GetColumnPos() == 0 && HasPlotData(region)) {
            m_iMultiGraphs[count++] = region;
        }
    }
    // Stored before n is checked, so the list and its count always match each other, even when the
    // start is then refused.
    m_iMultiCount = count;
    if (n < 0 || n >= m_pHost->GetGraphInfoSize()) {
        m_iPendingPrompt = -1;
        return;
    }
    for (int i = 0; i < m_iMultiCount; ++i) {
        const int graph = m_iMultiGraphs[i];
        CGraphInfo g;
        m_pHost->GetGraphInfo(g, graph);
        if (g.m_GraphData.IsPlot() != 1) {
            return;
        }
        m_pHost->GetTextInfo(m_TextInfo);
        const int plot = m_pHost->SelectPlot(g, 0);
        // The value -2 gives up the whole start before the tool mode is set, while any other
        // negative value only passes over this graph.
        if (plot == -2) {
            return;
        }
        if (plot < 0) {
            continue;
        }
        start_search_on(g, plot);
        m_pHost->SetGraphInfo(g, graph);
        m_pHost->RedrawGraph();
        if (graph < GetGraphCount()) {
            m_Graphs[graph].m_stMag.m_bSearch = 1;
            m_Graphs[graph].m_stMag.m_iSearchPlot = plot;
        }
    }
    // Set once after the loop, so the mode comes on only when every listed graph was either
    // prepared or passed over.
    SetToolMode(kToolMultiSearch);
    DrawMultiSearchLines(0);
}

void CKVTDoc::ScrollMultiSearch(int step) {
    m_iSearchStep = step;
    bool moved = false;
    for (int i = 0; i < m_iMultiCount; ++i) {
        if (m_pHost->GetPluginGraphInfoPtr(m_iMultiGraphs[i]) == nullptr) {
            return;  // a graph the plug-in lacks ends the scrolling without a redraw
        }
        // ScrollOne stands on the left so that it runs for each graph. With the operands swapped,
        // the first graph that moved would stop the others from being scrolled.
        moved = ScrollOne(m_iMultiGraphs[i], step) || moved;
    }
    // One redraw serves all the graphs that moved.
    if (moved) {
        m_pHost->RedrawGraph();
    }
}

void CKVTDoc::DrawMultiSearchLines(int step) {
    ScrollMultiSearch(step);
    CDC* out = output_device(m_GlobalInfo);
    // Only the window needs a line bitmap begun; a print or image device is drawn on directly.
    CDC* dc = out != nullptr ? out : m_pHost->BeginSearchLines(true);
    if (dc == nullptr) {
        return;
    }
    for (int i = 0; i < m_iMultiCount; ++i) {
        const int graph = m_iMultiGraphs[i];
        CGraphInfo* g = m_pHost->GetPluginGraphInfoPtr(graph);
        if (g == nullptr) {
            continue;
        }
        g->m_stMag.m_iSearchStep = step;
        if (g->m_stMag.m_iSearchPoint < 0) {
            g->m_stMag.m_iSearchPoint = 0;
        }
        // The second argument is 1 for the first graph in the list and 0 for the rest.
        g->GetPlSearchLineBmp(dc, i == 0 ? 1 : 0);
        if (graph < GetGraphCount()) {
            m_Graphs[graph] = *g;
        }
        // In the window each graph's lines are combined as soon as they are drawn, while the
        // closing call comes once, after the loop.
        if (out == nullptr) {
            m_pHost->CombineSearchLines();
        }
    }
    if (out == nullptr) {
        m_pHost->EndSearchLines();
    }
}

// Clears the search flag twice, in the host's graphs and in the document's copies. The list and
// its count stay as they are until StartMultiSearch rebuilds them.
void CKVTDoc::EndMultiSearch() {
    for (int i = 0; i < m_iMultiCount; ++i) {
        if (CGraphInfo* g = m_pHost->GetPluginGraphInfoPtr(m_iMultiGraphs[i])) {
            g->m_stMag.m_bSearch = 0;
            m_pHost->SetGraphInfo(*g, m_iMultiGraphs[i]);
        }
    }
    m_pHost->SetTextInfo(m_TextInfo);
    ClearToolMode(kToolMultiSearch);
    m_pHost->RedrawGraph();
    m_pHost->RedrawText();
    for (int i = 0; i < m_iMultiCount; ++i) {
        if (m_iMultiGraphs[i] < GetGraphCount()) {
            m_Graphs[m_iMultiGraphs[i]].m_stMag.m_bSearch = 0;
        }
    }
    m_pHost->ResetLineBitmap();
}

void CKVTDoc::OnMultiSearch() {
    if (IsToolModeOn(kToolMultiSearch)) {
        EndMultiSearch();
        return;
    }
    RunOnGraph(kPromptMultiSearch, &CKVTDoc::StartMultiSearch);
}

void CKVTDoc::OnSearchKey(int step, bool arrowKey) {
    // Only the single-step arrow keys belong to a running prompt. The ten-point steps arrive with
    // arrowKey false and still reach the search.
    if (arrowKey && m_iPromptState == kPromptRunning) {
        return;  // the graph view moves the prompt's highlight
    }
    if (IsToolModeOn(kToolSearch)) {
        DrawSearchLine(step);
    }
    if (IsToolModeOn(kToolMultiSearch)) {
        DrawMultiSearchLines(step);
    }
}

// ---- deleting ------------------------------------------------------------

void CKVTDoc::DeleteGraph(int n) {
    // Empties graph n but keeps its slot, so the numbers of the other graphs do not shift.
    if (n < 0 || n >= m_pHost->GetGraphInfoSize()) {
        m_iPendingPrompt = -1;
        return;
    }
    // The mode hears of the deletion first, while the graph still holds its data.
    if (CKVTGraphModeState* state = common().GetCurrentGraphMode()) {
        state->OnDeleteGraph(n);
    }
    CGraphInfo g;
    m_pHost->GetGraphInfo(g, n);
    g.Init();
    m_pHost->SetGraphInfo(g, n);
    m_pHost->RedrawGraph();
    m_pHost->UpdateAllViews();
    if (n < GetGraphCount()) {
        m_Graphs[n] = g;
    }
    // Has to come before the next line, which indexes the list at n.
    AppendDefaultAxisSetsUntil(n);
    m_InitialAxes[n] = CAxisInfoSet(g.m_AxisX, g.m_AxisY, g.m_AxisZ);
    // Marks the initial axes of the emptied graph as not valid, unlike DeletePlot, which leaves
    // this flag alone.
    m_InitialAxes[n].m_bValid = 0;
    // When the last plot data is gone, the whole document is cleared.
    if (!HasAnyPlotData()) {
        ClearAll();
    }
}

void CKVTDoc::OnDeleteGraph() { RunOnGraph(kPromptDeleteGraph, &CKVTDoc::DeleteGraph); }

void CKVTDoc::DeletePlot(int n) {
    if (n < 0 || n >= m_pHost->GetGraphInfoSize()) {
        m_iPendingPrompt = -1;
        return;
    }
    CGraphInfo g;
    m_pHost->GetGraphInfo(g, n);
    if (g.m_GraphData.IsPlot() == 1) {
        // A negative choice or one past the last plot removes nothing; the check for an empty
        // document below still runs.
        const int plot = m_pHost->SelectPlot(g, 0);
        if (plot >= 0 && plot < g.m_GraphData.GetPlotCount()) {
            g.m_GraphData.RemovePlot(plot);
            // The scale is updated after the removal, so that it rests on the plots that remain,
            // and before the graph is written back and its axes are kept.
            g.UpdateScale();
            m_pHost->SetGraphInfo(g, n);
            m_pHost->RedrawGraph();
            if (n < GetGraphCount()) {
                m_Graphs[n] = g;
            }
            AppendDefaultAxisSetsUntil(n);
            CAxisInfoSet& set = m_InitialAxes[n];
            set.m_AxisX = g.m_AxisX;
            set.m_AxisY = g.m_AxisY;
            set.m_AxisZ = g.m_AxisZ;
        }
    }
    if (!HasAnyPlotData()) {
        ClearAll();
    }
}

void CKVTDoc::OnDeletePlot() { RunOnGraph(kPromptDeletePlot, &CKVTDoc::DeletePlot); }

// ---- layout and settings -------------------------------------------------

void CKVTDoc::OnGraphLayout() {
    m_pHost->GetGlobalInfo(m_GlobalInfo);
    CViewPattern* pattern = m_GlobalInfo.GetViewPattern();
    // An empty pattern is turned into 1 by 1 before the dialog gets its starting values.
    if (pattern->GetRows() * pattern->GetColumns() == 0) {
        pattern->SetSize(1, 1);
    }
    m_ViewPattern.SetSize(pattern->GetRows(), pattern->GetColumns());
    int rows = pattern->GetRows();
    int columns = pattern->GetColumns();
    // Leaving the dialog changes no layout; m_ViewPattern has by then already been matched to the
    // host's pattern.
    if (!m_pHost->AskGraphLayout(rows, columns)) {
        return;
    }
    // Read before the field is reset to -1 below, since the swap still needs it.
    const int first = m_GlobalInfo.m_iFirstRgnGraph;
    m_ViewPattern.SetSize(rows, columns);
    m_GlobalInfo.SetViewPattern(rows, columns);
    m_GlobalInfo.m_iFirstRgnGraph = -1;
    m_pHost->SetGlobalInfo(m_GlobalInfo);
    // The graph that stood in the first region moves to place 0. With first = 2, graphs 0 and 2
    // change places, and their initial axes must be swapped the same way to stay with their
    // graphs.
    if (first != -1) {
        m_pHost->SwapGraphData(0, first);
        if (first > 0 && first < GetAxisSetCount()) {
            const CAxisInfoSet kept = m_InitialAxes[0];
            m_InitialAxes[0] = m_InitialAxes[first];
            m_InitialAxes[first] = kept;
        }
    }
    m_pHost->RedrawGraph();
    // The document's list is padded to the new pattern before it is synchronised with the plug-in.
    PadGraphsToPattern(*m_GlobalInfo.GetViewPattern());
    SyncGraphsWithPlugin(true);
}

void CKVTDoc::GraphSetting(int n) {
    CKVTGraphModeState* state = common().GetCurrentGraphMode();
    if (state == nullptr || n < 0 || n >= m_pHost->GetGraphInfoSize()) {
        m_iPendingPrompt = -1;
        return;
    }
    state->ShowGraphSettingDlg(n);
}

void CKVTDoc::OnGraphSetting() {
    // Zoom and both searches are ended, and a running prompt is cancelled, before the settings are
    // asked for.
    EndToolModes(kToolZoom | kToolSearch | kToolMultiSearch);
    CancelRunningPrompt();
    if (common().IsTimeMode()) {
        // In time mode graph 0 is preselected; the time commands read their data from that graph
        // too.
        m_iPreselected = 0;
    }
    RunOnGraph(kPromptGraphSetting, &CKVTDoc::GraphSetting);
}

void CKVTDoc::AxisRange(int n) {
    if (n < 0 || n >= m_pHost->GetGraphInfoSize() || n >= GetGraphCount() || !HasPlotData(n)) {
        m_iPendingPrompt = -1;
        return;
    }
    // The dialog edits a copy, so leaving it without accepting keeps the document's graph
    // unchanged.
    CGraphInfo copy(m_Graphs[n]);
    if (!m_pHost->RunAxisRangeDialog(copy)) {
        return;
    }
    m_Graphs[n] = copy;
    m_pHost->SetGraphInfo(m_Graphs[n], n);
    m_pHost->RedrawGraph();
    KeepInitialView(n, true);
}

void CKVTDoc::OnAxisSetting() {
    // Time mode sets its axes for the active page and needs no graph to be picked.
    if (common().IsTimeMode()) {
        m_pHost->ShowAxisSettingDialog(common().GetActiveGraphViewPages());
        return;
    }
    RunOnGraph(kPromptAxisRange, &CKVTDoc::AxisRange);
}

// ---- text, shortcuts, views ----------------------------------------------

void CKVTDoc::OnCopyText() {
    if (!m_pHost->HasTextView()) {
        return;
    }
    CString first;
    // The first part comes from the time table or from the plug-in's text, depending on the mode;
    // the memo text follows in both cases.
    if (common().IsTimeMode()) {
        m_TextViewData.GetAllText(first);
    } else {
        CTextInfo text;
        m_pHost->GetTextInfo(text);
        text.GetOutputTextAll(first);
    }
    const CString second = m_pHost->GetMemoText();
    // The line break goes in only between two texts that both have content: "A" and "B" give two
    // lines, "A" and an empty memo give just "A".
    const CString all =
        first.IsEmpty() || second.IsEmpty() ? first + second : first + "\r\n" + second;
    // With nothing to copy, the clipboard keeps what it had.
    if (!all.IsEmpty()) {
        m_pHost->SetClipboardText(all);
    }
}

void CKVTDoc::OnShortcut(UINT id) {
    CancelRunningPrompt();
    CStringArray names;
    m_pHost->GetShortcutNames(names);
    // The list is used only if it has exactly 26 entries, which keeps the index below in range.
    if (names.GetSize() != kShortcutCount || id < kFirstShortcut ||
        id >= kFirstShortcut + kShortcutCount) {
        return;
    }
    const CString& name = names[id - kFirstShortcut];
    if (name.IsEmpty()) {
        return;
    }
    const int command = m_pHost->GetCommandIdByName(name);
    if (command != -1) {
        // The pending restart is taken over before the plug-in starts. A name without a command
        // yields -1 and starts nothing.
        TakeOverPendingRestart(static_cast<UINT>(command));
        StartPluginIntoDocument(static_cast<UINT>(command));
    }
}

void CKVTDoc::HandTextToPlugin() { m_pHost->SetTextInfo(m_TextInfo); }

void CKVTDoc::ClearPluginCursorFlag() {
    if (CGraphInfo* g = m_pHost->GetPluginGraphInfoPtr(0)) {
        g->ShowCursorFlagOFF();
    }
}

void CKVTDoc::ClearCurrentGraphCursorFlag() {
    // The lower bound matters as well, since the index is used directly on the list.
    if (m_iCurrentGraph >= 0 && m_iCurrentGraph < GetGraphCount()) {
        m_Graphs[m_iCurrentGraph].ShowCursorFlagOFF();
    }
}

void CKVTDoc::RefreshViews() {
    if (m_pHost->HasTextView()) {
        m_pHost->UpdateAllViews();
    }
}

void CKVTDoc::ShowTimeScrollBarIfNeeded(bool wanted) {
    if (HasAnyPlotData() && common().IsTimeMode()) {
        m_pHost->ShowTimeScrollBar(wanted);
    }
}

void CKVTDoc::OnCursorShow() { common().Get2PointCursorDrawer().OnCursorShow(); }
void CKVTDoc::OnCursorLink() { common().Get2PointCursorDrawer().OnCursorLink(); }
void CKVTDoc::OnShowBetweenCursors() { common().Get2PointCursorDrawer().ShowBetweenCursors(); }

// Returns true for an id it handles and false for an unknown one. The ranges are tested before the
// single ids, so an id inside a range never reaches the switch.
bool CKVTDoc::OnCommand(UINT id) {
    if (id >= kFirstPluginCommand && id <= kLastPluginCommand) {
        OnPluginCommand(id);
        return true;
    }
    if (id == kSaveCursorsShortcut) {
        OnSaveBetweenCursors();  // Ctrl+Shift+S before the shortcut range
        return true;
    }
    if (id >= kFirstShortcut && id < kFirstShortcut + kShortcutCount) {
        OnShortcut(id);
        return true;
    }
    switch (id) {
        case 57601: OnFileOpen(); return true;
        case 35117: OnReadPlotData(); return true;
        case 57604: OnFileSaveAs(); return true;
        case 57603: OnFileSave(); return true;
        case 35136: OnSaveBetweenCursors(); return true;
        case 35157: OnCopyText(); return true;
        case 35130: OnDroopDisplaySetting(); return true;
        case 35145: OnDrawSetting(); return true;
        case 35084: OnAxisSetting(); return true;
        case 35000: OnGraphSetting(); return true;
        case 35003: OnGraphLayout(); return true;
        case 35110: OnDeleteGraph(); return true;
        case 35127: OnDeletePlot(); return true;
        case 35085: OnZoom(); return true;
        case 35086: OnSearch(); return true;
        case 35126: OnMultiSearch(); return true;
        case 35105: OnDrag(); return true;
        case 35142: OnAutoScale(); return true;
        case 35133: OnCursorShow(); return true;
        case 35134: OnCursorLink(); return true;
        case 35137: OnShowBetweenCursors(); return true;
        case 35144: return true;  // re-measure does nothing
        // A factor of 0.5 zooms in and 2.0 zooms out; the zoom methods compare against exactly
        // these two values.
        case 35131: ZoomTimeAxis(0.5); return true;
        case 35132: ZoomTimeAxis(2.0); return true;
        case 35155: ZoomWaveVertically(0.5); return true;
        case 35148: ZoomWaveVertically(2.0); return true;
        case 35153: MoveReferenceLine(true); return true;
        case 35154: MoveReferenceLine(false); return true;
        // The neighbouring page may be 0 or 5 here; SetActivePage ignores such numbers, so the
        // pages do not wrap around.
        case 35147: SetActivePage(common().GetActiveGraphViewPages() - 1); return true;
        case 35146: SetActivePage(common().GetActiveGraphViewPages() + 1); return true;
        case 35087: OnSearchKey(1, true); return true;
        case 35088: OnSearchKey(-1, true); return true;
        case 35098:
        case 35122: OnSearchKey(10, false); return true;
        case 35097:
        case 35120: OnSearchKey(-10, false); return true;
        default: return false;
    }
}
