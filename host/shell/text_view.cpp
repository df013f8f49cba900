// host/shell/text_view.cpp
#include "host/shell/text_view.h"

#include <QPainter>
#include <QResizeEvent>

#include "graph/global_info.h"
#include "graph/host_services.h"
#include "host/shell/kvt_app.h"
#include "platform/qt/painter_surface.h"

CTextView::CTextView(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    if (CKVTApp* app = CKVTApp::Get()) app->m_pTextView = this;
    graph::global_info().m_pTextWnd = this;
    graph::global_info().m_iTextDrawState = 1;
    FitBitmap(1, 1);
}

CTextView::~CTextView() {
    if (graph::global_info().m_pTextWnd == this) {
        graph::global_info().m_pTextWnd = nullptr;
        graph::global_info().m_iTextDrawState = 0;
    }
    if (CKVTApp* app = CKVTApp::Get(); app != nullptr && app->m_pTextView == this) app->m_pTextView = nullptr;
}

void CTextView::OnDraw() {
    CKVTApp* app = CKVTApp::Get();
    if (app == nullptr) return;
    if (graph::host_services().IsXYMode()) {
        app->GetPlugin().ClearTextData();
        app->GetPlugin().RedrawText();
    }
}

void CTextView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    FitBitmap(width(), height());
    OnDraw();
}

void CTextView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.drawImage(0, 0, platform::qt::bitmap_image(m_Bitmap));
}
