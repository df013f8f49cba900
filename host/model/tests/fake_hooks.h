// host/model/tests/fake_hooks.h
#pragma once
#include <deque>
#include <string>
#include <vector>

#include "graph/graph_info.h"
#include "host/model/host_hooks.h"

namespace model::testing {

// A document and a plug-in that each hold graphs, and a record of the calls
// the data model makes on them.
class FakeHooks : public HostHooks {
public:
    FakeHooks();
    ~FakeHooks() override;

    bool HasDocument() override { return document; }
    int GetDocGraphCount() override { return static_cast<int>(docGraphs.size()); }
    CGraphInfo* GetDocGraph(int n) override;
    void GrowDocGraphs(int count) override;
    DWORD GetToolMode() override { return toolMode; }
    void SetToolMode(DWORD bit) override { toolMode |= bit; }
    void ClearToolMode(DWORD mask) override { toolMode &= ~mask; }
    bool IsPrinting() override { return printing; }
    void ApplyWaveScales(const CArray<int>& changed, int restack) override;
    void UpdateTextViewData(int refresh, int cursorMode, int page, int clear) override;
    CGraphInfo* GetPluginGraph(int n) override;
    bool PluginHasPlotData() override { return !pluginGraphs.empty(); }
    void PluginRedrawGraphs() override { calls.push_back("PluginRedrawGraphs"); }
    void HideTimeScrollBar() override { calls.push_back("HideTimeScrollBar"); }
    bool HasMemoView() override { return memoView; }
    void ClearMemoView() override { calls.push_back("ClearMemoView"); }
    bool GetSelectedWave(CTextViewData* data, int& slot) override;

    bool document = true;
    bool printing = false;
    bool memoView = true;
    DWORD toolMode = 0;
    int selectedWave = -1;
    std::deque<CGraphInfo> docGraphs;
    std::deque<CGraphInfo> pluginGraphs;
    std::vector<std::string> calls;
    std::vector<int> lastChanged;
};

// Registers fake hooks for the lifetime of a test and restores the defaults.
class ScopedHooks {
public:
    explicit ScopedHooks(HostHooks& hooks) { set_host_hooks(&hooks); }
    ~ScopedHooks() { set_host_hooks(nullptr); }
};

// A graph with plots of the given points (x = i * dt, y = values[i]).
CGraphInfo make_graph(const std::vector<std::vector<tagDPOINT>>& plots);

}  // namespace model::testing
