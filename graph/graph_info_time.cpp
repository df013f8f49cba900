// graph/graph_info_time.cpp
// The time graph: the host's waveform display. Its ranges and pages come
// from the host, and drawing fills the host's pixel-point cache with the
// first point of every pixel column so that cursors and searches can find
// the drawn samples again.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "graph/draw_tools.h"
#include "graph/graph_info.h"

using graph::draw::ClipScope;
using graph::draw::FontScope;
using graph::draw::OriginScope;
using graph::draw::PenScope;
using graph::draw::StockScope;

namespace {

constexpr int kTimeRightMargin = 50;
constexpr int kTimeLabels = 10;
constexpr int kSignalLabels = 2;
constexpr int kTimeGrids = 10;
constexpr int kPagePlots = 32;  // plots 0 to 31 when the page has nothing shown
constexpr double kCursorBand = 18.0;
constexpr double kNoWaveMax = 100.0;
constexpr std::size_t kPolylineStep = 10240;

// Data to pixels of the time graph, each coordinate truncated.
struct PixelMap {
    double xMin, xScale, ox, yMax, yScale, oy;
    int X(double x) const { return graph::truncate_to_int((x - xMin) * xScale + ox); }
    int Y(double y) const { return graph::truncate_to_int((yMax - y) * yScale + oy); }
    POINT Of(const tagDPOINT& p) const { return POINT{X(p.x), Y(p.y)}; }
};

// One pixel column of sorted points: where it ends and the smallest and
// largest x and y of its points.
struct ColumnExtent {
    long end;  // the first point past the column
    double xLow, xHigh, yLow, yHigh;
    bool nan;  // also for an infinity, or sums that overflow: those go point by point
};

// The hot loop of drawing also compiled for AVX2 processors, chosen when the
// program starts.
// Not under ThreadSanitizer: the chooser runs while the library is loaded,
// before the sanitizer is set up, and its instrumented code would crash it.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(__SANITIZE_THREAD__)
#define COLUMN_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define COLUMN_CLONES
#endif

// An x that the map puts at most in `column` (every smaller x too, as the
// map grows with x), just short of the column's right edge: the edge moved
// in by a few units in the last place, so that the rounding of the map does
// not carry it into the next column. NaN when that is not so (a map that
// does not grow, or values beyond a double's reach), which leaves every
// point to the exact test.
double column_limit(const PixelMap& map, int column) {
    constexpr double kInward = 1e-15;  // some ten units in the last place
    if (!(map.xScale > 0.0) || !std::isfinite(map.xScale)) {
        return std::numeric_limits<double>::quiet_NaN();
    }
    const double edge = map.xMin + (static_cast<double>(column) + 1.0 - map.ox) / map.xScale;
    const double limit = edge - std::fabs(edge) * kInward;
    return std::isfinite(limit) && map.X(limit) <= column ? limit
                                                           : std::numeric_limits<double>::quiet_NaN();
}

// Whether x lies in `column`, whose first point's x is `first` and whose
// bound is `limit`: at once between the two, as the map grows with x, else
// by the map itself.
bool in_column(const PixelMap& map, int column, double first, double limit, double x) {
    return (x >= first && x <= limit) || map.X(x) == column;
}

// The column that starts at points[begin] (whose x pixel is `column`), found
// in one forward scan. Whole groups of eight points whose last x lies at or
// below `limit` are taken without a pixel computation, in 32-byte vectors of
// two (x, y) points; from the first group that reaches beyond it on, every
// point is tested, and the column ends at the first one outside it. A point
// whose x lies between the first point's and `limit` is inside without a
// pixel computation, as the map grows with x; any other gets the exact test.
// For sorted x a group is then all inside the column; x that goes back or
// forth within a group shows in xLow or xHigh, and the caller draws such a
// stretch point by point. Minimum and maximum are branch-free; NaNs, which
// no comparison lets in, show in a running sum. Each of a group's four
// vectors has minimum, maximum and sum of its own, so that no vector waits
// for the one before it.
COLUMN_CLONES ColumnExtent column_extent(const tagDPOINT* points, long begin, long n,
                                         const PixelMap& map, int column, double limit) {
    using Quad = double __attribute__((vector_size(32)));
    // One vector's minimum, maximum and sum. Four of them, each named, stay
    // in registers; an array of them the compiler builds in memory first.
    struct Lane {
        Quad low, high, sum;
        void Take(const tagDPOINT* two) {
            Quad a;
            std::memcpy(&a, two, sizeof a);
            low = a < low ? a : low;
            high = a > high ? a : high;
            sum += a;
        }
        void Join(const Lane& other) {
            low = other.low < low ? other.low : low;
            high = other.high > high ? other.high : high;
            sum += other.sum;
        }
    };
    constexpr long kGroup = 8;
    const tagDPOINT& first = points[begin];
    const Quad start{first.x, first.y, first.x, first.y};
    Lane lane0{start, start, Quad{0.0, 0.0, 0.0, 0.0}};
    Lane lane1 = lane0;
    Lane lane2 = lane0;
    Lane lane3 = lane0;
    long j = begin + 1;
    // limit is NaN when the map gives no bound: no group is taken then.
    for (; j + kGroup <= n && points[j + kGroup - 1].x <= limit; j += kGroup) {
        lane0.Take(&points[j]);
        lane1.Take(&points[j + 2]);
        lane2.Take(&points[j + 4]);
        lane3.Take(&points[j + 6]);
    }
    double xLow = std::numeric_limits<double>::infinity();
    double xHigh = -xLow;
    double yLow = xLow;
    double yHigh = -xLow;
    double xSum = first.x;
    double ySum = first.y;
    for (; j < n; ++j) {
        const tagDPOINT& p = points[j];
        if (!in_column(map, column, first.x, limit, p.x)) {
            break;
        }
        xLow = p.x < xLow ? p.x : xLow;
        xHigh = p.x > xHigh ? p.x : xHigh;
        yLow = p.y < yLow ? p.y : yLow;
        yHigh = p.y > yHigh ? p.y : yHigh;
        xSum += p.x;
        ySum += p.y;
    }
    lane0.Join(lane1);
    lane2.Join(lane3);
    lane0.Join(lane2);
    auto lower = [](double a, double b) { return a < b ? a : b; };
    auto higher = [](double a, double b) { return a > b ? a : b; };
    xSum += lane0.sum[0] + lane0.sum[2];
    ySum += lane0.sum[1] + lane0.sum[3];
    return ColumnExtent{j,
                        lower(lower(lane0.low[0], lane0.low[2]), xLow),
                        higher(higher(lane0.high[0], lane0.high[2]), xHigh),
                        lower(lower(lane0.low[1], lane0.low[3]), yLow),
                        higher(higher(lane0.high[1], lane0.high[3]), yHigh),
                        !std::isfinite(xSum) || !std::isfinite(ySum)};
}

// The limits of a span of columns (the plot area's), worked out before the
// scan: a column's quotient, left to the scan, would hold up the start of
// each column until it was done. Other columns get theirs as they come.
class ColumnLimits {
public:
    ColumnLimits(const PixelMap& map, int first, int last) : m_map(map), m_first(first) {
        for (int column = first; column <= last; ++column) {
            m_limits.push_back(column_limit(map, column));
        }
    }

    double operator()(int column) const {
        const long k = static_cast<long>(column) - m_first;
        return k >= 0 && k < static_cast<long>(m_limits.size()) ? m_limits[static_cast<std::size_t>(k)]
                                                                : column_limit(m_map, column);
    }

private:
    const PixelMap& m_map;
    int m_first;
    std::vector<double> m_limits;
};

bool thin_solid(const LOGPEN& pen) { return pen.lopnStyle == PS_SOLID && pen.lopnWidth.x <= 1; }

bool same_pixel(const POINT& a, const POINT& b) { return a.x == b.x && a.y == b.y; }

// The polyline of a time-graph plot and its pixel-point cache entries: the
// first point of each pixel column goes to the cache.
//
// Points() keeps every distinct pixel in turn. Columns() gives the same
// pixels to a one-pixel solid line in at most four points per column: x is
// sorted, so the points of one column follow each other, and the column's
// strokes cover the rows from its highest to its lowest pixel whatever
// their order; the column is entered at its first point and left at its
// last, as before.
template <class CacheAdd>
class ColumnTrace {
public:
    ColumnTrace(const PixelMap& map, std::vector<POINT>& polyline, CacheAdd add)
        : m_map(map), m_polyline(polyline), m_add(add) {}

    void Start(const tagDPOINT& first) {
        m_previous = m_map.Of(first);
        m_add(m_previous, 0);
        m_polyline.push_back(m_previous);
    }

    void Points(const tagDPOINT* points, long begin, long end) {
        for (long j = begin; j < end; ++j) {
            const POINT pixel = m_map.Of(points[j]);
            if (pixel.x == m_previous.x) {
                if (pixel.y == m_previous.y) {
                    continue;
                }
            } else {
                m_add(pixel, j);
            }
            m_polyline.push_back(pixel);
            m_previous = pixel;
        }
    }

    void Columns(const tagDPOINT* points, long begin, long n, const ColumnLimits& limits) {
        long j = begin;
        while (j < n) {
            const double x = points[j].x;
            const int column = m_map.X(x);
            const double limit = limits(column);
            const ColumnExtent e = column_extent(points, j, n, m_map, column, limit);
            const long end = e.end;
            // Unsorted x or a NaN: this stretch goes point by point.
            if (e.nan || !in_column(m_map, column, x, limit, e.xLow) || !in_column(m_map, column, x, limit, e.xHigh)) {
                Points(points, j, end);
                j = end;
                continue;
            }
            const POINT first{column, m_map.Y(points[j].y)};
            const POINT last{column, m_map.Y(points[end - 1].y)};
            const int top = m_map.Y(e.yHigh);     // y pixels grow downwards
            const int bottom = m_map.Y(e.yLow);
            if (column != m_previous.x) {
                m_add(first, j);
            }
            Emit(first);
            if (first.y == top) {
                Emit({column, bottom});
            } else if (first.y == bottom) {
                Emit({column, top});
            } else if (last.y == top) {
                Emit({column, bottom});
            } else {
                Emit({column, top});
                Emit({column, bottom});
            }
            Emit(last);
            j = end;
        }
    }

private:
    void Emit(const POINT& pixel) {
        if (!same_pixel(pixel, m_previous)) {
            m_polyline.push_back(pixel);
            m_previous = pixel;
        }
    }

    const PixelMap& m_map;
    std::vector<POINT>& m_polyline;
    CacheAdd m_add;
    POINT m_previous{};
};

CString bracketed(const CString& text) {
    if (text.IsEmpty()) {
        return {};
    }
    CString out("[");
    out += text;
    out += "]";
    return out;
}

}  // namespace

void CGraphInfo::DrawStdGraphTimeMode(const CRect& rect, const CPoint& position, CDC* dc,
                                      int index) {
    graph::HostServices& host = graph::host_services();
    int wave = -1;
    bool hasWave = false;
    graph::AxisDisplaySetting ySetting;
    if (host.GetActivePageSelectedWaveNo(wave)) {
        if (!host.GetAxisYSetInfo(wave, ySetting)) {
            return;
        }
        hasWave = true;
    } else {
        const int page = host.GetActiveGraphViewPages();
        if (m_GraphData.IsExistWaveInPage(page) != 0) {
            wave = m_GraphData.GetEffectiveMinWaveInPage(page);
            if (!host.GetAxisYSetInfo(wave, ySetting)) {
                return;
            }
            host.ChangeSelectedWave(wave, -1);
            hasWave = true;
        }
    }
    graph::AxisDisplaySetting xSetting;
    if (!host.GetAxisXSetInfo(xSetting)) {
        return;
    }
    if (hasWave) {
        m_AxisY.SetMinValue(ySetting.minimum);
        m_AxisY.SetMaxValue(ySetting.maximum);
        m_AxisY.SetExponent(ySetting.exponent);
    } else {
        m_AxisY.SetMinValue(0.0);
        m_AxisY.SetMaxValue(kNoWaveMax);
    }
    m_AxisX.SetMinValue(xSetting.minimum);
    m_AxisX.SetMaxValue(xSetting.maximum);
    m_AxisX.SetExponent(xSetting.exponent);
    m_AxisX.SetLabelNum(kTimeLabels);
    m_AxisX.SetGridNum(kTimeGrids);
    m_AxisY.SetGridNum(kTimeGrids);
    if (hasWave && host.IsCtrlInOutType(wave)) {
        m_AxisY.SetLabelNum(kSignalLabels);
        SetLabelArraySig();
    } else {
        m_AxisY.SetLabelNum(kTimeLabels);
        SetLabelArrayTimeMode();
    }

    {
        OriginScope origin(dc, position);
        const CSize labels = GetWholeMaxLabelSize(dc);
        CRect area = StdPlotArea(rect, labels, kTimeRightMargin);
        if (host.Is2PCursor()) {
            area.top += graph::truncate_to_int(kCursorBand * host.GetDrawScale());
        }
        if (!area.IsRectEmpty()) {
            TakePlotArea(area);
            const auto xScale = graph::draw::scale_of(area.Width(), m_AxisX.GetData());
            const auto yScale = graph::draw::scale_of(area.Height(), m_AxisY.GetData());
            if (xScale && yScale) {
                {
                    ClipScope clip(dc, area);
                    DrawStdGrid(dc, m_AxisX, *xScale, true);
                    DrawStdGrid(dc, m_AxisY, *yScale, false);
                    DrawPlotTimeMode(dc, area.TopLeft(), *xScale, area, index);
                }
                DrawStdLabelArrayTimeMode(dc, m_AxisX, *xScale, false);
                if (hasWave) {
                    DrawStdLabelArrayTimeMode(dc, m_AxisY, *yScale, true);
                    DrawZeroPosMarkerCtrl(dc);
                }
                host.Redraw2PCursor(dc);
            }
            DrawGridFrame(dc);
            if (xScale && yScale) {
                m_Title.SetText(host.GetGraphTitleStr());
                m_AxisX.SetLabelText(bracketed(xSetting.name));
                m_AxisY.SetLabelText(hasWave ? bracketed(host.GetUnitStr(wave)) : CString());
                DrawTitle(dc, rect, graph::draw::is_printing() ? rect.top - 20 : 1, true);
                DrawAxisLabelTimeMode(dc, rect, hasWave ? 1 : 0);
            }
            m_rcPlot = graph::draw::moved(area, position);
        }
    }
    if (!hasWave) {
        m_AxisY.SetMinValue(0.0);
        m_AxisY.SetMaxValue(0.0);
    }
}

void CGraphInfo::DrawPlotTimeMode(CDC* dc, const CPoint& origin, double xScale,
                                  const CRect& plot, int index) {
    if (m_GraphData.GetEffectiveMaxWaveDPointArray() < 0) {
        return;
    }
    StockScope brush(dc, HOLLOW_BRUSH);
    graph::HostServices& host = graph::host_services();
    int first = 0;
    int last = -1;
    host.GetPlotIndexFromActivePages(first, last);
    const int count = m_GraphData.GetPlotCount();
    last = std::min(last, count - 1);
    first = std::max(first, 0);

    std::vector<POINT> polyline;
    // One plot: its pixels, the cache entries of its pixel columns, and, when
    // drawn, its polyline.
    auto process = [&](int p, bool draw) {
        graph::AxisDisplaySetting ySetting;
        if (!host.GetAxisYSetInfo(p, ySetting)) {
            return;
        }
        const auto yScale = graph::draw::scale_of(plot.Height(), ySetting.maximum - ySetting.minimum);
        if (!yScale) {
            return;
        }
        host.PixelCacheInitialize(index, p);
        host.PixelCacheSetDrawRectInfo(index, xScale, *yScale, origin);
        const CPlot& curve = m_GraphData.GetAt(p);
        const long n = static_cast<long>(curve.GetDPointArraySize());
        if (n <= 0) {
            return;
        }
        const tagDPOINT* points = curve.m_DPointAry.GetData();
        const PixelMap map{m_AxisX.GetMinValue(), xScale, static_cast<double>(origin.x),
                           ySetting.maximum, *yScale, static_cast<double>(origin.y)};
        polyline.clear();
        polyline.reserve(std::min(static_cast<std::size_t>(n), kPolylineStep));
        ColumnTrace trace{map, polyline, [&](const POINT& pixel, long j) {
                              host.PixelCacheAdd(index, p, pixel, j);
                          }};
        // Markers go on every distinct pixel, and wide or patterned pens
        // draw a zigzag differently from a stroke: those keep every point.
        const bool everyPoint = draw && (curve.m_iFiguType != graph::kFigureNone ||
                                         (curve.m_bPlotLine == 1 && !thin_solid(curve.m_LogPen)));
        trace.Start(points[0]);
        if (everyPoint) {
            trace.Points(points, 1, n);
        } else {
            trace.Columns(points, 1, n, ColumnLimits(map, plot.left, plot.right));
        }
        host.PixelCacheFinalize(index, p, n - 1);
        if (draw) {
            DrawPolyline(dc, polyline.data(), static_cast<int>(polyline.size()),
                         curve.m_bPlotLine == 1 ? 1 : 0, curve.m_iFiguType, curve.m_LogPen,
                         curve.m_stFigureCol, true);
        }
    };

    const int page = host.GetActiveGraphViewPages();
    if (m_GraphData.IsExistWaveInPage(page) == 0) {
        const int lowest = m_GraphData.GetEffectiveMinWave(0, std::min(kPagePlots, count) - 1);
        if (lowest >= 0) {
            process(lowest, false);
        }
    }
    for (int p = first; p <= last; ++p) {
        process(p, true);
    }
}

void CGraphInfo::DrawZeroPosMarkerCtrl(CDC* dc) {
    graph::HostServices& host = graph::host_services();
    int first = 0;
    int last = -1;
    host.GetPlotIndexFromActivePages(first, last);
    last = std::min(last, m_GraphData.GetPlotCount() - 1);
    int selected = -1;
    const bool hasSelected = host.GetActivePageSelectedWaveNo(selected);
    const CRect& r = m_rcPlot;
    // The zero line's height for plot p, when its range holds 0 and it falls
    // inside the plot area.
    auto zero_y = [&](int p) -> std::optional<int> {
        graph::AxisDisplaySetting s;
        if (m_GraphData.IsEffectiveWave(p) == 0 || !host.GetAxisYSetInfo(p, s)) {
            return std::nullopt;
        }
        const double span = std::fabs(s.maximum) + std::fabs(s.minimum);
        if (!(s.minimum <= 0.0 && 0.0 <= s.maximum) || span == 0.0) {
            return std::nullopt;
        }
        const int y = r.top + graph::truncate_to_int(std::fabs(s.maximum) / span * r.Height());
        if (y < r.top || y > r.bottom) {
            return std::nullopt;
        }
        return y;
    };
    for (int p = std::max(first, 0); p <= last; ++p) {
        if (hasSelected && p == selected) {
            continue;
        }
        if (const auto y = zero_y(p)) {
            DrawZeroPosMarker(dc, r.right, *y, p);
        }
    }
    if (hasSelected && selected >= std::max(first, 0) && selected <= last) {
        if (const auto y = zero_y(selected)) {
            DrawZeroPosMarker(dc, r.right, *y, selected);
        }
    }
}

void CGraphInfo::DrawZeroPosMarker(CDC* dc, int x, int y, int plot) const {
    const double s = graph::host_services().GetDrawScale();
    auto at = [s](double base, double units) {
        return static_cast<LONG>(base + graph::truncate_to_int(units * s));
    };
    const POINT shape[5] = {{x, y},
                            {at(x, 10), at(y, -10)},
                            {at(x, 44), at(y, -10)},
                            {at(x, 44), at(y, 10)},
                            {at(x, 10), at(y, 10)}};
    const COLORREF colour = m_GraphData.GetPenCol(plot);
    {
        PenScope pen(dc, PS_SOLID, 1, colour);
        CBrush fill(colour);
        CBrush* old = dc->SelectObject(&fill);
        dc->Polygon(shape, 5);
        if (old != nullptr) dc->SelectObject(old);
    }
    LOGFONT font{};
    font.lfHeight = graph::truncate_to_int(14.0 * s);
    font.lfWeight = FW_SEMIBOLD;
    font.lfCharSet = ANSI_CHARSET;
    font.lfQuality = 6;
    font.lfPitchAndFamily = 0x31;
    std::snprintf(font.lfFaceName, sizeof font.lfFaceName, "%s", "Arial");
    FontScope selected(dc, font);
    const int oldMode = dc->SetBkMode(TRANSPARENT);
    const COLORREF oldColour = dc->SetTextColor(0xFFFFFF);
    CString text;
    text.Format("No.%d", plot + 1);
    CRect box(at(x, 8), at(y, -10), at(x, 44), at(y, 10));
    dc->DrawText(text, &box, DT_SINGLELINE | DT_VCENTER);
    dc->SetTextColor(oldColour);
    dc->SetBkMode(oldMode);
}
