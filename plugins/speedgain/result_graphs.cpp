// plugins/speedgain/result_graphs.cpp
#include "plugins/speedgain/result_graphs.h"

#include <ctime>

#include "plugins/freqrsps/adjust_info_ary_freq.h"

namespace speedgain {
namespace {

constexpr COLORREF kGridColour = RGB(255, 255, 100);
constexpr int kDefaultFontHeight = 18;

// Width is set through x alone, as a LOGPEN's y width is unused.
LOGPEN pen(COLORREF colour) {
    LOGPEN p;
    p.lopnStyle = PS_SOLID;
    p.lopnWidth.x = 1;
    p.lopnColor = colour;
    return p;
}

void set_axis(CAxisInfo& axis, const AxisRange& r) {
    axis.SetMinValue(r.dMin);
    axis.SetMaxValue(r.dMax);
    axis.SetExponent(r.nExponent);
    // A count of zero or less leaves the axis at its own number of labels or grid lines.
    if (r.nLabels > 0) axis.SetLabelNum(r.nLabels);
    if (r.nGrids > 0) axis.SetGridNum(r.nGrids);
    axis.SetLabelText(r.pszTitle);
    axis.SetGridColor(pen(kGridColour));
}

}  // namespace

// The arrays data and plots both need count entries: plot p draws from matrix data[p], so plots
// can share one matrix or each have their own.
CGraphInfo MakeRegion(int type, int kind, const char* title, const AxisRange& x, const AxisRange& y,
                      const CMatrix* const* data, const PlotRows* plots, int count) {
    CGraphInfo region;
    region.m_iGraphType = type;
    region.m_iGraphKind = kind;
    region.m_Title.SetText(title);
    set_axis(region.m_AxisX, x);
    set_axis(region.m_AxisY, y);
    region.m_GraphData.MakePlotData(count);
    for (int p = 0; p < count; ++p) {
        const CMatrix& m = *data[p];
        // nX and nY pick rows of the matrix, and its column count is the number of points, so both
        // rows have the same length.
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
    // tm_year counts from 1900 and tm_mon from 0, so 126 and 0 print as 2026/1. The hour is not
    // padded but minutes and seconds are, as in 9:05:07.
    text.AddFMT("Date %d/%d/%d  Time %d:%02d:%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min,
                t.tm_sec);
}

}  // namespace speedgain
