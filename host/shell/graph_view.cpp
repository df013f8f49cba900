// host/shell/graph_view.cpp
#include "host/shell/graph_view.h"

#include <QPainter>
#include <QPrinter>
#include <QResizeEvent>
#include <QScrollBar>
#include <QTimer>
#include <algorithm>
#include <cmath>

#include "graph/drawing_lock.h"
#include "graph/global_info.h"
#include "host/model/host_hooks.h"
#include "host/shell/document_link.h"
#include "host/shell/kvt_app.h"
#include "host/shell/splitter_wnd.h"
#include "platform/qt/painter_surface.h"

namespace {

// The tools that draw into the line bitmap: search lines and cursors.
constexpr DWORD kLineTools =
    model::kToolSearch | model::kToolMultiSearch | model::kToolCursorShown | model::kToolCursorLinked;
constexpr double kMaxPixelRatio = 4.0;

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
    if (!shell::on_view_thread(*this)) return BitmapRect();
    const int bar = m_pScrollBar != nullptr && !m_pScrollBar->isHidden() ? m_pScrollBar->sizeHint().height() : 0;
    return CRect(0, 0, width(), height() > bar ? height() - bar : 0);
}

double CGraphView::PixelRatio() const {
    // Whole device pixels per unit keep the graphs' one-unit lines sharp.
    return std::clamp(std::round(devicePixelRatioF()), 1.0, kMaxPixelRatio);
}

void CGraphView::ResetBitmaps() {
    graph::DrawingLock lock;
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
    graph::DrawingLock lock;
    if (m_WindowDC) return nullptr;
    m_WindowDC = std::make_unique<CDC>();
    m_WindowDC->CreateCompatibleDC(nullptr);
    return m_WindowDC.get();
}

void CGraphView::ReleaseDC(CDC* dc) {
    {
        graph::DrawingLock lock;
        if (dc == nullptr || dc != m_WindowDC.get()) return;
        m_WindowDC.reset();
    }
    InvalidateWindow();
}

void CGraphView::ClearGraphBitmap() {
    graph::DrawingLock lock;
    fill_white(m_Bitmap);
}

void CGraphView::ResetLineBitmap() {
    graph::DrawingLock lock;
    const CSize size = m_Bitmap.GetBitmapDimension();
    m_LineBmp.DeleteObject();
    m_LineBmp.CreateScaledBitmap(size.cx, size.cy, m_Bitmap.GetPixelRatio());
    fill_white(m_LineBmp);
    shell::for_each_view_state([&](CGlobalInfo& info) { info.m_pLineBmp = &m_LineBmp; });
    InvalidateWindow();
}

void CGraphView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const int bar = m_pScrollBar->sizeHint().height();
    m_pScrollBar->setGeometry(0, height() - bar, width(), bar);
    RefitBitmaps();
}

void CGraphView::RefitBitmaps() {
    // Held until the graphs are drawn anew: a worker's drawing waits for the
    // new bitmaps and then draws into them.
    graph::DrawingLock lock;
    m_bRefitPending = false;
    ResetBitmaps();
    // The graphs are laid out anew for the new size.
    CKVTApp* app = CKVTApp::Get();
    if (app != nullptr && app->GetPlugin().IsPluginLoaded()) model::host_hooks().SyncGraphsWithPlugin(false);
}

void CGraphView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QImage shown;
    {
        graph::DrawingLock lock;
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
        shown = platform::qt::bitmap_image(m_Bitmap).convertToFormat(QImage::Format_RGB32).copy();
        // Search lines and cursors lie in the line bitmap: white where there
        // are none, so an AND of the two keeps the graphs and adds the lines.
        if ((model::host_hooks().GetToolMode() & kLineTools) != 0 && m_LineBmp.pixels()) {
            QPainter combine(&shown);
            combine.setCompositionMode(QPainter::RasterOp_SourceAndDestination);
            combine.drawImage(0, 0, platform::qt::bitmap_image(m_LineBmp).convertToFormat(QImage::Format_RGB32));
        }
    }
    painter.drawImage(0, 0, shown);
    for (const Frame& frame : m_Frames) {
        const CRect& r = frame.rect;
        painter.setPen(QColor(GetRValue(frame.colour), GetGValue(frame.colour), GetBValue(frame.colour)));
        painter.drawRect(r.left, r.top, r.Width() - 1, r.Height() - 1);
    }
}

