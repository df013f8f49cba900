// plugins/speedgain/result_graphs.h
#pragma once
#include "graph/graph_info.h"
#include "graph/text_info.h"
#include "matwrap/matrix.h"

// The graph regions and text the procedures show: one axis set and plots
// from rows of a matrix, and the text's font and date line.
namespace speedgain {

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

// The text view's font height, [GraphSetting] FontHeight (18 when missing or not a number).
int ResultFontHeight();
// "Date y/m/d  Time h:mm:ss" of now.
void AddDateLine(CTextInfo& text);

}  // namespace speedgain
