// host/shell/document_adapter.h
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "host/model/document/doc_host.h"
#include "host/model/document/document_hooks.h"
#include "host/model/export.h"
#include "host/model/host_hooks.h"
#include "host/shell/document_link.h"

// Connects the document and the shell in both directions. ShellDocHost carries calls out of the
// document, to the plug-in, the main frame, the views and the dialogs. KvtDocument carries calls
// in: the shell reaches it as a DocumentLink, the data model through the hook interface. One
// KvtDocument holds both the host and the CKVTDoc, so their lifetimes are tied together, while the
// host refers back to a document only through a plain pointer. parse_filter stands apart and
// splits a dialog's filter string into typed entries.
class CKVTDoc;

namespace shell {

// One type of a file dialog's filter ("text|pattern|...||"): its text and
// its patterns (";"-separated).
struct FilterType {
    std::string text;
    std::string patterns;
};
// By the format above, "Plots|*.a;*.b||" gives one entry with text "Plots" and patterns "*.a;*.b";
// the patterns stay joined in one string, so a caller that needs single ones splits them at the
// semicolon.
AXIOTUNE_API std::vector<FilterType> parse_filter(const std::string& filter);

// What the document asks of the shell: the plug-in host, the main frame, the
// views and the file dialogs.
class AXIOTUNE_API ShellDocHost : public document::DocHost {
public:
    bool IsPluginLoaded() override;
    int GetGraphInfoSize() override;
    void GetGraphInfo(CGraphInfo& graph, int n) override;
    // Takes the graph by non-const reference, unlike SetTextInfo, so a const or temporary graph
    // cannot be passed and a caller must not rely on its object coming back unchanged.
    void SetGraphInfo(CGraphInfo& graph, int n) override;
    CGraphInfo* GetPluginGraphInfoPtr(int n) override;
    void GetGlobalInfo(CGlobalInfo& info) override;
    void SetGlobalInfo(CGlobalInfo& info) override;
    void GetTextInfo(CTextInfo& text) override;
    void SetTextInfo(const CTextInfo& text) override;
    void RedrawGraph() override;
    void StartPlugin(UINT id, CGlobalInfo& info) override;
    void StartPluginByPath(const CString& path, CGlobalInfo& info) override;
    void RunPluginOnce(UINT id) override;
    void FreePlugin() override;
    void SwapGraphData(int a, int b) override;
    void RedrawText() override;
    int GetCommandIdByName(const CString& name) override;
    bool LoadIOLibrary() override;
    void DeleteTextDataOfTextInfo() override;

    void SetToolCursor(int cursor) override;
    void BeginWaitCursor() override;
    void EndWaitCursor() override;
    void FocusMainFrame() override;
    void RestoreCurrentDirectory() override;
    void ResetGraphBitmap() override;
    void ResetLineBitmap() override;
    CStatusBar* GetStatusBar() override;
    void SetStatusText(const CString& text) override;
    // The items arrive in a CArray, while CFunctionBar::SetCustomItems takes a std::vector, so
    // they have to be copied over to reach the bar.
    void SetPromptItems(const CArray<document::SMenuItemInfo, const document::SMenuItemInfo&>& items) override;
    void RestoreFunctionBar() override;
    void SetRestartTimer() override;
    void KillRestartTimer() override;
    void UpdateAllViews() override;
    void GetMemoLines(int maxLines, CStringArray& lines) override;
    bool IsMemoEmpty() override;
    void AppendMemoLines(const CStringArray& lines, int programLines) override;
    CDC* BeginSearchLines(bool copyGraphFirst) override;
    void CombineSearchLines() override;
    void EndSearchLines() override;
    bool HasTextView() override;
    void InvalidateTextView() override;
    CString GetMemoText() override;
    void SetClipboardText(const CString& text) override;
    void ShowTimeScrollBar(bool show) override;
    void DrawRegionFrame(int region, COLORREF colour) override;
    bool AskOpenPath(CString& path) override;
    bool AskSavePath(int mode, const CString& filter, const CString& initial, document::SaveChoice& choice) override;
    bool AskReadPlot(CString& path, int& mode) override;
    int SelectPlot(const CGraphInfo& graph, int initial) override;
    bool AskGraphLayout(int& rows, int& columns) override;
    bool RunAxisRangeDialog(CGraphInfo& graph) override;
    void ShowAxisSettingDialog(int page) override;
    void ShowDrawSettingDialog(int page) override;
    bool AskDroopReturn(int& flag, double& width, double defaultWidth) override;

    int GetFftFrqEditable() override;
    int GetMemoSaveMaxLine() override;
    void GetShortcutNames(CStringArray& names) override;

    // The document the axis range dialog applies to.
    void SetDocument(CKVTDoc* doc) { m_pDoc = doc; }

private:
    std::unique_ptr<CDC> m_LineDC;
    // Not owned, and null until SetDocument is called. It does not follow the document's lifetime:
    // once that document is destroyed, the pointer must be reset or left unused.
    CKVTDoc* m_pDoc = nullptr;
};

// The document as the shell and the data model reach it.
class AXIOTUNE_API KvtDocument : public DocumentLink, public document::DocumentHostHooks {
public:
    KvtDocument();
    // Defined out of line because CKVTDoc is only forward-declared here, and destroying the
    // unique_ptr needs the complete type. An inline or defaulted body in this header would not
    // compile for users that see just the declaration.
    ~KvtDocument() override;
    CKVTDoc& Doc() { return *m_Doc; }

    // DocumentLink
    bool OnCommand(UINT id) override;
    bool IsCommandEnabled(UINT id) override;
    bool IsCommandChecked(UINT id) override;
    // shell::for_each_view_state visits this object beside the shared one, and CGraphView stores
    // its window and bitmap pointers in it. The view's destructor clears them from the object
    // returned at that time, so handing out a different one while a view lives would leave stale
    // pointers in the old one.
    CGlobalInfo* GetGlobalInfo() override;
    CTextViewData* GetTextViewData() override;
    bool HasAnyPlotData() override;
    void StartMeasurement(const CString& path) override;
    void SetMeasurementCancelled() override;
    void DropMeasurementRestart() override;
    void SetCursorHide() override;
    UINT GetLastToolCommandId() override;
    void ClearPreselectedGraph() override;
    void SetPreselectedGraph(int graph) override;
    bool IsGraphPickPromptRunning() override;
    void DecideGraphPickPrompt() override;
    void CancelGraphPickPrompt() override;
    void RedrawSearchLines() override;
    void RestoreInitialAxes(int graph) override;
    void ShiftTimeAxis(double shift) override;
    void SelectPromptGraph(int region) override;
    int GetPromptGraph() override;
    void MoveGraph(int graph, int dx, int dy) override;

    // HostHooks: the document's own come from DocumentHostHooks; these are
    // the plug-in's, the views' and the dialogs'.
    CGraphInfo* GetPluginGraph(int n) override;
    bool PluginHasPlotData() override;
    void PluginRedrawGraphs() override;
    void PluginRedrawText() override;
    CBitmap* GetGraphBitmap() override;
    CBitmap* GetLineBitmap() override;
    CDC* GetGraphWindowDC() override;
    void ReleaseGraphWindowDC(CDC* dc) override;
    void RedrawGraphView() override;
    void HideTimeScrollBar() override;
    void ShowTimeScrollBarIfNeeded() override;
    bool HasMemoView() override;
    void ClearMemoView() override;
    void ShowTimeGraphSettingDlg(int graph) override;
    bool RunXYGraphSettingDlg(CGraphInfo& graph) override;
    void PluginSetGraphInfo(CGraphInfo& graph, int n) override;
    bool IsPrinting() override;
    bool GraphViewPrintFlag() override;

private:
    // Must stay declared before m_Doc: members are destroyed in reverse order, so the host still
    // exists while the document is being torn down.
    ShellDocHost m_Host;
    std::unique_ptr<CKVTDoc> m_Doc;
};

}  // namespace shell
