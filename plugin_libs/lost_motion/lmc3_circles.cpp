// plugin_libs/lost_motion/lmc3_circles.cpp
// The circles of the lost-motion-3 tuning: their steady part, the direction
// reversals of each axis in it with the windows around them, the quadrant
// error, and the circle graphs.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "graph/circle.h"
#include "graph/draw_graph.h"
#include "graph/graph_data.h"
#include "graph/graph_info.h"
#include "graph/text_info.h"
#include "plugin_framework/kvtif.h"
#include "plugin_libs/lost_motion/lmc3_tuning.h"

namespace backlash {

namespace {

// Columns of a circle's steady part: time, then position, speed and current
// of axis 1, then of axis 2.
constexpr int kColTime = 0;
constexpr int kColumnsPerAxis = 3;
// Gives 1 + 2 * 3 = 7 columns: time at 0, axis 1 at 1 to 3 and axis 2 at 4 to 6. The same indices
// select rows in the raw recording, which is stored the other way round, with one column per
// sample.
constexpr int kCircleColumns = 1 + kPlaneAxes * kColumnsPerAxis;
int position_column(int k) { return 1 + k * kColumnsPerAxis; }
int speed_column(int k) { return 2 + k * kColumnsPerAxis; }
int current_column(int k) { return 3 + k * kColumnsPerAxis; }

// The steady part begins and ends this far round from the first and last sample.
constexpr double kSteadyAngle = 3.0 * std::numbers::pi / 4.0;  // 2.356194490192345
// Below this the angle of a point has no meaning. ScaleFor also uses it as the smallest kept
// division that it accepts.
constexpr double kAtCentre = 1e-16;
// A reversal is confirmed once the speed has passed this share of the peak.
constexpr double kReversalThreshold = 0.1;
// The window index 4 * k + 2 * c + r relies on this being 2.
constexpr int kReversalsPerCircle = 2;
// The shorter half range of a circle's two axes is at least this share of
// the longer one: a run along one axis alone has no reversals to fit, only
// the other axis's noise.
constexpr double kRoundShare = 0.5;

// Circle graph.
constexpr double kDivisionStep = 1e-6;
constexpr double kDefaultDivision = 2e-6;
constexpr double kDivisions = 3.0;
constexpr double kRadiusShare = 0.25;
constexpr double kMagnificationStep = 500.0;
constexpr double kAxisMargin = 1.1;
constexpr COLORREF kGridColour = RGB(255, 255, 100);
constexpr COLORREF kPlotColour = RGB(0, 0, 255);
constexpr int kLmcType2Bit = 0x0200;  // SSF1 bit 9
constexpr int kLmcType3Bit = 0x0002;  // SSF5 bit 1

// |a - b| folded into [0, pi].
double angle_between(double a, double b) {
    // Both angles come from atan2, so they differ by at most two pi. Angles 3.0 and -3.0 differ by
    // 6.0, which folds to about 0.283, the short way round.
    double d = std::fabs(a - b);
    if (d > std::numbers::pi) d = 2.0 * std::numbers::pi - d;
    return d;
}

bool at_centre(double x, double y) { return std::fabs(x) < kAtCentre && std::fabs(y) < kAtCentre; }

// From sample `from` in steps of `step`, the first sample whose angle
// differs from that of `from` by more than `limit`; -1 when `from` or a
// sample met lies at the centre, or the samples run out.
int search_angle(const std::vector<double>& x, const std::vector<double>& y, int from, int step, double limit) {
    // The limit applies to the separation from the starting point, not to the path travelled, so
    // it has to stay below pi to be exceeded at all.
    const int n = static_cast<int>(x.size());
    if (from < 0 || from >= n || at_centre(x[from], y[from])) return -1;
    const double a0 = std::atan2(y[from], x[from]);
    for (int i = from + step; i >= 0 && i < n; i += step) {
        if (at_centre(x[i], y[i])) return -1;
        if (angle_between(std::atan2(y[i], x[i]), a0) > limit) return i;
    }
    return -1;
}

// Uses the middle of the range rather than the mean, so samples crowded on one part of the circle
// do not pull the centre towards it. An empty vector returns early and leaves halfRange unwritten.
void centre(std::vector<double>& v, double* halfRange = nullptr) {
    if (v.empty()) return;
    const auto [lo, hi] = std::minmax_element(v.begin(), v.end());
    const double mid = (*hi + *lo) / 2.0;
    if (halfRange) *halfRange = (*hi - *lo) / 2.0;
    for (double& e : v) e -= mid;
}

std::vector<double> column(const CMatrix& m, int c) {
    std::vector<double> out(static_cast<std::size_t>(m.Row()));
    for (int i = 0; i < m.Row(); ++i) out[static_cast<std::size_t>(i)] = m[i][c];
    return out;
}

// The largest |r - measured radius| over the points.
double deviation(const std::vector<double>& x, const std::vector<double>& y, double radius) {
    double s = 0.0;
    for (std::size_t i = 0; i < x.size(); ++i) s = std::max(s, std::fabs(std::hypot(x[i], y[i]) - radius));
    return s;
}

}  // namespace

// Takes the peaks over the whole recording, run-in and run-out included. FindReversalWindows
// derives its threshold from them, so they must be computed before it runs.
int CLmc3Tuning::ComputePeakSpeeds() {
    for (int c = 0; c < kCircles; ++c) {
        const CMatrix& raw = m_mRaw[c];
        const int speedRow[kPlaneAxes] = {CLmc3ModelFit::kRawSpeedOffset,
                                          CLmc3ModelFit::kRawRowsPerAxis + CLmc3ModelFit::kRawSpeedOffset};
        // The speed row of axis 2 is the higher of the two, so this one check covers both.
        if (raw.Row() <= speedRow[1] || raw.Col() < 1) return kBadData;
        CMatrix speeds(raw.Col(), kPlaneAxes);
        if (speeds.ErrCode() != 0) return kBadData;
        for (int k = 0; k < kPlaneAxes; ++k) {
            double peak = 0.0;
            for (int i = 0; i < raw.Col(); ++i) {
                speeds[i][k] = raw[speedRow[k]][i];
                peak = std::max(peak, std::fabs(speeds[i][k]));
            }
            m_dPeakSpeed[c][k] = peak;
        }
    }
    return 0;
}

// Cuts each recording to its steady part, differentiates the speeds and centres the positions.
// FindReversalWindows and DrawCircles work on the results. They are stored circle by circle, so a
// failure on a later circle leaves the earlier ones already replaced.
int CLmc3Tuning::ProcessCircles() {
    for (int c = 0; c < kCircles; ++c) {
        const CMatrix& raw = m_mRaw[c];
        if (raw.Row() < kCircleColumns || raw.Col() < 2) return kBadData;
        std::vector<double> x(static_cast<std::size_t>(raw.Col()));
        std::vector<double> y(x.size());
        for (int i = 0; i < raw.Col(); ++i) {
            x[static_cast<std::size_t>(i)] = raw[position_column(0)][i];
            y[static_cast<std::size_t>(i)] = raw[position_column(1)][i];
        }
        // The angle search measures angles about the origin, so the recorded positions have to be
        // centred before it.
        centre(x);
        centre(y);
        const int last = raw.Col() - 1;
        // With one sample per degree and 721 samples, the start falls near sample 136 and the end
        // near 584, leaving about 449 rows. A recording too short for this gives no angle or an
        // end before the start, and is refused.
        const int start = search_angle(x, y, 0, +1, kSteadyAngle);
        const int end = search_angle(x, y, last, -1, kSteadyAngle);
        if (start < 0 || end < 0 || end < start) return kBadData;

        const int n = end - start + 1;
        CMatrix circle(n, kCircleColumns);
        // The forward difference has no value for the last sample, so this matrix is one row
        // shorter than the circle.
        CMatrix acceleration(n - 1 > 0 ? n - 1 : 0, kPlaneAxes);
        if (circle.ErrCode() != 0 || acceleration.ErrCode() != 0) return kBadData;
        for (int i = 0; i < n; ++i)
            for (int col = 0; col < kCircleColumns; ++col) circle[i][col] = raw[col][start + i];
        // The first two samples set the step for the whole circle, which presumes even sampling.
        const double dt = raw[kColTime][1] - raw[kColTime][0];
        for (int k = 0; k < kPlaneAxes; ++k)
            for (int i = 0; i + 1 < n; ++i)
                acceleration[i][k] = (circle[i + 1][speed_column(k)] - circle[i][speed_column(k)]) / dt;

        double half[kPlaneAxes] = {0.0, 0.0};
        for (int k = 0; k < kPlaneAxes; ++k) {
            // Centres again on the steady part alone, since the first centring also included the
            // run-in and run-out. The half ranges found here are the radii measured along each
            // axis.
            std::vector<double> p = column(circle, position_column(k));
            centre(p, &half[k]);
            for (int i = 0; i < n; ++i) circle[i][position_column(k)] = p[static_cast<std::size_t>(i)];
        }
        // Half ranges of 10 and 6 pass, as 6 is at least 5; 10 and 4 are refused.
        if (!(std::min(half[0], half[1]) >= kRoundShare * std::max(half[0], half[1]))) return kBadData;
        m_dMeasuredRadius[c] = (half[0] + half[1]) / 2.0;
        m_mCircle[c] = circle;
        m_mAcceleration[c] = acceleration;
    }
    return 0;
}

// Looks in each circle for the two places where the speed of axis k changes sign, and cuts out the
// samples around each. ComputePeakSpeeds and ProcessCircles must have run. Windows are stored as
// they are found, so an error return can leave some new and some old.
int CLmc3Tuning::FindReversalWindows(bool withDataSets) {
    for (int k = 0; k < kPlaneAxes; ++k) {
        for (int c = 0; c < kCircles; ++c) {
            const CMatrix& circle = m_mCircle[c];
            const CMatrix& acceleration = m_mAcceleration[c];
            const int n = circle.Row();
            if (n < 2) return kBadData;
            const std::vector<double> v = column(circle, speed_column(k));
            const std::vector<double> x = column(circle, position_column(0));
            const std::vector<double> y = column(circle, position_column(1));
            const double threshold = kReversalThreshold * m_dPeakSpeed[c][k];

            // Holds the direction before the next reversal; a first speed of exactly 0 counts as
            // positive.
            bool negative = v[0] < 0;
            int first = -1;
            int lastCrossing = -1;
            int kept = 0;
            double prevX = 0.0;
            double prevY = 0.0;
            for (int i = 0; i + 1 < n && kept < kReversalsPerCircle; ++i) {
                // Only a speed beyond the threshold on the opposite side confirms a reversal, so
                // noise that flips the sign around zero does not count as several.
                const bool confirmed = negative ? v[static_cast<std::size_t>(i)] > threshold
                                                : v[static_cast<std::size_t>(i)] < -threshold;
                if (confirmed) {
                    // The reversal is placed midway between the first and last crossing seen.
                    // Crossings from 100 to 101 and from 104 to 105 give (100 + 105 + 1) / 2 =
                    // 103. With no crossing recorded it is 0, where the backward search finds
                    // nothing and the reversal is dropped.
                    const int b = first < 0 ? 0 : (first + lastCrossing + 1) / 2;
                    // The crossings and the direction are updated before any of the skips below,
                    // so a reversal that is passed over still leaves the scan ready for the
                    // opposite one.
                    first = lastCrossing = -1;
                    negative = !negative;
                    const int back = search_angle(x, y, b, -1, m_dExamAreaAngle);
                    const int forward = search_angle(x, y, b, +1, m_dExamAreaAngle);
                    // Too close to either end of the steady part for a full window; this is no
                    // error, as a later reversal may still serve.
                    if (back < 0 || forward < 0) continue;
                    const std::size_t bi = static_cast<std::size_t>(b);
                    // The second reversal must lie on the other side of the circle from the first,
                    // which a positive dot product rules out: (10, 0) with (-10, 0.1) gives -100
                    // and is kept.
                    if (kept != 0 && x[bi] * prevX + y[bi] * prevY > 0) continue;
                    // The last circle row has no acceleration, so a window that reaches it cannot
                    // be filled. This ends the whole call, unlike the skips above.
                    if (forward >= acceleration.Row()) return kBadData;
                    const int rows = forward - back + 1;
                    CMatrix model(rows, CLmc3Optimization::kColumns);
                    CMatrix window(rows, kCircleColumns);
                    if (model.ErrCode() != 0 || window.ErrCode() != 0) return kBadData;
                    for (int r = 0; r < rows; ++r) {
                        const int i0 = back + r;
                        model[r][CLmc3Optimization::kColTime] = circle[i0][kColTime];
                        model[r][CLmc3Optimization::kColPosition] = circle[i0][position_column(k)];
                        model[r][CLmc3Optimization::kColSpeed] = circle[i0][speed_column(k)];
                        model[r][CLmc3Optimization::kColCurrent] = circle[i0][current_column(k)];
                        model[r][CLmc3Optimization::kColAcceleration] = acceleration[i0][k];
                        for (int col = 0; col < kCircleColumns; ++col) window[r][col] = circle[i0][col];
                    }
                    // Axis index 1, circle 0 and its second reversal give slot 4 + 0 + 1 = 5;
                    // QuadrantError reads the windows with the same formula.
                    m_mWindow[4 * k + 2 * c + kept] = window;
                    // The reversal is passed as a row number counted from 1: with back = 90 and b
                    // = 103 it is 14. PrepareDataSet signals failure by 0, the opposite of the
                    // methods here. The set number starts again from 0 for each axis.
                    if (withDataSets &&
                        m_Fit.PrepareDataSet(model, b - back + 1, k, static_cast<unsigned>(kept + 2 * c)) == 0)
                        return kBadData;
                    prevX = x[bi];
                    prevY = y[bi];
                    ++kept;
                    continue;
                }
                const double vi = v[static_cast<std::size_t>(i)];
                const double vn = v[static_cast<std::size_t>(i) + 1];
                // A speed of exactly 0 counts at the step that leaves it, so 1, 0, -1 gives one
                // crossing and not two.
                if ((vi >= 0 && vn < 0) || (vi <= 0 && vn > 0)) {
                    if (first < 0) first = i;
                    lastCrossing = i + 1;
                }
            }
            if (kept < kReversalsPerCircle) return kBadData;
        }
    }
    return 0;
}

// Takes the spread of the radius within each window, keeps the larger of a circle's two reversals
// and averages over the circles. Spreads of 3 and 5 on one circle and 4 and 2 on another give (5 +
// 4) / 2 = 4.5. The radii are meaningful because ProcessCircles centred the positions.
double CLmc3Tuning::QuadrantError(int k) const {
    double sum = 0.0;
    for (int c = 0; c < kCircles; ++c) {
        double larger = 0.0;
        for (int r = 0; r < kReversalsPerCircle; ++r) {
            const CMatrix& w = m_mWindow[4 * k + 2 * c + r];
            if (w.Row() < 1) continue;
            double lo = INFINITY;
            double hi = -INFINITY;
            for (int i = 0; i < w.Row(); ++i) {
                const double radius = std::hypot(w[i][position_column(0)], w[i][position_column(1)]);
                lo = std::min(lo, radius);
                hi = std::max(hi, radius);
            }
            larger = std::max(larger, hi - lo);
        }
        sum += larger;
    }
    return sum / kCircles;
}

CLmc3Tuning::CircleScale CLmc3Tuning::ScaleFor(double s, double radius, bool autoScale, double kept) {
    CircleScale out;
    if (autoScale) {
        // Rounds up so that three divisions cover the deviation: s = 7e-6 gives 2.33e-6 per
        // division, rounded to 3e-6.
        out.division = std::ceil(s / kDivisions / kDivisionStep) * kDivisionStep;
    } else {
        out.division = kept > kAtCentre ? kept : kDefaultDivision;
    }
    // A circle without any deviation has no division to magnify by.
    if (!(out.division > 0)) return {0.0, 0.0};
    // The magnification at which three divisions fill a quarter of the radius. Radius 0.02 with
    // division 3e-6 gives 0.005 / 9e-6 = 555.6, rounded down to 500.
    const double ratio = radius * kRadiusShare / (kDivisions * out.division);
    out.magnification = std::floor(ratio / kMagnificationStep) * kMagnificationStep;
    // Reached when the ratio is below 500: radius 0.01 gives 277.8, which rounds down to 0, so 278
    // is used instead.
    if (out.magnification == 0) out.magnification = std::ceil(ratio);
    return out;
}

void CLmc3Tuning::DrawCircles(bool autoScale) {
    if (m_pDrawGraph == nullptr) return;
    CDrawGraph& graphs = *m_pDrawGraph;
    graphs.ClearGraph();
    graphs.SetViewPattern(1, kCircles);
    for (int c = 0; c < kCircles; ++c) {
        const CMatrix& circle = m_mCircle[c];
        const std::vector<double> x = column(circle, position_column(0));
        const std::vector<double> y = column(circle, position_column(1));
        const double g = m_Radii[c].empty() ? 0.0 : m_Radii[c].front();
        const double feed = m_Feeds[c].empty() ? 0.0 : m_Feeds[c].front();
        const CircleScale scale =
            ScaleFor(deviation(x, y, m_dMeasuredRadius[c]), g, autoScale, m_dGraphScale[c]);
        // Kept for the next call without automatic scaling. A stored 0 makes ScaleFor fall back to
        // the default division then.
        m_dGraphScale[c] = scale.division;

        CGraphInfo graph;
        graph.SetRgnNo(c);
        graph.m_iGraphType = graph::kGraphCircle;
        graph.m_bAutoScale = 0;
        // Leaves room for three magnified divisions outside the reference circle: radius 0.02,
        // magnification 500 and division 3e-6 give (0.0045 + 0.02) * 1.1 = 0.02695.
        const double o = (kDivisions * scale.magnification * scale.division + g) * kAxisMargin;
        graph.m_AxisX.SetMinValue(-o);
        graph.m_AxisX.SetMaxValue(o);
        graph.m_AxisX.SetLabelText("Axis1");
        graph.m_AxisY.SetMinValue(-o);
        graph.m_AxisY.SetMaxValue(o);
        graph.m_AxisY.SetLabelText("Axis2");
        graph.m_Title.SetText("Circularity");
        graph.m_crGrid = kGridColour;

        CGraphData plots;
        plots.MakePlotData(1);
        plots.SetDPointArray(0, x.data(), y.data(), static_cast<int>(x.size()));
        LOGPEN pen;
        pen.lopnStyle = PS_SOLID;
        pen.lopnWidth.x = 1;
        pen.lopnColor = kPlotColour;
        plots.SetLogPen(0, pen);
        graph.m_GraphData = plots;

        tagCIRCLE_ES es;
        // ProcessCircles has already moved the circle's centre to the origin, so the centre is
        // fixed there.
        es.m_ptCenterPos = {0.0, 0.0};
        es.m_dRefRadius = g;
        es.m_dMagVal = scale.magnification;
        es.m_dCircleScale = scale.division;
        es.m_dFeed = feed;
        es.m_MeasuredRadius.Add(m_dMeasuredRadius[c]);
        es.m_bAutoCenterPos = 0;
        es.m_bRadiusCompensation = 1;
        es.m_bShowMeasuredRadius = 1;
        graph.SetCircleData(es);
        graph.SetCircleKeep(es);
        graphs.AddGraphInfo(graph, c);
    }

    // The compensation as the NC holds it now, for both axes.
    int tof[kPlaneAxes] = {}, ssf1[kPlaneAxes] = {}, ssf5[kPlaneAxes] = {};
    int lmc1[kPlaneAxes] = {}, lmck[kPlaneAxes] = {}, lmcc[kPlaneAxes] = {};
    for (int k = 0; k < kPlaneAxes; ++k) {
        const int s = m_iTargetSystemNum[k];
        const int a = m_iTargetAxisNum[k];
        framework::Kvtif().ServoGetParameter(s, a, "TOF", &tof[k]);
        framework::Kvtif().ServoGetParameter(s, a, "SSF1", &ssf1[k]);
        framework::Kvtif().ServoGetParameter(s, a, "SSF5", &ssf5[k]);
        framework::Kvtif().ServoGetParameter(s, a, "LMC1", &lmc1[k]);
        framework::Kvtif().ServoGetParameter(s, a, "LMCk", &lmck[k]);
        framework::Kvtif().ServoGetParameter(s, a, "LMCc", &lmcc[k]);
    }
    auto state = [](int value, int bit) { return (value & bit) != 0 ? "enable" : "disable"; };
    CTextInfo text;
    text.SetLogFontHeight(m_nFontHeight);
    text.SetColor(0);
    // System and axis indices count from 0 in the code and are shown from 1. The system shown is
    // that of the first axis.
    text.AddFMT("Target Sys: %d / Target Axis: %d,%d", m_iTargetSystemNum[0] + 1, m_iTargetAxisNum[0] + 1,
                m_iTargetAxisNum[1] + 1);
    text.AddSTR(" ");
    text.AddFMT("TOF: %d,%d", tof[0], tof[1]);
    text.AddSTR("LMC type2:");
    text.AddFMT("    %s,%s", state(ssf1[0], kLmcType2Bit), state(ssf1[1], kLmcType2Bit));
    text.AddSTR("LMC type3:");
    text.AddFMT("    %s,%s", state(ssf5[0], kLmcType3Bit), state(ssf5[1], kLmcType3Bit));
    text.AddFMT("LMC1: %d,%d", lmc1[0], lmc1[1]);
    text.AddFMT("LMCk: %d,%d", lmck[0], lmck[1]);
    text.AddFMT("LMCc: %d,%d", lmcc[0], lmcc[1]);
    graphs.SetTextInfo(text);
    graphs.DrawGraph();
    graphs.DrawTextData(text);
}

}  // namespace backlash
