// graph/graph_info_3d.cpp
// The 3-D graph: curves inside a box with grids on three walls, seen from
// a camera by an orthographic projection.
#include <algorithm>
#include <cmath>
#include <vector>

#include "graph/calc_func.h"
#include "graph/draw_tools.h"
#include "graph/global_info.h"
#include "graph/graph_info.h"

using graph::draw::ClipScope;
using graph::draw::OriginScope;
using graph::draw::PenScope;
using graph::draw::StockScope;

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kProjectionRoom = 1.9;  // the box's diagonal fits the plot area
constexpr int kTickLength = 3;

// a / b, or 0 for an axis without span.
double per_span(double a, double b) { return b != 0.0 ? a / b : 0.0; }

}  // namespace

// Must run again after an axis range changes, because the centre used by the camera and the
// projection is read from these stored edges. Nine of the twelve edges are kept; the three left
// out are those that meet at corner (x0, y0, z1).
void CGraphInfo::Recalc3DAxisPos() {
    const double x0 = m_AxisX.GetMinValue(), x1 = m_AxisX.GetMaxValue();
    const double y0 = m_AxisY.GetMinValue(), y1 = m_AxisY.GetMaxValue();
    const double z0 = m_AxisZ.GetMinValue(), z1 = m_AxisZ.GetMaxValue();
    const tagLINEDT3 lines[9] = {
        {{x0, y0, z0}, {x1, y0, z0}},  // X axis
        {{x0, y0, z0}, {x0, y1, z0}},  // Y axis
        {{x0, y1, z0}, {x0, y1, z1}}, {{x1, y1, z0}, {x1, y1, z1}},
        {{x1, y0, z0}, {x1, y0, z1}}, {{x0, y1, z0}, {x1, y1, z0}},
        {{x0, y1, z1}, {x1, y1, z1}}, {{x1, y0, z0}, {x1, y1, z0}},
        {{x1, y0, z1}, {x1, y1, z1}},
    };
    for (int i = 0; i < 9; ++i) {
        m_st3DBox[i] = lines[i];
    }
    m_AxisX.SetGridArray();
    m_AxisY.SetGridArray();
    m_AxisZ.SetGridArray();
}

void CGraphInfo::Get3DAreaSize(tagDPOINT3* size, tagDPOINT3* center) const {
    const CCalcFunc& calc = graph::calc_func();
    // Seeded from a real corner rather than zero, so a range that excludes zero keeps its true
    // extent: X from 10 to 30 gives size 20 and centre 20.
    tagDPOINT3 lo = m_st3DBox[0].start;
    tagDPOINT3 hi = lo;
    for (const tagLINEDT3& line : m_st3DBox) {
        calc.MinDPoint3(&lo, line.start);
        calc.MinDPoint3(&lo, line.end);
        calc.MaxDPoint3(&hi, line.start);
        calc.MaxDPoint3(&hi, line.end);
    }
    *size = tagDPOINT3{hi.x - lo.x, hi.y - lo.y, hi.z - lo.z};
    *center = tagDPOINT3{lo.x + size->x * 0.5, lo.y + size->y * 0.5, lo.z + size->z * 0.5};
}

// Needs an up-to-date box, since both angles are taken from the box centre. Only the direction
// counts, not the distance: a camera straight above the centre gives elevation 0 and azimuth -90,
// one level with it on the negative Y side gives -90 and 0.
void CGraphInfo::SetCameraPos(const tagDPOINT3& camera) {
    m_CameraPos = camera;
    tagDPOINT3 size{};
    tagDPOINT3 center{};
    Get3DAreaSize(&size, &center);
    const double dx = camera.x - center.x;
    const double dy = camera.y - center.y;
    const double dz = camera.z - center.z;
    m_dAzimuth = -(std::atan2(dy, dx) * 180.0 / kPi) - 90.0;
    m_dElevation = std::atan2(dz, std::sqrt(dx * dx + dy * dy)) * 180.0 / kPi - 90.0;
}

tagDPOINT3 CGraphInfo::Kaiten3DGraph(const tagDPOINT3& p) const {
    tagDPOINT3 size{};
    tagDPOINT3 center{};
    Get3DAreaSize(&size, &center);
    // Dividing by the span puts every axis on the same scale, so the box turns as a cube whatever
    // the units. With X from 0 to 10, a point at 10 becomes (10 - 5) / 10 = 0.5. An axis without
    // span collapses to 0.
    double x = per_span(p.x - center.x, m_AxisX.GetData());
    double y = per_span(p.y - center.y, m_AxisY.GetData());
    double z = per_span(p.z - center.z, m_AxisZ.GetData());
    graph::calc_func().Kaiten(m_dElevation, 0.0, m_dAzimuth, &x, &y, &z);
    return {x, y, z};
}

// Orthographic: the turned z is dropped, so depth does not change size. For a 380 by 380 plot area
// at zoom 1 the factor is 200, and a turned x of 0.5 lands 100 pixels right of the centre.
tagDPOINT CGraphInfo::Project3D(const tagDPOINT3& p, const CRect& plot) const {
    const tagDPOINT3 turned = Kaiten3DGraph(p);
    const double s = m_stMag.m_i3DZoom *
                     std::min(plot.Width() / kProjectionRoom, plot.Height() / kProjectionRoom);
    const CPoint centre = plot.CenterPoint();
    // The pan is in pixels and added after scaling, so it does not grow with the zoom.
    const double ox = centre.x + m_iPanX;
    const double oy = centre.y + m_iPanY;
    // Y is subtracted because pixel rows count downwards.
    return {ox + s * turned.x, oy - s * turned.y};
}

void CGraphInfo::GetProjectScale(const CRect& rect, tagDPOINT* scale,
                                 const tagDPOINT3& /*center*/) const {
    // Starting from zero is sound here because the turned box lies around the origin. The result
    // is the pixels per turned unit at which the box would just fill rect, or 0 in a direction
    // where it has no extent.
    double lo[2] = {0.0, 0.0};
    double hi[2] = {0.0, 0.0};
    for (const tagLINEDT3& line : m_st3DBox) {
        for (const tagDPOINT3& corner : {line.start, line.end}) {
            const tagDPOINT3 t = Kaiten3DGraph(corner);
            lo[0] = std::min(lo[0], t.x);
            lo[1] = std::min(lo[1], t.y);
            hi[0] = std::max(hi[0], t.x);
            hi[1] = std::max(hi[1], t.y);
        }
    }
    *scale = tagDPOINT{per_span(rect.Width(), hi[0] - lo[0]), per_span(rect.Height(), hi[1] - lo[1])};
}

void CGraphInfo::ClipLine(CDC* dc, const tagLINEDT& line) const {
    const auto a = graph::draw::pixel_of(line.x1, line.y1);
    const auto b = graph::draw::pixel_of(line.x2, line.y2);
    // A line with an end that has no pixel is dropped whole, not shortened.
    if (!a || !b) {
        return;
    }
    POINT ca = *a;
    POINT cb = *b;
    if (ClipPoint(&ca, &cb) != 0) {
        graph::draw::segment(dc, ca, cb);
    }
}

// Until the last statement m_rcPlot holds the area in region coordinates, which every projection
// below relies on while the DC origin is shifted.
void CGraphInfo::Draw3DGraph(const CRect& rect, const CPoint& position, CDC* dc) {
    OriginScope origin(dc, position);
    const CRect area = SquarePlotArea(rect);
    const bool refit = BeginSquareGraph(dc, area);
    if (refit) {
        SetCircleData(m_stCircleKeep);
        m_stMag.m_i3DZoom = m_stMagKeep.m_i3DZoom;
        m_CameraPos = m_CameraKeep;
        // The box has to be rebuilt before the camera is set, because the angles are measured from
        // its centre.
        Recalc3DAxisPos();
        SetCameraPos(m_CameraPos);
        m_iPanX = 0;
        m_iPanY = 0;
    }
    const CSize ts = GetFontSize(dc, m_Title);
    // Drawn before the clip is set, as the title sits above the plot area and would otherwise be
    // cut off.
    DrawLabel(dc, m_Title, POINT{area.left + (area.Width() - ts.cx) / 2, area.top - 2 - ts.cy});
    {
        ClipScope clip(dc, area);
        // Grids come first, then the box edges and last the curves, so that later lines lie over
        // earlier ones.
        DrawGrid3DX(dc);
        DrawGrid3DY(dc);
        DrawGrid3DZ(dc);
        StockScope pen(dc, BLACK_PEN);
        StockScope brush(dc, HOLLOW_BRUSH);
        for (const tagLINEDT3& line : m_st3DBox) {
            DrawAxis3D(dc, line);
        }
        DrawPlot3D(dc);
    }
    // From here on the stored area includes the region's position; doing this earlier would shift
    // everything projected above.
    m_rcPlot = graph::draw::moved(area, position);
}

// Draws with whatever pen is selected in the DC, so the caller chooses the colour.
void CGraphInfo::DrawAxis3D(CDC* dc, const tagLINEDT3& line) {
    const tagDPOINT a = Project3D(line.start, m_rcPlot);
    const tagDPOINT b = Project3D(line.end, m_rcPlot);
    ClipLine(dc, tagLINEDT{a.x, a.y, b.x, b.y});
}

void CGraphInfo::DrawGrid3DX(CDC* dc) { DrawGrid3D(dc, AxisStyle::X); }
void CGraphInfo::DrawGrid3DY(CDC* dc) { DrawGrid3D(dc, AxisStyle::Y); }
void CGraphInfo::DrawGrid3DZ(CDC* dc) { DrawGrid3D(dc, AxisStyle::Z); }

// Labels and ticks are placed first, then the grid lines. Both the label and the grid array of the
// axis are regenerated on each call, so drawing changes the axis.
void CGraphInfo::DrawGrid3D(CDC* dc, AxisStyle::Dim dim) {
    const double x0 = m_AxisX.GetMinValue(), x1 = m_AxisX.GetMaxValue();
    const double y0 = m_AxisY.GetMinValue(), y1 = m_AxisY.GetMaxValue();
    const double z0 = m_AxisZ.GetMinValue(), z1 = m_AxisZ.GetMaxValue();
    CAxisInfo& axis = dim == AxisStyle::X ? m_AxisX : dim == AxisStyle::Y ? m_AxisY : m_AxisZ;
    // The point of value v on the axis line, the tick direction, the label
    // and title alignments and the title's place outside the box.
    auto on_axis = [&](double v) -> tagDPOINT3 {
        if (dim == AxisStyle::X) return {v, y0, z0};
        if (dim == AxisStyle::Y) return {x0, v, z0};
        return {x0, y1, v};
    };
    // Tick offsets are in pixels on the screen, so ticks keep their length and direction however
    // the box is turned or zoomed.
    const POINT tick = dim == AxisStyle::X   ? POINT{kTickLength, kTickLength}
                       : dim == AxisStyle::Y ? POINT{-kTickLength, kTickLength}
                                             : POINT{-kTickLength, 0};
    const UINT labelAlign = dim == AxisStyle::X   ? (TA_LEFT | TA_TOP)
                            : dim == AxisStyle::Y ? TA_RIGHT
                                                  : (TA_RIGHT | TA_BOTTOM);
    // Title offsets are fractions of the axis ranges and so scale with the box. With all ranges 0
    // to 10, the X title is at (5, -2, 0) and the Z title at (0, 10, 11).
    const tagDPOINT3 title = dim == AxisStyle::X   ? tagDPOINT3{(x0 + x1) / 2, y0 - (y1 - y0) / 5, z0}
                             : dim == AxisStyle::Y ? tagDPOINT3{x0 - (x1 - x0) / 5, (y0 + y1) / 2, z0}
                                                   : tagDPOINT3{x0, y1, z1 + (z1 - z0) / 10};
    const UINT titleAlign = dim == AxisStyle::Z ? TA_CENTER : (TA_LEFT | TA_TOP);

    axis.SetLabelArray();
    if (axis.GetExponent() != 0) {
        axis.LabelCheck();
    }
    const double start = axis.GetMinValue();
    // A span of 10 with a label number of 5 gives steps of 2. A label number of 0 gives step 0,
    // which puts all labels at the start of the axis.
    const double step = per_span(std::fabs(axis.GetData()), axis.GetLabelNum());
    const UINT oldAlign = dc->GetTextAlign();
    dc->SetTextAlign(labelAlign);
    for (int i = 0; i < axis.GetLabelArraySize(); ++i) {
        const tagDPOINT p = Project3D(on_axis(start + i * step), m_rcPlot);
        const tagDPOINT end{p.x + tick.x, p.y + tick.y};
        ClipLine(dc, tagLINEDT{p.x, p.y, end.x, end.y});
        if (const auto at = graph::draw::pixel_of(end.x, end.y)) {
            DrawLabel(dc, axis.GetLabelArrayAt(i), *at);
        }
    }
    dc->SetTextAlign(titleAlign);
    const tagDPOINT t = Project3D(title, m_rcPlot);
    if (const auto at = graph::draw::pixel_of(t.x, t.y)) {
        DrawLabel(dc, axis.GetLabel(), *at);
    }
    // The alignment belongs to the DC, so it is put back for the text drawn after this axis.
    dc->SetTextAlign(oldAlign);

    axis.SetGridArray();
    for (int i = 0; i < axis.GetGridArraySize(); ++i) {
        const CGridPoint grid = axis.GetGridArrayAt(i);
        const double g = grid.GetPos();
        // Each grid line is a path of two segments bending where two walls meet. X lines cross the
        // floor z0 and climb wall y1, Y lines cross the floor and climb wall x1, and Z lines run
        // along walls y1 and x1.
        tagDPOINT3 wall[3];
        if (dim == AxisStyle::X) {
            wall[0] = {g, y0, z0}; wall[1] = {g, y1, z0}; wall[2] = {g, y1, z1};
        } else if (dim == AxisStyle::Y) {
            wall[0] = {x0, g, z0}; wall[1] = {x1, g, z0}; wall[2] = {x1, g, z1};
        } else {
            wall[0] = {x0, y1, g}; wall[1] = {x1, y1, g}; wall[2] = {x1, y0, g};
        }
        LOGPEN pen = grid.GetLogPen();
        // The region's grid colour replaces the grid point's own; its line style and width are
        // kept.
        pen.lopnColor = m_crGrid;
        PenScope selected(dc, pen);
        const tagDPOINT a = Project3D(wall[0], m_rcPlot);
        const tagDPOINT b = Project3D(wall[1], m_rcPlot);
        const tagDPOINT c = Project3D(wall[2], m_rcPlot);
        ClipLine(dc, tagLINEDT{a.x, a.y, b.x, b.y});
        ClipLine(dc, tagLINEDT{b.x, b.y, c.x, c.y});
    }
}

void CGraphInfo::DrawPlot3D(CDC* dc) {
    StockScope brush(dc, HOLLOW_BRUSH);
    // One buffer serves all plots, so its size must be no less than the point count of the
    // largest; the writes below are not bounds checked.
    std::vector<POINT> pixels(static_cast<std::size_t>(GetD3PointArrayGetMaxSize()));
    for (int p = 0; p < m_GraphData.GetPlotCount(); ++p) {
        const CPlot& plot = m_GraphData.GetAt(p);
        const int n = static_cast<int>(plot.m_D3PointAry.GetSize());
        for (int i = 0; i < n; ++i) {
            const tagDPOINT q = Project3D(plot.m_D3PointAry[i], m_rcPlot);
            // A point without a pixel keeps its slot as kNoPixel, so the buffer still matches the
            // plot's points one to one.
            pixels[static_cast<std::size_t>(i)] = graph::draw::pixel_of(q.x, q.y).value_or(graph::draw::kNoPixel);
        }
        DrawPolyline(dc, pixels.data(), n, plot.m_bPlotLine != 0 ? 1 : 0, plot.m_iFiguType,
                     plot.m_LogPen, plot.m_stFigureCol, false);
    }
}
