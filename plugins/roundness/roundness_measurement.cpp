// plugins/roundness/roundness_measurement.cpp
#include "plugins/roundness/roundness_measurement.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "graph/draw_graph.h"
#include "graph/graph_info.h"
#include "graph/text_info.h"
#include "plugin_framework/strings.h"
#include "plugin_libs/measurement/mes_run_program.h"
#include "plugins/roundness/circle_extraction.h"
#include "plugins/roundness/strings.h"

namespace roundness {

namespace {

constexpr double kMicrometre = 1e-6;
constexpr double kDefaultStoredStep = 2e-6;
// A stored step at or below this, zero and negatives included, counts as none stored and gives way
// to the default.
constexpr double kSmallestStoredStep = 1e-16;
// The deviation fills three scale steps; the magnified error a quarter of
// the radius; magnifications above 500 go in steps of 500.
constexpr double kStepsOfDeviation = 3.0;
constexpr double kErrorShareOfRadius = 0.25;
constexpr double kMagnificationStep = 500.0;
constexpr double kAxisMargin = 1.1;
constexpr COLORREF kGridColour = RGB(255, 255, 100);
constexpr COLORREF kPlotColour = RGB(0, 0, 255);
constexpr COLORREF kTextColour = RGB(0, 0, 0);

}  // namespace

// Picks the step first, then derives the magnification from it and the limit from both. An
// autoScale other than 1 leads to the stored step, whatever autoRadius says.
CircleScale ComputeCircleScale(int autoScale, int autoRadius, double largestDeviation, double setRadius,
                               double measuredRadius, double storedStep) {
    CircleScale scale;
    if (autoScale == 1 && autoRadius == 1) {
        // Rounds a third of the deviation up to whole micrometres: 7 um gives 2.33, so a step of 3
        // um. A deviation of exactly zero gives a step of zero, which the check below allows for.
        scale.step = std::ceil(largestDeviation / kStepsOfDeviation / kMicrometre) * kMicrometre;
    } else if (autoScale == 1) {
        const double difference = std::fabs(setRadius - measuredRadius);
        // Half the difference, rounded up to whole micrometres: 5 um gives 2.5, so a step of 3 um.
        // Equal radii would give zero, hence the fixed 1 um.
        scale.step = difference == 0.0 ? kMicrometre : std::ceil(difference / kMicrometre * 0.5) * kMicrometre;
    } else {
        scale.step = storedStep > kSmallestStoredStep ? storedStep : kDefaultStoredStep;
    }
    // A zero step would divide by zero; skipping leaves the magnification at 0 and the limit at
    // the set radius plus its margin.
    if (scale.step != 0.0) {
        const double e = setRadius * kErrorShareOfRadius / (kStepsOfDeviation * scale.step);
        // With a set radius of 0.1 m and a step of 3 um, e is 0.025 / 0.000009, about 2778, and is
        // rounded down to 2500.
        scale.magnification = std::floor(e / kMagnificationStep) * kMagnificationStep;
        // Below 500 the rounding down gives 0, so e itself is rounded up instead: a radius of 0.01
        // m with the same step gives about 277.8, so 278.
        if (scale.magnification == 0.0) scale.magnification = std::ceil(e);
    }
    // The outermost circle that three magnified steps can reach, plus a tenth. For 0.1 m, 3 um and
    // 2500 that is (0.0225 + 0.1) * 1.1 = 0.13475 m.
    scale.limit = (scale.magnification * scale.step * kStepsOfDeviation + setRadius) * kAxisMargin;
    return scale;
}

CRoundnessMeasurement::CRoundnessMeasurement() : CMesMeasurement("RoundnessMeasurement", measure::kItemCircleError) {}

CRoundnessMeasurement::~CRoundnessMeasurement() = default;

int CRoundnessMeasurement::SetRadius(const double& millimetres) {
    // Written as a negated comparison so that NaN is refused along with zero and negative values.
    if (!(millimetres > 0.0)) return 0;
    m_dRadius = millimetres / 1000.0;
    return 1;
}

int CRoundnessMeasurement::SetFeedRate(const double& feed) {
    if (!(feed > 0.0)) return 0;
    m_dFeedRate = feed;
    return 1;
}

int CRoundnessMeasurement::SetAxisNames(const CString& first, const CString& second) {
    // Both names are taken or neither, so a refused call never leaves a mixed pair.
    if (first.IsEmpty() || second.IsEmpty()) return 0;
    m_sAxisName[0] = first;
    m_sAxisName[1] = second;
    return 1;
}

// Keeps the address, not the value: BuildCircleGraph reads and writes through it, so the caller's
// double must outlive its use here. Ownership stays with the caller.
int CRoundnessMeasurement::SetCircleScale(double* scale) {
    if (scale == nullptr) return 0;
    m_pdCircleScale = scale;
    return 1;
}

int CRoundnessMeasurement::SetCircleAngle(const double& angle) {
    m_dCircleAngle = angle;
    return 1;
}

int CRoundnessMeasurement::SetAutoScale(int on) {
    m_iAutoScale = on;
    return 1;
}

int CRoundnessMeasurement::SetAutoRadius(int on) {
    m_iAutoRadius = on;
    return 1;
}

// Goes through all the checks without stopping at the first finding, so one run logs everything
// that is unset. Radius and feed rate start at -1 and their setters accept only positive values,
// so a negative one means it was never set.
int CRoundnessMeasurement::CheckOwnParameters() {
    int valid = 1;
    for (int i = 0; i < kTargets; ++i) {
        if (m_sAxisName[i].IsEmpty()) {
            LogFinding("m_sAxisName[%d] is Empty \n", i);
            valid = 0;
        }
    }
    if (m_dRadius < 0.0) {
        LogFinding("m_dRadius = %lf\n", m_dRadius);
        valid = 0;
    }
    if (m_dFeedRate < 0.0) {
        LogFinding("m_dFeedRate = %lf\n", m_dFeedRate);
        valid = 0;
    }
    if (m_pdCircleScale == nullptr) {
        LogFinding("m_pdCircleScale = NULL\n");
        valid = 0;
    }
    return valid;
}

// Fills the circle samples and the measured radius that BuildCircleGraph draws from. When no
// complete circle is found, ExtractCircle returns its code before writing either, so both keep
// their earlier values.
int CRoundnessMeasurement::Evaluate() { return ExtractCircle(m_mtxRawData, m_mtxCircleData, m_dMeasuredRadius); }

// Turns the extracted circle into one graph region: finds the largest deviation, derives the scale
// from it, then sets up the axes, the circle parameters and the plot. It has a side effect, as the
// step used goes back through m_pdCircleScale.
void CRoundnessMeasurement::BuildCircleGraph(CGraphInfo& graph) {
    const int rows = m_mtxCircleData.Row();
    std::vector<double> x(static_cast<std::size_t>(rows)), y(static_cast<std::size_t>(rows));
    double deviation = 0.0;
    for (int i = 0; i < rows; ++i) {
        x[static_cast<std::size_t>(i)] = m_mtxCircleData[i][1];
        y[static_cast<std::size_t>(i)] = m_mtxCircleData[i][2];
        // The samples are already relative to the circle's centre, so hypot gives each one's
        // distance from it. The deviation is taken against the measured radius, not the set one,
        // and its sign is dropped.
        deviation = std::max(deviation, std::fabs(std::hypot(x[static_cast<std::size_t>(i)],
                                                             y[static_cast<std::size_t>(i)]) - m_dMeasuredRadius));
    }
    // Without a stored step, 0.0 makes ComputeCircleScale fall back to its default when auto-scale
    // is off.
    const double stored = m_pdCircleScale != nullptr ? *m_pdCircleScale : 0.0;
    const CircleScale scale =
        ComputeCircleScale(m_iAutoScale, m_iAutoRadius, deviation, m_dRadius, m_dMeasuredRadius, stored);
    // Written in automatic mode too, so switching auto-scale off later carries on with the last
    // computed step.
    if (m_pdCircleScale != nullptr) *m_pdCircleScale = scale.step;

    LOGPEN pen;
    pen.lopnStyle = PS_SOLID;
    pen.lopnWidth.x = 1;
    pen.lopnColor = kGridColour;
    graph.m_iGraphType = graph::kGraphCircle;
    graph.m_bAutoScale = m_iAutoScale;
    const CString axisLabel = framework::LoadText(IDS_AXIS_LABEL);
    CAxisInfo* axes[kTargets] = {&graph.m_AxisX, &graph.m_AxisY};
    for (int i = 0; i < kTargets; ++i) {
        // Both axes get the same symmetric range, centred on zero like the samples.
        axes[i]->SetMinValue(-scale.limit);
        axes[i]->SetMaxValue(scale.limit);
        CString label;
        label.Format(axisLabel.GetString(), m_sAxisName[i].GetString());
        axes[i]->SetLabelText(label);
        axes[i]->SetGridColor(pen);
    }
    graph.m_crGrid = kGridColour;
    graph.m_Title.SetText("Roundness");

    tagCIRCLE_ES circle;
    circle.m_ptCenterPos = tagDPOINT{0.0, 0.0};
    circle.m_dRefRadius = m_dRadius;
    circle.m_dMagVal = scale.magnification;
    circle.m_dCircleScale = scale.step;
    circle.m_dFeed = m_dFeedRate;
    circle.m_bAutoCenterPos = 0;
    circle.m_dWindowAngle = m_dCircleAngle;
    // Emptied first so that the list holds exactly one radius.
    circle.m_MeasuredRadius.RemoveAll();
    circle.m_MeasuredRadius.Add(m_dMeasuredRadius);
    circle.m_bRadiusCompensation = m_iAutoRadius;
    circle.m_bShowMeasuredRadius = 1;
    graph.SetCircleData(circle);
    graph.SetCircleKeep(circle);

    CGraphData plots;
    plots.MakePlotData(1);
    plots.SetDPointArray(0, x.data(), y.data(), rows);
    // The pen that served for the grid is recoloured for the plot, so this has to stay after the
    // axes have been given theirs.
    pen.lopnColor = kPlotColour;
    plots.SetLogPen(0, pen);
    graph.m_GraphData = plots;
}

// The region and the text are built completely before the old graph is cleared, and the new ones
// are handed over before anything is drawn.
void CRoundnessMeasurement::DrawResult() {
    CGraphInfo region;
    region.SetRgnNo(0);
    BuildCircleGraph(region);
    CTextInfo text;
    text.SetLogFontHeight(m_nFontHeight);
    text.SetColor(kTextColour);
    // System and axis numbers are shown one higher than they are held, so 0 appears as 1.
    for (int i = 0; i < kTargets; ++i)
        text.AddFMT("Target Sys. %d / Target Axis %d", m_iTargetSystemNum[i] + 1, m_iTargetAxisNum[i] + 1);
    m_pDrawGraph->ClearGraph();
    m_pDrawGraph->SetViewPattern(1, 1);
    m_pDrawGraph->AddGraphInfo(region, 0);
    m_pDrawGraph->SetTextInfo(text);
    m_pDrawGraph->DrawGraph();
    m_pDrawGraph->DrawTextData(text);
}

}  // namespace roundness
