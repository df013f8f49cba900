// plugin_libs/velocity_loop/result_graphs.cpp
#include "plugin_libs/velocity_loop/result_graphs.h"

#include <ctime>
#include <vector>

#include "plugin_libs/freq_response/adjust_info_ary_freq.h"

namespace speedgain {
namespace {

// Turns rows of measured matrices into graph regions and puts them on the screen. MakeRegion does
// the general work of setting axes and adding plots; the Bode functions reach it through
// bode_region, which supplies the logarithmic type, the frequency axis and the row to draw.
// ShowBodeGraphs then replaces whatever the graph window held with the gain and phase regions.
constexpr COLORREF kGridColour = RGB(255, 255, 100);
constexpr int kDefaultFontHeight = 18;
constexpr int kFrequencyRow = 0;
constexpr int kGainRow = 1;
constexpr int kPhaseRow = 2;
const AxisRange kGainAxis{-50.0, 50.0, 8, 8, 0, "[dB]"};
const AxisRange kPhaseAxis{-360.0, 90.0, 5, 5, 0, "[deg]"};

LOGPEN pen(COLORREF colour) {
    LOGPEN p;
    p.lopnStyle = PS_SOLID;
    p.lopnWidth.x = 1;
    p.lopnColor = colour;
    return p;
}

// A label or grid count of 0 leaves the axis's own setting untouched, which the Bode frequency
// axis uses.
void set_axis(CAxisInfo& axis, const AxisRange& r) {
    axis.SetMinValue(r.dMin);
    axis.SetMaxValue(r.dMax);
    axis.SetExponent(r.nExponent);
    if (r.nLabels > 0) axis.SetLabelNum(r.nLabels);
    if (r.nGrids > 0) axis.SetGridNum(r.nGrids);
    axis.SetLabelText(r.pszTitle);
    axis.SetGridColor(pen(kGridColour));
}

}  // namespace

namespace {

CGraphInfo bode_region(int kind, const char* title, double bandMin, double bandMax, const AxisRange& y, int row,
                       const BodePlot* plots, int count) {
    // The two vectors run in parallel: entry p of each describes plot p, the matrix in one and its
    // rows and colour in the other.
    std::vector<const CMatrix*> data;
    std::vector<PlotRows> rows;
    for (int p = 0; p < count; ++p) {
        data.push_back(plots[p].pResponse);
        rows.push_back({kFrequencyRow, row, plots[p].color});
    }
    const AxisRange x{bandMin, bandMax, 0, 0, 0, "[Hz]"};
    return MakeRegion(graph::kGraphLog, kind, title, x, y, data.data(), rows.data(), count);
}

}  // namespace

CGraphInfo MakeBodeGainRegion(double bandMin, double bandMax, const BodePlot* plots, int count) {
    return bode_region(graph::kKindGain, "Gain", bandMin, bandMax, kGainAxis, kGainRow, plots, count);
}

CGraphInfo MakeBodePhaseRegion(double bandMin, double bandMax, const BodePlot* plots, int count) {
    return bode_region(graph::kKindPhase, "Phase", bandMin, bandMax, kPhaseAxis, kPhaseRow, plots, count);
}

void ShowBodeGraphs(CDrawGraph& graphs, double bandMin, double bandMax, const BodePlot* plots, int count,
                    const CTextInfo& text) {
    const CGraphInfo gain = MakeBodeGainRegion(bandMin, bandMax, plots, count);
    const CGraphInfo phase = MakeBodePhaseRegion(bandMin, bandMax, plots, count);
    // Clearing comes before adding, so regions of an earlier display don't stay; indices 0 and 1
    // then match the two places of the 2, 1 pattern, gain first.
    graphs.ClearGraph();
    graphs.SetViewPattern(2, 1);
    graphs.AddGraphInfo(gain, 0);
    graphs.AddGraphInfo(phase, 1);
    graphs.SetTextInfo(text);
    graphs.SetShowCursorFlag(1);
    graphs.DrawGraph();
    graphs.DrawTextData(text);
}

CGraphInfo MakeRegion(int type, int kind, const char* title, const AxisRange& x, const AxisRange& y,
                      const CMatrix* const* data, const PlotRows* plots, int count) {
    CGraphInfo region;
    region.m_iGraphType = type;
    region.m_iGraphKind = kind;
    region.m_Title.SetText(title);
    set_axis(region.m_AxisX, x);
    set_axis(region.m_AxisY, y);
    // Makes room for count plots before the loop fills them by index.
    region.m_GraphData.MakePlotData(count);
    for (int p = 0; p < count; ++p) {
        const CMatrix& m = *data[p];
        // Each matrix column is one point, so Col() is the point count and the x and y rows have
        // equal length; a response of 3 rows and 500 columns gives 500 points.
        region.m_GraphData.SetDPointArray(p, m.ValPtr(plots[p].nX), m.ValPtr(plots[p].nY), m.Col());
        region.m_GraphData.SetPlotColor(p, pen(plots[p].color));
    }
    return region;
}

int ResultFontHeight() {
    return freqrsps::CFreqIniAccessor().GetIntOr("GraphSetting", "FontHeight", kDefaultFontHeight);
}

void AddDateLine(CTextInfo& text) {
    const std::time_t now = std::time(nullptr);
    std::tm t{};
    localtime_r(&now, &t);
    // tm_year counts from 1900 and tm_mon from 0, hence the additions; the hour is not padded, so
    // five past nine starts as 9:05.
    text.AddFMT("Date %d/%d/%d  Time %d:%02d:%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min,
                t.tm_sec);
}

}  // namespace speedgain
