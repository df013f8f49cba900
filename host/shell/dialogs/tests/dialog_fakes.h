// host/shell/dialogs/tests/dialog_fakes.h
#pragma once
#include <deque>
#include <string>
#include <vector>

#include "graph/graph_info.h"
#include "host/model/host_hooks.h"
#include "host/model/sampling_data_item.h"
#include "platform/codec.h"

namespace dialogs::testing {

// A document and a plug-in holding graphs, recording what the dialogs ask of them.
class FakeHost : public model::HostHooks {
public:
    FakeHost() { model::set_host_hooks(this); }
    ~FakeHost() override { model::set_host_hooks(nullptr); }

    int GetDocGraphCount() override { return static_cast<int>(docGraphs.size()); }
    CGraphInfo* GetDocGraph(int n) override;
    CGraphInfo* GetPluginGraph(int n) override;
    bool PluginHasPlotData() override { return !pluginGraphs.empty(); }
    void PluginSetGraphInfo(CGraphInfo& graph, int n) override;
    void PluginRedrawGraphs() override { calls.push_back("PluginRedrawGraphs"); }
    void RefreshViews() override { calls.push_back("RefreshViews"); }
    void SyncGraphsWithPlugin(bool) override { calls.push_back("SyncGraphsWithPlugin"); }
    bool GetSelectedWave(CTextViewData*, int& slot) override;
    void SelectWave(CTextViewData*, int slot, int) override;

    int selectedWave = -1;
    std::deque<CGraphInfo> docGraphs;
    std::deque<CGraphInfo> pluginGraphs;
    std::vector<std::string> calls;
    std::vector<int> pluginSetIndex;
};

// A graph with one plot per list of points.
CGraphInfo make_graph(const std::vector<std::vector<tagDPOINT>>& plots);
// A graph whose slots hold drawn waves (plot line on, a few points).
CGraphInfo wave_graph(int slots, const std::vector<int>& drawn);

// Sampled waves of one axis; ncType 32 is a position feedback, 64 a control input.
CSamplingDataItem wave(LONG number, LONG ncType = 32);
CSamplingDataList waves(int n, LONG ncType = 32);

inline std::string u8(const CString& cp932) { return platform::codec::to_utf8(cp932.view()); }
inline std::string cp(const char* utf8) { return platform::codec::to_cp932(utf8); }

}  // namespace dialogs::testing
