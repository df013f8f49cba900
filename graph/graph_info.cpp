// graph/graph_info.cpp
#include "graph/graph_info.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <utility>

#include "graph/calc_func.h"
#include "graph/draw_graph.h"
#include "graph/draw_tools.h"
#include "graph/global_info.h"
#include "graph/int_cast.h"
#include "graph/text_metrics.h"
#include "graph/view_pattern.h"
#include "platform/exceptions.h"

namespace {

// Holds one graph region, with its axes, plots, labels and pixel rectangles, and works out where
// they lie in the view. Copying goes through SetGraphInfo, which skips empty parts of the source;
// assignment therefore resets with Init first. RecalcTerritory places the plot rectangle from the
// shared view pattern and, for types that are not square, from the widest label in the whole
// owner, which is found by asking each standard or log region of that owner. CalcTLRange then
// turns a mouse drag into an offset and the ratios between the rectangles, and ClipPoint cuts
// segments to the plot rectangle.
constexpr int kMinRegionSide = 60;  // regions of at most this many pixels are not laid out
// Bounds the loop in ClipPoint, whose truncated cut points are tested again on each pass.
constexpr int kMaxClipMoves = 20;

// Margins of the plot area inside its region: left, top, right, bottom.
constexpr int kFirstLeft = 10;
constexpr int kFirstTop = 8;
constexpr int kFirstRight = 30;
constexpr int kFirstBottom = 10;

using graph::draw::moved;
using graph::draw::moved_to_origin;
using graph::draw::region_rect;

// Left and top multiplied by (ax, ay), and the size likewise.
CRect scaled(const CRect& r, double ax, double ay) {
    // Right and bottom come from the truncated size, so the size does not depend on the position.
    // With factor 1.5, left 5 and width 5 give left 7 and width 7; scaling the right edge 10 to 15
    // would give 8.
    const int left = graph::truncate_to_int(r.left * ax);
    const int top = graph::truncate_to_int(r.top * ay);
    const int width = graph::truncate_to_int(r.Width() * ax);
    const int height = graph::truncate_to_int(r.Height() * ay);
    return {left, top, left + width, top + height};
}

// Optional replacement for the label measuring of an owner, one for the process; null selects the
// built-in walk over its regions.
graph::OwnerLabelSize g_ownerLabelSize = nullptr;

bool is_square_type(int type) { return type == graph::kGraphCircle || type == graph::kGraph3D; }

}  // namespace

// Init leaves the magnification and the owner alone, so a new object has to set them separately.
CGraphInfo::CGraphInfo() {
    Init();
    InitMagInfo();
    m_pOwner = nullptr;
}

// Delegating first means the object counts as constructed, so its destructor frees the circle
// lines if the copy throws.
CGraphInfo::CGraphInfo(const CGraphInfo& src) : CGraphInfo() { SetGraphInfo(src); }

CGraphInfo& CGraphInfo::operator=(const CGraphInfo& src) {
    if (this != &src) {
        // SetGraphInfo skips empty plots and circle lines and, for a source that is not 3-D, the z
        // axis and camera. Without the reset, those of the old graph would stay.
        Init();
        SetGraphInfo(src);
    }
    return *this;
}

CGraphInfo& CGraphInfo::operator=(CGraphInfo&& src) {
    if (this != &src) {
        Init();
        // The plots are in place before the rest is copied, as in the copy;
        // the copy of src's (now empty) plot data then leaves them.
        m_GraphData = std::move(src.m_GraphData);
        // Only the plots are moved. The rest is copied, which can allocate and throw, so this
        // operator is not noexcept.
        SetGraphInfo(src);
    }
    return *this;
}

CGraphInfo::~CGraphInfo() { FreeCircleMem(); }

void CGraphInfo::Init() {
    m_iGraphType = graph::kGraphStandard;
    m_iGraphKind = graph::kKindGeneral;
    m_Title.Init(120);
    m_bDisableFftFrq = 1;
    m_bAutoScale = 1;
    m_AxisX.Init(AxisStyle::X);
    m_AxisY.Init(AxisStyle::Y);
    m_SubLabel.Init(90);
    m_GraphData.FreeData();
    m_GraphData.Init();
    m_iRgnNo = 0;
    FreeCircleMem();
    m_crGrid = graph::kDefaultGridColor;
    m_rcPlot.SetRectEmpty();
    m_rcPlotPrev.SetRectEmpty();
    m_iDragX = m_iDragY = 0;
    m_iOffsetX = m_iOffsetY = 0;

    m_stCircleData.m_ptCenterPos = tagDPOINT{0.0, 0.0};
    m_stCircleData.m_dRefRadius = 0.0;
    m_stCircleData.m_dMagVal = 0.0;
    m_stCircleData.m_dCircleScale = 0.0;
    m_stCircleData.m_rcArea = RECT{};
    m_stCircleData.m_bAutoCenterPos = 0;
    m_stCircleData.m_dWindowAngle = 30.0;
    m_stCircleData.m_bRadiusCompensation = 1;
    m_stCircleKeep.m_rcArea = RECT{};
    m_stCircleKeep.m_bAutoCenterPos = 0;
    m_stCircleKeep.m_bRadiusCompensation = 1;

    m_AxisZ.Init(AxisStyle::Z);
    m_CameraPos = tagDPOINT3{};
    m_CameraKeep = tagDPOINT3{};
    m_iLastZoom = 1;
    m_iPanX = m_iPanY = 0;
    m_iKeepPanX = m_iKeepPanY = 0;

    m_OverlayLabels.RemoveAll();
    m_OverlayLines.RemoveAll();
    m_bOverlayReset = 1;
    m_bOverlayRefit = 0;
    m_bRescaleOnCopy = 0;
    m_rcOverlay.SetRectEmpty();
    m_rcOverlayKeep.SetRectEmpty();
    m_bOverlaySaved = 1;
    m_bFftFlag = 0;
    m_iFftCycle = -1;
}

// Both 3-D zooms start at 1, the value at which SetGraphInfo drops the pan.
void CGraphInfo::InitMagInfo() {
    m_stMag.m_dValue1 = 0.0;
    m_stMag.m_dValue2 = 1.0;
    m_stMag.m_bSearch = 0;
    m_stMag.m_iSearchPlot = -1;
    m_stMag.m_iSearchPoint = 0;
    m_stMag.m_iSearchStep = 0;
    m_stMag.m_i3DZoom = 1;
    m_stMagKeep.m_i3DZoom = 1;
}

void CGraphInfo::SetGraphInfo(const CGraphInfo& s) { SetGraphInfo(s, s.m_pOwner, s.m_iRgnNo); }

// Owner and region come from the caller, the rest from s. Called without Init before it, this
// merges: where s has no plots or circle lines, the ones already here remain.
void CGraphInfo::SetGraphInfo(const CGraphInfo& s, CDrawGraph* owner, int region) {
    m_iRgnNo = region;
    m_pOwner = owner;
    m_iGraphType = s.m_iGraphType;
    m_iGraphKind = s.m_iGraphKind;
    m_Title = s.m_Title;
    m_AxisX.SetAxisInfo(s.m_AxisX);
    m_AxisY.SetAxisInfo(s.m_AxisY);
    m_GraphData.SetGraphData(s.m_GraphData);
    SetCircleData(s.m_stCircleData);
    SetCircleKeep(s.m_stCircleKeep);
    m_SubLabel = s.m_SubLabel;
    CopyCircleMem(s.m_stCircleMem);
    m_rcPlot = s.m_rcPlot;
    m_rcPlotPrev = s.m_rcPlotPrev;
    m_rcOverlay = s.m_rcOverlay;
    m_rcOverlayKeep = s.m_rcOverlayKeep;
    // Has to be copied before the 3-D block below, which compares its zoom with the last one.
    m_stMag = s.m_stMag;
    m_stMagKeep = s.m_stMagKeep;
    if (s.m_iGraphType == graph::kGraph3D) {
        m_AxisZ.SetAxisInfo(s.m_AxisZ);
        m_iLastZoom = s.m_iLastZoom;
        m_iPanX = s.m_iPanX;
        m_iPanY = s.m_iPanY;
        Recalc3DAxisPos();
        SetCameraPos(s.m_CameraPos);
        m_CameraKeep = s.m_CameraKeep;
        // The pan is dropped only when the last and the current zoom are both 1. Going from zoom 2
        // back to 1 keeps the pan in this copy and sets the last zoom to 1; a copy made from the
        // result then clears it.
        if (m_iLastZoom == 1 && m_stMag.m_i3DZoom == 1) {
            m_iPanX = 0;
            m_iPanY = 0;
        } else {
            m_iLastZoom = m_stMag.m_i3DZoom;
        }
    }
    m_OverlayLabels.Copy(s.m_OverlayLabels);
    m_SavedOverlayLabels.Copy(s.m_SavedOverlayLabels);
    m_OverlayLines.Copy(s.m_OverlayLines);
    m_SavedOverlayLines.Copy(s.m_SavedOverlayLines);
    m_bOverlayReset = s.m_bOverlayReset;
    m_bOverlaySaved = s.m_bOverlaySaved;
    m_bOverlayRefit = s.m_bOverlayRefit;
    m_bRescaleOnCopy = s.m_bRescaleOnCopy;
    m_crGrid = s.m_crGrid;
    m_iDragX = s.m_iDragX;
    m_iDragY = s.m_iDragY;
    m_iOffsetX = s.m_iOffsetX;
    m_iOffsetY = s.m_iOffsetY;
    m_iKeepOffsetX = s.m_iKeepOffsetX;
    m_iKeepOffsetY = s.m_iKeepOffsetY;
    // The kept 3-D view travels with the graph like the rest of its initial
    // view: the host's copy of a graph is refreshed from the plug-in's, and a
    // restore after that round trip would otherwise apply a zoom of 0 and draw
    // the whole box into its centre.
    m_iKeepZoom = s.m_iKeepZoom;
    m_iKeepPanX = s.m_iKeepPanX;
    m_iKeepPanY = s.m_iKeepPanY;
    // Stands after the rectangles, offsets and owner it works on. The flag is cleared after the
    // call because RecalcTerritory scales the kept overlay only while it is 1. The source is const
    // and keeps its own flag.
    if (m_bRescaleOnCopy == 1) {
        RecalcTerritory(m_iRgnNo, m_iOffsetX, m_iOffsetY);
        m_bRescaleOnCopy = 0;
    }
    m_bFftFlag = s.m_bFftFlag;
    m_iFftCycle = s.m_iFftCycle;
    m_bDisableFftFrq = s.m_bDisableFftFrq;
    m_bAutoScale = s.m_bAutoScale;
}

// A value outside 1 to 255 is refused with 0, and the cycle set before stays.
int CGraphInfo::SetFftCycle(int n) {
    if (n < 1 || n > 255) {
        return 0;
    }
    m_iFftCycle = n;
    return 1;
}

int CGraphInfo::MakeCircleMem(int n) {
    FreeCircleMem();
    // Computed in 64 bits so that doubling n cannot overflow. n = 3 gives 5 lines; n = 0 gives -1,
    // and the call returns 0 with the old lines already freed.
    const long long count = 2LL * n - 1;
    if (count < 0) {
        return 0;
    }
    try {
        // The trailing parentheses value-initialise the lines, so entries not yet filled hold no
        // random values.
        m_stCircleMem.pstMidLine = new tagLINEDT[static_cast<std::size_t>(count)]();
    } catch (const std::bad_alloc&) {
        throw CMemoryException();
    }
    m_stCircleMem.MidNum = static_cast<int>(count);
    return 1;
}

void CGraphInfo::FreeCircleMem() {
    delete[] m_stCircleMem.pstMidLine;
    m_stCircleMem.pstMidLine = nullptr;
    m_stCircleMem.MidNum = 0;
}

void CGraphInfo::CopyCircleMem(const tagCIRCLEMEM& m) {
    // Copying from itself has to stop here, since MakeCircleMem would free the source first. An
    // empty source leaves the present lines alone.
    if (&m == &m_stCircleMem || m.pstMidLine == nullptr || m.MidNum <= 0) {
        return;
    }
    // Undoes the 2n - 1 of MakeCircleMem: 5 lines give n = 3 and again 5. An even count such as 4
    // gives n = 2 and room for 3, which is why the copy below takes the smaller count.
    MakeCircleMem((m.MidNum + 1) / 2);
    m_stCircleMem.stAxisLine = m.stAxisLine;
    m_stCircleMem.stTop = m.stTop;
    m_stCircleMem.stBottom = m.stBottom;
    std::copy(m.pstMidLine, m.pstMidLine + std::min(m.MidNum, m_stCircleMem.MidNum),
              m_stCircleMem.pstMidLine);
}

// Fits both axes to plot 0, which must exist, as GetAt raises otherwise. If no rectangle is found
// the axes keep their ranges, but the type and kind are still reset.
void CGraphInfo::MakeDefaultData() {
    tagDPOINT upper{};
    tagDPOINT lower{};
    if (m_GraphData.GetAt(0).GetPlotRect(&upper, &lower) != 0) {
        m_AxisX.SetMinValue(lower.x);
        m_AxisX.SetMaxValue(upper.x);
        m_AxisY.SetMinValue(lower.y);
        m_AxisY.SetMaxValue(upper.y);
    }
    m_iGraphType = graph::kGraphStandard;
    m_iGraphKind = graph::kKindGeneral;
}

LONG CGraphInfo::GetDPointArrayGetMaxSize() const {
    LONG largest = 0;
    for (int p = 0; p < m_GraphData.GetPlotCount(); ++p) {
        largest = std::max(largest, m_GraphData.GetDPointArraySize(p));
    }
    return largest;
}

LONG CGraphInfo::GetD3PointArrayGetMaxSize() const {
    LONG largest = 0;
    for (int p = 0; p < m_GraphData.GetPlotCount(); ++p) {
        largest = std::max(largest, m_GraphData.GetD3PointArraySize(p));
    }
    return largest;
}

namespace {

void check_exponent(CAxisInfo& axis) {
    if (axis.GetExponent() != 0) {
        axis.LabelCheck();
    }
}

}  // namespace

void CGraphInfo::SetLabelArray() {
    if (m_iGraphType == graph::kGraphStandard) {
        m_AxisX.SetStdLabelArrayXYMode();
        m_AxisY.SetStdLabelArrayXYMode();
    } else if (m_iGraphType == graph::kGraphLog) {
        m_AxisY.SetLabelArray();
        m_AxisX.SetLogLabelArray();
    } else {
        // Other graph types keep their labels as they are and skip the exponent check.
        return;
    }
    check_exponent(m_AxisX);
    check_exponent(m_AxisY);
}

void CGraphInfo::SetLabelArrayTimeMode() {
    m_AxisY.SetLabelArrayTimeMode();
    m_AxisX.SetLabelArray();
    check_exponent(m_AxisX);
    check_exponent(m_AxisY);
}

void CGraphInfo::SetLabelArraySig() {
    m_AxisY.SetLabelArraySig();
    m_AxisX.SetLabelArray();
    check_exponent(m_AxisX);
    check_exponent(m_AxisY);
}

int CGraphInfo::IsDraw() const {
    CViewPattern pattern;
    graph::global_info().GetViewPattern(&pattern);
    return pattern.IntoRange(m_iRgnNo);
}

void CGraphInfo::SetFirstRgnData(int region) {
    m_iRgnNo = region;
    CPoint position;
    const CRect r = region_rect(region, &position);
    // RecalcTerritory adds the label size to these same margins, written there as plain numbers,
    // so a change belongs in both. A 400 x 300 region at the origin gives left 10, top 8, right
    // 370, bottom 290.
    const CRect area(r.left + kFirstLeft, r.top + kFirstTop, r.right - kFirstRight,
                     r.bottom - kFirstBottom);
    m_rcPlot = moved(area, position);
    // The overlay keeps its place in the view here, while the first layout in RecalcTerritory
    // moves it to the origin.
    m_rcOverlay = m_rcPlot;
    m_rcOverlayKeep = m_rcPlot;
    m_iKeepOffsetX = 0;
    m_iKeepOffsetY = 0;
}

void CGraphInfo::RecalcTerritory(int region, int offsetX, int offsetY) {
    m_iRgnNo = region;
    m_iOffsetX = offsetX;
    m_iOffsetY = offsetY;
    CPoint position;
    const CRect r = region_rect(region, &position);
    // The region number and offsets are already stored at this point; only the rectangles stay as
    // they were.
    if (r.Width() <= kMinRegionSide || r.Height() <= kMinRegionSide) {
        return;
    }
    CRect area;
    if (is_square_type(m_iGraphType)) {
        // A square of 0.8 times the shorter side, centred: a 400 x 300 region gives side 240,
        // placed 80 from the left and 30 from the top.
        const int side = graph::truncate_to_int(0.8 * std::min(r.Width(), r.Height()));
        const int left = r.left + (r.Width() - side) / 2;
        const int top = r.top + (r.Height() - side) / 2;
        area.SetRect(left, top, left + side, top + side);
    } else {
        // Measured over the whole owner, so regions of equal size get equal plot areas whatever
        // their own labels. With a 40 x 12 label, a 400 x 300 region at the origin gives left 50,
        // top 20, right 370, bottom 266.
        const CSize label = GetWholeMaxLabelSize();
        area.SetRect(r.left + label.cx + 10, r.top + label.cy + 8, r.right - 30,
                     r.bottom - 2 * label.cy - 10);
    }
    const CRect placed = moved(area, position);
    // Without an earlier plot area there is nothing to scale from, and the ratios below would
    // divide by zero.
    if (m_rcPlot.IsRectEmpty()) {
        m_rcPlot = placed;
        m_rcOverlay = moved_to_origin(placed);
        return;
    }
    // Both ratios need the old m_rcPlot, so they come before it is replaced. A plot widened from
    // 200 to 300 gives 1.5, and an overlay at left 20 with width 100 moves to left 30 with width
    // 150.
    const double ax = static_cast<double>(area.Width()) / m_rcPlot.Width();
    const double ay = static_cast<double>(area.Height()) / m_rcPlot.Height();
    m_rcOverlay = scaled(m_rcOverlay, ax, ay);
    m_rcPlot = placed;
    if (m_bRescaleOnCopy == 1) {
        m_rcOverlayKeep = scaled(m_rcOverlayKeep, ax, ay);
    }
}

// Uses up the pending drag and refreshes the factors between plot, previous plot and overlay. For
// square types the kept circle area takes the place of the previous plot.
void CGraphInfo::CalcTLRange() {
    const double w = m_rcPlot.Width();
    const double h = m_rcPlot.Height();
    double w2 = m_rcPlotPrev.Width();
    double h2 = m_rcPlotPrev.Height();
    const double ow = m_rcOverlay.Width();
    const double oh = m_rcOverlay.Height();
    if (is_square_type(m_iGraphType)) {
        CRect kept(m_stCircleKeep.m_rcArea);
        const double kw = kept.Width();
        const double kh = kept.Height();
        if (ow > 0.0 && oh > 0.0) {
            // Moves the kept area to the overlay's position at its own scale and leaves its size
            // alone: overlay left 30, kept width 200 and overlay width 100 give left 60.
            const int left = graph::truncate_to_int(m_rcOverlay.left * kw / ow);
            const int top = graph::truncate_to_int(m_rcOverlay.top * kh / oh);
            kept.SetRect(left, top, left + kept.Width(), top + kept.Height());
            m_stCircleKeep.m_rcArea = kept;
        }
        w2 = kw;
        h2 = kh;
    }
    // A zero-sized area leaves the offset and the factor that would divide
    // by it as they are.
    if (w > 0.0 && h > 0.0) {
        // The drag is scaled by overlay over plot and by previous over current plot. With plot and
        // previous plot 200 wide, an overlay of 100 and a drag of 20, a is 100 * 200 * 20 / 40000
        // = 10.
        const int a = graph::truncate_to_int(ow * w2 * m_iDragX / (w * w));
        const int b = graph::truncate_to_int(oh * m_iDragY * h2 / (h * h));
        // A saved overlay with neither reset nor refit pending adds the drag to the offset;
        // otherwise the drag replaces it. With offset 5 and a = 10, x becomes -5 in the first case
        // and -10 in the second.
        if (m_bOverlaySaved != 0 && m_bOverlayReset == 0 && m_bOverlayRefit == 0) {
            m_iOffsetX -= a;
            m_iOffsetY += b;
        } else {
            m_iOffsetX = -a;
            m_iOffsetY = b;
        }
    }
    // Cleared even when the plot is empty; a drag left standing would be applied again by the next
    // call.
    m_iDragX = 0;
    m_iDragY = 0;
    if (w2 > 0.0) m_dOverlayFx = w / w2;
    if (h2 > 0.0) m_dOverlayFy = h / h2;
    if (ow > 0.0) m_dOverlayGx = w / ow;
    if (oh > 0.0) m_dOverlayGy = h / oh;
}

CPoint CGraphInfo::TransCoord(const tagDPOINT& p, const CRect& rect) const {
    const double xSpan = m_AxisX.GetData();
    const double ySpan = m_AxisY.GetData();
    // A zero span puts every point on the axis minimum instead of dividing by it.
    const double xScale = xSpan != 0.0 ? rect.Width() / xSpan : 0.0;
    const double yScale = ySpan != 0.0 ? rect.Height() / ySpan : 0.0;
    // Pixel y grows downwards, so the axis minimum lies on the bottom edge. In a rectangle from
    // (10, 20) to (210, 120), with minima 0 and spans 10 and 100, the point (5, 25) lands on (110,
    // 95).
    return {graph::truncate_to_int(rect.left + xScale * (p.x - m_AxisX.GetMinValue())),
            graph::truncate_to_int(rect.top + rect.Height() -
                                   yScale * (p.y - m_AxisY.GetMinValue()))};
}

// Cohen-Sutherland clipping: each pass moves one outside end onto an edge it lies beyond. Returns
// 1 when the rest lies inside and 0 when nothing is to be drawn. Both points are changed in place,
// possibly also when the result is 0.
int CGraphInfo::ClipPoint(POINT* a, POINT* b) const {
    const CCalcFunc& calc = graph::calc_func();
    const CRect& r = m_rcPlot;
    for (int moves = 0;; ++moves) {
        const int fa = calc.GetTerritoryFlg(*a, r);
        const int fb = calc.GetTerritoryFlg(*b, r);
        if ((fa | fb) == 0) {
            return 1;
        }
        // A shared flag means both ends lie beyond the same edge, so the segment cannot cross the
        // plot.
        if ((fa & fb) != 0 || moves == kMaxClipMoves) {
            return 0;
        }
        POINT* end = fa != 0 ? a : b;
        const int flags = fa != 0 ? fa : fb;
        // Taken as doubles because the products below could overflow an int for points far
        // outside.
        const double x1 = a->x, y1 = a->y, x2 = b->x, y2 = b->y;
        double x = end->x;
        double y = end->y;
        // Kept apart because the left and right formulas divide by x2 - x1. A vertical segment
        // beside the plot has been rejected above, so only top or bottom is left to cut.
        if (a->x == b->x) {
            y = (flags & graph::kOutTop) != 0 ? r.top : r.bottom;
        } else if ((flags & graph::kOutLeft) != 0) {
            // Cutting (0, 0) to (20, 40) at left edge 10 gives y = 0 + 40 * 10 / 20 = 20. An end
            // that is also above or below the plot is moved again in the next pass.
            y = y1 + (y2 - y1) * (r.left - x1) / (x2 - x1);
            x = r.left;
        } else if ((flags & graph::kOutRight) != 0) {
            y = y1 + (y2 - y1) * (r.right - x1) / (x2 - x1);
            x = r.right;
        } else if ((flags & graph::kOutBottom) != 0) {
            // y2 - y1 cannot be zero here: a horizontal segment above or below the plot shares a
            // flag at both ends and was rejected.
            x = x1 + (x2 - x1) * (r.bottom - y1) / (y2 - y1);
            y = r.bottom;
        } else {
            x = x1 + (x2 - x1) * (r.top - y1) / (y2 - y1);
            y = r.top;
        }
        end->x = graph::truncate_to_int(x);
        end->y = graph::truncate_to_int(y);
    }
}

// Returns 1 or 0, not a point. PtInRect leaves out the right and bottom edges, so a click exactly
// on them does not count.
int CGraphInfo::GetClickPoint(const CPoint& pt) const {
    return graph::global_info().m_pGraphWnd != nullptr && IsDraw() != 0 && m_rcPlot.PtInRect(pt)
               ? 1
               : 0;
}

CSize CGraphInfo::GetMaxLabelSize() const { return GetMaxLabelSize(nullptr); }

CSize CGraphInfo::GetMaxLabelSize(CDC* dc) const {
    CSize widest;
    for (int i = 0; i < m_AxisY.GetLabelArraySize(); ++i) {
        const CSize size = GetFontSize(dc, m_AxisY.GetLabelArrayAt(i));
        // The height returned is that of the widest label, not the greatest height. The test for i
        // == 0 lets a first label of zero width still supply its height.
        if (i == 0 || size.cx > widest.cx) {
            widest = size;
        }
    }
    return widest;
}

CSize CGraphInfo::GetFontSize(CDC* dc, const CLabel& label) const {
    return graph::draw::text_size(dc, graph::draw::label_font(label), label.GetText());
}

// The first of equal values wins: {3, 7, 7} gives 7 at index 1. An empty array gives 0.0 and index
// 0, just as a real 0 in front would, so callers check n themselves. A NaN in front is returned,
// while later ones are passed over.
double CGraphInfo::GetArrayMax(const double* a, int n, int* index) {
    if (index != nullptr) {
        *index = 0;
    }
    if (a == nullptr || n <= 0) {
        return 0.0;
    }
    int best = 0;
    for (int i = 1; i < n; ++i) {
        if (a[i] > a[best]) {
            best = i;
        }
    }
    if (index != nullptr) {
        *index = best;
    }
    return a[best];
}

// Mirrors GetArrayMax, with the same treatment of ties, empty arrays and NaN.
double CGraphInfo::GetArrayMin(const double* a, int n, int* index) {
    if (index != nullptr) {
        *index = 0;
    }
    if (a == nullptr || n <= 0) {
        return 0.0;
    }
    int best = 0;
    for (int i = 1; i < n; ++i) {
        if (a[i] < a[best]) {
            best = i;
        }
    }
    if (index != nullptr) {
        *index = best;
    }
    return a[best];
}

int CGraphInfo::CastDoubelToInt(double v) { return graph::truncate_to_int(v); }

// A region outside a container has no labels to measure and gets a zero size, even when a
// replacement measure is set.
CSize CGraphInfo::GetWholeMaxLabelSize() const {
    if (m_pOwner == nullptr) {
        return {};
    }
    if (g_ownerLabelSize != nullptr) {
        return g_ownerLabelSize(*m_pOwner);
    }
    return GetWholeMaxLabelSize(nullptr);
}

CSize CGraphInfo::GetWholeMaxLabelSize(CDC* dc) const {
    CSize widest;
    if (m_pOwner == nullptr) {
        return widest;
    }
    // A flag and not i == 0, because region 0 may be of a type that is skipped.
    bool first = true;
    for (int i = 0; i < m_pOwner->GetGraphInfoSize(); ++i) {
        const CGraphInfo* region = m_pOwner->GetGraphInfoPtr(i);
        if (region->m_iGraphType != graph::kGraphStandard &&
            region->m_iGraphType != graph::kGraphLog) {
            continue;
        }
        const CSize size = region->GetMaxLabelSize(dc);
        if (first || size.cx > widest.cx) {
            widest = size;
            first = false;
        }
    }
    return widest;
}

// The flag belongs to the container, so this turns the cursor off for all its regions.
void CGraphInfo::ShowCursorFlagOFF() {
    if (m_pOwner != nullptr) {
        m_pOwner->SetShowCursorFlag(0);
    }
}

namespace graph {

// Takes effect for every owner in the process; null brings the built-in measuring back.
void set_owner_label_size(OwnerLabelSize measure) { g_ownerLabelSize = measure; }

}  // namespace graph
