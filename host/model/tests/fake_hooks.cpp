// host/model/tests/fake_hooks.cpp
#include "fake_hooks.h"

namespace model::testing {

// Implements the host hooks on two deques of graphs, one for the document and one for the plug-in,
// and logs calls so that tests can check them. Graph lookups return null for an index out of
// range. make_graph builds the graphs that tests put into these deques.
FakeHooks::FakeHooks() = default;
FakeHooks::~FakeHooks() = default;

CGraphInfo* FakeHooks::GetDocGraph(int n) {
    return n >= 0 && n < static_cast<int>(docGraphs.size()) ? &docGraphs[static_cast<std::size_t>(n)] : nullptr;
}

// Appending to a deque leaves its elements in place, so pointers from GetDocGraph stay valid.
void FakeHooks::GrowDocGraphs(int count) {
    while (static_cast<int>(docGraphs.size()) < count) {
        docGraphs.emplace_back();
    }
}

CGraphInfo* FakeHooks::GetPluginGraph(int n) {
    return n >= 0 && n < static_cast<int>(pluginGraphs.size()) ? &pluginGraphs[static_cast<std::size_t>(n)]
                                                                : nullptr;
}

void FakeHooks::ApplyWaveScales(const CArray<int>& changed, int /*restack*/) {
    lastChanged.assign(changed.GetData(), changed.GetData() + changed.GetSize());
    calls.push_back("ApplyWaveScales");
}

void FakeHooks::UpdateTextViewData(int refresh, int cursorMode, int page, int clear) {
    calls.push_back("UpdateTextViewData " + std::to_string(refresh) + "," + std::to_string(cursorMode) + "," +
                    std::to_string(page) + "," + std::to_string(clear));
}

bool FakeHooks::GetSelectedWave(CTextViewData* /*data*/, int& slot) {
    // A negative selectedWave means no selection, and slot is left untouched.
    if (selectedWave < 0) {
        return false;
    }
    slot = selectedWave;
    return true;
}

CGraphInfo make_graph(const std::vector<std::vector<tagDPOINT>>& plots) {
    CGraphInfo graph;
    graph.m_GraphData.MakePlotData(static_cast<int>(plots.size()));
    for (std::size_t p = 0; p < plots.size(); ++p) {
        CPlot& plot = graph.m_GraphData.GetAt(static_cast<int>(p));
        // The array must have its size before points are written by index.
        plot.SetDPointArraySize(static_cast<LONG>(plots[p].size()));
        for (std::size_t i = 0; i < plots[p].size(); ++i) {
            plot.m_DPointAry[static_cast<INT_PTR>(i)] = plots[p][i];
        }
    }
    return graph;
}

}  // namespace model::testing
