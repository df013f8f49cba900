// plugin_libs/velocity_loop/result_graphs.h
#pragma once
#include "graph/draw_graph.h"
#include "graph/graph_info.h"
#include "graph/text_info.h"
#include "matwrap/matrix.h"

// The graph regions and text the procedures show: one axis set and plots
// from rows of a matrix, the Bode regions of the frequency responses, and
// the text's font and date line.
namespace speedgain {

// The colours of a response measured with the loop open and closed.
constexpr COLORREF kOpenLoopColour = RGB(0, 0, 255);
constexpr COLORREF kClosedLoopColour = RGB(255, 0, 0);

struct AxisRange {
    double dMin, dMax;
    int nLabels, nGrids, nExponent;
    const char* pszTitle;
};

// A region of a type and kind with its title, axes and one plot per
// (x row, y row, colour) of the data.
struct PlotRows {
    int nX, nY;
    COLORREF color;
};
CGraphInfo MakeRegion(int type, int kind, const char* title, const AxisRange& x, const AxisRange& y,
                      const CMatrix* const* data, const PlotRows* plots, int count);

// One frequency response of a Bode graph (rows: frequency, gain, phase) and its colour.
struct BodePlot {
    const CMatrix* pResponse;
    COLORREF color;
};
// The gain region and the phase region of responses over the band.
CGraphInfo MakeBodeGainRegion(double bandMin, double bandMax, const BodePlot* plots, int count);
CGraphInfo MakeBodePhaseRegion(double bandMin, double bandMax, const BodePlot* plots, int count);
// Clears the graphs and shows the gain region above the phase region, the
// text beside them and the cursor.
void ShowBodeGraphs(CDrawGraph& graphs, double bandMin, double bandMax, const BodePlot* plots, int count,
                    const CTextInfo& text);

// The text view's font height, [GraphSetting] FontHeight (18 when missing or not a number).
int ResultFontHeight();
// "Date y/m/d  Time h:mm:ss" of now.
void AddDateLine(CTextInfo& text);

}  // namespace speedgain
