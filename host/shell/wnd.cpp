// host/shell/wnd.cpp
#include "host/shell/wnd.h"

// Lends out a drawing context on a window's own bitmap. GetDC makes the bitmap at the client size
// if there is none and selects it into a new CDC; until ReleaseDC gets that same pointer back,
// further calls return null. ReleaseDC destroys the CDC and asks for a repaint.
CWnd::~CWnd() = default;

CDC* CWnd::GetDC() {
    if (m_DC) return nullptr;  // one DC at a time, as the views hand them out
    if (!m_Bitmap.pixels()) {
        const CRect client = GetClientRectangle();
        FitBitmap(client.Width(), client.Height());
    }
    m_DC = std::make_unique<CDC>();
    m_DC->CreateCompatibleDC(nullptr);
    m_DC->SelectObject(&m_Bitmap);
    return m_DC.get();
}

void CWnd::ReleaseDC(CDC* dc) {
    if (dc == nullptr || dc != m_DC.get()) return;
    m_DC.reset();
    InvalidateWindow();
}

CRect CWnd::BitmapRect() const {
    const CSize size = m_Bitmap.GetBitmapDimension();
    return CRect(0, 0, size.cx, size.cy);
}

// An unchanged size and ratio keep the drawing; any other call replaces it with a white bitmap.
void CWnd::FitBitmap(int width, int height, double ratio) {
    if (width <= 0) width = 1;
    if (height <= 0) height = 1;
    if (m_Bitmap.pixels()) {
        const CSize size = m_Bitmap.GetBitmapDimension();
        if (size.cx == width && size.cy == height && m_Bitmap.GetPixelRatio() == ratio) return;
    }
    m_Bitmap.DeleteObject();
    m_Bitmap.CreateScaledBitmap(width, height, ratio);
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    CBitmap* old = dc.SelectObject(&m_Bitmap);
    dc.FillSolidRect(0, 0, width, height, RGB(255, 255, 255));
    dc.SelectObject(old);
}
