// host/model/document/kvt_doc.h
#pragma once
#include <cstdio>

#include "graph/axis_info.h"
#include "graph/global_info.h"
#include "graph/graph_info.h"
#include "graph/text_info.h"
#include "graph/view_pattern.h"
#include "host/model/document/common_data_link.h"
#include "host/model/document/doc_host.h"
#include "host/model/document/text_view_data.h"
#include "host/model/export.h"
#include "host/model/host_hooks.h"
#include "platform/containers.h"

class CKVTCommonData;

namespace document {

// Tool-mode bits: the model's, the cursor's two by the document's own names.
using model::kToolDrag;
using model::kToolMultiSearch;
using model::kToolSearch;
using model::kToolZoom;
constexpr DWORD kToolCursor = model::kToolCursorShown;
constexpr DWORD kToolCursorLink = model::kToolCursorLinked;

// Prompt states.
constexpr int kPromptIdle = 0;
constexpr int kPromptRunning = 1;
constexpr int kPromptDecided = 2;
constexpr int kPromptCancelled = 3;

constexpr COLORREF kPromptFrameColour = 0x4405FF;
constexpr COLORREF kEraseFrameColour = 0xFFFFFF;

// Prompt string ids: each names the command the decided prompt runs.
constexpr int kPromptSearch = 61451;
constexpr int kPromptAxisRange = 61453;
constexpr int kPromptSaveAs = 61454;
constexpr int kPromptOpen = 61455;
constexpr int kPromptReadPlot = 61456;
constexpr int kPromptGraphSetting = 61457;
constexpr int kPromptDeleteGraph = 61464;
constexpr int kPromptDeletePlot = 61486;
constexpr int kPromptMultiSearch = 61487;
constexpr int kPromptOverwrite = 61492;

// Save modes.
constexpr int kSaveAs = 0;
constexpr int kSaveOverwrite = 1;
constexpr int kSaveBetweenCursors = 2;

// Enable and check state of a command.
struct CommandState {
    bool enabled = false;
    bool checked = false;
};

}  // namespace document

// The one document: copies of the graph regions, the text and the view state
// the last plug-in produced, the plug-in start flows, the graph-pick prompt,
// the tool modes and the file commands.
class AXIOTUNE_API CKVTDoc {
public:
    explicit CKVTDoc(document::DocHost* host);
    CKVTDoc(const CKVTDoc&) = delete;
    CKVTDoc& operator=(const CKVTDoc&) = delete;
    virtual ~CKVTDoc();

    // Queries.
    bool IsToolModeOn(DWORD mask) const { return (m_dwToolMode & mask) != 0; }
    DWORD GetToolMode() const { return m_dwToolMode; }
    bool HasAnyPlotData();
    bool HasPlotData(int n);
    bool HasPlottedGraphsOnPage(int column, int m);
    int GetGraphCount() const { return static_cast<int>(m_Graphs.GetSize()); }
    CGraphInfo& GetGraph(int n) { return m_Graphs[n]; }
    // Appends default graphs until the document holds count graphs.
    void GrowGraphs(int count) { AppendDefaultGraphsUntil(count - 1); }
    CAxisInfoSet& GetInitialAxisSet(int n) { return m_InitialAxes[n]; }
    int GetAxisSetCount() const { return static_cast<int>(m_InitialAxes.GetSize()); }
    CGlobalInfo& GetGlobalInfo() { return m_GlobalInfo; }
    CTextViewData& GetTextViewData() { return m_TextViewData; }
    int GetPromptState() const { return m_iPromptState; }
    int GetPendingPrompt() const { return m_iPendingPrompt; }
    int GetHighlightedGraph() const { return m_iHighlighted; }
    int GetResultsFlag() const { return m_bResults; }
    // Runs a command of the document's table; false for an id it does not
    // handle.
    bool OnCommand(UINT id);
    // Enable and check state of a command id of the document's table.
    document::CommandState GetCommandState(UINT id);

    // Plug-in start flows.
    void StartPluginIntoDocument(UINT id);
    void StartPluginFromPath(const CString& path);
    void OnPluginCommand(UINT id);
    // A start asked for while the restart after a cancelled measurement is
    // pending: the restart is dropped, and a plug-in other than the one to
    // restart starts as chosen.
    void TakeOverPendingRestart(UINT id);
    // The user has taken another way (a menu opened) before the launcher
    // came back after a cancelled measurement: it does not come back.
    void DropPendingRestart();
    UINT GetLastPluginCommand() const { return m_uLastPluginCommand; }
    void SetMeasurementCanceled() { m_bMeasurementCanceled = 1; }
    void SetFreqResponseCanceled() { m_bCursorHide = 1; }

    // Clearing and keeping views.
    void ClearAll();
    void ClearGraphsAndText();
    void KeepInitialView(int n, bool store);
    void PadGraphsToPattern(const CViewPattern& pattern);
    void SyncGraphsWithPlugin(bool rebuild);
    void SaveAxisSettings();

    // The graph-pick prompt.
    int BeginGraphSelection(int promptId, COLORREF colour);
    void EndGraphSelection();
    // The view or the function bar decides (2) or cancels (3) the prompt.
    void DecidePrompt(int state);
    void SetHighlightedGraph(int region) { m_iHighlighted = region; }
    void SetPreselectedGraph(int region) { m_iPreselected = region; }
    // A new command ends a running prompt as cancelled; opening the main
    // menu does so too and forgets the preselected graph.
    void CancelRunningPrompt();
    void OnMainMenuOpened();

    // Tool modes.
    void SetToolMode(DWORD bit);
    void ClearToolMode(DWORD mask) { m_dwToolMode &= ~mask; }
    void OnZoom();
    void OnDrag();

    // Graph commands.
    void OnSearch();
    void StartSearch(int n);
    void DrawSearchLine(int step);
    void ScrollSearch(int step);
    void OnMultiSearch();
    void StartMultiSearch(int n);
    void DrawMultiSearchLines(int step);
    void ScrollMultiSearch(int step);
    // Search keys: Right and Left (1 / -1) move the prompt's highlight while
    // a prompt runs; the others move by 10.
    void OnSearchKey(int step, bool arrowKey);
    void OnDeleteGraph();
    void DeleteGraph(int n);
    void OnDeletePlot();
    void DeletePlot(int n);
    void OnGraphLayout();
    void OnGraphSetting();
    void GraphSetting(int n);
    void OnAxisSetting();
    void AxisRange(int n);
    void OnCopyText();
    void OnShortcut(UINT id);
    void RefreshViews();
    void OnCursorShow();
    void OnCursorLink();
    void OnShowBetweenCursors();
    // What the two-point cursor hands back when it is hidden: the document's
    // text to the plug-in, and the cursor flags of the plug-in's graph 0 and
    // of the current graph cleared.
    void HandTextToPlugin();
    void ClearPluginCursorFlag();
    void ClearCurrentGraphCursorFlag();
    void ShowTimeScrollBarIfNeeded(bool wanted);
    int GetCurrentGraph() const { return m_iCurrentGraph; }
    int GetMultiSearchCount() const { return m_iMultiCount; }
    int GetMultiSearchGraph(int i) const { return m_iMultiGraphs[i]; }
    int GetSearchStep() const { return m_iSearchStep; }

    // The graph view's mouse operations.
    void ShiftGraphAxes(int n, int dx, int dy);
    void RestoreInitialAxes(int n);
    void MoveGraphCamera(int n, int dx, int dy);
    void GetPixelScale(int n, double& ux, double& uy);

    // File commands.
    void OnFileOpen();
    void OnFileSaveAs();
    void OnFileSave();
    // Only while the two-point cursor is shown with A and B on different
    // samples.
    void OnSaveBetweenCursors();
    void OnReadPlotData();
    void OpenGraphFile(int n);
    void SaveGraphFile(int n, int mode);
    void ReadPlotData(int n);

    // The time graph: scales, zooms, reference line, scrolling, pages and
    // the text view's table.
    void SetDefaultWaveScales(int redraw);
    void ApplyWaveScales(const CArray<int>& changed, int resetPositions);
    void AutoScaleWaves(int all, int page);
    void OnAutoScale();
    void ZoomWaveVertically(double factor);
    void ZoomTimeAxis(double factor);
    // 35153 moves the reference line up (DownStdPos), 35154 down.
    void MoveReferenceLine(bool up);
    void ScrollTimeAxis(double dx);
    void SetActivePage(int page);
    void UpdateTextViewData(int redraw, int cursorMode, int page, int clear);
    void OnDroopDisplaySetting();
    void OnDrawSetting();

    // Cursor read-outs of the time graph: the sample indexes come from the
    // two-point cursor, or are given.
    void SetCursorReadout(int wave);
    void SetCursorStatistics(int wave);
    void SetCursorReadout(int wave, int a, int b);
    void SetCursorStatistics(int wave, int a, int b);

private:
    // Runs the command on the preselected graph or starts its prompt.
    void RunOnGraph(int promptId, void (CKVTDoc::*command)(int));
    void RunPendingPrompt(int n);
    // Scrolls one searched graph; true when its axes moved.
    bool ScrollOne(int n, int step);
    void EndSearch();
    void EndMultiSearch();
    // Ends those of the given tool modes that are on: zoom, search, drag,
    // multiple search, in that order.
    void EndToolModes(DWORD modes);
    // The time graph's data when wave is one of its plots and a and b are
    // both points of it; null otherwise.
    const CGraphData* CursorWaveData(int wave, int a, int b) const;
    // The open's steps once the file is open; the file is closed here when
    // the read is done (and set to null).
    void OpenGraphFromFile(int n, const CString& path, FILE*& file);
    void SaveAsOnGraph(int n) { SaveGraphFile(n, document::kSaveAs); }
    void OverwriteOnGraph(int n) { SaveGraphFile(n, document::kSaveOverwrite); }
    void AppendDefaultGraphsUntil(int n);
    void AppendDefaultAxisSetsUntil(int n);
    void SetValidAxisSet(int n, const CGraphInfo& graph);
    // Writes graph n into the file at path, replacing it atomically.
    bool WriteGraphFile(const CString& path, const CGraphInfo& graph, bool asDocument,
                        const CStringArray* memo, bool plotType, int betweenCursors);
    bool EnabledE(UINT id);
    void ClearForStart();
    void TakePluginResults();

    document::DocHost* m_pHost;
    document::DocHost m_NoHost;
    CGlobalInfo m_GlobalInfo;
    CArray<CGraphInfo, const CGraphInfo&> m_Graphs;
    CArray<CAxisInfoSet, const CAxisInfoSet&> m_InitialAxes;
    CTextInfo m_TextInfo;
    CViewPattern m_ViewPattern;
    CArray<document::SMenuItemInfo, const document::SMenuItemInfo&> m_PromptItems;
    int m_iCurrentGraph = 0;
    int m_iMultiGraphs[10] = {};
    int m_iMultiCount = 10;
    int m_iPromptState = document::kPromptIdle;
    int m_iHighlighted = 0;
    int m_iPendingPrompt = -1;
    int m_iPreselected = -1;
    DWORD m_dwToolMode = 0;
    int m_bCursorHide = 0;
    int m_bResults = 1;
    CTextViewData m_TextViewData;
    int m_iSearchStep = 0;
    int m_bMeasurementCanceled = 0;
    UINT m_uLastPluginCommand = 0;
    document::CommonDataFileHost m_FileHost;
    document::CommonDataTextSource m_TextSource;
};
