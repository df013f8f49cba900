// plugins/anysample/any_sample_measurement.cpp
#include "plugins/anysample/any_sample_measurement.h"

#include <algorithm>

#include "graph/draw_graph.h"
#include "graph/graph_info.h"
#include "graph/text_info.h"
#include "plugin_libs/measurement/mes_run_program.h"
#include "plugin_libs/measurement/samp_item_info.h"

namespace anysample {

namespace {

// Draws the sampled paths of two axes, commanded and actual, as one XY graph with a legend beside
// it. The targets and the four range pointers have to be set before the run; DrawResult then lets
// DrawTrack fill a region from the sample matrix and puts it into the draw graph. DrawTrack
// converts the matrix rows from metres to millimetres in place, so a second pass over the same
// samples would scale them by 1000 again. The range itself belongs to the caller and is read and
// written through the pointers.
constexpr double kMillimetresPerMetre = 1000.0;
constexpr double kMarginShare = 0.1;  // of the span, on either side
constexpr int kGridLines = 10;
// Graph's own scaling of a trajectory widens both axes by 10 % of the span.
constexpr int kKindTrajectory = 3;
constexpr COLORREF kGridColour = RGB(255, 255, 100);
constexpr COLORREF kCommandColour = RGB(0, 0, 255);
constexpr COLORREF kFeedbackColour = RGB(255, 0, 0);
constexpr COLORREF kTextColour = RGB(0, 0, 0);

LOGPEN SolidPen(COLORREF colour) {
    LOGPEN pen;
    pen.lopnStyle = PS_SOLID;
    pen.lopnWidth.x = 1;
    pen.lopnColor = colour;
    return pen;
}

// The range of two rows of positions, in millimetres, with its margins; the
// rows are turned into millimetres in place.
void TrackRange(CMatrix& raw, int command, int feedback, double& low, double& high) {
    // The extremes are taken before the rows are scaled, so they are still metres and get their
    // own factor below. Positions from 0 to 0.02 m give a margin of (20 - 0) * 0.1 = 2 and a range
    // of -2 to 22 mm.
    const double lo = std::min(raw.GetMin(command), raw.GetMin(feedback));
    const double hi = std::max(raw.GetMax(command), raw.GetMax(feedback));
    raw.Mul(command, kMillimetresPerMetre, 0);
    raw.Mul(feedback, kMillimetresPerMetre, 0);
    const double margin = (hi * kMillimetresPerMetre - lo * kMillimetresPerMetre) * kMarginShare;
    low = lo * kMillimetresPerMetre - margin;
    high = hi * kMillimetresPerMetre + margin;
}

void SetAxis(CAxisInfo& axis, double low, double high) {
    axis.SetMinValue(low);
    axis.SetMaxValue(high);
    axis.SetExponent(0);
    axis.SetLabelNum(kGridLines);
    axis.SetGridNum(kGridLines);
    axis.SetLabelText("[mm]");
    axis.SetGridColor(SolidPen(kGridColour));
}

}  // namespace

CAnySampleMeasurement::CAnySampleMeasurement() : CMesMeasurement("AnySampleMeasurement", measure::kItemAnySample) {
    // The order is a contract with DrawTrack: channel i is read from matrix row i + 1, so rows 1
    // and 2 are the horizontal pair and rows 3 and 4 the vertical one.
    const int codes[kChannels] = {measure::kDataPositionCommand, measure::kDataPositionFeedback,
                                  measure::kDataPositionCommand, measure::kDataPositionFeedback};
    std::copy(codes, codes + kChannels, m_iDataType);
}

CAnySampleMeasurement::~CAnySampleMeasurement() = default;

int CAnySampleMeasurement::SetTargets(const int* systems, const int* axes) {
    if (systems == nullptr || axes == nullptr) return 0;
    for (int i = 0; i < kChannels; ++i) {
        if (systems[i] < 0 || axes[i] < 0) return 0;
        m_iTargetSystemNum[i] = systems[i];
        m_iTargetAxisNum[i] = axes[i];
    }
    return 1;
}

int CAnySampleMeasurement::SetAutoScale(int on) {
    m_iAutoScale = on;
    return 1;
}

int CAnySampleMeasurement::SetRangePointers(double* xMax, double* xMin, double* yMax, double* yMin) {
    m_pdMaxX = xMax;
    m_pdMinX = xMin;
    m_pdMaxY = yMax;
    m_pdMinY = yMin;
    // The pointers are stored before this test, so a null one stays visible to CheckOwnParameters.
    // Equal limits count as ordered.
    if (xMax == nullptr || xMin == nullptr || yMax == nullptr || yMin == nullptr) return 0;
    return *xMin <= *xMax && *yMin <= *yMax ? 1 : 0;
}

int CAnySampleMeasurement::CheckOwnParameters() {
    return CheckPointersSet({{"m_pdMinX", m_pdMinX}, {"m_pdMinY", m_pdMinY}, {"m_pdMaxX", m_pdMaxX},
                             {"m_pdMaxY", m_pdMaxY}});
}

void CAnySampleMeasurement::DrawTrack(CGraphInfo& graph) {
    double xLow = 0.0, xHigh = 0.0, yLow = 0.0, yHigh = 0.0;
    TrackRange(m_mtxRawData, 1, 2, xLow, xHigh);
    TrackRange(m_mtxRawData, 3, 4, yLow, yHigh);
    // The ranges are computed in either case because TrackRange also does the conversion to
    // millimetres. Only a flag of 1 overwrites the caller's range, and the axes below are then set
    // from whatever the pointers hold.
    if (m_iAutoScale == 1) {
        *m_pdMinX = xLow;
        *m_pdMaxX = xHigh;
        *m_pdMinY = yLow;
        *m_pdMaxY = yHigh;
    }
    SetAxis(graph.m_AxisX, *m_pdMinX, *m_pdMaxX);
    SetAxis(graph.m_AxisY, *m_pdMinY, *m_pdMaxY);
    graph.m_Title.SetText("Optional Track");
    graph.m_iGraphType = graph::kGraphStandard;
    graph.m_bAutoScale = m_iAutoScale;
    graph.m_crGrid = kGridColour;
    graph.m_iGraphKind = kKindTrajectory;
    const int n = m_mtxRawData.Col();
    CGraphData plots;
    plots.MakePlotData(2);
    // Without samples no point arrays are attached, but both plots exist and the region still gets
    // its axes and title.
    if (n > 0) {
        plots.SetDPointArray(0, m_mtxRawData.ValPtr(1), m_mtxRawData.ValPtr(3), n);
        plots.SetDPointArray(1, m_mtxRawData.ValPtr(2), m_mtxRawData.ValPtr(4), n);
    }
    // The pens have to match the legend in DrawResult, which calls the command blue and the
    // feedback red.
    plots.SetLogPen(0, SolidPen(kCommandColour));
    plots.SetLogPen(1, SolidPen(kFeedbackColour));
    graph.m_GraphData = plots;
}

void CAnySampleMeasurement::DrawResult() {
    CGraphInfo region;
    DrawTrack(region);
    CTextInfo text;
    text.SetLogFontHeight(m_nFontHeight);
    text.SetColor(kCommandColour);
    text.AddSTR("Blue:Position Command");
    text.SetColor(kFeedbackColour);
    text.AddSTR("Red :Position FeedBack");
    text.AddSTR(" ");
    text.SetColor(kTextColour);
    // Systems and axes are held from 0 and shown from 1: system 0, axis 1 reads "Sys. 1 / Axis 2".
    // Channels 0 and 2 are the command channels of the two axes.
    text.AddFMT("CH1 Target Sys. %d / Axis %d", m_iTargetSystemNum[0] + 1, m_iTargetAxisNum[0] + 1);
    text.AddFMT("CH2 Target Sys. %d / Axis %d", m_iTargetSystemNum[2] + 1, m_iTargetAxisNum[2] + 1);
    // Clearing paints the regions white but keeps them: the track goes into
    // the first one, the one a single view shows, in place of what it held.
    m_pDrawGraph->ClearGraph();
    m_pDrawGraph->SetViewPattern(1, 1);
    m_pDrawGraph->AddGraphInfo(region, 0);
    m_pDrawGraph->SetTextInfo(text);
    m_pDrawGraph->DrawGraph();
    m_pDrawGraph->DrawTextData(text);
}

}  // namespace anysample
