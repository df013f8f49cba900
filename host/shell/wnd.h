// host/shell/wnd.h
#pragma once
#include <memory>

#include "host/model/export.h"
#include "platform/gdi.h"
#include "platform/types.h"

// A window of the host that Graph and the plug-ins draw into: they know it
// only by pointer (in the shared view state) and reach it through Graph's host
// services. Each view keeps a bitmap of its client area; drawing goes into
// that bitmap and painting copies it to the screen.
class AXIOTUNE_API CWnd {
public:
    CWnd() = default;
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;
    virtual ~CWnd();

    virtual CRect GetClientRectangle() const = 0;
    // A DC on the window's bitmap, handed back with ReleaseDC.
    virtual CDC* GetDC();
    virtual void ReleaseDC(CDC* dc);
    // Asks for a repaint from the bitmap.
    virtual void InvalidateWindow() = 0;

protected:
    // Keeps the bitmap the size of the client area (white when made anew),
    // with ratio device pixels per unit for a screen of that pixel ratio.
    void FitBitmap(int width, int height, double ratio = 1.0);
    // The area the bitmap was made for: what a worker thread lays its
    // drawing out in, as it may not read the widget while it is resized.
    CRect BitmapRect() const;
    CBitmap m_Bitmap;

private:
    std::unique_ptr<CDC> m_DC;
};
