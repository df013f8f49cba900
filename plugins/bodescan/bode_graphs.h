// plugins/bodescan/bode_graphs.h
#pragma once
#include "graph/draw_graph.h"
#include "matwrap/matrix.h"

// The Bode graphs the frequency-response measurements show: a gain region
// above a phase region over the measured band, one plot per response (rows:
// frequency, gain, phase), and the result text beside them.
namespace bodescan {

struct BodePlot {
    const CMatrix* pResponse;
    COLORREF color;
};

// Clears the graphs and shows the two regions, the text and the cursor.
void ShowBodeGraphs(CDrawGraph& graphs, double bandMin, double bandMax, const BodePlot* plots, int count,
                    const CTextInfo& text);

}  // namespace bodescan
