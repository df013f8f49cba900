// graph/graph_info_draw.cpp
// Drawing of a region: the choice of target, the layout of standard and
// logarithmic graphs (grids, tick labels, frame, titles, curves, markers)
// and the annotation overlay.
#include <algorithm>
#include <cmath>
#include <vector>

#include "graph/draw_tools.h"
#include "graph/drawing_lock.h"
#include "graph/graph_info.h"
#include "graph/text_metrics.h"

using graph::draw::ClipScope;
using graph::draw::FontScope;
using graph::draw::OriginScope;
using graph::draw::PenScope;
using graph::draw::StockScope;

namespace {

constexpr int kMinRegionSide = 60;   // regions of at most this many pixels stay white
constexpr int kRightMargin = 30;
constexpr int kFramePenWidth = 2;
constexpr COLORREF kBlack = 0x000000;

using graph::draw::kNoPixel;

// A point counts as missing when both coordinates match kNoPixel; one matching coordinate alone is
// still a real pixel.
bool has_pixel(const POINT& p) { return p.x != kNoPixel.x || p.y != kNoPixel.y; }
bool same(const POINT& a, const POINT& b) { return a.x == b.x && a.y == b.y; }

// A size in screen pixels as the device draws it: times the host's draw
// scale while printing, unchanged on the screen (scale 1).
LONG scaled_by_draw_scale(int pixels) {
    const double scale = graph::host_services().GetDrawScale();
    // The result never falls below the size asked for: 3 pixels at scale 4.5 give 13, and at scale
    // 0.5 they stay 3.
    return std::max<LONG>(pixels, graph::truncate_to_int(pixels * scale));
}

// Turns an empty result into the marker kNoPixel, so that a plain POINT array can keep one entry
// for each data point.
POINT pixel_or_none(double x, double y) {
    const auto p = graph::draw::pixel_of(x, y);
    return p ? *p : kNoPixel;
}

}  // namespace

namespace graph::draw {

// Without a device context the shared text metrics do the measuring. With one, the font has to be
// selected first, because the context measures with its current font.
CSize text_size(CDC* dc, const LOGFONT& font, const CString& text) {
    if (dc == nullptr) {
        return text_metrics().GetTextExtent(font, text.view());
    }
    FontScope selected(dc, font);
    return dc->GetTextExtent(text);
}

}  // namespace graph::draw

// Picks one target in fixed order: the print context, then the image context, then the view's
// bitmap through a temporary memory context. Only the bitmap is whitened here before drawing. The
// closing InvalidateWindow is reached for each of the three, but not after an early return.
void CGraphInfo::OnDraw(const int& index) {
    // The view state and the bitmap are the host's, which another thread
    // may change meanwhile.
    graph::DrawingLock lock;
    CGlobalInfo& info = graph::global_info();
    if (IsDraw() == 0 || info.m_pGraphWnd == nullptr) {
        return;
    }
    CPoint position;
    CRect rect = graph::draw::region_rect(m_iRgnNo, &position);
    graph::HostServices& host = graph::host_services();
    if (info.m_pPrintDC != nullptr) {
        // Printing takes only the left and top edges from the graph area; right and bottom remain
        // those of the region.
        rect.left = info.m_rcGraphArea.left;
        rect.top = info.m_rcGraphArea.top;
        DrawRegion(rect, position, info.m_pPrintDC, index);
    } else if (info.m_pImageDC != nullptr) {
        DrawRegion(rect, position, info.m_pImageDC, index);
    } else {
        // Without the view's bitmap there is nothing to draw into.
        if (info.m_pGraphBmp == nullptr || info.m_pGraphBmp->GetSafeHandle() == nullptr) {
            return;
        }
        CDC* window = host.GetDC(info.m_pGraphWnd);
        CDC memory;
        memory.CreateCompatibleDC(window);
        CBitmap* old = memory.SelectObject(info.m_pGraphBmp);
        // DrawRegion receives rect and position apart and shifts the origin itself. The fill
        // happens before that shift, so position has to be added here.
        const CRect fill = graph::draw::moved(rect, position);
        memory.PatBlt(fill.left, fill.top, fill.Width(), fill.Height(), WHITENESS);
        DrawRegion(rect, position, &memory, index);
        // The bitmap belongs to the host and outlives this function, so it is taken out of the
        // memory context before the context is deleted.
        if (old != nullptr) {
            memory.SelectObject(old);
        }
        memory.DeleteDC();
        if (window != nullptr) {
            host.ReleaseDC(info.m_pGraphWnd, window);
        }
    }
    host.InvalidateWindow(info.m_pGraphWnd);
}

// A region without a plot, one that is too small or one of an unknown type returns before
// DrawOverlay, so its overlay flags stay set for a later draw.
void CGraphInfo::DrawRegion(const CRect& rect, const CPoint& position, CDC* dc, int index) {
    if (m_GraphData.IsPlot() == 0 || rect.Width() <= kMinRegionSide ||
        rect.Height() <= kMinRegionSide) {
        return;
    }
    switch (m_iGraphType) {
        case graph::kGraphStandard:
            if (graph::host_services().IsXYMode()) {
                DrawStdGraph(rect, position, dc);
            } else {
                DrawStdGraphTimeMode(rect, position, dc, index);
            }
            break;
        case graph::kGraphLog:
            DrawLogGraph(rect, position, dc);
            break;
        case graph::kGraphCircle:
            DrawCircleGraph(rect, position, dc);
            break;
        case graph::kGraph3D:
            Draw3DGraph(rect, position, dc);
            break;
        default:
            return;
    }
    // Comes after the graph because the overlay positions itself by m_rcPlot, which DrawXYGraph
    // and DrawCircleGraph leave shifted by position.
    DrawOverlay(dc);
}

// Returns 0 after whitening the region and 1 when there was nothing to clear or no context to
// clear it with. It paints on the print context or straight on the window; the view's bitmap keeps
// its content.
int CGraphInfo::ClearGraph() const {
    graph::DrawingLock lock;
    const CGlobalInfo& info = graph::global_info();
    if (info.m_pGraphWnd == nullptr || IsDraw() == 0) {
        return 1;
    }
    CPoint position;
    const CRect r = graph::draw::moved(graph::draw::region_rect(m_iRgnNo, &position), position);
    if (info.m_pPrintDC != nullptr) {
        info.m_pPrintDC->PatBlt(r.left, r.top, r.Width(), r.Height(), WHITENESS);
        return 0;
    }
    graph::HostServices& host = graph::host_services();
    CDC* dc = host.GetDC(info.m_pGraphWnd);
    if (dc == nullptr) {
        return 1;
    }
    dc->PatBlt(r.left, r.top, r.Width(), r.Height(), WHITENESS);
    host.ReleaseDC(info.m_pGraphWnd, dc);
    return 0;
}

// ---- layout ----

CRect CGraphInfo::StdPlotArea(const CRect& rect, const CSize& labels, int rightMargin) const {
    // Leaves room for the widest tick label on the left, one text line above and two below. A
    // region of 400 x 300 at the origin with labels of 40 x 12 and a margin of 30 gives left 50,
    // top 20, right 370 and bottom 266.
    return {rect.left + labels.cx + 10, rect.top + labels.cy + 8, rect.right - rightMargin,
            rect.bottom - 2 * labels.cy - 10};
}

// A centred square with 80 per cent of the shorter side: 400 x 300 gives a side of 240 with its
// corner at (80, 30).
CRect CGraphInfo::SquarePlotArea(const CRect& rect) {
    const int side = graph::truncate_to_int(0.8 * std::min(rect.Width(), rect.Height()));
    const int left = rect.left + (rect.Width() - side) / 2;
    const int top = rect.top + (rect.Height() - side) / 2;
    return {left, top, left + side, top + side};
}

// Keeps the overlay rectangle in step with the plot area. A reset or refit starts it anew at the
// origin. Otherwise its right and bottom edges grow by the ratio of the new area to the old one:
// 400 becomes 800 when the plot goes from 320 to 640 wide. The old m_rcPlot is needed for that, so
// it is replaced last.
void CGraphInfo::TakePlotArea(const CRect& area) {
    if (m_bOverlayReset != 0 || m_bOverlayRefit != 0) {
        m_rcOverlay = graph::draw::moved_to_origin(area);
    } else if (!m_rcPlot.IsRectEmpty()) {
        // The product is formed in 64 bits because two large pixel values multiplied could
        // overflow a LONG.
        m_rcOverlay.right = static_cast<LONG>(static_cast<long long>(m_rcOverlay.right) *
                                              area.Width() / m_rcPlot.Width());
        m_rcOverlay.bottom = static_cast<LONG>(static_cast<long long>(m_rcOverlay.bottom) *
                                               area.Height() / m_rcPlot.Height());
    }
    m_rcPlot = area;
}

// Shared start of the square graphs. The result tells the caller whether the overlay is being
// reset or refitted, in which case DrawCircleGraph also rebuilds its ruler. The kept circle area
// is filled in only while it is empty, so later draws do not change it.
bool CGraphInfo::BeginSquareGraph(CDC* dc, const CRect& area) {
    const bool refit = m_bOverlayReset != 0 || m_bOverlayRefit != 0;
    TakePlotArea(area);
    DrawGridFrame(dc);
    if (CRect(m_stCircleKeep.m_rcArea).IsRectEmpty()) {
        m_stCircleKeep.m_rcArea = graph::draw::moved_to_origin(area);
    }
    return refit;
}

void CGraphInfo::DrawStdGraph(const CRect& rect, const CPoint& position, CDC* dc) {
    DrawXYGraph(rect, position, dc, false);
}

void CGraphInfo::DrawLogGraph(const CRect& rect, const CPoint& position, CDC* dc) {
    DrawXYGraph(rect, position, dc, true);
}

// Sets up the labels, derives the plot area from their size, then the scales, and draws grid and
// curves inside the clip and texts outside it. Until the last line m_rcPlot is relative to
// position, as the helpers expect. An empty area returns early and leaves m_rcPlot untouched.
void CGraphInfo::DrawXYGraph(const CRect& rect, const CPoint& position, CDC* dc,
                             bool logarithmic) {
    OriginScope origin(dc, position);
    // The tick labels have to be set before they are measured, since their largest size decides
    // the margins of the plot area.
    SetLabelArray();
    const CSize labels = GetWholeMaxLabelSize(dc);
    const CRect area = StdPlotArea(rect, labels, kRightMargin);
    if (area.IsRectEmpty()) {
        return;
    }
    TakePlotArea(area);

    const double xMin = m_AxisX.GetMinValue();
    const double xMax = m_AxisX.GetMaxValue();
    std::optional<double> xScale;
    if (!logarithmic) {
        xScale = graph::draw::scale_of(area.Width(), xMax - xMin);
    } else if (xMin > 0.0 && xMax > 0.0) {
        xScale = graph::draw::scale_of(area.Width(), std::log10(xMax) - std::log10(xMin));
    }
    const auto yScale = graph::draw::scale_of(area.Height(), m_AxisY.GetData());
    // A degenerate range leaves the region with its frame alone.
    if (xScale && yScale) {
        {
            ClipScope clip(dc, area);
            if (logarithmic) {
                DrawLogGrid(dc, *xScale);
            } else {
                DrawStdGrid(dc, m_AxisX, *xScale, true);
            }
            DrawStdGrid(dc, m_AxisY, *yScale, false);
            DrawPlot(dc, *xScale, *yScale, logarithmic);
        }
        // The tick labels lie outside the plot area, so they wait until the clip scope has closed.
        if (logarithmic) {
            DrawLogLabelArray(dc, *xScale, labels);
        } else {
            DrawStdLabelArray(dc, m_AxisX, *xScale, false);
        }
        DrawStdLabelArray(dc, m_AxisY, *yScale, true);
    }
    // Drawn after the curves, so that the frame covers line ends that touch the border.
    DrawGridFrame(dc);
    if (xScale && yScale) {
        DrawTitle(dc, rect, graph::draw::is_printing() ? -5 : 1, false);
        DrawAxisLabel(dc, rect);
    }
    // From here on the rectangle includes position, for the overlay and for the size comparison in
    // the next TakePlotArea.
    m_rcPlot = graph::draw::moved(area, position);
}

// ---- grids and frame ----

void CGraphInfo::DrawStdGrid(CDC* dc, CAxisInfo& axis, double scale, bool vertical) {
    axis.SetGridArray();
    PenScope pen(dc, PS_SOLID, 1, m_crGrid);
    const CRect& r = m_rcPlot;
    for (int i = 0; i < axis.GetGridArraySize(); ++i) {
        const double g = axis.GetGridArrayAt(i).m_dPos;
        if (vertical) {
            // X positions count from the left edge and the axis minimum; a grid line without a
            // pixel is skipped.
            const auto x = graph::draw::pixel_of(r.left + (g - axis.GetMinValue()) * scale, 0.0);
            if (x) graph::draw::segment(dc, POINT{x->x, r.top}, POINT{x->x, r.bottom});
        } else {
            // Pixel rows grow downwards, so Y is counted from the axis maximum at the top: with
            // maximum 10, value 8, scale 20 and top 30 the line is at row 70.
            const auto y = graph::draw::pixel_of(0.0, r.top + (axis.GetMaxValue() - g) * scale);
            if (y) graph::draw::segment(dc, POINT{r.left, y->y}, POINT{r.right, y->y});
        }
    }
}

// The minimum must be above zero, which DrawXYGraph has checked by the time it has a scale. Scale
// is pixels per decade: with minimum 1 and 80 pixels per decade, the line for 100 is 160 pixels
// from the left edge.
void CGraphInfo::DrawLogGrid(CDC* dc, double scale) {
    m_AxisX.SetLogGridArray();
    PenScope pen(dc, PS_SOLID, 1, m_crGrid);
    const CRect& r = m_rcPlot;
    const double logMin = std::log10(m_AxisX.GetMinValue());
    for (int i = 0; i < m_AxisX.GetGridArraySize(); ++i) {
        const double g = m_AxisX.GetGridArrayAt(i).m_dPos;
        const auto x = graph::draw::pixel_of(r.left + (std::log10(g) - logMin) * scale, 0.0);
        if (x) graph::draw::segment(dc, POINT{x->x, r.top}, POINT{x->x, r.bottom});
    }
}

void CGraphInfo::DrawGridFrame(CDC* dc) const {
    PenScope pen(dc, PS_SOLID, kFramePenWidth, kBlack);
    // The hollow brush keeps Rectangle from painting over the grid and curves already inside the
    // frame.
    StockScope brush(dc, HOLLOW_BRUSH);
    dc->Rectangle(&m_rcPlot);
}

// ---- curves and markers ----

void CGraphInfo::DrawPlot(CDC* dc, double xScale, double yScale, bool logarithmic) {
    StockScope brush(dc, HOLLOW_BRUSH);
    const CRect& r = m_rcPlot;
    // In logarithmic mode the minimum is held as its logarithm, in the same unit as x in the loop
    // below.
    const double xMin = logarithmic ? std::log10(m_AxisX.GetMinValue()) : m_AxisX.GetMinValue();
    const double yMax = m_AxisY.GetMaxValue();
    std::vector<POINT> pixels(static_cast<std::size_t>(GetDPointArrayGetMaxSize()));
    for (int p = 0; p < m_GraphData.GetPlotCount(); ++p) {
        const CPlot& plot = m_GraphData.GetAt(p);
        const int n = static_cast<int>(plot.GetDPointArraySize());
        const tagDPOINT* points = plot.m_DPointAry.GetData();
        for (int i = 0; i < n; ++i) {
            const double x = logarithmic ? std::log10(points[i].x) : points[i].x;
            // A point without a pixel still takes its place in the array, so DrawPolyline breaks
            // the curve there and does not join its neighbours.
            pixels[static_cast<std::size_t>(i)] =
                pixel_or_none(r.left + (x - xMin) * xScale, r.top + (yMax - points[i].y) * yScale);
        }
        DrawPolyline(dc, pixels.data(), n, plot.m_bPlotLine != 0 ? 1 : 0, plot.m_iFiguType,
                     plot.m_LogPen, plot.m_stFigureCol, true);
    }
}

// Walks the points pair by pair, collecting connected segments in run and sending them out
// whenever the curve breaks, leaves the plot area or ends. Markers follow in a second pass and so
// lie on top of the line. Points and m_rcPlot must use the same origin.
void CGraphInfo::DrawPolyline(CDC* dc, const POINT* points, int count, int lines, int figure,
                              const LOGPEN& pen, COLORREF figureColour, bool lastMarker) const {
    if (lines != 0 && count >= 2) {
        PenScope selected(dc, pen);
        // Segments that continue one another go out as one polyline.
        std::vector<POINT> run;
        // Empties the run in either case; a single collected point makes no line and is dropped.
        auto flush = [&] {
            if (run.size() >= 2) {
                dc->Polyline(run.data(), static_cast<int>(run.size()));
            }
            run.clear();
        };
        const CRect& r = m_rcPlot;
        // All four edges count as inside here, while PtInRect in the marker pass leaves out the
        // right and bottom edges. A line can therefore reach a border pixel that gets no marker.
        auto inside = [&r](const POINT& p) {
            return has_pixel(p) && p.x >= r.left && p.x <= r.right && p.y >= r.top && p.y <= r.bottom;
        };
        for (int i = 0; i + 1 < count; ++i) {
            const POINT a = points[i];
            const POINT b = points[i + 1];
            // Most segments lie inside the plot area: no clipping for them,
            // and the points after b that stay inside continue the run.
            if (inside(a) && inside(b)) {
                // The run can go on only if it ends exactly at a; otherwise it is sent out and a
                // new one starts.
                if (run.empty() || !same(run.back(), a)) {
                    flush();
                    run.push_back(a);
                }
                int last = i + 1;
                while (last + 1 < count && inside(points[last + 1])) {
                    ++last;
                }
                run.insert(run.end(), points + i + 1, points + last + 1);
                // With points 0 to 4 inside and 5 outside, the run takes 0 to 4 and i becomes 3.
                // The loop's increment makes it 4, so the segment from 4 to 5 goes through the
                // clipping below.
                i = last - 1;  // the segment from `last` on comes next
                continue;
            }
            // ClipPoint changes its arguments, so it gets copies. Comparing them with a and b
            // afterwards shows which end was cut.
            POINT ca = a;
            POINT cb = b;
            // The missing-pixel test has to come first, or kNoPixel would be clipped as if it were
            // a real position.
            if (!has_pixel(a) || !has_pixel(b) || ClipPoint(&ca, &cb) == 0) {
                flush();
                continue;
            }
            if (run.empty() || !same(ca, a) || !same(run.back(), a)) {
                flush();
                run.push_back(ca);
            }
            run.push_back(cb);
            // A cut end means that the curve leaves the plot area here, so the next segment must
            // not be joined to it.
            if (!same(cb, b)) {
                flush();
            }
        }
        flush();
    }
    if (figure != graph::kFigureNone) {
        // Markers grow with the draw scale, as fonts and lines do, so a page
        // printed at the printer's resolution shows them at their screen size.
        PenScope selected(dc, PS_SOLID, scaled_by_draw_scale(1), figureColour);
        // Without the last marker one point fewer is visited; for an empty array the bound is -1
        // and the loop does not run.
        const int marked = lastMarker ? count : count - 1;
        for (int i = 0; i < marked; ++i) {
            if (has_pixel(points[i]) && m_rcPlot.PtInRect(points[i])) {
                DrawFig(dc, figure, points[i], figureColour);
            }
        }
    }
}

// The outlines are drawn with whatever pen is selected, which DrawPolyline sets to the figure
// colour beforehand. The colour argument itself serves only the filled square. An unknown type
// draws nothing.
void CGraphInfo::DrawFig(CDC* dc, int type, const POINT& p, COLORREF colour) {
    const LONG x = p.x;
    const LONG y = p.y;
    // The shapes' sizes in screen pixels, times the draw scale.
    const LONG two = scaled_by_draw_scale(2);
    const LONG three = scaled_by_draw_scale(3);
    const LONG four = scaled_by_draw_scale(4);
    switch (type) {
        case graph::kFigureFilledSquare: {
            CBrush brush(colour);
            const CRect r(x - two, y - two, x + two, y + two);
            dc->FillRect(&r, &brush);
            break;
        }
        case graph::kFigureCircle: {
            StockScope hollow(dc, HOLLOW_BRUSH);
            dc->Ellipse(x - three, y - three, x + three, y + three);
            break;
        }
        case graph::kFigureCross:
            graph::draw::segment(dc, POINT{x - three, y - three}, POINT{x + four, y + four});
            graph::draw::segment(dc, POINT{x + three, y - three}, POINT{x - four, y + four});
            break;
        case graph::kFigureTriangle:
            dc->MoveTo(x, y - two);
            dc->LineTo(x - two, y + two);
            dc->LineTo(x + two, y + two);
            // Returns to the apex to close the outline.
            dc->LineTo(x, y - two);
            break;
        case graph::kFigureSquare: {
            StockScope hollow(dc, HOLLOW_BRUSH);
            dc->Rectangle(x - three, y - three, x + three, y + three);
            break;
        }
        default:
            break;
    }
}

// ---- tick labels and titles ----

namespace {

// Where a tick label goes: Y labels right-aligned gap pixels left of the
// plot area and centred on their value, X labels centred on their value half
// a label height below it. Nothing for a label that falls outside its range.
std::optional<POINT> tick_label_point(const CRect& r, double offset, double scale,
                                      const CSize& size, bool yAxis, int gap) {
    if (yAxis) {
        // With bottom 266, offset 5, scale 20 and a label 12 high, the value lies at row 166 and
        // the label's top at 160.
        const double y = std::floor(r.bottom - offset * scale + 0.5) - size.cy / 2;
        // Tested while y is still a double, so a value too large for a LONG is never converted.
        // The negated form also rejects a position that is not a number.
        if (!(y >= r.top - size.cy / 2 && y <= r.bottom)) {
            return std::nullopt;
        }
        return POINT{r.left - gap - size.cx, static_cast<LONG>(y)};
    }
    const double x = std::trunc(r.left + offset * scale) - size.cx / 2;
    if (!(x >= r.left - size.cx / 2 && x <= r.right)) {
        return std::nullopt;
    }
    return POINT{static_cast<LONG>(x), r.bottom + size.cy / 2};
}

int label_gap() { return graph::draw::is_printing() ? 20 : 10; }

}  // namespace

void CGraphInfo::DrawStdLabelArray(CDC* dc, const CAxisInfo& axis, double scale, bool yAxis) {
    for (int i = 0; i < axis.GetLabelArraySize(); ++i) {
        const CLabel label = axis.GetLabelArrayAt(i);
        const auto at = tick_label_point(m_rcPlot, label.GetPos() - axis.GetMinValue(), scale,
                                         GetFontSize(dc, label), yAxis, label_gap());
        if (at) DrawLabel(dc, label, *at);
    }
}

void CGraphInfo::DrawStdLabelArrayTimeMode(CDC* dc, const CAxisInfo& axis, double scale,
                                           bool yAxis) {
    for (int i = 0; i < axis.GetLabelArraySize(); ++i) {
        const CLabel label = axis.GetLabelArrayAt(i);
        const auto at = tick_label_point(m_rcPlot, label.GetPos() - axis.GetMinValue(), scale,
                                         GetFontSize(dc, label), yAxis, label_gap());
        // Y labels pass flag 1 and take the selected wave's colour, while X labels keep their own.
        if (at) DrawLabelTimeMode(dc, label, *at, yAxis ? 1 : 0);
    }
}

void CGraphInfo::DrawLogLabelArray(CDC* dc, double scale, const CSize& labels) {
    const CRect& r = m_rcPlot;
    const double logMin = std::log10(m_AxisX.GetMinValue());
    // Every label shares this row because it comes from the largest label size and not from each
    // label's own. At height 14 it is 24 / 3 + 24 / 25, which is 8 pixels below the plot area.
    const LONG y = r.bottom + (labels.cy + 10) / 3 + (labels.cy + 10) / 25;
    for (int i = 0; i < m_AxisX.GetLabelArraySize(); ++i) {
        const CLabel label = m_AxisX.GetLabelArrayAt(i);
        const CSize size = GetFontSize(dc, label);
        const double x = std::trunc(r.left + (std::log10(label.GetPos()) - logMin) * scale) -
                         size.cx / 2;
        // A label at zero or below has no finite logarithm; it fails this test and is skipped
        // before the conversion to LONG.
        if (x >= r.left - size.cx / 2 && x <= r.right) {
            DrawLabel(dc, label, POINT{static_cast<LONG>(x), y});
        }
    }
}

// Restores the text colour and background mode afterwards, so a caller may draw labels between its
// own texts. The transparent mode leaves what lies behind the letters visible.
void CGraphInfo::DrawLabel(CDC* dc, const CLabel& label, const POINT& at) const {
    FontScope font(dc, graph::draw::label_font(label));
    const int oldMode = dc->SetBkMode(TRANSPARENT);
    const COLORREF oldColour = dc->SetTextColor(label.GetColor());
    dc->TextOut(at.x, at.y, label.GetText());
    dc->SetTextColor(oldColour);
    dc->SetBkMode(oldMode);
}

// Falls back to black when the host reports no selected wave or when that wave has no plot in this
// graph.
COLORREF CGraphInfo::SelectedWaveColour() const {
    int wave = -1;
    if (graph::host_services().GetActivePageSelectedWaveNo(wave) &&
        m_GraphData.GetPlotPtr(wave) != nullptr) {
        return m_GraphData.GetPenCol(wave);
    }
    return kBlack;
}

void CGraphInfo::DrawLabelTimeMode(CDC* dc, const CLabel& label, const POINT& at,
                                   int colourFlag) const {
    if (colourFlag != 1) {
        DrawLabel(dc, label, at);
        return;
    }
    // The colour is changed on a copy, so the label keeps its own for other drawing.
    CLabel coloured(label);
    coloured.SetColor(SelectedWaveColour());
    DrawLabel(dc, coloured, at);
}

// Centred on the whole region, not on the plot area. Top is used as given, from the current
// origin, without adding rect.top.
void CGraphInfo::DrawTitle(CDC* dc, const CRect& rect, int top, bool timeMode) const {
    const CSize size = GetFontSize(dc, m_Title);
    const POINT at{rect.left + (rect.Width() - size.cx) / 2, top};
    if (timeMode) {
        DrawLabelTimeMode(dc, m_Title, at, 0);
    } else {
        DrawLabel(dc, m_Title, at);
    }
}

namespace {

POINT x_title_point(const CRect& rect, const CSize& size) {
    if (graph::draw::is_printing()) {
        return {rect.right - size.cx, rect.bottom + 20 - size.cy};
    }
    return {rect.right - 2 - size.cx, rect.bottom - 2 - size.cy};
}

POINT y_title_point(const CRect& rect) {
    return {rect.left + 2, graph::draw::is_printing() ? rect.top - 5 : rect.top};
}

}  // namespace

void CGraphInfo::DrawAxisLabel(CDC* dc, const CRect& rect) {
    const CLabel& x = m_AxisX.GetLabel();
    DrawLabel(dc, x, x_title_point(rect, GetFontSize(dc, x)));
    DrawLabel(dc, m_AxisY.GetLabel(), y_title_point(rect));
}

// The X title is drawn in any case and in its own colour; the Y title needs flag 1 and takes the
// selected wave's colour.
void CGraphInfo::DrawAxisLabelTimeMode(CDC* dc, const CRect& rect, int flag) {
    const CLabel& x = m_AxisX.GetLabel();
    DrawLabelTimeMode(dc, x, x_title_point(rect, GetFontSize(dc, x)), 0);
    if (flag == 1) {
        DrawLabelTimeMode(dc, m_AxisY.GetLabel(), y_title_point(rect), 1);
    }
}

// ---- annotation overlay ----

void CGraphInfo::DrawOverlay(CDC* dc) {
    // On a reset the current annotations become the saved set and the keep offsets return to zero.
    // Otherwise, while m_bOverlaySaved is 0, the working lists are filled again from the saved
    // set.
    if (m_bOverlayReset != 0) {
        m_rcOverlay = graph::draw::moved_to_origin(m_rcPlot);
        m_rcOverlayKeep = m_rcOverlay;
        m_rcPlotPrev = m_rcPlot;
        m_SavedOverlayLabels.Copy(m_OverlayLabels);
        m_SavedOverlayLines.Copy(m_OverlayLines);
        m_iKeepOffsetX = 0;
        m_iKeepOffsetY = 0;
    } else if (m_bOverlaySaved == 0) {
        m_OverlayLabels.Copy(m_SavedOverlayLabels);
        m_OverlayLines.Copy(m_SavedOverlayLines);
    }
    CalcTLRange();
    DrawLine(dc);
    DrawTextA(dc);
    m_bOverlaySaved = 1;
    // Cleared only now because TakePlotArea and BeginSquareGraph read both flags earlier in the
    // same draw. The next draw then rescales the overlay rectangle and no longer restarts it.
    m_bOverlayReset = 0;
    m_bOverlayRefit = 0;
}

std::optional<POINT> CGraphInfo::OverlayPixel(const POINT& p) const {
    const double x = ((p.x + m_iOffsetX) * m_dOverlayFx - m_rcOverlay.left) * m_dOverlayGx +
                     m_rcPlot.left;
    const double y = ((p.y + m_iOffsetY) * m_dOverlayFy - m_rcOverlay.top) * m_dOverlayGy +
                     m_rcPlot.top;
    return graph::draw::pixel_of(x, y);
}

void CGraphInfo::DrawLine(CDC* dc) {
    if (m_OverlayLines.GetSize() == 0) {
        return;
    }
    ClipScope clip(dc, m_rcPlot);
    for (INT_PTR i = 0; i < m_OverlayLines.GetSize(); ++i) {
        const CLinePoint& line = m_OverlayLines[i];
        auto a = OverlayPixel(POINT{line.m_iStartX, line.m_iStartY});
        auto b = OverlayPixel(POINT{line.m_iEndX, line.m_iEndY});
        // Both ends need a pixel before ClipPoint may shorten the line; otherwise the whole line
        // is left out.
        if (a && b && ClipPoint(&*a, &*b) != 0) {
            graph::draw::segment(dc, *a, *b);
        }
    }
}

void CGraphInfo::DrawTextA(CDC* dc) {
    if (m_OverlayLabels.GetSize() == 0) {
        return;
    }
    ClipScope clip(dc, m_rcPlot);
    const int oldMode = dc->SetBkMode(TRANSPARENT);
    // Read once before the loop, since each label sets its own colour and the caller's has to come
    // back at the end.
    const COLORREF oldColour = dc->GetTextColor();
    for (INT_PTR i = 0; i < m_OverlayLabels.GetSize(); ++i) {
        const CLabel& label = m_OverlayLabels[i];
        const auto at = OverlayPixel(label.GetPoint());
        if (!at) {
            continue;
        }
        LOGFONT font = label.GetLogFont();
        if (i < m_SavedOverlayLabels.GetSize()) {
            // The height is taken from the saved label, so repeated draws do not multiply the
            // scaling. A saved height of -12 with factors 2 and 1.5 gives -36. A label beyond the
            // saved list keeps its own height.
            font.lfHeight = graph::truncate_to_int(m_SavedOverlayLabels[i].GetLogFontHeight() *
                                                   m_dOverlayFx * m_dOverlayGx);
        }
        FontScope selected(dc, font);
        dc->SetTextColor(label.GetColor());
        dc->TextOut(at->x, at->y, label.GetText());
    }
    dc->SetTextColor(oldColour);
    dc->SetBkMode(oldMode);
}
