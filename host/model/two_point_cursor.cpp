// host/model/two_point_cursor.cpp
#include "host/model/two_point_cursor.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "graph/graph_info.h"
#include "host/model/common_data.h"
#include "host/model/host_hooks.h"
#include "platform/gdi.h"

using model::kToolCursorLinked;
using model::kToolCursorShown;

namespace {

// Shows two vertical cursors, A and B, over graph 0 and lets the user drag them, alone or linked
// at a fixed distance. Whether they are shown or linked is kept in the host's tool mode, not here.
// A target pixel is looked up in the pixel cache, which gives the nearest entry of the chosen
// plot; both cursors take their entries and are then painted, normally into the line bitmap.
// ShowCursor has to run first, since it chooses the plot and records the distances that linked
// dragging relies on. After the graph is redrawn, Redraw2PCursor finds the pixels again from the
// stored samples.
constexpr COLORREF kColorA = 0x0000FF;
// A COLORREF has blue in its high byte, so this is blue and 0x0000FF above is red.
constexpr COLORREF kColorB = 0xFF0000;
constexpr COLORREF kRailColor = 0xC8C8C8;
constexpr COLORREF kLabelColor = 0xFFFFFF;
// The line bitmap is white where it holds no line: the view lays it over the
// graphs with an AND.
constexpr COLORREF kNoLine = 0xFFFFFF;
constexpr int kHandleHalf = 7;
constexpr int kHandleTop = 20;
constexpr int kLabelWeight = 600;
constexpr BYTE kLabelQuality = 6;

// Cuts towards zero: 7 * 1.5 = 10.5 becomes 10, and -10.5 becomes -10.
int scaled(double v) { return static_cast<int>(std::trunc(v)); }

// Zero means the cursors are hidden; the methods below use this as their test.
DWORD cursor_bits() { return model::host_hooks().GetToolMode() & (kToolCursorShown | kToolCursorLinked); }

}  // namespace

// ---- C2PointCursor ----------------------------------------------------------

C2PointCursor::C2PointCursor(COLORREF color, const char* label)
    : m_crColor(color), m_strLabel(label), m_pCommonData(&CKVTCommonData::m_lpcKvtCommData) {}

// Moves the cursor to a cache entry. With update false the pixel follows the entry but the sample
// stays, so repeated redraws at other scales cannot make the cursor drift away from the sample the
// user chose.
void C2PointCursor::Take(const CGraphInfo& region, int p, const _stPixelPoint& entry, bool update) {
    const CPlot* plot = region.m_GraphData.GetPlotPtr(p);
    // An entry that points past the plot's samples leaves the cursor as it was, since its sample
    // could not be read below.
    if (plot != nullptr && entry.m_iSampleIndex >= 0 && entry.m_iSampleIndex < plot->GetDPointArraySize()) {
        m_iPixelX = entry.m_iX;
        m_iEntryIndex = entry.m_iEntryIndex;
        if (update) {
            m_iSampleIndex = entry.m_iSampleIndex;
            m_dpSample = plot->GetDPointAryElementAt(entry.m_iSampleIndex);
        }
    }
}

// Paints the line and its labelled handle, but only while the cursor is inside the plot area. The
// handle's hit rectangle is set in either case, even without a device.
void C2PointCursor::Paint(CDC* dc, const CGraphInfo& region) {
    const CRect& area = region.m_rcPlot;
    const int x = m_iPixelX;
    const int top = area.top;
    if (dc != nullptr && x >= area.left && x <= area.right) {
        const double s = m_pCommonData->GetDrawScale();
        CPen pen(PS_SOLID, 1, m_crColor);
        CPen* oldPen = dc->SelectObject(&pen);
        dc->MoveTo(x, top);
        dc->LineTo(x, area.bottom);
        CBrush brush(m_crColor);
        CBrush* oldBrush = dc->SelectObject(&brush);
        // A flag with its tip on the top edge of the plot area. At scale 1 with x = 150 and top =
        // 50 the corners are (143,30), (157,30), (157,43), (150,50) and (143,43).
        const POINT flag[] = {{scaled(x - 7 * s), scaled(top - 20 * s)},
                              {scaled(x + 7 * s), scaled(top - 20 * s)},
                              {scaled(x + 7 * s), scaled(top - 7 * s)},
                              {x, top},
                              {scaled(x - 7 * s), scaled(top - 7 * s)}};
        dc->Polygon(flag, 5);
        CFont font;
        font.CreateFont(scaled(16 * s), 0, 0, 0, kLabelWeight, 0, 0, 0, ANSI_CHARSET, 0, 0, kLabelQuality,
                        FIXED_PITCH | FF_MODERN, "Arial");
        CFont* oldFont = dc->SelectObject(&font);
        const COLORREF oldText = dc->SetTextColor(kLabelColor);
        const int oldMode = dc->SetBkMode(TRANSPARENT);
        RECT label{scaled(x - 4 * s), scaled(top - 20 * s), scaled(x + 4 * s), scaled(top - 6 * s)};
        dc->DrawText(m_strLabel, &label, DT_CENTER);
        dc->SetBkMode(oldMode);
        dc->SetTextColor(oldText);
        // Font, brush and pen are local objects and must be out of the device before they are
        // destroyed at the end of the block.
        dc->SelectObject(oldFont);
        dc->SelectObject(oldBrush);
        dc->SelectObject(oldPen);
    }
    m_rcHandle = RECT{x - kHandleHalf, top - kHandleTop, x + kHandleHalf, top};
}

// The empty rectangle makes HitTest fail for every point until the cursor is painted again.
void C2PointCursor::Reset() {
    m_rcHandle = RECT{0, 0, 0, 0};
    m_iPixelX = 0;
    m_dpSample = tagDPOINT{0.0, 0.0};
    m_iEntryIndex = 0;
    m_iSampleIndex = 0;
}

// Left and top belong to the handle, right and bottom do not, as is usual for a RECT.
bool C2PointCursor::HitTest(const POINT& point) const {
    return point.x >= m_rcHandle.left && point.x < m_rcHandle.right && point.y >= m_rcHandle.top &&
           point.y < m_rcHandle.bottom;
}

// ---- C2PointCursorDrawer ----------------------------------------------------

C2PointCursorDrawer::C2PointCursorDrawer()
    : m_pCommonData(&CKVTCommonData::m_lpcKvtCommData), m_CursorA(kColorA, "A"), m_CursorB(kColorB, "B") {}

C2PointCursorDrawer& C2PointCursorDrawer::GetInstance() {
    static C2PointCursorDrawer drawer;
    return drawer;
}

// Gives null when there is no document or no such graph; callers then do nothing.
CGraphInfo* C2PointCursorDrawer::Graph0() const {
    model::HostHooks& hooks = model::host_hooks();
    return hooks.HasDocument() ? hooks.GetPluginGraph(0) : nullptr;
}

// Follows the selected wave of the active page, else its lowest wave with
// data; false when the page shows no wave.
bool C2PointCursorDrawer::ChoosePlot(const CGraphInfo& graph) {
    const int page = m_pCommonData->GetActiveGraphViewPages();
    if (graph.m_GraphData.IsExistWaveInPage(page) == 0) {
        // m_iPlotIndex keeps its old value here, so a caller must not go on to use it.
        return false;
    }
    int slot = 0;
    m_iPlotIndex = m_pCommonData->GetActivePageSelectedWaveNo(slot)
                       ? slot
                       : graph.m_GraphData.GetEffectiveMinWaveInPage(page);
    return true;
}

// Puts both cursors on their entries and paints the link line, then the rail, then the cursors, so
// that the handles lie over the rail. A null device skips the painting, but Paint still updates
// the hit rectangles.
void C2PointCursorDrawer::DrawBoth(CDC* dc, const CGraphInfo& graph, const _stPixelPoint& a,
                                   const _stPixelPoint& b, bool update) {
    // Both cursors stand on their new entries before anything is drawn: the
    // link line joins the handles where they are drawn.
    m_CursorA.Take(graph, m_iPlotIndex, a, update);
    m_CursorB.Take(graph, m_iPlotIndex, b, update);
    model::HostHooks& hooks = model::host_hooks();
    const CRect& area = graph.m_rcPlot;
    const double s = m_pCommonData->GetDrawScale();
    if (dc != nullptr) {
        // In print this raises the link line by a quarter of 16 units, 4 pixels at scale 1.
        const int lift = hooks.IsPrinting() && hooks.GraphViewPrintFlag() ? scaled(16 * s * 0.25) : 0;
        if ((cursor_bits() & kToolCursorLinked) != 0) {
            CPen dotted(PS_DOT, 1, 0x000000);
            CPen* old = dc->SelectObject(&dotted);
            const int y = scaled(area.top - 16 * s - lift);
            // Paint leaves out a cursor beyond the plot area, but the link line is still drawn and
            // has to end at the area's edge.
            dc->MoveTo(std::clamp(m_CursorA.m_iPixelX, static_cast<int>(area.left), static_cast<int>(area.right)), y);
            dc->LineTo(std::clamp(m_CursorB.m_iPixelX, static_cast<int>(area.left), static_cast<int>(area.right)), y);
            dc->SelectObject(old);
        }
        RECT rail{area.left, scaled(area.top - 11 * s), area.right, scaled(area.top - 5 * s)};
        dc->FillSolidRect(&rail, kRailColor);
        dc->DrawEdge(&rail, EDGE_SUNKEN, BF_RECT);
    }
    m_CursorA.Paint(dc, graph);
    m_CursorB.Paint(dc, graph);
}

void C2PointCursorDrawer::DrawOnScreen(const CGraphInfo& graph, const _stPixelPoint& a, const _stPixelPoint& b,
                                       bool update) {
    CBitmap* lines = model::host_hooks().GetLineBitmap();
    // Without a bitmap to draw on, the cursors still have to move, so the positions and hit
    // rectangles are updated with no device.
    if (lines == nullptr || !lines->pixels()) {
        DrawBoth(nullptr, graph, a, b, update);
        return;
    }
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    CBitmap* old = dc.SelectObject(lines);
    // The bitmap still holds the cursors at their last place; without clearing, the old lines
    // would stay next to the new ones.
    ClearLines(dc, *lines);
    DrawBoth(&dc, graph, a, b, update);
    // A bitmap can be selected into one device at a time, so it must be released for the next
    // user.
    dc.SelectObject(old);
}

// Expects the bitmap to be selected into dc already, as the fill goes through the device.
void C2PointCursorDrawer::ClearLines(CDC& dc, const CBitmap& lines) {
    const CSize size = lines.GetBitmapDimension();
    dc.FillSolidRect(0, 0, size.cx, size.cy, kNoLine);
}

// Snaps both pixels to their nearest entries and redraws. Both lookups must succeed before either
// cursor moves, so the pair never ends up half moved.
void C2PointCursorDrawer::MoveCursors(int xA, int xB, bool force) {
    CGraphInfo* graph = Graph0();
    CPixelPointGraphDataMng& cache = m_pCommonData->GetPixelDataMngRef();
    _stPixelPoint a{};
    _stPixelPoint b{};
    if (graph == nullptr || !cache.SearchPixelPointData(0, m_iPlotIndex, POINT{xA, 0}, a) ||
        !cache.SearchPixelPointData(0, m_iPlotIndex, POINT{xB, 0}, b)) {
        return;
    }
    // Small mouse moves often snap to the entries the cursors already stand on; nothing is drawn
    // then unless force is set.
    if (!force && a.m_iX == m_CursorA.m_iPixelX && b.m_iX == m_CursorB.m_iPixelX) {
        return;
    }
    // Only the cursors are drawn anew, not the waves under them: the graph
    // window shows the line bitmap over the graph bitmap, so the cursors go
    // there, and the window is shown again when its DC is handed back.
    model::HostHooks& hooks = model::host_hooks();
    CDC* window = hooks.GetGraphWindowDC();
    DrawOnScreen(*graph, a, b, true);
    if (window != nullptr) {
        hooks.ReleaseGraphWindowDC(window);
    } else {
        // Without the window's DC (held elsewhere) the view is still asked
        // to show the moved cursors.
        hooks.RedrawGraphView();
    }
}

// Both distances are B minus A and become negative when B stands left of A. With A on entry 50 and
// B on entry 450 the entry distance is 400.
void C2PointCursorDrawer::UpdateDistances() {
    m_iEntryDistance = m_CursorB.m_iEntryIndex - m_CursorA.m_iEntryIndex;
    m_iSampleDistance = m_CursorB.m_iSampleIndex - m_CursorA.m_iSampleIndex;
}

// Turns the cursors on or, if they are shown already, switches between single and linked mode
// where they stand. bit is the one mode bit that will be set.
void C2PointCursorDrawer::ShowCursor(DWORD bit) {
    CGraphInfo* graph = Graph0();
    if (graph == nullptr) {
        return;
    }
    // Must be read before the tool mode changes below, after which the cursors would count as
    // shown.
    const bool shown = cursor_bits() != 0;
    int xA = m_CursorA.m_iPixelX;
    int xB = m_CursorB.m_iPixelX;
    if (!shown) {
        const CRect& area = graph->m_rcPlot;
        // A tenth in from each edge: an area from 100 to 600 gives 150 for A and 550 for B.
        xA = scaled((area.right - area.left) * 0.1 + area.left);
        xB = scaled((area.right - area.left) * 0.9 + area.left);
        // Comes before the tool mode is set, so a page without waves leaves the cursors off.
        if (!ChoosePlot(*graph)) {
            return;
        }
    }
    model::HostHooks& hooks = model::host_hooks();
    // Clears the other one of the two bits, so that shown and linked are not set together.
    hooks.ClearToolMode((kToolCursorShown | kToolCursorLinked) & ~bit);
    hooks.SetToolMode(bit);
    // Forced, because a change of mode must add or remove the link line even though neither cursor
    // moves.
    MoveCursors(xA, xB, true);
    if (!shown) {
        hooks.UpdateTextViewData(1, 1, -1, 0);
    }
    // Needs the entries and samples that MoveCursors has just assigned.
    UpdateDistances();
}

void C2PointCursorDrawer::HideCursor() {
    if (Graph0() == nullptr || cursor_bits() == 0) {
        return;
    }
    model::HostHooks& hooks = model::host_hooks();
    hooks.PluginClearCursorFlag();
    hooks.PluginSetTextFromDocument();
    // The bits go before the redraws below, as Redraw2PCursor would otherwise draw the cursors
    // again.
    hooks.ClearToolMode(kToolCursorShown | kToolCursorLinked);
    hooks.PluginRedrawText();
    hooks.ClearDocCurrentGraphCursorFlag();
    // The line bitmap keeps no cursors for the tool that uses it next.
    CDC* window = hooks.GetGraphWindowDC();
    if (CBitmap* lines = hooks.GetLineBitmap(); lines != nullptr && lines->pixels()) {
        CDC dc;
        dc.CreateCompatibleDC(nullptr);
        CBitmap* old = dc.SelectObject(lines);
        ClearLines(dc, *lines);
        dc.SelectObject(old);
    }
    if (window != nullptr) {
        hooks.ReleaseGraphWindowDC(window);
    }
    hooks.RedrawGraphView();
    // Also drops the positions and distances; the next ShowCursor starts again from the tenths of
    // the area.
    Reset();
    hooks.PluginRedrawGraphs();
    hooks.ResetCursorValues(m_pCommonData->GetTextViewData());
    hooks.RefreshViews();
}

// Acts as a switch: cursors on display are hidden, whether single or linked.
void C2PointCursorDrawer::OnCursorShow() {
    if (cursor_bits() != 0) {
        HideCursor();
        return;
    }
    ShowCursor(kToolCursorShown);
    model::host_hooks().PluginRedrawGraphs();
}

// Switches between linked and single mode, and does nothing while the cursors are hidden.
void C2PointCursorDrawer::OnCursorLink() {
    const DWORD bits = cursor_bits();
    if (bits != 0) {
        ShowCursor((bits & kToolCursorLinked) != 0 ? kToolCursorShown : kToolCursorLinked);
    }
}

void C2PointCursorDrawer::ShowBetweenCursors() {
    // Two cursors on one sample would give an axis of zero width.
    if (Graph0() == nullptr || m_CursorA.m_iSampleIndex == m_CursorB.m_iSampleIndex) {
        return;
    }
    CQVAxisXSetInfo axis;
    // The current settings are read first, so that apart from the two limits the axis keeps what
    // it had.
    m_pCommonData->GetAxisXSetInfo(axis);
    // A may stand to the right of B, so the limits are sorted: samples at 4.5 and 0.5 give 0.5 to
    // 4.5.
    axis.m_dMinVal = std::min(m_CursorA.m_dpSample.x, m_CursorB.m_dpSample.x);
    axis.m_dMaxVal = std::max(m_CursorA.m_dpSample.x, m_CursorB.m_dpSample.x);
    m_pCommonData->SetAxisXSetInfo(axis);
    model::host_hooks().PluginRedrawGraphs();
}

int C2PointCursorDrawer::HitTest(const POINT& point) const {
    // A is tested first and wins where the two handles overlap.
    if (m_CursorA.HitTest(point)) {
        return 1;
    }
    return m_CursorB.HitTest(point) ? 2 : 0;
}

// Moves cursor 1 (A) or 2 (B) towards pixel x. In linked mode the other one follows at the
// recorded entry distance.
void C2PointCursorDrawer::DragCursor(int which, int x) {
    CGraphInfo* graph = Graph0();
    if (graph == nullptr || (which != 1 && which != 2)) {
        return;
    }
    C2PointCursor& dragged = which == 1 ? m_CursorA : m_CursorB;
    C2PointCursor& other = which == 1 ? m_CursorB : m_CursorA;
    const int d = x - dragged.m_iPixelX;
    if (d == 0) {
        return;
    }
    const CPixelPointGraphDataMng& cache = m_pCommonData->GetPixelDataMngRef();
    int left = 0;
    int right = 0;
    // The limits come from the entries, not from the plot area alone: data that ends at pixel 580
    // stops the drag there even if the area reaches 600.
    if (!cache.GetBothSidePoint(graph, 0, m_iPlotIndex, left, right)) {
        return;
    }
    int draggedX = std::clamp(dragged.m_iPixelX + d, left, right);
    const bool linked = (cursor_bits() & kToolCursorLinked) != 0;
    int otherX = other.m_iPixelX;
    if (linked) {
        // draggedX is passed by reference and may be pushed back when the partner would leave the
        // data. With 481 entries from pixel 100 and a distance of 400, dragging A to 200 leaves B
        // at 580 and A at 180. The distance counts from A to B, so it is negated when B is
        // dragged.
        otherX = cache.GetPlotNumAwayPixel(0, m_iPlotIndex, draggedX,
                                           which == 1 ? m_iEntryDistance : -m_iEntryDistance);
    }
    if (draggedX == dragged.m_iPixelX && otherX == other.m_iPixelX) {
        return;
    }
    if (which == 1) {
        MoveCursors(draggedX, otherX, false);
    } else {
        MoveCursors(otherX, draggedX, false);
    }
    if (linked) {
        // The partner's sample index comes from the recorded distance rather than from its entry,
        // so the difference in samples stays the same even where entries are unevenly spaced in
        // samples.
        other.m_iSampleIndex = which == 1 ? dragged.m_iSampleIndex + m_iSampleDistance
                                          : dragged.m_iSampleIndex - m_iSampleDistance;
    }
    model::host_hooks().UpdateTextViewData(1, 2, -1, 0);
}

// Reports mode 3 to the text view, where a drag step reports 2 and the first showing 1.
void C2PointCursorDrawer::EndDrag(int /*which*/) { model::host_hooks().UpdateTextViewData(1, 3, -1, 0); }

// Called when the graph is drawn anew, possibly at another scale or with another wave selected.
void C2PointCursorDrawer::Redraw2PCursor(CDC* dc) {
    CGraphInfo* graph = model::host_hooks().GetPluginGraph(0);
    if (cursor_bits() == 0 || graph == nullptr) {
        return;
    }
    // The page or the selected wave may have changed since the last drawing; if the page now shows
    // no wave, the cursors go away altogether.
    if (!ChoosePlot(*graph)) {
        HideCursor();
        return;
    }
    const CPixelPointGraphDataMng& cache = m_pCommonData->GetPixelDataMngRef();
    _stPixelPoint a{};
    _stPixelPoint b{};
    // The old pixels may no longer fit the axis, so they are worked out again from the sample x
    // values.
    const int xA = cache.ConvertPlotToPixel(0, graph, m_CursorA.m_dpSample.x);
    const int xB = cache.ConvertPlotToPixel(0, graph, m_CursorB.m_dpSample.x);
    if (!cache.SearchPixelPointData(0, m_iPlotIndex, POINT{xA, 0}, a) ||
        !cache.SearchPixelPointData(0, m_iPlotIndex, POINT{xB, 0}, b)) {
        return;
    }
    // A print goes straight to the given device. On screen dc is not drawn on; the cursors go into
    // the line bitmap.
    if (model::host_hooks().IsPrinting() || dc == nullptr) {
        DrawBoth(dc, *graph, a, b, false);
    } else {
        DrawOnScreen(*graph, a, b, false);
    }
    // The samples did not change, so the sample distance still holds, but at a new scale the same
    // samples can lie a different number of entries apart.
    m_iEntryDistance = m_CursorB.m_iEntryIndex - m_CursorA.m_iEntryIndex;
}

void C2PointCursorDrawer::GetCursorIndex(int& a, int& b) const {
    a = m_CursorA.m_iSampleIndex;
    b = m_CursorB.m_iSampleIndex;
}

// Gives the samples under both cursors in any plot of graph 0, looked up by the cursors' pixels;
// plot -1 returns their own stored indexes. If a lookup fails, both results are 0 and the return
// value is false.
bool C2PointCursorDrawer::GetCursorDataIndex(int plot, int& a, int& b) const {
    if (plot == -1) {
        GetCursorIndex(a, b);
        return true;
    }
    const CPixelPointGraphDataMng& cache = m_pCommonData->GetPixelDataMngRef();
    int plots = 0;
    cache.GetPlotNum(0, plots);
    _stPixelPoint ea{};
    _stPixelPoint eb{};
    if (plots == 0 || !cache.SearchPixelPointData(0, plot, POINT{m_CursorA.m_iPixelX, 0}, ea) ||
        !cache.SearchPixelPointData(0, plot, POINT{m_CursorB.m_iPixelX, 0}, eb)) {
        a = 0;
        b = 0;
        return false;
    }
    a = ea.m_iSampleIndex;
    b = eb.m_iSampleIndex;
    return true;
}

// Leaves the tool mode alone; HideCursor clears that itself before calling this.
void C2PointCursorDrawer::Reset() {
    m_CursorA.Reset();
    m_CursorB.Reset();
    m_iEntryDistance = 0;
    m_iPlotIndex = 0;
    m_iSampleDistance = 0;
}
