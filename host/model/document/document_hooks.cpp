// host/model/document/document_hooks.cpp
#include "host/model/document/document_hooks.h"

#include "host/model/document/kvt_doc.h"

namespace document {

// Passes the data model's requests on to the document that m_pDoc points to. Without a document,
// queries answer zero or null and commands do nothing, so callers need no check of their own. The
// text-view hooks work on the data object they are given instead, and do nothing when it is null.
int DocumentHostHooks::GetDocGraphCount() {
    return m_pDoc != nullptr ? m_pDoc->GetGraphCount() : 0;
}

CGraphInfo* DocumentHostHooks::GetDocGraph(int n) {
    // The index is checked before the graph is fetched, so -1 or the count itself gives null.
    return m_pDoc != nullptr && n >= 0 && n < m_pDoc->GetGraphCount() ? &m_pDoc->GetGraph(n)
                                                                       : nullptr;
}

void DocumentHostHooks::GrowDocGraphs(int count) {
    if (m_pDoc != nullptr) {
        m_pDoc->GrowGraphs(count);
    }
}

DWORD DocumentHostHooks::GetToolMode() { return m_pDoc != nullptr ? m_pDoc->GetToolMode() : 0; }

// The document does more than set the bit: it first ends the modes that cannot run beside the new
// one.
void DocumentHostHooks::SetToolMode(DWORD bit) {
    if (m_pDoc != nullptr) {
        m_pDoc->SetToolMode(bit);
    }
}

void DocumentHostHooks::ClearToolMode(DWORD mask) {
    if (m_pDoc != nullptr) {
        m_pDoc->ClearToolMode(mask);
    }
}

void DocumentHostHooks::ApplyWaveScales(const CArray<int>& changed, int restack) {
    if (m_pDoc != nullptr) {
        m_pDoc->ApplyWaveScales(changed, restack);
    }
}

// With rebuild the document's graphs are replaced by the plug-in's; without it they are written to
// the plug-in and redrawn.
void DocumentHostHooks::SyncGraphsWithPlugin(bool rebuild) {
    if (m_pDoc != nullptr) {
        m_pDoc->SyncGraphsWithPlugin(rebuild);
    }
}

void DocumentHostHooks::UpdateTextViewData(int refresh, int cursorMode, int page, int clear) {
    if (m_pDoc != nullptr) {
        m_pDoc->UpdateTextViewData(refresh, cursorMode, page, clear);
    }
}

void DocumentHostHooks::SetDefaultWaveScales(int redraw) {
    if (m_pDoc != nullptr) {
        m_pDoc->SetDefaultWaveScales(redraw);
    }
}

void DocumentHostHooks::RefreshViews() {
    if (m_pDoc != nullptr) {
        m_pDoc->RefreshViews();
    }
}

void DocumentHostHooks::ClearDocCurrentGraphCursorFlag() {
    if (m_pDoc != nullptr) {
        m_pDoc->ClearCurrentGraphCursorFlag();
    }
}

void DocumentHostHooks::PluginSetTextFromDocument() {
    if (m_pDoc != nullptr) {
        m_pDoc->HandTextToPlugin();
    }
}

void DocumentHostHooks::PluginClearCursorFlag() {
    if (m_pDoc != nullptr) {
        m_pDoc->ClearPluginCursorFlag();
    }
}

bool DocumentHostHooks::GetSelectedWave(CTextViewData* data, int& slot) {
    // Set before the null test, so the caller reads -1 when there is no data object.
    slot = -1;
    return data != nullptr && data->GetSelectedWave(slot) != FALSE;
}

void DocumentHostHooks::SelectWave(CTextViewData* data, int slot, int page) {
    if (data != nullptr) {
        data->SelectWave(slot, page);
    }
}

void DocumentHostHooks::ClearTextViewData(CTextViewData* data) {
    if (data != nullptr) {
        data->ClearAll();
    }
}

void DocumentHostHooks::ResetCursorValues(CTextViewData* data) {
    // The document asks for this only while it holds a graph.
    if (data != nullptr && m_pDoc != nullptr && m_pDoc->GetGraphCount() > 0) {
        data->ResetCursorValues();
    }
}

}  // namespace document
