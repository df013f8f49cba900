// host/shell/document_adapter.cpp
#include "host/shell/document_adapter.h"

#include "host/shell/dialogs/axis_range_dlg.h"
#include "host/shell/dialogs/axis_setting_dlg.h"
#include "host/shell/dialogs/config_graph_dlg.h"
#include "host/shell/dialogs/dialog_support.h"
#include "host/shell/dialogs/draw_setting_dlg.h"
#include "host/shell/dialogs/graph_setting_dlg.h"
#include "host/shell/dialogs/plot_file_dlg.h"
#include "host/shell/dialogs/select_droop_return_dlg.h"
#include "host/shell/dialogs/select_search_dlg.h"
#include "host/shell/dialogs/switch_graph.h"

#include <QApplication>
#include <QClipboard>

#include "graph/draw_graph.h"
#include "graph/global_info.h"
#include "graph/graph_info.h"
#include "graph/text_info.h"
#include "host/model/common_data.h"
#include "host/model/document/kvt_doc.h"
#include "host/shell/graph_view.h"
#include "host/shell/kvt_app.h"
#include "host/shell/main_frame.h"
#include "host/shell/memo_view.h"
#include "host/shell/plugin.h"
#include "host/shell/text_view.h"
#include "platform/codec.h"
#include "platform/paths.h"

#include <filesystem>

namespace shell {

namespace {

// The main frame's timer that restarts the launcher after a cancelled measurement.
constexpr UINT_PTR kRestartTimer = 3;

// Dereferences the application without a check, so this and plugin() may be used just while the
// application object exists. The helpers below test for it instead.
CKVTApp& app() { return *CKVTApp::Get(); }
CPlugin& plugin() { return app().GetPlugin(); }
// Null without an application. The two view helpers build on this, so a missing link anywhere in
// the chain gives null and the callers can skip their work.
CMainFrame* frame() { return CKVTApp::Get() != nullptr ? CKVTApp::Get()->GetMainFrame() : nullptr; }
CGraphView* graph_view() { return frame() != nullptr ? frame()->GetGraphView() : nullptr; }
CMemoView* memo_view() { return frame() != nullptr ? frame()->GetMemoView() : nullptr; }

// The program's strings are CP932 while Qt wants Unicode, so the text takes a detour through
// UTF-8.
QString to_qt(std::string_view cp932) { return QString::fromStdString(platform::codec::to_utf8(cp932)); }

}  // namespace

// ---- the plug-in host

bool ShellDocHost::IsPluginLoaded() { return plugin().IsPluginLoaded() != FALSE; }
int ShellDocHost::GetGraphInfoSize() { return plugin().GetGraphInfoSize(); }
void ShellDocHost::GetGraphInfo(CGraphInfo& graph, int n) { plugin().GetGraphInfo(&graph, n); }
void ShellDocHost::SetGraphInfo(CGraphInfo& graph, int n) { plugin().SetGraphInfo(&graph, n); }

// Gives null when the plug-in has no graphs or the index is out of range: with four graphs 0 to 3
// are valid, and -1 and 4 give null. MoveGraph and PluginHasPlotData rely on that null.
CGraphInfo* ShellDocHost::GetPluginGraphInfoPtr(int n) {
    CDrawGraph* graphs = plugin().GetDrawGraphPtr();
    if (graphs == nullptr || n < 0 || n >= graphs->GetGraphInfoSize()) return nullptr;
    return graphs->GetGraphInfoPtr(n);
}

void ShellDocHost::GetGlobalInfo(CGlobalInfo& info) { plugin().GetGlobalInfo(&info); }
void ShellDocHost::SetGlobalInfo(CGlobalInfo& info) { plugin().SetGlobalInfo(&info); }
void ShellDocHost::GetTextInfo(CTextInfo& text) { plugin().GetTextInfo(&text); }
void ShellDocHost::SetTextInfo(const CTextInfo& text) {
    // The caller's text is const, so the plug-in is handed the address of a copy and cannot change
    // the original.
    CTextInfo copy;
    copy.SetTextData(text);
    plugin().SetTextInfo(&copy);
}
void ShellDocHost::RedrawGraph() { plugin().RedrawGraph(); }
void ShellDocHost::StartPlugin(UINT id, CGlobalInfo& info) { plugin().StartPlugin(id, &info); }
void ShellDocHost::StartPluginByPath(const CString& path, CGlobalInfo& info) {
    plugin().StartPluginByPath(path, &info);
}
void ShellDocHost::RunPluginOnce(UINT id) { plugin().RunPluginOnce(id); }
void ShellDocHost::FreePlugin() { plugin().FreePlugin(); }
void ShellDocHost::SwapGraphData(int a, int b) { plugin().SwapGraphData(a, b); }
void ShellDocHost::RedrawText() { plugin().RedrawText(); }
int ShellDocHost::GetCommandIdByName(const CString& name) { return plugin().GetCommandIdByName(name); }

// Frees the current plug-in first, then loads libIO.so from the program's folder and makes it the
// plug-in's module. When loading fails the result is false and the former plug-in is already gone.
bool ShellDocHost::LoadIOLibrary() {
    FreePlugin();
    const CString path((platform::fs::program_dir() / "libIO.so").string().c_str());
    HMODULE module = load_module(path);
    if (module == nullptr) return false;
    plugin().SetModule(module);
    return true;
}
void ShellDocHost::DeleteTextDataOfTextInfo() {
    if (CDrawGraph* graphs = plugin().GetDrawGraphPtr()) graphs->DeleteTextDataOfTextInfo();
}

// ---- the frame and the views

void ShellDocHost::SetToolCursor(int cursor) {
    if (CGraphView* view = graph_view()) view->SetToolCursor(cursor);
}

// Qt keeps override cursors on a stack, so two calls need two calls of EndWaitCursor before the
// normal cursor returns.
void ShellDocHost::BeginWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }

void ShellDocHost::EndWaitCursor() {
    // Takes one cursor off the stack; the check turns an end without a matching begin into a
    // no-op.
    if (QApplication::overrideCursor() != nullptr) QApplication::restoreOverrideCursor();
}

void ShellDocHost::FocusMainFrame() {
    if (CMainFrame* f = frame()) f->activateWindow();
}

void ShellDocHost::RestoreCurrentDirectory() {
    std::error_code error;
    // The overload with an error code does not throw. When the change fails, the error is dropped
    // and the current directory stays as it was.
    std::filesystem::current_path(platform::fs::program_dir(), error);
}

void ShellDocHost::ResetGraphBitmap() {
    if (CGraphView* view = graph_view()) view->ClearGraphBitmap();
}

void ShellDocHost::ResetLineBitmap() {
    // Only the lines go: the graphs in the graph bitmap stay as drawn.
    if (CGraphView* view = graph_view()) view->ResetLineBitmap();
}

CStatusBar* ShellDocHost::GetStatusBar() { return frame() != nullptr ? frame()->GetStatusBar() : nullptr; }

void ShellDocHost::SetStatusText(const CString& text) {
    if (CMainFrame* f = frame()) f->SetStatusText(text);
}

// Shows a prompt's choices in the function bar. The document's items are rebuilt as the shell's
// own item type, with the text and id kept and the position in the list as third value.
void ShellDocHost::SetPromptItems(const CArray<document::SMenuItemInfo, const document::SMenuItemInfo&>& items) {
    if (frame() == nullptr) return;
    // The document ends a prompt by handing over no items.
    if (items.GetSize() == 0) {
        // An empty list takes the same way back as an explicit restore, so the bar's own items
        // return and the custom-list flag is cleared.
        RestoreFunctionBar();
        return;
    }
    std::vector<SMenuItemInfo> own;
    for (INT_PTR i = 0; i < items.GetSize(); ++i) own.push_back({items[i].strText, items[i].iItemId, static_cast<int>(i), 0});
    frame()->GetFunctionBar().SetCustomItems(own);
}

void ShellDocHost::RestoreFunctionBar() {
    if (frame() == nullptr) return;
    frame()->GetFunctionBar().RestoreItems();
    frame()->GetFunctionBar().ClearCustomListFlag();
}

void ShellDocHost::SetRestartTimer() {
    // Fires every 500 ms until KillRestartTimer is called with the same window and id. By the
    // Win32 rule, setting it again replaces the running timer and does not add a second one.
    if (frame() != nullptr) SetTimer(frame()->GetSafeHwnd(), kRestartTimer, 500);
}

void ShellDocHost::KillRestartTimer() {
    if (frame() != nullptr) KillTimer(frame()->GetSafeHwnd(), kRestartTimer);
}

// The graph view is asked for a repaint, while the text view is drawn directly through OnDraw.
// Either is skipped when it does not exist.
void ShellDocHost::UpdateAllViews() {
    if (CGraphView* view = graph_view()) view->update();
    if (CTextView* text = frame() != nullptr ? frame()->GetTextView() : nullptr) text->OnDraw();
}

void ShellDocHost::GetMemoLines(int maxLines, CStringArray& lines) {
    // Asks for the user's lines alone, up to maxLines; without a memo view the caller's array is
    // left as it came.
    if (CMemoView* memo = memo_view()) memo->GetMemoLines(lines, maxLines, CMemoView::kUsersLines);
}

// A missing memo view counts as an empty memo, so callers need no separate test for it.
bool ShellDocHost::IsMemoEmpty() { return memo_view() == nullptr || memo_view()->IsMemoEmpty() != FALSE; }

void ShellDocHost::AppendMemoLines(const CStringArray& lines, int programLines) {
    if (CMemoView* memo = memo_view()) memo->AppendMemoLines(lines, programLines);
}

// Opens a drawing context on the view's line bitmap and returns it, or null when there is no graph
// view or a context is already open. The host owns the context: the caller must not delete it,
// must not use it after EndSearchLines, and has to make that call before the next begin can
// succeed.
CDC* ShellDocHost::BeginSearchLines(bool) {
    CGraphView* view = graph_view();
    if (view == nullptr || m_LineDC) return nullptr;
    CBitmap& line = view->GetLineBitmap();
    const CSize size = line.GetBitmapDimension();
    m_LineDC = std::make_unique<CDC>();
    m_LineDC->CreateCompatibleDC(nullptr);
    // From here on drawing goes into the line bitmap, so the graphs in their separate bitmap are
    // not touched.
    m_LineDC->SelectObject(&line);
    // Fills the whole bitmap with white, so that lines from the previous search do not remain.
    m_LineDC->FillSolidRect(0, 0, size.cx, size.cy, RGB(255, 255, 255));
    return m_LineDC.get();
}

void ShellDocHost::CombineSearchLines() {
    // The view lays the line bitmap over the graphs when it paints.
    if (CGraphView* view = graph_view()) view->update();
}

// Destroys the context and thereby allows the next BeginSearchLines; calling it with none open
// does nothing.
void ShellDocHost::EndSearchLines() { m_LineDC.reset(); }

void ShellDocHost::InvalidateTextView() {
    if (CTextView* text = frame() != nullptr ? frame()->GetTextView() : nullptr) text->OnDraw();
}

bool ShellDocHost::HasTextView() { return frame() != nullptr && frame()->GetTextView() != nullptr; }

// Gives an empty string when there is no memo view.
CString ShellDocHost::GetMemoText() {
    CString text;
    if (CMemoView* memo = memo_view()) memo->GetMemoText(text);
    return text;
}

void ShellDocHost::SetClipboardText(const CString& text) {
    if (QClipboard* clipboard = QApplication::clipboard()) clipboard->setText(to_qt(text.view()));
}

void ShellDocHost::ShowTimeScrollBar(bool show) {
    if (CGraphView* view = graph_view()) view->ShowTimeScrollBar(show);
}

void ShellDocHost::DrawRegionFrame(int region, COLORREF colour) {
    if (CGraphView* view = graph_view()) view->DrawRegionFrame(region, colour);
}

// Returns false on cancel and leaves the caller's path unchanged.
bool ShellDocHost::AskOpenPath(CString& path) {
    dialogs::FileDialog dialog(TRUE, "kvt", nullptr, dialogs::kOfnHideReadOnly | dialogs::kOfnOverwritePrompt,
                               "Axiotune File(*.kvt)|*.kvt||", nullptr);
    if (dialog.DoModal() != IDOK) return false;
    path = dialog.GetPathName();
    return true;
}

// Splits a filter string into description and pattern pairs.
// "KVT(*.kvt)|*.kvt|PlotData(*.csv)|*.csv||" yields five parts, the last one empty, and from them
// two types. An empty filter yields none.
std::vector<FilterType> parse_filter(const std::string& filter) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start < filter.size()) {
        const std::size_t bar = filter.find('|', start);
        // Without a further bar the rest of the string is the last part, and start then moves past
        // the end and stops the loop.
        const std::size_t end = bar == std::string::npos ? filter.size() : bar;
        parts.push_back(filter.substr(start, end - start));
        start = end + 1;
    }
    std::vector<FilterType> types;
    // The bound needs a partner for each description, so a last part without a pattern is left
    // out.
    for (std::size_t i = 0; i + 1 < parts.size(); i += 2) {
        if (parts[i].empty()) break;  // "||" ends the list
        types.push_back({parts[i], parts[i + 1]});
    }
    return types;
}

// Runs the save dialog and fills in the choice after OK; on cancel it returns false and the choice
// stays untouched.
bool ShellDocHost::AskSavePath(int mode, const CString& filter, const CString& initial,
                               document::SaveChoice& choice) {
    CSaveMemoDlg dialog(FALSE, "kvt", initial.GetString(),
                        dialogs::kOfnEnableTemplate | dialogs::kOfnHideReadOnly | dialogs::kOfnOverwritePrompt,
                        filter.GetString(), nullptr);
    dialog.m_ofn.lpTemplateName = CSaveMemoDlg::kTemplate;
    // Mode 2 replaces the caption with the one for saving the range between the cursors; other
    // modes keep the dialog's own.
    if (mode == 2) dialog.SetWindowText(CString(u8"ｶｰｿﾙ間保存"));
    if (dialog.DoModal() != IDOK) return false;
    choice.path = dialog.GetPathName();
    // Counts from 1, not from 0: the second type in the filter is 2.
    choice.filterIndex = dialog.GetFilterIndex();
    // The chosen name's extension (the dialog adds the default one to a bare name).
    const std::string path = choice.path.str();
    const std::size_t dot = path.rfind('.');
    // A dot counts just when no slash follows it. "/a/plot.csv" gives "csv", whereas the dot in
    // "/a.b/plot" belongs to a folder and gives an empty extension.
    choice.extension = dot != std::string::npos && path.find('/', dot) == std::string::npos
                           ? CString(path.substr(dot + 1))
                           : CString();
    choice.memoMode = dialog.m_iMode;
    return true;
}

bool ShellDocHost::AskReadPlot(CString& path, int& mode) {
    CReadPlotDlg dialog(TRUE, "csv", nullptr,
                        dialogs::kOfnEnableTemplate | dialogs::kOfnHideReadOnly | dialogs::kOfnOverwritePrompt,
                        "PlotData(*.csv)|*.csv||", nullptr);
    dialog.m_ofn.lpTemplateName = CReadPlotDlg::kTemplate;
    dialog.SetWindowText(CString(u8"ﾃﾞｰﾀ読み込み"));
    if (dialog.DoModal() != IDOK) return false;
    // Path and mode are written together after OK, so a cancelled dialog changes neither of them.
    path = dialog.GetPathName();
    mode = dialog.m_iMode;
    return true;
}

int ShellDocHost::SelectPlot(const CGraphInfo& graph, int) {
    // The dialog only reads the graph; it works on its own copy.
    CGraphInfo shown(graph);
    CSelectSearchDlg dialog(nullptr);
    dialog.m_pGraph = &shown;
    // -2 reports a cancelled dialog; after OK the caller gets the dialog's own selection value.
    if (dialog.DoModal() != IDOK) return -2;
    return dialog.m_iSelectPlot;
}

// The arguments serve both ways: they preset the dialog and take the new layout on OK. After a
// cancel they still hold the old one.
bool ShellDocHost::AskGraphLayout(int& rows, int& columns) {
    CSwitchGraph dialog(nullptr);
    dialog.m_iRows = rows;
    dialog.m_iColumns = columns;
    if (dialog.DoModal() != IDOK) return false;
    rows = dialog.m_iRows;
    columns = dialog.m_iColumns;
    return true;
}

// The dialog edits its own copy of the graph, and the caller's graph is overwritten on OK alone,
// so a cancel loses nothing.
bool ShellDocHost::RunAxisRangeDialog(CGraphInfo& graph) {
    CAxisRangeDlg dialog(nullptr);
    // The dialog also gets the document, which SetDocument must have supplied to this host
    // beforehand.
    dialog.m_pDoc = m_pDoc;
    dialog.m_GraphInfo = graph;
    if (dialog.DoModal() != IDOK) return false;
    graph = dialog.m_GraphInfo;
    return true;
}

void ShellDocHost::ShowAxisSettingDialog(int page) {
    const long shown = page;
    CAxisSettingDlg dialog(shown, nullptr);
    // The result is dropped, so the caller cannot tell OK from cancel.
    dialog.DoModal();
}

void ShellDocHost::ShowDrawSettingDialog(int page) {
    const long shown = page;
    const int graphSetting = 1;
    // The dialog is given the shared draw settings manager. It gets 1 for graphSetting, whereas
    // the view test passes 0 and finds the graph setting button disabled.
    CDrawSettingDlg dialog(shown, CKVTCommonData::GetInstatnce().GetDrawSettingMng(), graphSetting, CString(),
                           CString(), nullptr);
    dialog.DoModal();
}

bool ShellDocHost::AskDroopReturn(int& flag, double& width, double defaultWidth) {
    CSelectDroopReturnDlg dialog(nullptr);
    // The default width is passed beside the current one and is not changed; just the flag and the
    // width come back, and those on OK alone.
    dialog.SetValues(flag, width, defaultWidth);
    if (dialog.DoModal() != IDOK) return false;
    flag = dialog.m_iFlag;
    width = dialog.m_dWidth;
    return true;
}

int ShellDocHost::GetFftFrqEditable() { return app().m_iFFTFrqEditable; }
int ShellDocHost::GetMemoSaveMaxLine() { return app().m_iMemoSaveMaxLine; }
void ShellDocHost::GetShortcutNames(CStringArray& names) {
    // Names are appended without clearing the array, so entries already in it stay in front.
    for (const CString& name : app().m_strShortCut) names.Add(name);
}

// ---- the document

KvtDocument::KvtDocument() : document::DocumentHostHooks(nullptr), m_Doc(std::make_unique<CKVTDoc>(&m_Host)) {
    m_Host.SetDocument(m_Doc.get());
    // The host and the hooks base each keep their own link to the document, so both have to be
    // set.
    DocumentHostHooks::SetDocument(m_Doc.get());
    // Registered last, so that a call arriving through the model's hooks finds the document
    // already linked.
    model::set_host_hooks(this);
}

KvtDocument::~KvtDocument() {
    // Unregisters just when this object is still the registered one. If another set of hooks has
    // taken its place, that registration must survive.
    if (&model::host_hooks() == this) model::set_host_hooks(nullptr);
}

bool KvtDocument::OnCommand(UINT id) { return m_Doc->OnCommand(id); }
// Enabled and checked come from the same command state, which is asked for anew on each call and
// not cached here.
bool KvtDocument::IsCommandEnabled(UINT id) { return m_Doc->GetCommandState(id).enabled; }
bool KvtDocument::IsCommandChecked(UINT id) { return m_Doc->GetCommandState(id).checked; }
CGlobalInfo* KvtDocument::GetGlobalInfo() { return &m_Doc->GetGlobalInfo(); }
CTextViewData* KvtDocument::GetTextViewData() { return &m_Doc->GetTextViewData(); }
bool KvtDocument::HasAnyPlotData() { return m_Doc->HasAnyPlotData(); }
void KvtDocument::StartMeasurement(const CString& path) { m_Doc->StartPluginFromPath(path); }
void KvtDocument::SetMeasurementCancelled() { m_Doc->SetMeasurementCanceled(); }
void KvtDocument::DropMeasurementRestart() { m_Doc->DropPendingRestart(); }
// Despite its name this changes no cursor here: it marks the document's frequency response as
// cancelled.
void KvtDocument::SetCursorHide() { m_Doc->SetFreqResponseCanceled(); }
UINT KvtDocument::GetLastToolCommandId() { return m_Doc->GetLastPluginCommand(); }
// -1 stands for no preselected graph.
void KvtDocument::ClearPreselectedGraph() { m_Doc->SetPreselectedGraph(-1); }
void KvtDocument::SetPreselectedGraph(int graph) { m_Doc->SetPreselectedGraph(graph); }
bool KvtDocument::IsGraphPickPromptRunning() { return m_Doc->GetPromptState() == document::kPromptRunning; }
void KvtDocument::DecideGraphPickPrompt() { m_Doc->DecidePrompt(document::kPromptDecided); }
void KvtDocument::CancelGraphPickPrompt() { m_Doc->CancelRunningPrompt(); }

// The two tool modes are tested independently, so when both are on, both kinds of lines are drawn
// again.
void KvtDocument::RedrawSearchLines() {
    if (m_Doc->IsToolModeOn(2)) m_Doc->DrawSearchLine(0);
    if (m_Doc->IsToolModeOn(16)) m_Doc->DrawMultiSearchLines(0);
}

void KvtDocument::RestoreInitialAxes(int graph) { m_Doc->RestoreInitialAxes(graph); }
void KvtDocument::ShiftTimeAxis(double shift) { m_Doc->ScrollTimeAxis(shift); }

// Moves the prompt's highlight. Going from region 1 to 3 redraws frame 1 in the erase colour,
// stores 3 and then draws frame 3 in the prompt colour. The old region has to be read before the
// new one is stored, or its frame would stay on screen.
void KvtDocument::SelectPromptGraph(int region) {
    const int old = m_Doc->GetHighlightedGraph();
    // Staying in the same region ends here, which avoids erasing and redrawing the same frame.
    if (old == region) return;
    m_Host.DrawRegionFrame(old, document::kEraseFrameColour);
    m_Doc->SetHighlightedGraph(region);
    m_Host.DrawRegionFrame(region, document::kPromptFrameColour);
}

int KvtDocument::GetPromptGraph() { return m_Doc->GetHighlightedGraph(); }

// Shifts a graph's axes by a drag distance. An index out of range gives a null graph, which is
// ignored just like a graph without plot data.
void KvtDocument::MoveGraph(int graph, int dx, int dy) {
    const CGraphInfo* g = m_Host.GetPluginGraphInfoPtr(graph);
    // Three-dimensional graphs are not dragged.
    if (g == nullptr || g->m_GraphData.IsPlot() == 0 || g->m_iGraphType == 3) return;
    m_Doc->ShiftGraphAxes(graph, dx, dy);
}

CGraphInfo* KvtDocument::GetPluginGraph(int n) { return m_Host.GetPluginGraphInfoPtr(n); }

// Stops at the first graph that has plot data; graphs that come back as null are skipped, and with
// no graphs at all the answer is false.
bool KvtDocument::PluginHasPlotData() {
    for (int n = 0; n < m_Host.GetGraphInfoSize(); ++n) {
        if (const CGraphInfo* graph = m_Host.GetPluginGraphInfoPtr(n); graph != nullptr && graph->m_GraphData.IsPlot()) {
            return true;
        }
    }
    return false;
}

void KvtDocument::PluginRedrawGraphs() { m_Host.RedrawGraph(); }
void KvtDocument::PluginSetGraphInfo(CGraphInfo& graph, int n) { m_Host.SetGraphInfo(graph, n); }
// Without a graph view the answer is false, so callers may ask at any time.
bool KvtDocument::IsPrinting() { return graph_view() != nullptr && graph_view()->IsPrinting(); }
bool KvtDocument::GraphViewPrintFlag() { return graph_view() != nullptr && graph_view()->GetPrintFlag(); }
void KvtDocument::PluginRedrawText() { m_Host.RedrawText(); }
CBitmap* KvtDocument::GetGraphBitmap() { return graph_view() != nullptr ? &graph_view()->GetGraphBitmap() : nullptr; }
CBitmap* KvtDocument::GetLineBitmap() { return graph_view() != nullptr ? &graph_view()->GetLineBitmap() : nullptr; }
// Null without a graph view. A context obtained here has to go back through ReleaseGraphWindowDC.
CDC* KvtDocument::GetGraphWindowDC() { return graph_view() != nullptr ? graph_view()->GetDC() : nullptr; }
void KvtDocument::ReleaseGraphWindowDC(CDC* dc) {
    if (CGraphView* view = graph_view()) view->ReleaseDC(dc);
}
void KvtDocument::RedrawGraphView() {
    if (CGraphView* view = graph_view()) view->update();
}
// Hiding goes straight to the view through the host, whereas showing is left to the document,
// which decides whether the bar is needed.
void KvtDocument::HideTimeScrollBar() { m_Host.ShowTimeScrollBar(false); }
void KvtDocument::ShowTimeScrollBarIfNeeded() { m_Doc->ShowTimeScrollBarIfNeeded(true); }
bool KvtDocument::HasMemoView() { return memo_view() != nullptr; }
void KvtDocument::ClearMemoView() {
    if (CMemoView* memo = memo_view()) memo->ClearMemo();
}

// The dialog is a temporary that lives until DoModal returns. Both the argument and the dialog's
// result are ignored.
void KvtDocument::ShowTimeGraphSettingDlg(int) { CGraphSettingDlg(nullptr).DoModal(); }

// Works like the axis range dialog: a copy goes in, together with the document, and the edited
// graph comes back on OK alone.
bool KvtDocument::RunXYGraphSettingDlg(CGraphInfo& graph) {
    CConfigGraphDlg dialog(nullptr);
    dialog.m_GraphInfo = graph;
    dialog.m_pDoc = m_Doc.get();
    if (dialog.DoModal() != IDOK) return false;
    graph = dialog.m_GraphInfo;
    return true;
}

}  // namespace shell
