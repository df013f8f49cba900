// host/model/graph_setting_info.cpp
#include "host/model/graph_setting_info.h"

#include <algorithm>

#include "graph/graph_info.h"
#include "commfunc/file_ctrl.h"
#include "commfunc/string_conv.h"
#include "host/model/host_hooks.h"

namespace model {

// Keeps the colours and figure types of the time graph's plot slots, supplies their defaults and
// stores them as a tagged text block. The setters, Initialize and ReadKvtFile change only m_crGrid
// and m_stPlot; graph 0 of the document and of the plug-in takes the values over when ApplyData
// runs. WriteKvtFile and ReadKvtFile depend on each other's tags, field order and line layout, so
// they have to change together.
COLORREF default_wave_color(int slot) {
    static constexpr COLORREF kColors[kSlotsPerPage] = {0xFF0000, 0x0000FF, 0x008000, 0xFF00FF,
                                                        0x0080FF, 0xFF0080, 0x000080, 0x000000};
    // The colours repeat on each page, and the second remainder keeps a negative slot inside the
    // table: slot 10 gives 2, and slot -1 gives -1, then 7.
    return kColors[((slot % kSlotsPerPage) + kSlotsPerPage) % kSlotsPerPage];
}

}  // namespace model

CQVGraphSettingInfo::CQVGraphSettingInfo() : m_crGrid(model::kDefaultGridColor) {
    // All slots start with the same wave colour; the varied page colours come with Initialize.
    std::fill(std::begin(m_stPlot), std::end(m_stPlot), _stPlotSetting{0x0000FF, 0, 0});
}

CQVGraphSettingInfo::~CQVGraphSettingInfo() = default;

bool CQVGraphSettingInfo::SetOneData(int slot, COLORREF wave, COLORREF plot, int figureType) {
    if (slot < 0 || slot >= model::kPlotSlots) {
        return false;
    }
    m_stPlot[slot] = _stPlotSetting{wave, plot, figureType};
    return true;
}

// On false the three outputs keep the values the caller gave them.
bool CQVGraphSettingInfo::GetOneData(int slot, COLORREF& wave, COLORREF& plot, int& figureType) const {
    if (slot < 0 || slot >= model::kPlotSlots) {
        return false;
    }
    wave = m_stPlot[slot].m_crWave;
    plot = m_stPlot[slot].m_crPlot;
    figureType = m_stPlot[slot].m_iFigureType;
    return true;
}

void CQVGraphSettingInfo::Initialize() {
    m_crGrid = model::kDefaultGridColor;
    for (int s = 0; s < model::kPlotSlots; ++s) {
        m_stPlot[s] = _stPlotSetting{model::default_wave_color(s), 0x000000, 0};
    }
}

void CQVGraphSettingInfo::ApplyData() const {
    model::HostHooks& hooks = model::host_hooks();
    CGraphInfo* doc = hooks.GetDocGraph(0);
    CGraphInfo* plugin = hooks.GetPluginGraph(0);
    if (doc == nullptr || plugin == nullptr) {
        return;
    }
    // With 40 plots in the document and 10 in the plug-in, plots 0 to 31 of the document and 0 to
    // 9 of the plug-in are coloured. The cap keeps i inside m_stPlot.
    const int plots = std::min(model::kPlotSlots, doc->m_GraphData.GetPlotCount());
    for (int i = 0; i < plots; ++i) {
        for (CGraphInfo* region : {doc, plugin}) {
            if (i >= region->m_GraphData.GetPlotCount()) {
                continue;
            }
            region->m_GraphData.SetPenCol(i, m_stPlot[i].m_crWave);
            region->m_GraphData.SetFigureCol(i, m_stPlot[i].m_crPlot);
            region->m_GraphData.SetFiguType(i, m_stPlot[i].m_iFigureType);
        }
    }
    doc->m_crGrid = m_crGrid;
    plugin->m_crGrid = m_crGrid;
}

BOOL CQVGraphSettingInfo::WriteKvtFile(FILE* file) const {
    CString block("<GraphSetting>\n");
    // The blank after the comma is harmless to the reader, because %d in fscanf skips leading
    // white space.
    block.AppendFormat("%d, %d\n", static_cast<int>(m_crGrid), model::kPlotSlots);
    for (const _stPlotSetting& slot : m_stPlot) {
        block.AppendFormat("%d,%d,%d\n", static_cast<int>(slot.m_crWave), static_cast<int>(slot.m_crPlot),
                           slot.m_iFigureType);
    }
    block += "</GraphSetting>\n";
    return CommFunc::CFileCtrl::ExecWriteFile(file, block);
}

BOOL CQVGraphSettingInfo::ReadKvtFile(FILE* file) {
    if (!CommFunc::CStringConv::CheckKvtFileTagStr(file, "<GraphSetting>")) {
        return FALSE;
    }
    int grid = static_cast<int>(m_crGrid);
    int count = 0;
    if (std::fscanf(file, "%d,%d\n", &grid, &count) != 2) {
        return FALSE;
    }
    m_crGrid = static_cast<COLORREF>(grid);
    // The count comes from the file, so it is clamped to the array size. A count of 8 replaces
    // slots 0 to 7 and leaves the others as they were.
    const int lines = std::clamp(count, 0, model::kPlotSlots);
    for (int s = 0; s < lines; ++s) {
        int wave = static_cast<int>(m_stPlot[s].m_crWave);
        int plot = static_cast<int>(m_stPlot[s].m_crPlot);
        int figure = m_stPlot[s].m_iFigureType;
        // A bad line ends the read, but the grid colour and the slots before it keep their new
        // values.
        if (std::fscanf(file, "%d,%d,%d\n", &wave, &plot, &figure) != 3) {
            return FALSE;
        }
        m_stPlot[s] = _stPlotSetting{static_cast<COLORREF>(wave), static_cast<COLORREF>(plot), figure};
    }
    return CommFunc::CStringConv::CheckKvtFileTagStr(file, "</GraphSetting>") ? TRUE : FALSE;
}
