// plugin_libs/position_loop_result/result_drawing.cpp
#include "plugin_libs/position_loop_result/result_drawing.h"

#include <algorithm>
#include <cmath>

#include "graph/axis_info.h"
#include "graph/draw_graph.h"
#include "graph/graph_info.h"
#include "graph/text_info.h"
#include "matwrap/matrix.h"

namespace placegain {

namespace {

// Turns a sampled record into three stacked graphs against time. DrawResultGraphs builds a region
// per signal with BuildResultGraph, which has SetSignalAxis scale the value axis and then plots
// the row, and only afterwards clears the container and draws. The record is shared and changed on
// the way: scaling the droop region rewrites its row from metres to um, so a record should pass
// through once.
constexpr double kMetresToMicrons = 1000000.0;
constexpr int kDigits = 2;
constexpr int kRoundUp = 1;
constexpr int kRoundDown = 0;
constexpr int kTimeLabels = 10;
constexpr int kTimeGrids = 10;
constexpr int kSignalLabels = 4;
constexpr int kSignalGrids = 8;
constexpr int kDroopLabels = 10;
constexpr int kDroopGrids = 10;
// Return widths from here on, or below 1 um, are labelled with an exponent.
constexpr double kDroopExponentWidth = 10000.0;
constexpr COLORREF kGridColour = RGB(255, 255, 100);
constexpr COLORREF kPlotColour = RGB(0, 0, 255);

double Round(double value, int up) { return CGraphInfo::ValidDigit(value, kDigits, up); }

}  // namespace

// Widens each end by 5 percent before rounding, which keeps the curve off the frame. From -40 to
// 100, the larger end gives 105, rounded to 110, so the range is -110 to 110. From 20 to 100 it
// becomes 19 to 110. A range that has 0 as one end matches no branch and stays as it is.
void CalcAxisRange(double& min, double& max, int& gridNum, int& labelNum) {
    if (max > 0 && min < 0) {
        const double range = Round(std::max(1.05 * max, std::fabs(1.05 * min)), kRoundUp);
        max = range;
        min = -range;
        // Both counts come from the grid count, made even so that a line falls on 0; 9 grids give
        // 8, and 8 grids with 4 labels give 8 of each.
        gridNum = labelNum = 2 * (gridNum / 2);
    } else if (min > 0) {
        max = Round(1.05 * max, kRoundUp);
        min = Round(0.95 * min, kRoundDown);
    } else if (max < 0) {
        max = Round(0.95 * max, kRoundDown);
        min = Round(1.05 * min, kRoundUp);
    }
}

CString SetSignalAxis(CAxisInfo& axis, CMatrix& data, int signal, const DroopScale& droop, const char* currentTitle) {
    const int row = signal + 1;
    // These are taken before DroopReturn rewrites the row, so for the droop they are still in
    // metres and are scaled to um separately below.
    double min = data.GetMin(row);
    double max = data.GetMax(row);
    int labels = kSignalLabels;
    int grids = kSignalGrids;
    int exponent = 0;
    CString title;
    CString unit;
    switch (signal) {
    case kSignalSpeed:
        title = "Speed FeedBack";
        unit = "[r/min]";
        CalcAxisRange(min, max, grids, labels);
        break;
    case kSignalCurrent:
        title = currentTitle;
        unit = "[%]";
        CalcAxisRange(min, max, grids, labels);
        break;
    default:
        title = "Position Droop";
        unit = "[um]";
        labels = kDroopLabels;
        grids = kDroopGrids;
        data.DroopReturn(row, droop.returnOn, droop.returnWidth, kMetresToMicrons, 0);
        if (droop.returnOn == 0) {
            min *= kMetresToMicrons;
            max *= kMetresToMicrons;
            CalcAxisRange(min, max, grids, labels);
        } else {
            // With the return on, the width alone sets the range and the data's extremes are
            // ignored: 50 gives -50 to 50.
            max = Round(droop.returnWidth, kRoundUp);
            min = -max;
            if (droop.returnWidth >= kDroopExponentWidth || droop.returnWidth < 1) exponent = 1;
        }
        break;
    }
    axis.SetMinValue(min);
    axis.SetMaxValue(max);
    axis.SetLabelText(unit);
    axis.SetExponent(exponent);
    axis.SetLabelNum(labels);
    axis.SetGridNum(grids);
    return title;
}

void BuildResultGraph(CGraphInfo& graph, CMatrix& data, int signal, const DroopScale& droop,
                      const char* currentTitle) {
    const int samples = data.Col();
    graph.m_iGraphType = graph::kGraphStandard;
    graph.m_bAutoScale = 0;
    graph.m_AxisX.SetExponent(0);
    graph.m_AxisX.SetLabelNum(kTimeLabels);
    graph.m_AxisX.SetGridNum(kTimeGrids);
    graph.m_AxisX.SetLabelText("[sec]");
    graph.m_AxisX.SetMinValue(0.0);
    // The last time sample ends the axis; an empty record has none to read and gets 0.
    graph.m_AxisX.SetMaxValue(samples > 0 ? Round(data[0][samples - 1], kRoundUp) : 0.0);
    graph.m_crGrid = kGridColour;
    // The axis is set before the plot takes its data, because this call converts the droop row to
    // um.
    graph.m_Title.SetText(SetSignalAxis(graph.m_AxisY, data, signal, droop, currentTitle));

    CGraphData plots;
    plots.MakePlotData(1);
    plots.SetDPointArray(0, data.ValPtr(0), data.ValPtr(signal + 1), samples);
    LOGPEN pen;
    pen.lopnStyle = PS_SOLID;
    pen.lopnWidth.x = 1;
    pen.lopnColor = kPlotColour;
    plots.SetLogPen(0, pen);
    graph.m_GraphData = plots;
}

void DrawResultGraphs(CDrawGraph& graphs, CMatrix& data, const DroopScale& droop, const CTextInfo& text,
                      const char* currentTitle) {
    CGraphInfo regions[kResultSignals];
    for (int k = 0; k < kResultSignals; ++k) {
        regions[k].SetRgnNo(k);
        BuildResultGraph(regions[k], data, k, droop, currentTitle);
    }
    graphs.ClearGraph();
    graphs.SetViewPattern(kResultSignals, 1);
    for (int k = 0; k < kResultSignals; ++k) graphs.AddGraphInfo(regions[k], k);
    graphs.SetTextInfo(text);
    graphs.DrawGraph();
    graphs.DrawTextData(text);
}

}  // namespace placegain
