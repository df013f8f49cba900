// graph/draw_tools.h
#pragma once
#include <algorithm>
#include <cmath>
#include <optional>

#include "graph/calc_func.h"
#include "graph/global_info.h"
#include "graph/host_services.h"
#include "graph/int_cast.h"
#include "graph/label.h"
#include "graph/view_pattern.h"
#include "platform/gdi.h"

// Small pieces every drawing mode of a region shares: objects selected for
// the length of a scope, the printing state, and the guards that keep
// degenerate ranges and far-away points away from the device.
namespace graph::draw {

// GDI coordinates are 27-bit; anything beyond cannot be a visible pixel.
constexpr double kDeviceLimit = 134217727.0;

// The region rectangle of region n in the shared view pattern, and its
// top-left corner in the graph view.
inline CRect region_rect(int region, CPoint* position) {
    CViewPattern pattern;
    global_info().GetViewPattern(&pattern);
    pattern.SetPos(region);
    const CCalcFunc& calc = calc_func();
    *position = calc.GetShiftPoint(pattern);
    return calc.GetSplitRect(pattern);
}

inline CRect moved(CRect r, const CPoint& by) {
    r.OffsetRect(by.x, by.y);
    return r;
}

inline CRect moved_to_origin(CRect r) {
    r.OffsetRect(-r.left, -r.top);
    return r;
}

inline bool is_printing() { return global_info().m_pPrintDC != nullptr; }

// pixels / span, or nothing when the span is zero or not a number, so that a
// degenerate axis never turns into an infinite scale.
inline std::optional<double> scale_of(double pixels, double span) {
    const double s = pixels / span;
    if (span == 0.0 || !std::isfinite(s)) {
        return std::nullopt;
    }
    return s;
}

// A pixel from double coordinates, truncated. Values beyond what a device can
// address are held at its edge (so a line towards them keeps its way to the
// plot edge); NaN from degenerate data has no pixel.
inline std::optional<POINT> pixel_of(double x, double y) {
    if (std::isnan(x) || std::isnan(y)) {
        return std::nullopt;
    }
    x = std::clamp(x, -kDeviceLimit, kDeviceLimit);
    y = std::clamp(y, -kDeviceLimit, kDeviceLimit);
    return POINT{static_cast<LONG>(x), static_cast<LONG>(y)};
}

// Marks a point that has no pixel (a degenerate value).
constexpr POINT kNoPixel{-2147483647 - 1, -2147483647 - 1};

// A pen created from a LOGPEN (or style, width, colour) and selected into the
// DC until the scope ends.
class PenScope {
public:
    PenScope(CDC* dc, const LOGPEN& pen) : m_dc(dc) {
        m_pen.CreatePenIndirect(&pen);
        m_old = m_dc->SelectObject(&m_pen);
    }
    PenScope(CDC* dc, int style, int width, COLORREF colour)
        : PenScope(dc, LOGPEN{static_cast<UINT>(style), POINT{width, width}, colour}) {}
    PenScope(const PenScope&) = delete;
    PenScope& operator=(const PenScope&) = delete;
    ~PenScope() {
        if (m_old != nullptr) {
            m_dc->SelectObject(m_old);
        }
    }

private:
    CDC* m_dc;
    CPen m_pen;
    CPen* m_old = nullptr;
};

// A stock object (brush or pen) selected until the scope ends.
class StockScope {
public:
    StockScope(CDC* dc, int index) : m_dc(dc) {
        CGdiObject* stock = GetStockObject(index);
        if (auto* brush = dynamic_cast<CBrush*>(stock)) {
            m_oldBrush = m_dc->SelectObject(brush);
        } else if (auto* pen = dynamic_cast<CPen*>(stock)) {
            m_oldPen = m_dc->SelectObject(pen);
        }
    }
    StockScope(const StockScope&) = delete;
    StockScope& operator=(const StockScope&) = delete;
    ~StockScope() {
        if (m_oldBrush != nullptr) m_dc->SelectObject(m_oldBrush);
        if (m_oldPen != nullptr) m_dc->SelectObject(m_oldPen);
    }

private:
    CDC* m_dc;
    CBrush* m_oldBrush = nullptr;
    CPen* m_oldPen = nullptr;
};

// A font created from a LOGFONT and selected until the scope ends.
class FontScope {
public:
    FontScope(CDC* dc, const LOGFONT& font) : m_dc(dc) {
        m_font.CreateFontIndirect(&font);
        m_old = m_dc->SelectObject(&m_font);
    }
    FontScope(const FontScope&) = delete;
    FontScope& operator=(const FontScope&) = delete;
    ~FontScope() {
        if (m_old != nullptr) {
            m_dc->SelectObject(m_old);
        }
    }

private:
    CDC* m_dc;
    CFont m_font;
    CFont* m_old = nullptr;
};

// The viewport origin moved for the length of a scope.
class OriginScope {
public:
    OriginScope(CDC* dc, const CPoint& origin) : m_dc(dc), m_old(dc->SetViewportOrg(origin)) {}
    OriginScope(const OriginScope&) = delete;
    OriginScope& operator=(const OriginScope&) = delete;
    ~OriginScope() { m_dc->SetViewportOrg(m_old); }

private:
    CDC* m_dc;
    CPoint m_old;
};

// Drawing clipped to a rectangle (logical coordinates) until the scope ends;
// the DC's clip from before comes back.
class ClipScope {
public:
    ClipScope(CDC* dc, const CRect& rect) : m_dc(dc), m_level(dc->SaveDC()) {
        m_dc->IntersectClipRect(&rect);
    }
    ClipScope(const ClipScope&) = delete;
    ClipScope& operator=(const ClipScope&) = delete;
    ~ClipScope() { m_dc->RestoreDC(m_level); }

private:
    CDC* m_dc;
    int m_level;
};

// The font of a label as drawn: its height x 1.5 x the host's draw scale
// while printing.
inline LOGFONT label_font(const CLabel& label) {
    LOGFONT font = label.GetLogFont();
    if (is_printing()) {
        font.lfHeight = truncate_to_int(1.5 * host_services().GetDrawScale() * font.lfHeight);
    }
    return font;
}

// Size of a text in a font: on the DC when one is given, else as the
// screen measures it.
CSize text_size(CDC* dc, const LOGFONT& font, const CString& text);

// One straight segment with the selected pen (LineTo leaves out the end).
inline void segment(CDC* dc, const POINT& a, const POINT& b) {
    dc->MoveTo(a);
    dc->LineTo(b);
}

}  // namespace graph::draw
