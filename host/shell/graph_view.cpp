// host/shell/graph_view.cpp
#include "host/shell/graph_view.h"

#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QScopedValueRollback>
#include <QScreen>
#include <QPainter>
#include <QResizeEvent>
#include <QRubberBand>
#include <QScrollBar>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <span>

#include "graph/global_info.h"
#include "graph/draw_graph.h"
#include "host/model/host_hooks.h"
#include "graph/calc_func.h"
#include "graph/host_services.h"
#include "host/shell/document_link.h"
#include "host/model/axis_set_info.h"
#include "host/model/common_data.h"
#include "host/model/two_point_cursor.h"
#include "host/shell/print_layout.h"
#include "host/shell/zoom.h"
#include "host/shell/image_export.h"
#include "host/shell/kvt_app.h"
#include "host/shell/main_frame.h"
#include "host/shell/memo_view.h"
#include "host/shell/shell_strings.h"
#include "host/shell/splitter_wnd.h"
#include "host/shell/text_view.h"
#include "host/shell/tool_cursors.h"
#include "platform/codec.h"
#include "platform/message_box.h"
#include "platform/paths.h"
#include "platform/qt/painter_surface.h"

namespace {

constexpr DWORD kToolZoomBit = 1;
constexpr DWORD kToolDragBit = 4;
// Search, multi-search and the two cursor modes.
constexpr DWORD kLineTools = 2 | 16 | 128 | 256;
constexpr DWORD kCursorTools = model::kToolCursorShown | model::kToolCursorLinked;
constexpr DWORD kSearchTools = 2 | 16;
constexpr int kCursorZoomIn = shell::cursors::kZoomIn;
constexpr int kCursorZoomOut = shell::cursors::kZoomOut;
constexpr int kCursorDraggable = shell::cursors::kDraggable;
constexpr int kCursorDragging = shell::cursors::kDragging;
constexpr int kGraphTypeLog = 1;
constexpr int kGraphTypeCircle = 2;
constexpr int kGraphType3D = 3;
constexpr double kMaxPixelRatio = 4.0;

CDrawGraph* plugin_graphs() {
    CKVTApp* app = CKVTApp::Get();
    return app != nullptr ? app->GetPlugin().GetDrawGraphPtr() : nullptr;
}

bool zoom_on() { return (model::host_hooks().GetToolMode() & kToolZoomBit) != 0; }

// Whether two graphs hold the same plots, point for point.
bool same_plots(const CGraphData& a, const CGraphData& b) {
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

bool drag_on() { return (model::host_hooks().GetToolMode() & kToolDragBit) != 0; }

CPoint point_of(const QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    return CPoint(at.x(), at.y());
}

// The virtual key of an arrow key; 0 for any other key.
UINT arrow_key(int key) {
    switch (key) {
    case Qt::Key_Left: return VK_LEFT;
    case Qt::Key_Up: return VK_UP;
    case Qt::Key_Right: return VK_RIGHT;
    case Qt::Key_Down: return VK_DOWN;
    default: return 0;
    }
}

void fill_white(CBitmap& bitmap) {
    if (!bitmap.pixels()) return;
    const CSize size = bitmap.GetBitmapDimension();
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    CBitmap* old = dc.SelectObject(&bitmap);
    dc.FillSolidRect(0, 0, size.cx, size.cy, RGB(255, 255, 255));
    dc.SelectObject(old);
}
}  // namespace

CGraphView::CGraphView(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    // The drag tool's cursor follows the mouse without a button held, and
    // the prompt's keys and the zoom tool's Shift need the focus.
    setMouseTracking(true);
    setFocusPolicy(Qt::ClickFocus);
    if (CKVTApp* app = CKVTApp::Get()) app->m_pGraphView = this;
    m_pScrollBar = new QScrollBar(Qt::Horizontal, this);
    m_pScrollBar->hide();
    connect(m_pScrollBar, &QScrollBar::actionTriggered, this, [this](int action) { OnTimeScroll(action); });
    ResetBitmaps();
}

CGraphView::~CGraphView() {
    shell::for_each_view_state([this](CGlobalInfo& info) {
        if (info.m_pGraphBmp == &m_Bitmap) info.m_pGraphBmp = nullptr;
        if (info.m_pLineBmp == &m_LineBmp) info.m_pLineBmp = nullptr;
        if (info.m_pGraphWnd == this) {
            info.m_pGraphWnd = nullptr;
            info.m_iGraphDrawState = 0;
        }
    });
    if (CKVTApp* app = CKVTApp::Get(); app != nullptr && app->m_pGraphView == this) app->m_pGraphView = nullptr;
}

CRect CGraphView::GetClientRectangle() const {
    const int bar = m_pScrollBar != nullptr && !m_pScrollBar->isHidden() ? m_pScrollBar->sizeHint().height() : 0;
    return CRect(0, 0, width(), height() > bar ? height() - bar : 0);
}

double CGraphView::PixelRatio() const {
    // Whole device pixels per unit keep the graphs' one-unit lines sharp.
    return std::clamp(std::round(devicePixelRatioF()), 1.0, kMaxPixelRatio);
}

void CGraphView::ResetBitmaps() {
    const CRect client = GetClientRectangle();
    const int w = client.Width() > 0 ? client.Width() : 1;
    const int h = client.Height() > 0 ? client.Height() : 1;
    // Drawn at the screen's own pixel density, so text and lines stay sharp.
    const double ratio = PixelRatio();
    FitBitmap(w, h, ratio);
    fill_white(m_Bitmap);
    ResetLineBitmap();
    shell::for_each_view_state([&](CGlobalInfo& info) {
        info.m_pGraphWnd = this;
        info.m_iGraphDrawState = 1;
        info.m_pGraphBmp = &m_Bitmap;
        info.m_pLineBmp = &m_LineBmp;
        info.m_rcGraphArea = CRect(0, 0, w, h);
    });
}

CDC* CGraphView::GetDC() {
    if (m_WindowDC) return nullptr;
    m_WindowDC = std::make_unique<CDC>();
    m_WindowDC->CreateCompatibleDC(nullptr);
    return m_WindowDC.get();
}

void CGraphView::ReleaseDC(CDC* dc) {
    if (dc == nullptr || dc != m_WindowDC.get()) return;
    m_WindowDC.reset();
    update();
}

void CGraphView::ClearGraphBitmap() { fill_white(m_Bitmap); }

void CGraphView::ResetLineBitmap() {
    const CSize size = m_Bitmap.GetBitmapDimension();
    m_LineBmp.DeleteObject();
    m_LineBmp.CreateScaledBitmap(size.cx, size.cy, m_Bitmap.GetPixelRatio());
    fill_white(m_LineBmp);
    shell::for_each_view_state([&](CGlobalInfo& info) { info.m_pLineBmp = &m_LineBmp; });
    update();
}

void CGraphView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const int bar = m_pScrollBar->sizeHint().height();
    m_pScrollBar->setGeometry(0, height() - bar, width(), bar);
    RefitBitmaps();
}

void CGraphView::RefitBitmaps() {
    m_bRefitPending = false;
    ResetBitmaps();
    // The graphs are laid out anew for the new size.
    CKVTApp* app = CKVTApp::Get();
    if (app != nullptr && app->GetPlugin().IsPluginLoaded()) model::host_hooks().SyncGraphsWithPlugin(false);
}

void CGraphView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (!m_Bitmap.pixels()) {
        painter.fillRect(rect(), Qt::white);
        return;
    }
    // Moved to a screen of another pixel ratio: drawn anew at that ratio
    // once this paint is over.
    if (PixelRatio() != m_Bitmap.GetPixelRatio() && !m_bRefitPending) {
        m_bRefitPending = true;
        QTimer::singleShot(0, this, [this] { RefitBitmaps(); });
    }
    // A copy: the bitmap itself must keep the graphs without the lines.
    QImage shown = platform::qt::bitmap_image(m_Bitmap).convertToFormat(QImage::Format_RGB32).copy();
    // Search lines and cursors lie in the line bitmap: white where there are
    // none, so an AND of the two keeps the graphs and adds the lines.
    if ((model::host_hooks().GetToolMode() & kLineTools) != 0 && m_LineBmp.pixels()) {
        QPainter combine(&shown);
        combine.setCompositionMode(QPainter::RasterOp_SourceAndDestination);
        combine.drawImage(0, 0, platform::qt::bitmap_image(m_LineBmp).convertToFormat(QImage::Format_RGB32));
    }
    painter.drawImage(0, 0, shown);
    for (const Frame& frame : m_Frames) {
        const CRect& r = frame.rect;
        painter.setPen(QColor(GetRValue(frame.colour), GetGValue(frame.colour), GetBValue(frame.colour)));
        painter.drawRect(r.left, r.top, r.Width() - 1, r.Height() - 1);
    }
}

void CGraphView::CaptureWindowDib(std::vector<std::uint8_t>& block, bool bottomUp) {
    CKVTApp* app = CKVTApp::Get();
    CMainFrame* frame = app != nullptr ? app->GetMainFrame() : nullptr;
    const CRect graphArea = GetClientRectangle();
    CRect textArea(graphArea.right + 10, graphArea.top + 10, graphArea.right + 10, graphArea.top + 10);
    if (frame != nullptr && frame->GetTextView() != nullptr) {
        const CRect client = frame->GetTextView()->GetClientRectangle();
        textArea.right = textArea.left + client.Width();
        textArea.bottom = textArea.top + client.Height();
    }
    const CRect memoArea(textArea.left, textArea.bottom + 10, textArea.right, graphArea.bottom);
    int width = graphArea.Width(), height = graphArea.Height();
    if (frame != nullptr && frame->GetMainSplitter() != nullptr) {
        width = frame->GetMainSplitter()->width();
        height = frame->GetMainSplitter()->height();
    }
    if (width <= 0) width = 1;
    if (height <= 0) height = 1;

    CBitmap picture;
    picture.CreateCompatibleBitmap(nullptr, width, height);
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    CBitmap* old = dc.SelectObject(&picture);
    dc.FillSolidRect(0, 0, width, height, RGB(255, 255, 255));

    CGlobalInfo& info = graph::global_info();
    info.m_pImageDC = &dc;
    info.m_rcGraphArea = graphArea;
    info.m_rcTextArea = textArea;
    info.m_rcMemoArea = memoArea;
    if (app != nullptr) app->GetPlugin().SetGlobalInfo(&info);

    dc.SelectStockObject(BLACK_PEN);
    dc.SelectStockObject(NULL_BRUSH);
    for (const CRect& area : {textArea, memoArea}) {
        dc.Rectangle(area.left - 1, area.top - 1, area.right + 1, area.bottom + 1);
    }
    if (frame != nullptr && frame->GetMemoView() != nullptr) frame->GetMemoView()->PrintMemo();
    if (frame != nullptr && frame->GetTextView() != nullptr && graph::host_services().IsTimeMode()) {
        // The whole text drawn as the view draws it, and the part scrolled
        // into view copied into the text area.
        CTextView& textView = *frame->GetTextView();
        const CRect client = textView.GetClientRectangle();
        const CRect content = textView.GetDrawArea();
        const int wholeWidth = std::max(1, std::max(client.Width(), content.Width() + 2));
        const int wholeHeight = std::max(1, std::max(client.Height(), content.Height()));
        CBitmap whole;
        whole.CreateCompatibleBitmap(nullptr, wholeWidth, wholeHeight);
        CDC textDC;
        textDC.CreateCompatibleDC(nullptr);
        CBitmap* oldText = textDC.SelectObject(&whole);
        textDC.FillSolidRect(0, 0, wholeWidth, wholeHeight, RGB(255, 255, 255));
        textView.DrawTimeText(&textDC, content, false);
        const CPoint offset = textView.GetScrollOffset();
        dc.BitBlt(textArea.left, textArea.top, textArea.Width(), textArea.Height(), &textDC, offset.x, offset.y, SRCCOPY);
        textDC.SelectObject(oldText);
    }
    if (app != nullptr) app->GetPlugin().RedrawGraph();

    info.m_pImageDC = nullptr;
    if (app != nullptr) app->GetPlugin().SetGlobalInfo(&info);
    dc.SelectObject(old);
    block = shell::image::make_dib(*picture.pixels(), bottomUp);
    ResetBitmaps();
    if (app != nullptr) app->GetPlugin().RedrawGraph();
}

int CGraphView::WriteBmpFile(const std::vector<std::uint8_t>& block, const CString& path) {
    return shell::image::write_bmp(block, platform::fs::from_system_path(path.view()).string());
}

int CGraphView::WritePngFile(std::vector<std::uint8_t>& block, const CString& path) {
    return shell::image::write_png(block, platform::fs::from_system_path(path.view()).string());
}

int CGraphView::SaveImage(const CString& path) {
    if (path.GetLength() <= 4) return 0;
    const CString extension = path.Right(4);
    std::vector<std::uint8_t> block;
    if (extension.CompareNoCase(".bmp") == 0) {
        CaptureWindowDib(block, true);
        return WriteBmpFile(block, path);
    }
    if (extension.CompareNoCase(".png") == 0) {
        CaptureWindowDib(block, false);
        return WritePngFile(block, path);
    }
    return 0;
}

void CGraphView::OnSaveImage() {
    for (;;) {
        QFileDialog dialog(this);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setNameFilters({QStringLiteral("PNG file(*.png)"), QStringLiteral("BMP file(*.bmp)")});
        dialog.setDefaultSuffix(QStringLiteral("png"));
        dialog.selectFile(QStringLiteral("No title"));
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
        const CString path(platform::codec::to_cp932(dialog.selectedFiles().front().toStdString()));
        const CString extension = path.GetLength() > 4 ? path.Right(4) : CString();
        if (extension.CompareNoCase(".bmp") != 0 && extension.CompareNoCase(".png") != 0) continue;
        // The system's own message for a file that could not be written.
        if (SaveImage(path) == 0) AfxMessageBox(shell::load_text(2000), MB_ICONERROR);
        return;
    }
}

void CGraphView::CopyImageToClipboard() {
    const QImage shown = grab().toImage();
    if (shown.isNull()) return;
    if (QClipboard* clipboard = QApplication::clipboard()) clipboard->setImage(shown);
}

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
        m_iShownCursor = 0;
        return;
    }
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
    m_ptMouse = CPoint(-1, -1);
}

namespace {
const CGraphInfo* plugin_graph(int graph) {
    CDrawGraph* graphs = plugin_graphs();
    return graph >= 0 && graphs != nullptr && graph < graphs->GetGraphInfoSize() ? graphs->GetGraphInfoPtr(graph)
                                                                                 : nullptr;
}
}  // namespace

bool CGraphView::HasPlot(int graph) const {
    const CGraphInfo* g = plugin_graph(graph);
    return g != nullptr && g->m_GraphData.IsPlot() != 0;
}

bool CGraphView::IsDraggable(int graph) const {
    return HasPlot(graph) && plugin_graph(graph)->m_iGraphType != kGraphType3D;
}

void CGraphView::UpdateDragCursor(const CPoint& point) {
    SetToolCursor(IsDraggable(HitTestRegion(point)) ? kCursorDraggable : 0);
}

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
    const int x1 = press.x - plot.left, y1 = press.y - plot.top;
    const int x2 = end.x - plot.left, y2 = end.y - plot.top;
    const int w = plot.Width(), h = plot.Height();
    const bool rectangle = !out && (end.x != press.x || end.y != press.y) &&
                           std::max(std::abs(x2 - x1), std::abs(y2 - y1)) >= shell::zoom::kMinRectPixels;
    // Hands the zoomed graph back; the overlay frame must keep a size.
    auto apply = [&](const CRect& overlay) {
        g.m_rcOverlay = overlay;
        g.SetAutoScale(0);
        if (overlay.Width() <= 0 || overlay.Height() <= 0) return;
        app->GetPlugin().SetGraphInfo(&g, graph);
        app->GetPlugin().RedrawGraph();
    };
    if (g.m_iGraphType == kGraphType3D) {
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
    const bool log = g.m_iGraphType == kGraphTypeLog;
    std::optional<shell::zoom::Limits> next;
    CRect overlay;
    if (out) {
        shell::zoom::Limits initial{-1e300, 1e300, -1e300, 1e300};
        shell::document_link().GetInitialLimits(graph, initial.xMin, initial.xMax, initial.yMin, initial.yMax);
        bool snapped = false;
        next = log ? shell::zoom::log_zoom_out(now, initial, w, h, x1, y1, snapped)
                   : shell::zoom::zoom_out(now, initial, w, h, x1, y1, snapped);
        if (snapped) {
            // Back at the initial axes, the annotations take the whole plot again.
            overlay = CRect(0, 0, w, h);
            g.m_bOverlaySaved = 0;
        } else {
            overlay = shell::zoom::overlay_zoom_out(g.m_rcOverlay, w, h, x1, y1);
            g.m_bOverlaySaved = 1;
        }
    } else if (rectangle) {
        int cx = x2, cy = y2;
        if (g.m_iGraphType == kGraphTypeCircle) shell::zoom::make_square(x1, y1, cx, cy);
        next = log ? shell::zoom::log_rect_zoom(now, w, h, x1, y1, cx, cy)
                   : shell::zoom::rect_zoom(now, w, h, x1, y1, cx, cy, false);
        overlay = shell::zoom::overlay_rect_zoom(g.m_rcOverlay, w, h, x1, y1, cx, cy);
    } else {
        next = log ? shell::zoom::log_click_zoom(now, w, h, x1, y1) : shell::zoom::click_zoom(now, w, h, x1, y1);
        overlay = shell::zoom::overlay_click_zoom(g.m_rcOverlay, w, h, x1, y1);
    }
    if (!next) return;
    g.m_AxisX.SetMinValue(next->xMin);
    g.m_AxisX.SetMaxValue(next->xMax);
    g.m_AxisY.SetMinValue(next->yMin);
    g.m_AxisY.SetMaxValue(next->yMax);
    apply(overlay);
}

CRect CGraphView::CellRect(int region) const {
    CViewPattern pattern = graph::global_info().m_ViewPattern;
    if (pattern.GetRows() <= 0 || pattern.GetColumns() <= 0 || region < 0 || region >= pattern.GetRgnNum()) {
        return CRect();
    }
    pattern.SetPos(region);
    CRect cell = graph::calc_func().GetSplitRect(pattern);
    const CPoint shift = graph::calc_func().GetShiftPoint(pattern);
    cell.OffsetRect(shift.x, shift.y);
    return cell;
}

int CGraphView::PickRegion(const CPoint& point) const {
    const CViewPattern& pattern = graph::global_info().m_ViewPattern;
    for (int region = 0; region < pattern.GetRgnNum(); ++region) {
        const CRect cell = CellRect(region);
        if (point.x >= cell.left && point.x < cell.right && point.y >= cell.top && point.y < cell.bottom) return region;
    }
    return -1;
}

void CGraphView::AddFrame(const CRect& rect, COLORREF colour) {
    if (rect.Width() <= 0 || rect.Height() <= 0) return;
    // A frame drawn again on the same cell replaces the one there.
    std::erase_if(m_Frames, [&](const Frame& f) { return f.rect == rect; });
    if (colour != RGB(255, 255, 255)) m_Frames.push_back({rect, colour});
    update();
}

void CGraphView::DrawRegionFrame(int region, COLORREF colour) { AddFrame(CellRect(region), colour); }

void CGraphView::DrawRegionInnerFrame(int region, COLORREF colour) {
    CRect inner = CellRect(region);
    inner.DeflateRect(1, 1);
    AddFrame(inner, colour);
}

bool CGraphView::OnPromptClick(QMouseEvent* event) {
    shell::DocumentLink& doc = shell::document_link();
    if (!doc.IsGraphPickPromptRunning()) return false;
    if (event->button() == Qt::RightButton) {
        doc.CancelGraphPickPrompt();
        m_bPromptRightClick = true;
        return true;
    }
    const CPoint at(event->position().toPoint().x(), event->position().toPoint().y());
    const int region = PickRegion(at);
    if (region >= 0) {
        doc.SelectPromptGraph(region);
        return true;
    }
    // Outside every cell: the function bar's decide and cancel buttons.
    if (CKVTApp* app = CKVTApp::Get(); app != nullptr && app->GetMainFrame() != nullptr) {
        app->GetMainFrame()->OnPromptClickAt(event->globalPosition().toPoint());
    }
    return true;
}

void CGraphView::MovePromptSelection(UINT key) {
    shell::DocumentLink& doc = shell::document_link();
    if (!doc.IsGraphPickPromptRunning()) return;
    CViewPattern pattern = graph::global_info().m_ViewPattern;
    if (pattern.GetRgnNum() <= 0) return;
    const int current = doc.GetPromptGraph();
    pattern.SetPos(current >= 0 && current < pattern.GetRgnNum() ? current : 0);
    pattern.MovePos(key);
    doc.SelectPromptGraph(pattern.CnvRgnNo());
}

bool CGraphView::OnPromptKey(QKeyEvent* event) {
    shell::DocumentLink& doc = shell::document_link();
    if (!doc.IsGraphPickPromptRunning()) return false;
    const int key = event->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        doc.DecideGraphPickPrompt();
    } else if (key == Qt::Key_Escape) {
        doc.CancelGraphPickPrompt();
    } else if (const UINT arrow = arrow_key(key); arrow != 0) {
        MovePromptSelection(arrow);
    } else if (key >= Qt::Key_F1 && key <= Qt::Key_F12) {
        // A function key acts by its action number, as the frame maps it.
        CKVTApp* app = CKVTApp::Get();
        if (app == nullptr || app->GetMainFrame() == nullptr) return false;
        app->GetMainFrame()->OnCommand(kIdFunctionKeyFirst + static_cast<UINT>(key - Qt::Key_F1));
    } else {
        return false;
    }
    return true;
}

void CGraphView::keyPressEvent(QKeyEvent* event) {
    if (OnPromptKey(event)) return;
    if (event->key() == Qt::Key_Shift && zoom_on() && !event->isAutoRepeat()) {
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
    if (OnPromptClick(event)) return;
    // A press on a two-point cursor's handle drags that cursor, whatever tool is on.
    if (event->button() == Qt::LeftButton && (model::host_hooks().GetToolMode() & kCursorTools) != 0) {
        const CPoint at(event->position().toPoint().x(), event->position().toPoint().y());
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
        ZoomGraph(graph, at, at, true);
        return;
    }
    SetToolCursor(kCursorZoomIn);
    m_ptPress = at;
    m_ptEnd = at;
    // A three-dimensional graph zooms on the button's release, without a band.
    const CGraphInfo* pressed = plugin_graphs()->GetGraphInfoPtr(graph);
    if (pressed != nullptr && pressed->m_iGraphType == kGraphType3D) return;
    if (m_pRubberBand == nullptr) m_pRubberBand = new QRubberBand(QRubberBand::Rectangle, this);
    m_pRubberBand->setGeometry(QRect(event->position().toPoint(), QSize()));
    m_pRubberBand->show();
}

void CGraphView::mouseMoveEvent(QMouseEvent* event) {
    m_ptMouse = point_of(event);
    if (m_iCursorDrag != 0) {
        if (event->buttons() & Qt::LeftButton) {
            const CPoint at(event->position().toPoint().x(), event->position().toPoint().y());
            if (at.x != m_ptCursorDrag.x) {
                CKVTCommonData::m_lpcKvtCommData.Get2PointCursorDrawer().DragCursor(m_iCursorDrag, at.x);
            }
            m_ptCursorDrag = at;
        }
        return;
    }
    if (m_iDragGraph >= 0 && (event->buttons() & Qt::LeftButton)) {
        const CPoint at(event->position().toPoint().x(), event->position().toPoint().y());
        shell::document_link().MoveGraph(m_iDragGraph, at.x - m_ptDrag.x, at.y - m_ptDrag.y);
        m_ptDrag = at;
        return;
    }
    if (drag_on() && (event->buttons() & Qt::LeftButton) == 0) UpdateDragCursor(m_ptMouse);
    if (m_ptPress.x < 0 || m_pRubberBand == nullptr) return QWidget::mouseMoveEvent(event);
    m_pRubberBand->setGeometry(QRect(QPoint(m_ptPress.x, m_ptPress.y), event->position().toPoint()).normalized());
}

void CGraphView::mouseReleaseEvent(QMouseEvent* event) {
    if (m_iCursorDrag != 0) {
        const int which = m_iCursorDrag;
        m_iCursorDrag = 0;
        m_ptCursorDrag = CPoint(-1, -1);
        CKVTCommonData::m_lpcKvtCommData.Get2PointCursorDrawer().EndDrag(which);
        return;
    }
    if (m_iDragGraph >= 0) {
        m_iDragGraph = -1;
        UpdateDragCursor(point_of(event));
        return;
    }
    if (event->button() != Qt::LeftButton || m_ptPress.x < 0) return QWidget::mouseReleaseEvent(event);
    if (m_pRubberBand != nullptr) m_pRubberBand->hide();
    m_ptEnd = point_of(event);
    const int graph = HitTestRegion(m_ptPress);
    if (graph < 0) SetToolCursor(0);
    // An end outside every graph cancels the gesture.
    if (graph >= 0 && HitTestRegion(m_ptEnd) == graph) ZoomOnRelease(graph);
    m_ptPress = m_ptEnd = CPoint(-1, -1);
}

void CGraphView::ZoomOnRelease(int graph) {
    CKVTApp* app = CKVTApp::Get();
    if (app == nullptr) return;
    // The document's graph as it was before this zoom is what a double click
    // takes back; the document's copy then follows the plug-in's.
    if (CGraphInfo* kept = model::host_hooks().GetDocGraph(graph)) {
        m_SavedGraph = *kept;
        m_iSavedGraph = graph;
        app->GetPlugin().GetGraphInfo(kept, graph);
    }
    ZoomGraph(graph, m_ptPress, m_ptEnd, false);
    // Zoomed or not, the graph no longer scales itself.
    CGraphInfo zoomed;
    app->GetPlugin().GetGraphInfo(&zoomed, graph);
    zoomed.SetAutoScale(0);
    app->GetPlugin().SetGraphInfo(&zoomed, graph);
}

void CGraphView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (shell::document_link().IsGraphPickPromptRunning() && event->button() == Qt::LeftButton) {
        shell::document_link().DecideGraphPickPrompt();
        return;
    }
    if (event->button() != Qt::LeftButton || !zoom_on() || (event->modifiers() & Qt::ShiftModifier)) {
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
        CGraphInfo saved = m_SavedGraph;
        // A search running on the graph keeps its position.
        if ((model::host_hooks().GetToolMode() & kSearchTools) != 0) {
            saved.m_stMag.m_iSearchPoint = kept->m_stMag.m_iSearchPoint;
        }
        *kept = saved;
    }
    shell::document_link().RestoreInitialAxes(graph);
}

void CGraphView::PrintPage(CDC* dc, int width, int height) {
    const QScopedValueRollback printing(m_bPrinting, true);
    CKVTApp* app = CKVTApp::Get();
    CMainFrame* frame = app != nullptr ? app->GetMainFrame() : nullptr;
    QScreen* screen = QApplication::primaryScreen();
    const QSize full = screen != nullptr ? screen->size() : QSize(width, height);
    const double graphShare = app != nullptr ? app->m_dGraphRate : shell::kDefaultGraphRate;
    const double textShare = app != nullptr ? app->m_dTextRate : shell::kDefaultTextRate;
    shell::print::PageLayout layout = shell::print::layout_page(width, height, full.width(), full.height(), graphShare,
                                                                textShare, [](int a, int b, int c, int d) {
                                                                    return CKVTCommonData::m_lpcKvtCommData.SetPrintScale(a, b, c, d);
                                                                });
    CGlobalInfo& info = graph::global_info();
    info.m_pPrintDC = dc;
    info.m_rcGraphArea = layout.graph;
    info.m_rcTextArea = layout.text;
    info.m_rcMemoArea = layout.memo;
    if (app != nullptr) app->GetPlugin().SetGlobalInfo(&info);
    dc->SelectStockObject(BLACK_PEN);
    dc->SelectStockObject(NULL_BRUSH);
    dc->Rectangle(&layout.text);
    dc->Rectangle(&layout.memo);
    if (frame != nullptr && frame->GetMemoView() != nullptr) frame->GetMemoView()->PrintMemo();
    if (app != nullptr) app->GetPlugin().RedrawGraph();
    if (frame != nullptr && frame->GetTextView() != nullptr && graph::host_services().IsTimeMode()) {
        frame->GetTextView()->DrawTimeText(dc, layout.text, true);
    }
    info.m_pPrintDC = nullptr;
    if (app != nullptr) app->GetPlugin().SetGlobalInfo(&info);
}

namespace {
void print_on(CGraphView& view, QPrinter& printer) {
    auto dc = platform::qt::make_printer_dc(printer);
    if (!dc || dc->StartDoc("Axiotune") <= 0) return;
    dc->StartPage();
    view.PrintPage(dc.get(), dc->GetDeviceCaps(HORZRES), dc->GetDeviceCaps(VERTRES));
    dc->EndPage();
    dc->EndDoc();
}
}  // namespace

QPrinter& CGraphView::GetPrinter() {
    if (!m_pPrinter) {
        m_pPrinter = std::make_unique<QPrinter>(QPrinter::HighResolution);
        // The page is laid out as the screen is, which is wider than high:
        // across the sheet the graphs fill it as they fill the window.
        m_pPrinter->setPageOrientation(QPageLayout::Landscape);
    }
    return *m_pPrinter;
}

void CGraphView::OnFilePrintSetup() {
    QPrintDialog dialog(&GetPrinter(), this);
    dialog.setWindowTitle(QString::fromUtf8(u8"ﾌﾟﾘﾝﾀの設定"));
    // Only the printer and its settings are chosen here; no pages.
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
    dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
    dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, false);
    dialog.exec();
}

void CGraphView::OnFilePrint() {
    const QScopedValueRollback printFlag(m_bPrintFlag, true);
    QPrinter& printer = GetPrinter();
    printer.setFromTo(1, 1);
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() != QDialog::Accepted) return;
    print_on(*this, printer);
    ResetBitmaps();
    if (CKVTApp* app = CKVTApp::Get()) app->GetPlugin().RedrawGraph();
}

void CGraphView::OnFilePrintPreview() {
    const QScopedValueRollback printFlag(m_bPrintFlag, true);
    QPrintPreviewDialog preview(&GetPrinter(), this);
    connect(&preview, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter* target) { print_on(*this, *target); });
    preview.exec();
    ResetBitmaps();
    if (CKVTApp* app = CKVTApp::Get()) app->GetPlugin().RedrawGraph();
}

void CGraphView::ShowTimeScrollBar(bool show) {
    if (show == !m_pScrollBar->isHidden()) return;
    m_pScrollBar->setVisible(show);
    ResetBitmaps();
}

namespace {

bool document_has_plot() {
    model::HostHooks& hooks = model::host_hooks();
    for (int n = 0; n < hooks.GetDocGraphCount(); ++n) {
        if (const CGraphInfo* graph = hooks.GetDocGraph(n); graph != nullptr && graph->m_GraphData.IsPlot() != 0) {
            return true;
        }
    }
    return false;
}

int first_plot_width() {
    const CGraphInfo* graph = model::host_hooks().GetPluginGraph(0);
    const int width = graph != nullptr ? graph->m_rcPlot.Width() : 0;
    return width > 0 ? width : 1;
}

shell::zoom::TimeRange time_range() {
    CQVAxisXSetInfo axis;
    CKVTCommonData::m_lpcKvtCommData.GetAxisXSetInfo(axis);
    return {axis.m_dMinVal, axis.m_dMaxVal, axis.m_dActMinVal, axis.m_dActMaxVal};
}

}  // namespace

BOOL CGraphView::UpdateTimeScrollBar() {
    if (!document_has_plot()) return FALSE;
    const shell::zoom::TimeRange range = time_range();
    shell::zoom::ScrollBar bar;
    const bool ok = shell::zoom::time_scroll_bar(first_plot_width(), range.shownMin, range.shownMax - range.shownMin,
                                                 range.fullMax - range.fullMin, bar);
    m_pScrollBar->setRange(0, bar.rangeMax);
    m_pScrollBar->setPageStep(bar.page);
    m_pScrollBar->setValue(bar.position);
    return ok ? TRUE : FALSE;
}

void CGraphView::OnTimeScroll(int action) {
    if (!document_has_plot()) return;
    shell::zoom::ScrollRequest request = shell::zoom::ScrollRequest::other;
    switch (action) {
    case QAbstractSlider::SliderSingleStepSub: request = shell::zoom::ScrollRequest::lineLeft; break;
    case QAbstractSlider::SliderSingleStepAdd: request = shell::zoom::ScrollRequest::lineRight; break;
    case QAbstractSlider::SliderPageStepSub: request = shell::zoom::ScrollRequest::pageLeft; break;
    case QAbstractSlider::SliderPageStepAdd: request = shell::zoom::ScrollRequest::pageRight; break;
    case QAbstractSlider::SliderMove: request = shell::zoom::ScrollRequest::thumbTrack; break;
    default: break;
    }
    // The bar's own move is replaced by the one the time axis allows.
    const shell::zoom::ScrollBar bar{m_pScrollBar->maximum(), m_pScrollBar->pageStep(), m_pScrollBar->value()};
    int position = bar.position;
    const double shift =
        shell::zoom::time_scroll_shift(time_range(), bar, request, m_pScrollBar->sliderPosition(), position);
    m_pScrollBar->setSliderPosition(position);
    if (shift != 0.0) shell::document_link().ShiftTimeAxis(shift);
}

namespace {

// Menu 160 (over a graph with a plot) and menu 161 (elsewhere).
constexpr UINT kGraphMenu[] = {57601, 35117, 57604, 57603, 0, 35145, 35084, 35000, 35003, 35110, 35127, 0,
                               35085, 35086, 35126, 35105, 0, 35142, 35133, 35134, 35137};
constexpr UINT kEmptyMenu[] = {57601, 35117, 57604, 57603, 0, 35003};

struct ToolRule {
    DWORD bit;
    UINT checked;
    std::initializer_list<UINT> disabled;
};

const ToolRule kToolRules[] = {
    {1, 35085, {35105, 35084, 35003, 57601, 35117, 57604, 57603, 35127}},
    {2, 35086, {35110, 35105, 35084, 35003, 57601, 35117, 57604, 57603, 35127, 35126}},
    {16, 35126, {35110, 35105, 35084, 35003, 57601, 35117, 57604, 35127, 35086}},
    {4, 35105, {57601, 35117, 57604, 57603}},
};

const char8_t* caption_of(UINT id) {
    switch (id) {
    case 57601: return u8"開く(&O)...";
    case 35117: return u8"ﾃﾞｰﾀ読み込み(&D)...";
    case 57604: return u8"名前を付けて保存(&A)";
    case 57603: return u8"上書き保存(&S)...";
    case 35145: return u8"描画設定(&W)";
    case 35084: return u8"軸設定(&A)";
    case 35000: return u8"ｸﾞﾗﾌ設定(&G)";
    case 35003: return u8"ｸﾞﾗﾌ配置設定(&O)";
    case 35110: return u8"ｸﾞﾗﾌ削除(&R)";
    case 35127: return u8"ﾌﾟﾛｯﾄ削除(&P)";
    case 35085: return u8"ｽﾞｰﾑ(&Z)";
    case 35086: return u8"ｻｰﾁ(&S)";
    case 35126: return u8"複数ｻｰﾁ(&L)";
    case 35105: return u8"ﾄﾞﾗｯｸﾞ(&D)";
    case 35142: return u8"ｵｰﾄｽｹｰﾙ実行(&U)";
    case 35133: return u8"ｶｰｿﾙ表示(&C)";
    case 35134: return u8"ｶｰｿﾙ連動(&Y)";
    case 35137: return u8"ｶｰｿﾙ間表示(&B)";
    default: return u8"";
    }
}

int first_column_graphs_with_plots() {
    const CGlobalInfo& info = graph::global_info();
    int count = 0;
    for (int row = 0; row < info.m_ViewPattern.GetRows(); ++row) {
        const CGraphInfo* g = model::host_hooks().GetPluginGraph(info.m_ViewPattern.CnvRgnNo(row, 0));
        if (g != nullptr && g->m_GraphData.IsPlot() != 0) ++count;
    }
    return count;
}

}  // namespace

std::vector<CGraphView::MenuItemState> CGraphView::ContextMenuItems(const CPoint& point) {
    const int graph = HitTestRegion(point);
    CDrawGraph* graphs = plugin_graphs();
    const bool plotted = graph >= 0 && graphs != nullptr && graphs->GetGraphInfoPtr(graph)->m_GraphData.IsPlot() != 0;
    const DWORD mode = model::host_hooks().GetToolMode();
    std::vector<MenuItemState> items;
    const std::span<const UINT> ids = plotted ? std::span<const UINT>(kGraphMenu) : std::span<const UINT>(kEmptyMenu);
    for (UINT id : ids) {
        MenuItemState item{id, id != 0, false};
        if (id == 0) {
            items.push_back(item);
            continue;
        }
        if (plotted) item.enabled = CKVTCommonData::m_lpcKvtCommData.CheckEnableMenu(id);
        if (!plotted && (id == 57603 || id == 57604)) item.enabled = false;
        if (id == 35133) item.checked = (mode & 128) != 0;
        if (id == 35134) item.checked = (mode & 256) != 0;
        for (const ToolRule& rule : kToolRules) {
            if ((mode & rule.bit) == 0) continue;
            if (rule.checked == id) item.checked = true;
            for (UINT off : rule.disabled) item.enabled = item.enabled && off != id;
        }
        if (id == 35117 && model::host_hooks().GetDocGraphCount() == 0) item.enabled = false;
        if (id == 35126 && first_column_graphs_with_plots() < 2) item.enabled = false;
        items.push_back(item);
    }
    return items;
}

void CGraphView::contextMenuEvent(QContextMenuEvent* event) {
    if (m_bPromptRightClick || shell::document_link().IsGraphPickPromptRunning()) {
        m_bPromptRightClick = false;
        return;
    }
    const CPoint at(event->pos().x(), event->pos().y());
    const int graph = HitTestRegion(at);
    CDrawGraph* graphs = plugin_graphs();
    const bool plotted = graph >= 0 && graphs != nullptr && graphs->GetGraphInfoPtr(graph)->m_GraphData.IsPlot() != 0;
    shell::document_link().SetPreselectedGraph(plotted ? graph : -1);
    QMenu menu(this);
    for (const MenuItemState& item : ContextMenuItems(at)) {
        if (item.id == 0) {
            menu.addSeparator();
            continue;
        }
        QAction* action = menu.addAction(QString::fromUtf8(caption_of(item.id)));
        action->setEnabled(item.enabled);
        action->setCheckable(item.checked);
        action->setChecked(item.checked);
        const UINT id = item.id;
        connect(action, &QAction::triggered, this, [id] {
            if (CKVTApp* app = CKVTApp::Get(); app != nullptr && app->GetMainFrame() != nullptr) {
                app->GetMainFrame()->OnCommand(id);
            }
        });
    }
    menu.exec(event->globalPos());
}
