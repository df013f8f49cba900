// host/shell/graph_view.cpp
#include "host/shell/graph_view.h"

#include <QPainter>
#include <QResizeEvent>

#include "graph/global_info.h"
#include "host/shell/kvt_app.h"
#include "platform/qt/painter_surface.h"

namespace {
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
    if (CKVTApp* app = CKVTApp::Get()) app->m_pGraphView = this;
    graph::global_info().m_pGraphWnd = this;
    ResetBitmaps();
}

CGraphView::~CGraphView() {
    CGlobalInfo& info = graph::global_info();
    if (info.m_pGraphBmp == &m_Bitmap) info.m_pGraphBmp = nullptr;
    if (info.m_pLineBmp == &m_LineBmp) info.m_pLineBmp = nullptr;
    if (info.m_pGraphWnd == this) info.m_pGraphWnd = nullptr;
    if (CKVTApp* app = CKVTApp::Get(); app != nullptr && app->m_pGraphView == this) app->m_pGraphView = nullptr;
}

void CGraphView::ResetBitmaps() {
    const int w = width() > 0 ? width() : 1;
    const int h = height() > 0 ? height() : 1;
    FitBitmap(w, h);
    fill_white(m_Bitmap);
    m_LineBmp.DeleteObject();
    m_LineBmp.CreateCompatibleBitmap(nullptr, w, h);
    fill_white(m_LineBmp);
    CGlobalInfo& info = graph::global_info();
    info.m_pGraphBmp = &m_Bitmap;
    info.m_pLineBmp = &m_LineBmp;
    info.m_rcGraphArea = CRect(0, 0, w, h);
}

void CGraphView::ClearGraphBitmap() { fill_white(m_Bitmap); }

void CGraphView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    ResetBitmaps();
}

void CGraphView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (m_Bitmap.pixels()) {
        painter.drawImage(0, 0, platform::qt::bitmap_image(m_Bitmap));
    } else {
        painter.fillRect(rect(), Qt::white);
    }
}
