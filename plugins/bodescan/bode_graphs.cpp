// plugins/bodescan/bode_graphs.cpp
#include "plugins/bodescan/bode_graphs.h"

#include <vector>

#include "plugins/speedgain/result_graphs.h"

namespace bodescan {
namespace {

using speedgain::AxisRange;
using speedgain::PlotRows;

// Zero-based rows of a response matrix. Both regions take their x values from the frequency row,
// so the gain and phase curves differ only in the y row.
constexpr int kFrequencyRow = 0;
constexpr int kGainRow = 1;
constexpr int kPhaseRow = 2;

// Builds one region from all the plots. The two vectors grow in step, so entry p of each describes
// plots[p]. The matrices are passed by pointer and not copied here, so they must stay alive for
// the call.
CGraphInfo region(int kind, const char* title, const AxisRange& x, const AxisRange& y, int row, const BodePlot* plots,
                  int count) {
    std::vector<const CMatrix*> data;
    std::vector<PlotRows> rows;
    for (int p = 0; p < count; ++p) {
        data.push_back(plots[p].pResponse);
        rows.push_back({kFrequencyRow, row, plots[p].color});
    }
    return speedgain::MakeRegion(graph::kGraphLog, kind, title, x, y, data.data(), rows.data(), count);
}

}  // namespace

void ShowBodeGraphs(CDrawGraph& graphs, double bandMin, double bandMax, const BodePlot* plots, int count,
                    const CTextInfo& text) {
    const AxisRange x{bandMin, bandMax, 0, 0, 0, "[Hz]"};
    const CGraphInfo gain =
        region(graph::kKindGain, "Gain", x, AxisRange{-50.0, 50.0, 8, 8, 0, "[dB]"}, kGainRow, plots, count);
    const CGraphInfo phase =
        region(graph::kKindPhase, "Phase", x, AxisRange{-360.0, 90.0, 5, 5, 0, "[deg]"}, kPhaseRow, plots, count);
    // Old regions go first, then the two-region layout is set, with gain at index 0 and phase at
    // 1; drawing comes after everything is in place.
    graphs.ClearGraph();
    graphs.SetViewPattern(2, 1);
    graphs.AddGraphInfo(gain, 0);
    graphs.AddGraphInfo(phase, 1);
    graphs.SetTextInfo(text);
    graphs.SetShowCursorFlag(1);
    graphs.DrawGraph();
    graphs.DrawTextData(text);
}

}  // namespace bodescan
