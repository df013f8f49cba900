// host/shell/text_view.cpp
#include "host/shell/text_view.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>

#include "graph/drawing_lock.h"
#include "graph/global_info.h"
#include "graph/draw_graph.h"
#include "graph/graph_info.h"
#include "graph/host_services.h"
#include "host/model/common_data.h"
#include "host/model/document/text_view_data.h"
#include "host/shell/document_link.h"
#include "platform/mbcs.h"
#include "host/shell/kvt_app.h"
#include "platform/qt/painter_surface.h"

CTextView::CTextView(QWidget* parent) : QWidget(parent) {
    // Qt no longer clears the background with this set, so paintEvent has to fill its area itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    if (CKVTApp* app = CKVTApp::Get()) app->m_pTextView = this;
    // The document's view state carries the window too: every hand-over of
    // it to the plug-in replaces the shared one, so the plug-in writes here.
    shell::for_each_view_state([this](CGlobalInfo& info) {
        info.m_pTextWnd = this;
        info.m_iTextDrawState = 1;
    });
    m_LogFont.lfHeight = 14;
    m_LogFont.lfWeight = 400;
    m_LogFont.lfCharSet = 1;
    const std::string face = CKVTCommonData::m_lpcKvtCommData.GetTextViewFont().str();
    // copy writes no terminating null; the limit keeps a long name out of the last byte of
    // lfFaceName.
    face.copy(m_LogFont.lfFaceName, sizeof m_LogFont.lfFaceName - 1);
    m_pVBar = new QScrollBar(Qt::Vertical, this);
    m_pHBar = new QScrollBar(Qt::Horizontal, this);
    m_pVBar->hide();
    m_pHBar->hide();
    // The bitmap holds the whole text; scrolling only moves the part shown.
    connect(m_pVBar, &QScrollBar::valueChanged, this, [this](int value) {
        // SelectWaveAt adds this value to a click's y, so it has to follow the bar even when
        // nothing is redrawn.
        m_iScrollPos = value;
        update();
    });
    // The horizontal position has no member of its own; paintEvent reads it from the bar through
    // GetScrollOffset.
    connect(m_pHBar, &QScrollBar::valueChanged, this, [this](int) { update(); });
    // Gives paintEvent a bitmap to show before the first OnDraw has sized one.
    FitBitmap(1, 1);
}

CTextView::~CTextView() {
    shell::for_each_view_state([this](CGlobalInfo& info) {
        // Another view may have registered itself since, so only entries that still point here are
        // cleared; the application's pointer below gets the same test.
        if (info.m_pTextWnd != this) return;
        info.m_pTextWnd = nullptr;
        info.m_iTextDrawState = 0;
    });
    if (CKVTApp* app = CKVTApp::Get(); app != nullptr && app->m_pTextView == this) app->m_pTextView = nullptr;
}

void CTextView::OnDraw() {
    // The bitmap may be made anew here while a plug-in's worker draws text.
    graph::DrawingLock lock;
    CKVTApp* app = CKVTApp::Get();
    if (app == nullptr) return;
    // In XY mode the plug-in draws the text, so neither the scroll layout nor the time text below
    // applies.
    if (graph::host_services().IsXYMode()) {
        app->GetPlugin().ClearTextData();
        app->GetPlugin().RedrawText();
        return;
    }
    // Has to come first: it settles which bars show and sets m_rcExtent, on which the client
    // rectangle and the draw area below depend.
    OnUpdate();
    const CRect client = GetClientRectangle();
    m_iScrollPos = m_pVBar->isHidden() ? 0 : m_pVBar->value();
    const CRect area = GetDrawArea();
    // The bitmap covers the larger of window and text. A client of 300 x 200 with text of 450 x
    // 600 gives 452 x 600. The lower bound of 1 keeps a collapsed window from asking for an empty
    // bitmap.
    FitBitmap(std::max(1, std::max(client.Width(), area.Width() + 2)), std::max(1, std::max(client.Height(), area.Height())));
    CDC* dc = GetDC();
    if (dc == nullptr) return;
    const CSize size = m_Bitmap.GetBitmapDimension();
    // Clears the whole bitmap, since DrawTimeText returns without painting when there is no data
    // and old text would otherwise stay.
    dc->FillSolidRect(0, 0, size.cx, size.cy, RGB(255, 255, 255));
    DrawTimeText(dc, area, false);
    ReleaseDC(dc);
}

CRect CTextView::GetClientRectangle() const {
    // Widget geometry belongs to the view's thread; a caller on another thread gets the bitmap's
    // rectangle instead.
    if (!shell::on_view_thread(*this)) return BitmapRect();
    const int w = width() - (m_pVBar != nullptr && !m_pVBar->isHidden() ? m_pVBar->sizeHint().width() : 0);
    const int h = height() - (m_pHBar != nullptr && !m_pHBar->isHidden() ? m_pHBar->sizeHint().height() : 0);
    return CRect(0, 0, std::max(0, w), std::max(0, h));
}

CRect CTextView::GetTextExtent() const { return TextExtent(GetClientRectangle()); }

// m_rcExtent is empty in XY mode and when the document has no lines; the client rectangle then
// stands in.
CRect CTextView::GetDrawArea() const { return m_rcExtent.IsRectEmpty() ? GetClientRectangle() : m_rcExtent; }

CPoint CTextView::GetScrollOffset() const {
    return CPoint(m_pHBar->isHidden() ? 0 : m_pHBar->value(), m_pVBar->isHidden() ? 0 : m_pVBar->value());
}

// Measures the lines in a memory DC with the view's font. The result is never narrower than the
// client and grows to the widest line plus 10, the left margin DrawTimeText uses. Text that
// reaches the client's bottom gets one spare line: 20 lines of 14 make 280, so a client height of
// 200 gives 294, while one of 300 stays 300.
CRect CTextView::TextExtent(const CRect& client) const {
    CTextViewData* data = shell::document_link().GetTextViewData();
    if (data == nullptr || data->GetLineCount() <= 0) return CRect();
    CRect extent = client;
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    CFont font;
    font.CreateFontIndirect(&m_LogFont);
    CFont* old = dc.SelectObject(&font);
    int sum = 0, last = 0;
    for (int n = 0; n < data->GetLineCount(); ++n) {
        CString line;
        data->GetLine(n, line);
        // The added space matches DrawTimeText, so measured and drawn sizes agree.
        const CSize size = dc.GetTextExtent(line + " ");
        extent.right = std::max(extent.right, static_cast<LONG>(size.cx + 10));
        sum += size.cy;
        last = size.cy;
    }
    // The font is destroyed before the DC, so it must not stay selected.
    dc.SelectObject(old);
    extent.bottom = sum < extent.bottom ? extent.bottom : sum + last;
    return extent;
}

// Decides on the scroll bars in two passes, because a vertical bar takes width from the text and
// can thereby make a horizontal one necessary.
void CTextView::OnUpdate() {
    if (graph::host_services().IsXYMode()) {
        m_rcExtent = CRect();
        m_pVBar->hide();
        m_pHBar->hide();
        return;
    }
    m_pVBar->hide();
    m_pHBar->hide();
    m_rcExtent = TextExtent(CRect(0, 0, width(), height()));  // before any bar takes its share
    if (m_rcExtent.IsRectEmpty()) return;
    const int barW = m_pVBar->sizeHint().width(), barH = m_pHBar->sizeHint().height();
    const bool vertical = m_rcExtent.Height() > height();
    bool horizontal = false;
    if (vertical) {
        // The extent is at least as wide as the client it is given, so it must be measured again
        // for the narrower one. In a window 300 wide with a bar of 16, the first extent of 300
        // would exceed 284 and force a horizontal bar even for short lines.
        m_rcExtent = TextExtent(CRect(0, 0, std::max(0, width() - barW), height()));
        horizontal = m_rcExtent.Width() > width() - barW;
    } else {
        horizontal = m_rcExtent.Width() > width();
        // Only the horizontal bar: the text is made to fit above it.
        if (horizontal) m_rcExtent.bottom = m_rcExtent.top + std::max(0, height() - barH - 1);
    }
    // Comes before the layout and the client rectangle, which both look at the bars' hidden state.
    m_pVBar->setVisible(vertical);
    m_pHBar->setVisible(horizontal);
    LayoutScrollBars();
    const CRect client = GetClientRectangle();
    // The range is the part of the text that does not fit: 294 high in a client of 200 scrolls
    // from 0 to 94.
    m_pVBar->setRange(0, std::max(0, m_rcExtent.Height() - client.Height()));
    m_pVBar->setPageStep(std::max(1, client.Height()));
    m_pVBar->setSingleStep(std::max(1, static_cast<int>(m_LogFont.lfHeight)));
    m_pHBar->setRange(0, std::max(0, m_rcExtent.Width() - client.Width()));
    m_pHBar->setPageStep(std::max(1, client.Width()));
    m_pHBar->setSingleStep(std::max(1, client.Width() / 10));
    // Read after setRange, which may have pulled the old value into the new range.
    m_iScrollPos = vertical ? m_pVBar->value() : 0;
}

void CTextView::LayoutScrollBars() {
    const int barW = m_pVBar->sizeHint().width(), barH = m_pHBar->sizeHint().height();
    const int right = width() - (m_pVBar->isHidden() ? 0 : barW);
    const int bottom = height() - (m_pHBar->isHidden() ? 0 : barH);
    // Each bar ends where the other begins, so with both shown the corner belongs to neither.
    m_pVBar->setGeometry(right, 0, barW, std::max(0, bottom));
    m_pHBar->setGeometry(0, bottom, std::max(0, right), barH);
}

void CTextView::wheelEvent(QWheelEvent* event) {
    // Without a vertical bar the base class ignores the event, which lets Qt offer it to the
    // parent.
    if (m_pVBar->isHidden()) return QWidget::wheelEvent(event);
    QApplication::sendEvent(m_pVBar, event);
}

namespace {

// The text cut from the end, never inside a double-byte character, until
// it fits the width.
CString fit_width(CDC* dc, const CString& text, int width) {
    std::string bytes = text.str();
    // Text exactly as wide as the limit is cut too, and a width of zero or less leaves an empty
    // string.
    while (!bytes.empty() && dc->GetTextExtent(CString(bytes)).cx >= width) {
        bytes.resize(platform::mbcs::prev_char(bytes, bytes.size()));
    }
    return CString(bytes);
}

}  // namespace

// Draws for the screen and for the printer. It also records the top of each drawn line in
// m_LinePos, from which SelectWaveAt finds the clicked line.
void CTextView::DrawTimeText(CDC* dc, const CRect& area, bool printing) {
    CTextViewData* data = shell::document_link().GetTextViewData();
    if (data == nullptr || !shell::document_link().HasAnyPlotData()) return;
    m_LinePos.clear();
    // The -1 marks a frame without a start: if the first selected line is never reached, the check
    // at the end leaves the frame out.
    POINT frame[5] = {{-1, -1}, {0, 0}, {0, 0}, {0, 0}, {0, 0}};
    const double scale = printing ? graph::host_services().GetDrawScale() : 1.0;
    if (!printing) dc->FillSolidRect(area.left, area.top, area.Width(), area.Height(), RGB(255, 255, 255));
    const int x = printing ? area.left + static_cast<int>(10 * scale) : 10;
    int y = printing ? area.top + 10 : 0;
    const int clipWidth = area.Width() - 2;

    LOGFONT lf = m_LogFont;
    lf.lfHeight = static_cast<LONG>(lf.lfHeight * scale);
    CFont font;
    font.CreateFontIndirect(&lf);
    CFont* oldFont = dc->SelectObject(&font);
    int first = 0;
    if (printing && scale * m_iScrollPos > lf.lfHeight && lf.lfHeight > 0) {
        int k = 2;
        while (scale * m_iScrollPos > static_cast<double>(k) * lf.lfHeight) ++k;
        first = k - 1;
    }
    CKVTApp* app = CKVTApp::Get();
    CDrawGraph* graphs = app != nullptr ? app->GetPlugin().GetDrawGraphPtr() : nullptr;
    int previousWave = -1;

    for (int n = first; n < data->GetLineCount(); ++n) {
        const int wave = data->GetLineWave(n);
        // Only the first line of a wave's block takes the wave's pen colour; lines without a wave
        // have a negative number.
        const bool head = wave != previousWave && wave >= 0;
        previousWave = wave;
        CString line;
        data->GetLine(n, line);
        CString text = line + " ";
        CSize size = dc->GetTextExtent(text);

        if (n == data->GetFirstSelectedLine()) {
            frame[0] = {area.left, y};
            frame[1] = {area.right, y};
        }
        if (n == data->GetLastSelectedLine()) {
            frame[2] = {area.right, y + size.cy};
            frame[3] = {area.left, y + size.cy};
        }
        // Lines that no longer fit leave y alone, but the loop goes on so that a selection ending
        // among them still gets its lower corners.
        if (printing && y + size.cy >= area.bottom) continue;
        if (printing) text = fit_width(dc, text, clipWidth - static_cast<int>(10 * scale));
        if (head) {
            const CGraphInfo* graph0 = graphs != nullptr && graphs->GetGraphInfoSize() > 0 ? graphs->GetGraphInfoPtr(0) : nullptr;
            if (graph0 == nullptr) {
                // The local font must leave the caller's DC on this early exit as well.
                dc->SelectObject(oldFont);
                return;
            }
            const COLORREF old = dc->SetTextColor(graph0->m_GraphData.GetPenCol(wave));
            dc->TextOut(x, y, text);
            dc->SetTextColor(old);
        } else {
            dc->TextOut(x, y, text);
        }
        m_LinePos.push_back(y);
        y += size.cy;
    }
    // The bottom of the last line closes the list: n drawn lines give n + 1 entries, so each line
    // lies between two neighbours.
    m_LinePos.push_back(y);
    frame[4] = frame[0];
    bool complete = true;
    for (const POINT& p : frame) complete = complete && p.x >= 0 && p.y >= 0;
    if (complete) {
        CPen pen(PS_SOLID, 2, data->GetSelectedWaveColor());
        CPen* oldPen = dc->SelectObject(&pen);
        dc->Polyline(frame, 5);
        dc->SelectObject(oldPen);
    }
    dc->SelectObject(oldFont);
}

bool CTextView::SelectWaveAt(int y) {
    CTextViewData* data = shell::document_link().GetTextViewData();
    if (data == nullptr || graph::host_services().IsXYMode()) return false;
    // Turns the window's y into the bitmap's y, in which m_LinePos is kept.
    const int at = y + m_iScrollPos;
    for (size_t i = 0; i + 1 < m_LinePos.size(); ++i) {
        if (m_LinePos[i] <= at && at <= m_LinePos[i + 1]) {
            if (!data->SelectWaveAtLine(static_cast<int>(i))) return false;
            // The text is drawn again for the new frame, then the graph, so both show the same
            // selection.
            OnDraw();
            if (CKVTApp* app = CKVTApp::Get()) app->GetPlugin().RedrawGraph();
            return true;
        }
    }
    return false;
}

void CTextView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) SelectWaveAt(event->position().toPoint().y());
    QWidget::mouseReleaseEvent(event);
}

void CTextView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // OnDraw takes this lock again, so the code relies on it being nestable within a thread.
    graph::DrawingLock lock;
    // OnDraw does not size the bitmap in XY mode, so it is fitted here before the plug-in redraws
    // into it.
    if (graph::host_services().IsXYMode()) FitBitmap(width(), height());
    OnDraw();
}

void CTextView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const CRect client = GetClientRectangle();
    painter.setClipRect(0, 0, client.Width(), client.Height());
    painter.fillRect(0, 0, client.Width(), client.Height(), Qt::white);
    const CPoint offset = GetScrollOffset();
    // Held until the image is drawn, so a plug-in's worker cannot replace the bitmap in between.
    graph::DrawingLock lock;
    painter.drawImage(-offset.x, -offset.y, platform::qt::bitmap_image(m_Bitmap));
}
