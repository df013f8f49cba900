// host/shell/graph_view_tools.cpp
// The mouse tools over the graphs: zoom, drag, the two-point cursor's
// handles, and the tool cursors that go with them.
#include "host/shell/graph_view.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QRubberBand>
#include <algorithm>
#include <cmath>

#include "graph/draw_graph.h"
#include "host/model/common_data.h"
#include "host/model/host_hooks.h"
#include "host/model/two_point_cursor.h"
#include "host/shell/document_link.h"
#include "host/shell/kvt_app.h"
#include "host/shell/tool_cursors.h"
#include "host/shell/zoom.h"

namespace {

constexpr DWORD kCursorTools = model::kToolCursorShown | model::kToolCursorLinked;
constexpr DWORD kSearchTools = model::kToolSearch | model::kToolMultiSearch;
constexpr int kCursorZoomIn = shell::cursors::kZoomIn;
constexpr int kCursorZoomOut = shell::cursors::kZoomOut;
constexpr int kCursorDraggable = shell::cursors::kDraggable;
constexpr int kCursorDragging = shell::cursors::kDragging;

// The loaded plug-in's graphs; null without the application.
CDrawGraph* plugin_graphs() {
    CKVTApp* app = CKVTApp::Get();
    return app != nullptr ? app->GetPlugin().GetDrawGraphPtr() : nullptr;
}

// The plug-in's graph n; null when it has none.
const CGraphInfo* plugin_graph(int graph) {
    // Checks the number against the plug-in's count, so the -1 of a failed hit test can be passed
    // in directly.
    CDrawGraph* graphs = plugin_graphs();
    return graph >= 0 && graphs != nullptr && graph < graphs->GetGraphInfoSize() ? graphs->GetGraphInfoPtr(graph)
                                                                                 : nullptr;
}

bool zoom_on() { return (model::host_hooks().GetToolMode() & model::kToolZoom) != 0; }

// Whether two graphs hold the same plots, point for point.
bool same_plots(const CGraphData& a, const CGraphData& b) {
    // The cheap counts come first; points are compared only between plots of equal length, which
    // keeps the index valid for both.
    if (a.GetPlotCount() != b.GetPlotCount()) return false;
    for (int p = 0; p < a.GetPlotCount(); ++p) {
        const LONG points = a.GetDPointArraySize(p);
        if (points != b.GetDPointArraySize(p)) return false;
        for (LONG i = 0; i < points; ++i) {
            const tagDPOINT pa = a.GetDPointArray(p, static_cast<int>(i));
            const tagDPOINT pb = b.GetDPointArray(p, static_cast<int>(i));
            if (pa.x != pb.x || pa.y != pb.y) return false;
        }
    }
    return true;
}

bool drag_on() { return (model::host_hooks().GetToolMode() & model::kToolDrag) != 0; }

CPoint point_of(const QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    return CPoint(at.x(), at.y());
}

}  // namespace

// Edges count as inside, and where plots overlap the lowest graph number wins.
int CGraphView::HitTestRegion(const CPoint& point) const {
    CDrawGraph* graphs = plugin_graphs();
    if (graphs == nullptr) return -1;
    for (int i = 0; i < graphs->GetGraphInfoSize(); ++i) {
        const CRect& plot = graphs->GetGraphInfoPtr(i)->m_rcPlot;
        if (point.x >= plot.left && point.x <= plot.right && point.y >= plot.top && point.y <= plot.bottom) return i;
    }
    return -1;
}

void CGraphView::SetToolCursor(int id) {
    m_iCursorId = id;
    ApplyCursor();
}

void CGraphView::ApplyCursor() {
    if (m_iCursorId == 0) {
        // The window's own cursor.
        if (testAttribute(Qt::WA_SetCursor)) unsetCursor();
        // Forgetting the shown cursor makes the next tool cursor be set again, even if it is the
        // same one.
        m_iShownCursor = 0;
        return;
    }
    // The drag tool comes here on every mouse move, so a cursor already shown is not built again.
    if (m_iShownCursor == m_iCursorId && testAttribute(Qt::WA_SetCursor)) return;
    setCursor(shell::cursors::tool_cursor(m_iCursorId));
    m_iShownCursor = m_iCursorId;
}

void CGraphView::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    // The remembered cursor is set again whenever the mouse comes over the view.
    ApplyCursor();
}

void CGraphView::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    // Off the view there is no position, so a Shift key pressed now finds no graph and shows the
    // default cursor.
    m_ptMouse = CPoint(-1, -1);
}

bool CGraphView::HasPlot(int graph) const {
    const CGraphInfo* g = plugin_graph(graph);
    return g != nullptr && g->m_GraphData.IsPlot() != 0;
}

bool CGraphView::IsDraggable(int graph) const {
    // HasPlot must come first: it has ruled out a null graph before the pointer is used.
    return HasPlot(graph) && plugin_graph(graph)->m_iGraphType != graph::kGraph3D;
}

void CGraphView::UpdateDragCursor(const CPoint& point) {
    SetToolCursor(IsDraggable(HitTestRegion(point)) ? kCursorDraggable : 0);
}

// Works on a copy of the plug-in's graph: computes new axis limits (or a new camera in three
// dimensions) and the matching overlay frame, then hands the copy back and redraws. Leaving early
// therefore changes nothing in the plug-in.
void CGraphView::ZoomGraph(int graph, const CPoint& press, const CPoint& end, bool out) {
    CKVTApp* app = CKVTApp::Get();
    CDrawGraph* graphs = plugin_graphs();
    if (app == nullptr || graphs == nullptr || graph < 0 || graph >= graphs->GetGraphInfoSize()) return;
    CGraphInfo g;
    app->GetPlugin().GetGraphInfo(&g, graph);
    if (g.m_GraphData.IsPlot() == 0) return;
    const CRect plot = g.m_rcPlot;
    const shell::zoom::Limits now{g.m_AxisX.GetMinValue(), g.m_AxisX.GetMaxValue(), g.m_AxisY.GetMinValue(),
                                  g.m_AxisY.GetMaxValue()};
    // The zoom arithmetic counts from the plot's corner: with the plot at (50, 20), a press at
    // (150, 70) becomes (100, 50).
    const int x1 = press.x - plot.left, y1 = press.y - plot.top;
    const int x2 = end.x - plot.left, y2 = end.y - plot.top;
    const int w = plot.Width(), h = plot.Height();
    // The longer side decides: a drag 60 wide and 3 high is measured as 60. Below the limit the
    // gesture counts as a click at the press point.
    const bool rectangle = !out && (end.x != press.x || end.y != press.y) &&
                           std::max(std::abs(x2 - x1), std::abs(y2 - y1)) >= shell::zoom::kMinRectPixels;
    // Hands the zoomed graph back; the overlay frame must keep a size.
    auto apply = [&](const CRect& overlay) {
        g.m_rcOverlay = overlay;
        g.SetAutoScale(0);
        // An overlay without a size drops the whole zoom, new axes included, since the copy is not
        // handed back.
        if (overlay.Width() <= 0 || overlay.Height() <= 0) return;
        app->GetPlugin().SetGraphInfo(&g, graph);
        app->GetPlugin().RedrawGraph();
    };
    if (g.m_iGraphType == graph::kGraph3D) {
        // Three-dimensional graphs zoom through their camera, and only by clicks.
        if (rectangle) return;
        shell::zoom::View3D view{g.m_stMag.m_i3DZoom, g.m_iPanX, g.m_iPanY, g.m_stMag.m_dValue2};
        if (!shell::zoom::zoom_3d(view, w, h, x1, y1, out)) return;
        g.m_stMag.m_dValue2 = view.step;
        g.m_stMag.m_i3DZoom = view.zoom;
        g.m_stMag.m_iSpare[0] = x1;
        g.m_stMag.m_iSpare[1] = y1;
        g.m_iPanX = view.panX;
        g.m_iPanY = view.panY;
        if (out) g.m_bOverlaySaved = 1;
        apply(out ? shell::zoom::overlay_zoom_out(g.m_rcOverlay, w, h, x1, y1)
                  : shell::zoom::overlay_click_zoom(g.m_rcOverlay, w, h, x1, y1));
        return;
    }
    const bool log = g.m_iGraphType == graph::kGraphLog;
    std::optional<shell::zoom::Limits> next;
    CRect overlay;
    if (out) {
        // Practically unbounded limits, which hold as far as the call below does not replace them
        // with the graph's initial ones.
        shell::zoom::Limits initial{-1e300, 1e300, -1e300, 1e300};
        shell::document_link().GetInitialLimits(graph, initial.xMin, initial.xMax, initial.yMin, initial.yMax);
        bool snapped = false;
        next = log ? shell::zoom::log_zoom_out(now, initial, w, h, x1, y1, snapped)
                   : shell::zoom::zoom_out(now, initial, w, h, x1, y1, snapped);
        if (snapped) {
            // Back at the initial axes, the annotations take the whole plot again.
            overlay = CRect(0, 0, w, h);
            // Marks the overlay as back at full size; a zoom out that stops short of the initial
            // axes sets the flag instead.
            g.m_bOverlaySaved = 0;
        } else {
            overlay = shell::zoom::overlay_zoom_out(g.m_rcOverlay, w, h, x1, y1);
            g.m_bOverlaySaved = 1;
        }
    } else if (rectangle) {
        // Copies, because make_square moves the corner. Axes and overlay then use the same
        // corrected corner, which keeps them in step.
        int cx = x2, cy = y2;
        if (g.m_iGraphType == graph::kGraphCircle) shell::zoom::make_square(x1, y1, cx, cy);
        next = log ? shell::zoom::log_rect_zoom(now, w, h, x1, y1, cx, cy)
                   : shell::zoom::rect_zoom(now, w, h, x1, y1, cx, cy, false);
        overlay = shell::zoom::overlay_rect_zoom(g.m_rcOverlay, w, h, x1, y1, cx, cy);
    } else {
        next = log ? shell::zoom::log_click_zoom(now, w, h, x1, y1) : shell::zoom::click_zoom(now, w, h, x1, y1);
        overlay = shell::zoom::overlay_click_zoom(g.m_rcOverlay, w, h, x1, y1);
    }
    // No limits means the zoom was refused; the plug-in keeps its graph.
    if (!next) return;
    g.m_AxisX.SetMinValue(next->xMin);
    g.m_AxisX.SetMaxValue(next->xMax);
    g.m_AxisY.SetMinValue(next->yMin);
    g.m_AxisY.SetMaxValue(next->yMax);
    apply(overlay);
}

void CGraphView::keyPressEvent(QKeyEvent* event) {
    if (OnPromptKey(event)) return;
    // Holding Shift repeats the key press; the first one is enough to switch the cursor.
    if (event->key() == Qt::Key_Shift && zoom_on() && !event->isAutoRepeat()) {
        // A key event carries no mouse position, so the last one remembered is tested.
        SetToolCursor(HitTestRegion(m_ptMouse) >= 0 ? kCursorZoomOut : 0);
        return;
    }
    QWidget::keyPressEvent(event);
}

void CGraphView::keyReleaseEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Shift && zoom_on() && !event->isAutoRepeat()) {
        SetToolCursor(HitTestRegion(m_ptMouse) >= 0 ? kCursorZoomIn : 0);
        return;
    }
    QWidget::keyReleaseEvent(event);
}

void CGraphView::mousePressEvent(QMouseEvent* event) {
    // The order of claims is prompt, cursor handle, drag tool, zoom tool; the first that takes the
    // press ends the method.
    if (OnPromptClick(event)) return;
    // A press on a two-point cursor's handle drags that cursor, whatever tool is on.
    if (event->button() == Qt::LeftButton && (model::host_hooks().GetToolMode() & kCursorTools) != 0) {
        const CPoint at(event->position().toPoint().x(), event->position().toPoint().y());
        // Zero means no handle was hit, and the press goes on to the tools below.
        m_iCursorDrag = CKVTCommonData::m_lpcKvtCommData.Get2PointCursorDrawer().HitTest(at);
        if (m_iCursorDrag != 0) {
            m_ptCursorDrag = at;
            return;
        }
    }
    if (event->button() == Qt::LeftButton && drag_on()) {
        const CPoint at = point_of(event);
        m_iDragGraph = HitTestRegion(at);
        if (!IsDraggable(m_iDragGraph)) m_iDragGraph = -1;
        if (m_iDragGraph >= 0) {
            m_ptDrag = at;
            SetToolCursor(kCursorDragging);
        }
        return;
    }
    if (event->button() != Qt::LeftButton || !zoom_on()) return QWidget::mousePressEvent(event);
    const CPoint at = point_of(event);
    const int graph = HitTestRegion(at);
    if (!HasPlot(graph)) return;
    if (event->modifiers() & Qt::ShiftModifier) {
        SetToolCursor(kCursorZoomOut);
        // Zooming out happens on the press. No press point is stored, so the release that follows
        // starts no second zoom.
        ZoomGraph(graph, at, at, true);
        return;
    }
    SetToolCursor(kCursorZoomIn);
    m_ptPress = at;
    m_ptEnd = at;
    // A three-dimensional graph zooms on the button's release, without a band.
    const CGraphInfo* pressed = plugin_graph(graph);
    // The press point is already stored, so the release still zooms; only the band is left out.
    if (pressed != nullptr && pressed->m_iGraphType == graph::kGraph3D) return;
    // Created once as a child of the view and reused for later gestures.
    if (m_pRubberBand == nullptr) m_pRubberBand = new QRubberBand(QRubberBand::Rectangle, this);
    m_pRubberBand->setGeometry(QRect(event->position().toPoint(), QSize()));
    m_pRubberBand->show();
}

void CGraphView::mouseMoveEvent(QMouseEvent* event) {
    m_ptMouse = point_of(event);
    if (m_iCursorDrag != 0) {
        if (event->buttons() & Qt::LeftButton) {
            const CPoint at(event->position().toPoint().x(), event->position().toPoint().y());
            // The two-point cursors move sideways only, so a purely vertical move is skipped.
            if (at.x != m_ptCursorDrag.x) {
                CKVTCommonData::m_lpcKvtCommData.Get2PointCursorDrawer().DragCursor(m_iCursorDrag, at.x);
            }
            m_ptCursorDrag = at;
        }
        return;
    }
    if (m_iDragGraph >= 0 && (event->buttons() & Qt::LeftButton)) {
        const CPoint at(event->position().toPoint().x(), event->position().toPoint().y());
        // Passes the step since the last move, not since the press: from x = 100 over 103 to 107
        // the graph moves by 3 and then by 4. This is why the drag point is updated right after.
        shell::document_link().MoveGraph(m_iDragGraph, at.x - m_ptDrag.x, at.y - m_ptDrag.y);
        m_ptDrag = at;
        return;
    }
    if (drag_on() && (event->buttons() & Qt::LeftButton) == 0) UpdateDragCursor(m_ptMouse);
    if (m_ptPress.x < 0 || m_pRubberBand == nullptr) return QWidget::mouseMoveEvent(event);
    // Dragging up or to the left gives a negative size, which normalized() turns into a proper
    // rectangle.
    m_pRubberBand->setGeometry(QRect(QPoint(m_ptPress.x, m_ptPress.y), event->position().toPoint()).normalized());
}

void CGraphView::mouseReleaseEvent(QMouseEvent* event) {
    if (m_iCursorDrag != 0) {
        // The drag state is cleared before EndDrag is told which cursor it was, hence the copy.
        const int which = m_iCursorDrag;
        m_iCursorDrag = 0;
        m_ptCursorDrag = CPoint(-1, -1);
        CKVTCommonData::m_lpcKvtCommData.Get2PointCursorDrawer().EndDrag(which);
        return;
    }
    if (m_iDragGraph >= 0) {
        m_iDragGraph = -1;
        // The drag is over, so the dragging cursor gives way to the one that fits the point of
        // release.
        UpdateDragCursor(point_of(event));
        return;
    }
    // A negative press point means that no zoom gesture is under way.
    if (event->button() != Qt::LeftButton || m_ptPress.x < 0) return QWidget::mouseReleaseEvent(event);
    if (m_pRubberBand != nullptr) m_pRubberBand->hide();
    m_ptEnd = point_of(event);
    const int graph = HitTestRegion(m_ptPress);
    if (graph < 0) SetToolCursor(0);
    // An end outside every graph cancels the gesture.
    if (graph >= 0 && HitTestRegion(m_ptEnd) == graph) ZoomOnRelease(graph);
    // Ends the gesture, so later moves and releases are not taken for part of it.
    m_ptPress = m_ptEnd = CPoint(-1, -1);
}

void CGraphView::ZoomOnRelease(int graph) {
    CKVTApp* app = CKVTApp::Get();
    if (app == nullptr) return;
    // The document's graph as it was before this zoom is what a double click
    // takes back; the document's copy then follows the plug-in's.
    if (CGraphInfo* kept = model::host_hooks().GetDocGraph(graph)) {
        // The saved copy must be taken before the next call overwrites the document's graph with
        // the plug-in's.
        m_SavedGraph = *kept;
        m_iSavedGraph = graph;
        app->GetPlugin().GetGraphInfo(kept, graph);
    }
    ZoomGraph(graph, m_ptPress, m_ptEnd, false);
    // Zoomed or not, the graph no longer scales itself.
    CGraphInfo zoomed;
    // Fetched anew after the zoom; an earlier copy would put the old axes back.
    app->GetPlugin().GetGraphInfo(&zoomed, graph);
    zoomed.SetAutoScale(0);
    app->GetPlugin().SetGraphInfo(&zoomed, graph);
}

// Qt delivers the first click's press and release before this event, so that click has already
// zoomed and saved the graph as it was. The double click takes this zoom back and returns to the
// initial axes. The release after it finds no press point and does not zoom.
void CGraphView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (shell::document_link().IsGraphPickPromptRunning() && event->button() == Qt::LeftButton) {
        shell::document_link().DecideGraphPickPrompt();
        return;
    }
    if (event->button() != Qt::LeftButton || !zoom_on() || (event->modifiers() & Qt::ShiftModifier)) {
        // Qt's base method passes the event on to mousePressEvent, so the second of two quick
        // presses still reaches the other tools and the Shift zoom out.
        return QWidget::mouseDoubleClickEvent(event);
    }
    const int graph = HitTestRegion(point_of(event));
    if (graph < 0) return;
    // The saved graph stands in only for the graph it was taken from, and
    // only while that still holds the same plots: a graph opened or started
    // anew since is not to be replaced by an old one. Otherwise only the
    // initial axes are restored.
    CGraphInfo* kept = model::host_hooks().GetDocGraph(graph);
    if (kept != nullptr && m_iSavedGraph == graph && same_plots(kept->m_GraphData, m_SavedGraph.m_GraphData)) {
        // A copy, so that the search position put in below does not alter the saved graph.
        CGraphInfo saved = m_SavedGraph;
        // A search running on the graph keeps its position.
        if ((model::host_hooks().GetToolMode() & kSearchTools) != 0) {
            saved.m_stMag.m_iSearchPoint = kept->m_stMag.m_iSearchPoint;
        }
        *kept = saved;
    }
    // Runs whether or not the saved graph was put back.
    shell::document_link().RestoreInitialAxes(graph);
}

