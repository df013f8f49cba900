// host/shell/document_link.cpp
#include "host/shell/document_link.h"

#include "platform/string.h"

namespace shell {

// Supplies the answers given while no document is registered, and the one pointer that decides who
// answers. document_link() returns the registered object, or a shared default one while the
// pointer is null, so callers need no null check. The registered object is not owned here: it has
// to be unregistered with set_document_link(nullptr) before it is destroyed, or later lookups
// would return a dangling reference.
DocumentLink::~DocumentLink() = default;
bool DocumentLink::OnCommand(UINT) { return false; }
// True although OnCommand handles nothing: without a document, this query gives no reason to grey
// a command out.
bool DocumentLink::IsCommandEnabled(UINT) { return true; }
bool DocumentLink::IsCommandChecked(UINT) { return false; }
CGlobalInfo* DocumentLink::GetGlobalInfo() { return nullptr; }
CTextViewData* DocumentLink::GetTextViewData() { return nullptr; }
bool DocumentLink::HasAnyPlotData() { return false; }
void DocumentLink::StartMeasurement(const CString&) {}
void DocumentLink::SetMeasurementCancelled() {}
void DocumentLink::DropMeasurementRestart() {}
void DocumentLink::SetCursorHide() {}
UINT DocumentLink::GetLastToolCommandId() { return 0; }
void DocumentLink::ClearPreselectedGraph() {}
void DocumentLink::SetPreselectedGraph(int) {}
bool DocumentLink::IsGraphPickPromptRunning() { return false; }
void DocumentLink::DecideGraphPickPrompt() {}
void DocumentLink::CancelGraphPickPrompt() {}
void DocumentLink::SelectPromptGraph(int) {}
int DocumentLink::GetPromptGraph() { return -1; }
void DocumentLink::MoveGraph(int, int, int) {}
void DocumentLink::RedrawSearchLines() {}
bool DocumentLink::GetInitialLimits(int, double&, double&, double&, double&) { return false; }
void DocumentLink::RestoreInitialAxes(int) {}
void DocumentLink::ShiftTimeAxis(double) {}

namespace {
DocumentLink& defaults() {
    static DocumentLink link;
    return link;
}
DocumentLink* g_link = nullptr;
}  // namespace

void set_document_link(DocumentLink* link) { g_link = link; }
DocumentLink& document_link() { return g_link != nullptr ? *g_link : defaults(); }

}  // namespace shell
