// host/model/graph_setting_info.h
#pragma once
#include <cstdio>

#include "host/model/export.h"
#include "platform/object.h"
#include "platform/types.h"

namespace model {
constexpr int kPlotSlots = 32;
constexpr int kSlotsPerPage = 8;
constexpr int kPages = 4;
constexpr COLORREF kDefaultGridColor = 0xC0C0C0;
// The default wave colour of plot slot s of the time graph.
AXIOTUNE_API COLORREF default_wave_color(int slot);
}  // namespace model

// Pen colour, figure colour and figure type of one plot slot.
struct _stPlotSetting {
    COLORREF m_crWave;
    COLORREF m_crPlot;
    int m_iFigureType;
};

// Colours of the 32 plot slots and the grid of the time graph.
class AXIOTUNE_API CQVGraphSettingInfo : public CObject {
public:
    CQVGraphSettingInfo();
    CQVGraphSettingInfo(const CQVGraphSettingInfo&) = default;
    CQVGraphSettingInfo& operator=(const CQVGraphSettingInfo&) = default;
    ~CQVGraphSettingInfo() override;

    COLORREF GetGridCol() const { return m_crGrid; }
    void SetGridCol(COLORREF color) { m_crGrid = color; }
    // False for a slot outside 0 to 31.
    bool SetOneData(int slot, COLORREF wave, COLORREF plot, int figureType);
    bool GetOneData(int slot, COLORREF& wave, COLORREF& plot, int& figureType) const;
    // The graph setting dialog's defaults.
    void Initialize();
    // Colours the document's and the plug-in's graph 0.
    void ApplyData() const;

    BOOL WriteKvtFile(FILE* file) const;
    BOOL ReadKvtFile(FILE* file);

    COLORREF m_crGrid;
    _stPlotSetting m_stPlot[model::kPlotSlots];
};
