// host/model/host_hooks.h
#pragma once
#include "host/model/export.h"
#include "platform/containers.h"
#include "platform/types.h"

class CBitmap;
class CDC;
class CGraphInfo;
class CTextViewData;

namespace model {

// The document's tool-mode bits, as GetToolMode gives them.
constexpr DWORD kToolZoom = 1;
constexpr DWORD kToolSearch = 2;
constexpr DWORD kToolDrag = 4;
constexpr DWORD kToolMultiSearch = 16;
// The two that belong to the two-point cursor.
constexpr DWORD kToolCursorShown = 128;
constexpr DWORD kToolCursorLinked = 256;

// What the data model asks of the document, the plug-in host, the views and
// the dialogs. The document and the shell sit above this library, so they
// implement these hooks and register them; the defaults answer as a host with
// no document, no plug-in and no windows, so every call is safe without them.
class AXIOTUNE_API HostHooks {
public:
    HostHooks() = default;
    HostHooks(const HostHooks&) = delete;
    HostHooks& operator=(const HostHooks&) = delete;
    virtual ~HostHooks();

    // ---- the document
    virtual bool HasDocument();
    virtual int GetDocGraphCount();
    // Graph n of the document; null when it has none.
    virtual CGraphInfo* GetDocGraph(int n);
    // Grows the document's graph array to at least count graphs.
    virtual void GrowDocGraphs(int count);
    virtual DWORD GetToolMode();
    virtual void SetToolMode(DWORD bit);
    virtual void ClearToolMode(DWORD mask);
    // The document's printing flag (printing or print preview).
    virtual bool IsPrinting();
    virtual void ClearDocCurrentGraphCursorFlag();
    virtual void ApplyWaveScales(const CArray<int>& changed, int restack);
    virtual void SyncGraphsWithPlugin(bool rebuild);
    virtual void UpdateTextViewData(int refresh, int cursorMode, int page, int clear);
    virtual void SetDefaultWaveScales(int redraw);
    virtual void RefreshViews();
    virtual void ShowTimeScrollBarIfNeeded();

    // ---- the plug-in kept loaded
    // Graph n of the plug-in's graph container; null without plug-in or graph.
    virtual CGraphInfo* GetPluginGraph(int n);
    // Whether the plug-in's graph container holds plot data.
    virtual bool PluginHasPlotData();
    virtual void PluginSetGraphInfo(CGraphInfo& graph, int n);
    // Hands the document's text to the plug-in.
    virtual void PluginSetTextFromDocument();
    virtual void PluginRedrawGraphs();
    virtual void PluginRedrawText();
    virtual void PluginClearCursorFlag();

    // ---- the views
    // The graph view's print flag (its own print or preview command runs).
    virtual bool GraphViewPrintFlag();
    // The graph view's graph and line bitmaps; null without view.
    virtual CBitmap* GetGraphBitmap();
    virtual CBitmap* GetLineBitmap();
    // A device context on the graph view's window, released after use.
    virtual CDC* GetGraphWindowDC();
    virtual void ReleaseGraphWindowDC(CDC* dc);
    virtual void RedrawGraphView();
    virtual void HideTimeScrollBar();
    virtual bool HasMemoView();
    virtual void ClearMemoView();

    // ---- the text-view data the document owns
    virtual bool GetSelectedWave(CTextViewData* data, int& slot);
    virtual void SelectWave(CTextViewData* data, int slot, int page);
    virtual void ClearTextViewData(CTextViewData* data);
    virtual void ResetCursorValues(CTextViewData* data);

    // ---- dialogs
    // The time graph's graph setting dialog, modal.
    virtual void ShowTimeGraphSettingDlg(int graph);
    // The XY graph configuration dialog on a copy; true on OK.
    virtual bool RunXYGraphSettingDlg(CGraphInfo& graph);
};

// Registers the host's hooks (not owned); null restores the defaults.
AXIOTUNE_API void set_host_hooks(HostHooks* hooks);
AXIOTUNE_API HostHooks& host_hooks();

}  // namespace model
