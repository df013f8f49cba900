/*
 * Turns a result's sample matrix into one region of curves and gives it to both the drawing view
 * and the host's document. The sampling time and graph mode are set first and the redraw comes
 * last, so it draws the finished region.
 */
#include "plugins/ampsample/host_handover.h"

#include "graph/draw_graph.h"
#include "graph/graph_data.h"
#include "graph/graph_info.h"
#include "host/model/common_data.h"

namespace ampsample {

void HandOverToHost(const CTimeSeriesResult& result, CDrawGraph& graphs) {
    if (result.samples < 1) return;
    CKVTCommonData& host = CKVTCommonData::m_lpcKvtCommData;

    CQVSamplingTimeData timing;
    timing.SetSamplingTimeValue(result.samples, static_cast<short>(result.cycleMultiple),
                                static_cast<short>(result.baseCode));
    host.SetSamplTimeData(timing);
    host.ChangeGraphMode(1);

    CGraphInfo region;
    CGraphData plots;
    plots.MakePlotData(kTimeGraphPlots);
    region.m_AxisX.SetLabelText("[sec]");
    region.m_iGraphType = graph::kGraphStandard;
    const int columns = result.data.Col();
    const int axisReset = host.IsAutoScale();
    for (int c = 0; c < result.channels && c < kTimeGraphPlots; ++c) {
        // Row 0 holds the time axis shared by the curves, so channel c takes row c + 1: channel 0
        // plots row 1 against row 0.
        plots.SetDPointArray(c, result.data.ValPtr(0), result.data.ValPtr(c + 1), columns);
        if (result.droop[c] && axisReset == 1) host.SetDefaultDroopReturn(c);
    }
    region.SetGraphData(plots);

    graphs.ClearGraph();
    graphs.SetViewPattern(1, 1);
    graphs.AddGraphInfo(region, 0);
    host.SetGraphInfoInDoc(region);
    host.OnExecMeasurement(0, axisReset, timing.GetSamplingTime());
    graphs.DrawGraph();
}

}  // namespace ampsample
