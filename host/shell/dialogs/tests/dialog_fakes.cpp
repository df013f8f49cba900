// host/shell/dialogs/tests/dialog_fakes.cpp
#include "dialog_fakes.h"

#include "host/model/axis_no_info.h"

namespace dialogs::testing {

// An index below zero or past the last graph gives null, so a dialog may ask for a graph the test
// never added. The pointer leads into docGraphs itself, so the test reads back whatever a dialog
// writes through it.
CGraphInfo* FakeHost::GetDocGraph(int n) {
    return n >= 0 && n < static_cast<int>(docGraphs.size()) ? &docGraphs[static_cast<std::size_t>(n)] : nullptr;
}

CGraphInfo* FakeHost::GetPluginGraph(int n) {
    return n >= 0 && n < static_cast<int>(pluginGraphs.size()) ? &pluginGraphs[static_cast<std::size_t>(n)]
                                                               : nullptr;
}

// The index is recorded even when no plug-in graph has that number; only the copy is skipped then.
void FakeHost::PluginSetGraphInfo(CGraphInfo& graph, int n) {
    if (CGraphInfo* kept = GetPluginGraph(n); kept != nullptr) *kept = graph;
    pluginSetIndex.push_back(n);
    calls.push_back("PluginSetGraphInfo");
}

// The start value -1 means no selection: slot still receives -1, and the result is false.
bool FakeHost::GetSelectedWave(CTextViewData*, int& slot) {
    slot = selectedWave;
    return selectedWave >= 0;
}

void FakeHost::SelectWave(CTextViewData*, int slot, int) {
    selectedWave = slot;
    calls.push_back("SelectWave " + std::to_string(slot));
}

// Each plot gets its size before its points are set; an empty list leaves a plot of size 0.
CGraphInfo make_graph(const std::vector<std::vector<tagDPOINT>>& plots) {
    CGraphInfo graph;
    graph.m_GraphData.MakePlotData(static_cast<int>(plots.size()));
    for (std::size_t p = 0; p < plots.size(); ++p) {
        CPlot& plot = graph.m_GraphData.GetAt(static_cast<int>(p));
        plot.SetDPointArraySize(static_cast<LONG>(plots[p].size()));
        for (std::size_t i = 0; i < plots[p].size(); ++i) {
            plot.SetDpointAryAt(static_cast<LONG>(i), plots[p][i]);
        }
    }
    return graph;
}

// Slots missing from drawn also have their plot line on, but hold no points. Entries of drawn must
// lie in 0..slots-1, as they index the vector unchecked.
CGraphInfo wave_graph(int slots, const std::vector<int>& drawn) {
    std::vector<std::vector<tagDPOINT>> plots(static_cast<std::size_t>(slots));
    for (int s : drawn) plots[static_cast<std::size_t>(s)] = {{0.0, 0.0}, {1.0, 1.0}};
    CGraphInfo graph = make_graph(plots);
    for (int s = 0; s < slots; ++s) graph.m_GraphData.SetPlotLine(s, 1);
    return graph;
}

CSamplingDataItem wave(LONG number, LONG ncType) {
    CSamplingDataItem item;
    CString name;
    name.Format("A%d", static_cast<int>(number + 1));
    item.Create(number, number, CAxisNoInfo(number + 1, 5, name), ncType);
    return item;
}

CSamplingDataList waves(int n, LONG ncType) {
    CSamplingDataList list;
    for (int i = 0; i < n; ++i) list.Add(wave(i, ncType));
    return list;
}

}  // namespace dialogs::testing
