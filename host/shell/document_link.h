// host/shell/document_link.h
#pragma once
#include <initializer_list>

#include "host/model/export.h"
#include "platform/types.h"

class CGlobalInfo;
class CString;
class CTextViewData;

namespace shell {

// What the shell asks of the document. The document sits beside the shell in
// the same library and registers its implementation when it is created; the
// defaults answer as a program with no document: no command is handled, no
// prompt runs and nothing is started.
class AXIOTUNE_API DocumentLink {
public:
    DocumentLink() = default;
    DocumentLink(const DocumentLink&) = delete;
    DocumentLink& operator=(const DocumentLink&) = delete;
    virtual ~DocumentLink();

    // A command of the document's range (plug-ins, shortcuts, graph
    // commands); false when the document does not handle it.
    virtual bool OnCommand(UINT id);
    // The document's own enabling of a command it handles.
    virtual bool IsCommandEnabled(UINT id);
    // Whether the command's menu item and tool-bar button carry a check
    // mark (the tool modes that are on).
    virtual bool IsCommandChecked(UINT id);
    // The view state the document shares with the plug-ins; null without one.
    virtual CGlobalInfo* GetGlobalInfo();
    // The text of the text view in the time mode; null without document.
    virtual CTextViewData* GetTextViewData();
    // Whether some graph of the document holds a plot.
    virtual bool HasAnyPlotData();

    // Measurement hand-off: clear the document, clear the cancelled flag,
    // start the plug-in at path kept loaded and take its results.
    virtual void StartMeasurement(const CString& path);
    virtual void SetMeasurementCancelled();
    // The launcher's return after a cancelled measurement, when still to come, is dropped.
    virtual void DropMeasurementRestart();
    // The frequency-response cancel: hide the cursors at the next drawing.
    virtual void SetCursorHide();
    // The command id of the plug-in last started from the Tools menu; 0 none.
    virtual UINT GetLastToolCommandId();

    // The graph-pick prompt.
    virtual void ClearPreselectedGraph();
    // The graph a context menu was opened on (-1 none); the command then
    // acts on it without a prompt.
    virtual void SetPreselectedGraph(int graph);
    virtual bool IsGraphPickPromptRunning();
    virtual void DecideGraphPickPrompt();
    virtual void CancelGraphPickPrompt();
    // Moves the prompt's selection to a view-pattern cell.
    virtual void SelectPromptGraph(int region);
    // The view-pattern cell the prompt has selected; -1 none.
    virtual int GetPromptGraph();
    // The drag tool: moves graph g by a pixel delta.
    virtual void MoveGraph(int graph, int dx, int dy);

    // Redraws the search lines of the tools that are on, after a plug-in
    // has drawn its graphs.
    virtual void RedrawSearchLines();

    // The axis limits graph g had when it was taken from the plug-in; false
    // when the document has none.
    virtual bool GetInitialLimits(int graph, double& xMin, double& xMax, double& yMin, double& yMax);
    // Undoes every zoom of graph g: its initial view, handed to the plug-in
    // and redrawn.
    virtual void RestoreInitialAxes(int graph);
    // Moves the shown range of the time graph by the shift (seconds).
    virtual void ShiftTimeAxis(double shift);
};

// Registers the document's implementation (not owned); null restores the
// defaults.
AXIOTUNE_API void set_document_link(DocumentLink* link);
AXIOTUNE_API DocumentLink& document_link();

// The view state the plug-ins draw by: the shared one and the document's
// copy, which replaces the shared one at every hand-over to a plug-in. A view
// registers its window in both. The document's is left out when there is none.
template <class Visit> void for_each_view_state(Visit visit);

}  // namespace shell

#include "graph/global_info.h"

template <class Visit> void shell::for_each_view_state(Visit visit) {
    for (CGlobalInfo* info : {&graph::global_info(), document_link().GetGlobalInfo()}) {
        if (info != nullptr) visit(*info);
    }
}
