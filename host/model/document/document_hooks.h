// host/model/document/document_hooks.h
#pragma once
#include "host/model/export.h"
#include "host/model/host_hooks.h"

class CKVTDoc;

namespace document {

// The document's side of the data model's hooks: its graphs, tool modes,
// time-graph scales and text-view data. The shell derives from it for the
// plug-in, view and dialog hooks and registers the result.
class AXIOTUNE_API DocumentHostHooks : public model::HostHooks {
public:
    explicit DocumentHostHooks(CKVTDoc* doc) : m_pDoc(doc) {}

    bool HasDocument() override { return m_pDoc != nullptr; }
    int GetDocGraphCount() override;
    CGraphInfo* GetDocGraph(int n) override;
    void GrowDocGraphs(int count) override;
    DWORD GetToolMode() override;
    void SetToolMode(DWORD bit) override;
    void ClearToolMode(DWORD mask) override;
    void ApplyWaveScales(const CArray<int>& changed, int restack) override;
    void SyncGraphsWithPlugin(bool rebuild) override;
    void UpdateTextViewData(int refresh, int cursorMode, int page, int clear) override;
    void SetDefaultWaveScales(int redraw) override;
    void RefreshViews() override;
    void ClearDocCurrentGraphCursorFlag() override;
    void PluginSetTextFromDocument() override;
    void PluginClearCursorFlag() override;

    bool GetSelectedWave(CTextViewData* data, int& slot) override;
    void SelectWave(CTextViewData* data, int slot, int page) override;
    void ClearTextViewData(CTextViewData* data) override;
    void ResetCursorValues(CTextViewData* data) override;

protected:
    // For a deriving class that owns the document it makes after its bases.
    void SetDocument(CKVTDoc* doc) { m_pDoc = doc; }

private:
    CKVTDoc* m_pDoc;
};

}  // namespace document
