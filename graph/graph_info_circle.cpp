// graph/graph_info_circle.cpp
// The circle graph: a measured circular path against its reference circle,
// the radial deviations magnified, with a scale ruler turned to eight angles,
// concentric division circles and a read-out of the errors.
#include <algorithm>
#include <cmath>
#include <limits>

#include "graph/draw_tools.h"
#include "graph/graph_info.h"

using graph::draw::ClipScope;
using graph::draw::OriginScope;
using graph::draw::PenScope;
using graph::draw::StockScope;

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kMicro = 1e-6;
// Upper limit for the diameter in pixels that DrawCircle hands to the device: a radius of 4095
// gives 8190 and is drawn, 4096 gives 8192 and is left out.
constexpr int kMaxCircleBox = 8191;
constexpr int kRulerTicks = 3;  // 2 x 3 - 1 = 5 ticks
constexpr COLORREF kReferenceColour = 0xFF00FF;

double degrees(double radians) { return radians * 180.0 / kPi; }
double radians(double degrees) { return degrees * kPi / 180.0; }

// v rounded to the nearest of six significant digits.
double six_digits(double v) {
    if (v == 0.0 || !std::isfinite(v)) {
        return v;
    }
    // The power of ten that brings six digits in front of the decimal point. For 0.0123456789 the
    // floor of the logarithm is -2, so m is 1e7, the product 123456.789 rounds to 123457 and the
    // result is 0.0123457. Zero has no finite logarithm and has to be returned before this.
    const double m = std::pow(10.0, 6 - std::floor(std::log10(std::fabs(v))) - 1);
    return std::round(v * m) / m;
}

}  // namespace

// Works in coordinates relative to position. BeginSquareGraph sets m_rcPlot to the plain area,
// which DrawCircle and DrawPolyline depend on; the shifted rectangle is stored at the very end.
// The ruler is built around the centre and the division circles are read off the ruler, so centre,
// SetCircleMemory and DrawConcentricCircles have to keep this order.
void CGraphInfo::DrawCircleGraph(const CRect& rect, const CPoint& position, CDC* dc) {
    OriginScope origin(dc, position);
    const CRect area = SquarePlotArea(rect);
    const bool refit = BeginSquareGraph(dc, area);
    if (refit) {
        MakeCircleMem(kRulerTicks);
    }
    // The automatic centre comes from the first plot alone. If that plot yields none, the previous
    // centre stays in force.
    if (m_stCircleData.m_bAutoCenterPos != 0 && m_GraphData.GetPlotCount() >= 1) {
        tagDPOINT centre{};
        if (m_GraphData.GetAt(0).GetPlotCenterPos(&centre) != 0) {
            m_stCircleData.m_ptCenterPos = centre;
        }
    }
    DrawCircleAxisLabel(dc, area);
    SetCircleMemory(area);
    {
        ClipScope clip(dc, area);
        DrawConcentricCircles(dc);
        // The steps from 45 to 360 degrees give eight evenly spaced directions, each a turned copy
        // of the one ruler held in m_stCircleMem.
        for (int angle = 45; angle <= 360; angle += 45) {
            DrawCircleMem(dc, area, angle);
        }
        DrawCirclePlot(dc, area);
        DrawCircleLabel(dc, area);
    }
    // The overlay is drawn after this function has returned and its origin scope has ended, so it
    // needs the plot area with position added.
    m_rcPlot = graph::draw::moved(area, position);
}

// All three texts lie outside the plot area, so this has to run before the clip scope is opened.
void CGraphInfo::DrawCircleAxisLabel(CDC* dc, const CRect& plot) {
    const CLabel& x = m_AxisX.GetLabel();
    const CSize xs = GetFontSize(dc, x);
    DrawLabel(dc, x, POINT{plot.right - xs.cx, plot.bottom + xs.cy - 10});
    const CLabel& y = m_AxisY.GetLabel();
    const CSize ys = GetFontSize(dc, y);
    DrawLabel(dc, y, POINT{plot.left - 10 - ys.cx, plot.top});
    const CSize ts = GetFontSize(dc, m_Title);
    DrawLabel(dc, m_Title, POINT{plot.left + (plot.Width() - ts.cx) / 2, plot.top - 2 - ts.cy});
}

// Builds the upright ruler in data units. One division l is the scale times the magnification,
// because ErroExpansionCalc stretches the deviations by the same factor. With five ticks m is 3l:
// the axis runs from h - 3l to h + 3l, the ticks sit at h - 2l, h - l, h, h + l and h + 2l, and
// the middle one marks h.
void CGraphInfo::SetCircleMemory(const CRect& /*rect*/) {
    if (m_stCircleMem.MidNum <= 0 || m_stCircleMem.pstMidLine == nullptr) {
        MakeCircleMem(kRulerTicks);
    } else {
        // Keeps the present number of ticks: 5 / 2 + 1 is 3, and 2 x 3 - 1 is 5 again.
        MakeCircleMem(m_stCircleMem.MidNum / 2 + 1);
    }
    const tagDPOINT& c = m_stCircleData.m_ptCenterPos;
    const double l = m_stCircleData.m_dCircleScale * m_stCircleData.m_dMagVal;
    const double h = std::fabs(m_stCircleData.m_dRefRadius - c.y);
    const int k = m_stCircleMem.MidNum;
    const double m = l * ((k + 1) / 2);
    m_stCircleMem.stAxisLine = {c.x, h - m, c.x, h + m};
    m_stCircleMem.stTop = {c.x - l / 1.5, h - m, c.x + l / 1.5, h - m};
    m_stCircleMem.stBottom = {c.x - l / 1.5, h + m, c.x + l / 1.5, h + m};
    for (int i = 0; i < k; ++i) {
        const double y = h - m + (i + 1) * l;
        m_stCircleMem.pstMidLine[i] = {c.x - l / 2, y, c.x + l / 2, y};
    }
}

// The circle is centred on m_ptCenterPos and runs through p. Its radius is measured in pixels
// after both points are converted, so m_rcPlot must already hold the area being drawn.
void CGraphInfo::DrawCircle(CDC* dc, const tagDPOINT& p) const {
    const CPoint centre = TransCoord(m_stCircleData.m_ptCenterPos, m_rcPlot);
    const CPoint through = TransCoord(p, m_rcPlot);
    const double r = std::hypot(static_cast<double>(through.x) - centre.x,
                                static_cast<double>(through.y) - centre.y);
    if (!(2.0 * std::trunc(r) <= kMaxCircleBox)) {
        return;
    }
    const int radius = static_cast<int>(r);
    dc->Ellipse(centre.x - radius, centre.y - radius, centre.x + radius, centre.y + radius);
}

// One circle goes through each end of the ruler's axis and through the ends of each tick. The
// middle one is then drawn a second time in the reference colour, so it has to come last to stay
// visible over the grid colour.
void CGraphInfo::DrawConcentricCircles(CDC* dc) {
    StockScope brush(dc, HOLLOW_BRUSH);
    const tagCIRCLEMEM& mem = m_stCircleMem;
    {
        PenScope pen(dc, PS_SOLID, 1, m_crGrid);
        DrawCircle(dc, tagDPOINT{mem.stAxisLine.x1, mem.stAxisLine.y1});
        DrawCircle(dc, tagDPOINT{mem.stAxisLine.x2, mem.stAxisLine.y2});
        for (int i = 0; i < mem.MidNum; ++i) {
            DrawCircle(dc, tagDPOINT{mem.pstMidLine[i].x1, mem.pstMidLine[i].y1});
        }
    }
    if (mem.MidNum > 0) {
        PenScope pen(dc, PS_SOLID, 1, kReferenceColour);
        const tagLINEDT& middle = mem.pstMidLine[mem.MidNum / 2];
        DrawCircle(dc, tagDPOINT{middle.x1, middle.y1});
    }
}

// Negating both differences turns the direction by 180 degrees before angle is taken off. A point
// straight above the centre therefore stays where it is at 180, and lands straight below it at
// 360. The distance from the centre is kept.
tagDPOINT CGraphInfo::GetNextPos(const tagDPOINT& p, int angle) const {
    const tagDPOINT& c = m_stCircleData.m_ptCenterPos;
    const double dx = p.x - c.x;
    const double dy = p.y - c.y;
    const double t = std::atan2(-dy, -dx) - radians(angle);
    const double d = std::hypot(dx, dy);
    return {c.x + d * std::cos(t), c.y + d * std::sin(t)};
}

// Both ends of a line are turned by the same angle in data units and only then converted to
// pixels, so the ruler keeps its shape. A line that ClipPoint rejects is left out.
void CGraphInfo::DrawCircleMem(CDC* dc, const CRect& rect, int angle) {
    auto draw = [&](const tagLINEDT& line) {
        POINT a = TransCoord(GetNextPos(tagDPOINT{line.x1, line.y1}, angle), rect);
        POINT b = TransCoord(GetNextPos(tagDPOINT{line.x2, line.y2}, angle), rect);
        if (ClipPoint(&a, &b) != 0) {
            graph::draw::segment(dc, a, b);
        }
    };
    draw(m_stCircleMem.stAxisLine);
    draw(m_stCircleMem.stTop);
    draw(m_stCircleMem.stBottom);
    for (int i = 0; i < m_stCircleMem.MidNum; ++i) {
        draw(m_stCircleMem.pstMidLine[i]);
    }
}

// Moves p along its ray from the origin by c: (3, 4) with c = 1 goes from radius 5 to 6 and
// becomes (3.6, 4.8). The origin itself has angle 0 and becomes (c, 0).
void CGraphInfo::CalcCircleRadiusCompensation(const tagDPOINT& p, const double& c,
                                              tagDPOINT& out) const {
    const double r = std::hypot(p.x, p.y);
    const double t = std::atan2(p.y, p.x);
    out = tagDPOINT{(r + c) * std::cos(t), (r + c) * std::sin(t)};
}

CPoint CGraphInfo::ErroExpansionCalc(const tagDPOINT& p, const CRect& rect) const {
    const tagDPOINT& c = m_stCircleData.m_ptCenterPos;
    const double dx = p.x - c.x;
    const double dy = p.y - c.y;
    const double a = std::hypot(dx, dy);
    // The centre itself has no direction to expand in.
    if (a == 0.0) {
        return TransCoord(c, rect);
    }
    const double r = m_stCircleData.m_dRefRadius;
    // Only the deviation from the reference radius is magnified. With r = 0.1, a = 0.10001 and a
    // magnification of 1000, b is 0.11; a point on the reference circle does not move.
    const double b = r + (a - r) * m_stCircleData.m_dMagVal;
    return TransCoord(tagDPOINT{c.x + dx * b / a, c.y + dy * b / a}, rect);
}

double CGraphInfo::MeasuredRadius(int plot) const {
    const auto& radii = m_stCircleData.m_MeasuredRadius;
    return plot >= 0 && plot < radii.GetSize() ? radii[plot] : 0.0;
}

double CGraphInfo::CircleCompensation(int plot) const {
    if (m_stCircleData.m_bRadiusCompensation == 0) {
        return 0.0;
    }
    const auto& radii = m_stCircleData.m_MeasuredRadius;
    if (plot < 0 || plot >= radii.GetSize()) {
        return m_stCircleData.m_dRefRadius;
    }
    return m_stCircleData.m_dRefRadius - radii[plot];
}

void CGraphInfo::DrawCirclePlot(CDC* dc, const CRect& rect) {
    // One buffer serves all plots, so it has to be as long as the longest of them.
    std::vector<POINT> pixels(static_cast<std::size_t>(GetDPointArrayGetMaxSize()));
    StockScope brush(dc, HOLLOW_BRUSH);
    for (int p = 0; p < m_GraphData.GetPlotCount(); ++p) {
        const CPlot& plot = m_GraphData.GetAt(p);
        const int n = static_cast<int>(plot.GetDPointArraySize());
        const double c = CircleCompensation(p);
        for (int i = 0; i < n; ++i) {
            tagDPOINT shifted{};
            CalcCircleRadiusCompensation(plot.m_DPointAry[i], c, shifted);
            pixels[static_cast<std::size_t>(i)] = ErroExpansionCalc(shifted, rect);
        }
        // The final false tells DrawPolyline to put no marker on the last point.
        DrawPolyline(dc, pixels.data(), n, plot.m_bPlotLine != 0 ? 1 : 0, plot.m_iFiguType,
                     plot.m_LogPen, plot.m_stFigureCol, false);
    }
}

// The difference is reference minus measured, positive when the measured circle is the smaller
// one. Both are cut to whole steps of 1e-9 before subtracting, and the result is in steps of 1e-6:
// 0.5 against 0.25 gives 250000. Each output may be null if the caller does not want it.
void CGraphInfo::GetDeltaRadius(double* delta, double* reference, double* measured) const {
    const double r0 = MeasuredRadius(0);
    const double r = m_stCircleData.m_dRefRadius;
    const double d = (std::trunc(-1e6 * 1e3 * r0) - std::trunc(-1e6 * 1e3 * r)) / 1000.0;
    if (delta != nullptr) *delta = six_digits(d);
    if (reference != nullptr) *reference = r;
    if (measured != nullptr) *measured = r0;
}

// Works on the raw points, without compensation or magnification, and in their stored order. The
// quadrant value is the largest radius spread of a run of neighbouring points in one axis window,
// taken when the run gives way to another window. The overall value is the spread of the points
// outside the windows. Both pointers must be valid.
void CGraphInfo::GetCircleError(double* quadrant, double* overall) const {
    *quadrant = 0.0;
    *overall = 0.0;
    if (m_GraphData.GetPlotCount() < 1) {
        return;
    }
    const CPlot& plot = m_GraphData.GetAt(0);
    const double w = m_stCircleData.m_dWindowAngle;
    auto window = [w](double t) {
        if (std::fabs(t) <= w) return 1;
        if (std::fabs(t - 90.0) <= w) return 2;
        // The angles run from -180 to 180, so the window on the negative X axis is split in two.
        // With w = 5, both 178 and -178 fall into it.
        if (std::fabs(t) >= 180.0 - w) return 3;
        if (std::fabs(t + 90.0) <= w) return 4;
        return 0;
    };
    double runMin = 0.0, runMax = 0.0;
    int runWindow = 0;
    double outMin = std::numeric_limits<double>::max();
    double outMax = std::numeric_limits<double>::lowest();
    bool anyOutside = false;
    for (LONG i = 0; i < plot.GetDPointArraySize(); ++i) {
        const tagDPOINT& p = plot.m_DPointAry[i];
        const double radius = std::hypot(p.x, p.y);
        const int win = window(degrees(std::atan2(p.y, p.x)));
        if (win != runWindow) {
            if (runWindow != 0) {
                *quadrant = std::max(*quadrant, runMax - runMin);
            }
            runWindow = win;
            runMin = runMax = radius;
        } else if (win != 0) {
            runMin = std::min(runMin, radius);
            runMax = std::max(runMax, radius);
        }
        if (win == 0) {
            outMin = std::min(outMin, radius);
            outMax = std::max(outMax, radius);
            anyOutside = true;
        }
    }
    // Without a point outside the windows the two limits still hold their starting extremes, and
    // the result has to stay 0.
    if (anyOutside) {
        *overall = outMax - outMin;
    }
}

// Writes five lines, or six with the radius difference, centred on the circle's centre. Nothing is
// written when that centre lies outside the plot area.
void CGraphInfo::DrawCircleLabel(CDC* dc, const CRect& rect) {
    const CPoint centre = TransCoord(m_stCircleData.m_ptCenterPos, rect);
    if (!rect.PtInRect(centre)) {
        return;
    }
    const tagCIRCLE_ES& cd = m_stCircleData;
    const bool showMeasured = cd.m_bShowMeasuredRadius == 1;
    CString unit, feed, radius;
    unit.LoadString(8);
    feed.LoadString(9);
    radius.LoadString(10);

    CStringArray lines;
    CString line;
    line.Format("%.3f %s", cd.m_dCircleScale * 1e6, unit.GetString());
    lines.Add(line);
    line.Format("%s%d", feed.GetString(), graph::truncate_to_int(cd.m_dFeed));
    lines.Add(line);
    const double shown = showMeasured && cd.m_bRadiusCompensation != 0 ? MeasuredRadius(0)
                                                                       : cd.m_dRefRadius;
    // Cuts to three decimals instead of rounding: 0.0123456 becomes 12345 and prints as 12.345.
    line.Format("%s%.3f", radius.GetString(), std::trunc(shown * 1e6) / 1000.0);
    lines.Add(line);
    if (showMeasured) {
        double delta = 0.0;
        GetDeltaRadius(&delta, nullptr, nullptr);
        line.Format("dR.:%.3f um", delta);
        lines.Add(line);
    }
    double quadrant = 0.0, overall = 0.0;
    GetCircleError(&quadrant, &overall);
    line.Format("ACC.:%.2f um", overall / kMicro);
    lines.Add(line);
    line.Format("PRO.:%.2f um", quadrant / kMicro);
    lines.Add(line);

    CLabel label;
    label.Init(90);
    label.SetText(lines[0]);
    const int height = GetFontSize(dc, label).cy;
    // Two and a half line heights centre a block of five lines. At height 12 it spans -30 to +30
    // around the centre; a sixth line extends it downwards to +42.
    int y = centre.y - graph::truncate_to_int(2.5 * height);
    for (INT_PTR i = 0; i < lines.GetSize(); ++i) {
        label.SetText(lines[i]);
        const CSize size = GetFontSize(dc, label);
        DrawLabel(dc, label, POINT{centre.x - size.cx / 2, y});
        y += height;
    }
}
