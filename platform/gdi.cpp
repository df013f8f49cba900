// platform/gdi.cpp
#include "platform/gdi.h"

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <utility>

#include "platform/gdi_support.h"
#include "platform/mbcs.h"

namespace platform::gdi {

namespace {

// Process-wide source of surfaces and text measures. It is held as a bare pointer and not deleted
// here, so whoever sets it keeps it alive while it is set. Null is a valid value: the code then
// falls back to null surfaces and fixed-cell text measures.
std::atomic<DeviceFactory*> g_factory{nullptr};

// Callers widen to long long before they add, then narrow through here, so a sum past the LONG
// range stops at the limit instead of wrapping: 2147483647 + 10 stays 2147483647.
LONG saturate(long long v) {
    return static_cast<LONG>(std::clamp<long long>(v, std::numeric_limits<LONG>::min(),
                                                   std::numeric_limits<LONG>::max()));
}

}  // namespace

namespace detail {

// Tries a stack buffer first and allocates for the exact length only when the text does not fit. A
// formatting error gives an empty string.
std::string format(const char* fmt, ...) {
    char buffer[256];
    va_list args;
    va_start(args, fmt);
    const int n = std::vsnprintf(buffer, sizeof buffer, fmt, args);
    va_end(args);
    if (n < 0) {
        return {};
    }
    // vsnprintf returns the length without the terminator, so 255 characters still fit in the
    // buffer and 256 take the slower path.
    if (static_cast<std::size_t>(n) < sizeof buffer) {
        return std::string(buffer, static_cast<std::size_t>(n));
    }
    // One byte more than the text, because vsnprintf also writes a terminator; the resize below
    // trims it off again.
    std::string out(static_cast<std::size_t>(n) + 1, '\0');
    // The first vsnprintf used up the argument list, so it has to be started again before a second
    // pass.
    va_start(args, fmt);
    std::vsnprintf(out.data(), out.size(), fmt, args);
    va_end(args);
    out.resize(static_cast<std::size_t>(n));
    return out;
}

std::string quoted(std::string_view text) {
    std::string out = "\"";
    out.append(text);
    out += '"';
    return out;
}

}  // namespace detail

namespace {

// The sign of lfHeight tells cell height from character height in GDI; the fixed measures ignore
// the difference, so -12 and 12 both give 12. A height of 0, which asks for the default size,
// becomes 16.
LONG fixed_height(const LOGFONT& font) {
    const LONG h = std::abs(font.lfHeight);
    return h == 0 ? 16 : h;
}

// A surface that draws nothing but remembers the selected bitmap, so a DC on top of it can still
// answer questions about size, clip box and pixels. It serves recording DCs, and memory DCs when
// no factory is set.
class NullSurface final : public Surface {
public:
    NullSurface(DeviceKind kind, int width, int height) : m_kind(kind), m_width(width), m_height(height) {}
    DeviceInfo info() const override { return {m_kind, m_width, m_height, 96, 96}; }
    // A refusal keeps the earlier bitmap, and CDC relies on the false result to leave its own
    // state unchanged. An accepted bitmap is shared, so its pixels live on while they are selected
    // here.
    bool select_bitmap(std::shared_ptr<Pixels> pixels) override {
        if (m_kind != DeviceKind::Memory && m_kind != DeviceKind::Recording) {
            return false;
        }
        m_pixels = std::move(pixels);
        return true;
    }
    const Pixels* pixels() const override { return m_pixels.get(); }
    void polyline(const POINT*, int, const LOGPEN&, const Paint&) override {}
    void polygon(const POINT*, int, int, const LOGPEN&, const LOGBRUSH&, const Paint&) override {}
    void rectangle(const RECT&, const LOGPEN&, const LOGBRUSH&, const Paint&) override {}
    void ellipse(const RECT&, const LOGPEN&, const LOGBRUSH&, const Paint&) override {}
    void pat_blt(const RECT&, DWORD, const LOGBRUSH&, const Paint&) override {}
    void text(POINT, std::string_view, const LOGFONT&, COLORREF, const Paint&) override {}
    // Reports success although no pixel moves, so that CDC::BitBlt returns TRUE on a null surface.
    bool bit_blt(const RECT&, const Pixels&, POINT, DWORD, const Paint&) override { return true; }
    void set_pixel(POINT, COLORREF, const Paint&) override {}
    CSize text_extent(const LOGFONT& font, std::string_view text) const override {
        return fixed_text_extent(font, text);
    }
    TEXTMETRIC text_metrics(const LOGFONT& font) const override { return fixed_text_metrics(font); }

private:
    DeviceKind m_kind;
    int m_width;
    int m_height;
    std::shared_ptr<Pixels> m_pixels;
};

// Edge colours of raised and sunken borders.
constexpr COLORREF kHighlight = 0xFFFFFF;
constexpr COLORREF kLight = 0xE3E3E3;
constexpr COLORREF kShadow = 0xA0A0A0;
constexpr COLORREF kDarkShadow = 0x696969;
// Not an edge colour: DrawEdge fills the inside with it when BF_MIDDLE is set.
constexpr COLORREF kFace = 0xF0F0F0;

// These operations combine the brush and the destination without reading a source. BitBlt uses the
// test to do without a source DC, and PatBlt uses it to refuse other codes.
bool is_pattern_rop(DWORD rop) {
    return rop == PATCOPY || rop == PATINVERT || rop == DSTINVERT || rop == BLACKNESS || rop == WHITENESS;
}

}  // namespace

Surface::~Surface() = default;
// By default a surface takes no bitmap. CDC then keeps a null bitmap in its state, and
// SelectObject for a bitmap returns null.
bool Surface::select_bitmap(std::shared_ptr<Pixels>) { return false; }
const Pixels* Surface::pixels() const { return nullptr; }
// The four printing defaults succeed on a printer surface and fail elsewhere; CDC turns the result
// into 1 or -1.
bool Surface::start_doc(std::string_view) { return info().kind == DeviceKind::Printer; }
bool Surface::start_page() { return info().kind == DeviceKind::Printer; }
bool Surface::end_page() { return info().kind == DeviceKind::Printer; }
bool Surface::end_doc() { return info().kind == DeviceKind::Printer; }

DeviceFactory::~DeviceFactory() = default;

// Counts bytes, not characters: a double-byte character takes two half-width cells and so comes
// out as wide as the font is high. At height 16 a cell is 8 wide, so 3 bytes measure 24 by 16. The
// minimum cell width of 1 matters for a height of 1, where h / 2 is 0.
CSize fixed_text_extent(const LOGFONT& font, std::string_view cp932) {
    const LONG h = fixed_height(font);
    const LONG w = std::max<LONG>(1, h / 2);
    return {saturate(static_cast<long long>(cp932.size()) * w), h};
}

// The height is derived from ascent plus descent, so the three values always agree. A weight of 0
// means "don't care" in a LOGFONT and is reported as FW_NORMAL; the style fields are passed on
// from the font.
TEXTMETRIC make_text_metrics(const LOGFONT& font, LONG ascent, LONG descent, LONG average_width, LONG max_width) {
    TEXTMETRIC tm;
    tm.tmAscent = ascent;
    tm.tmDescent = descent;
    tm.tmHeight = ascent + descent;
    tm.tmAveCharWidth = average_width;
    tm.tmMaxCharWidth = max_width;
    tm.tmWeight = font.lfWeight == 0 ? FW_NORMAL : font.lfWeight;
    tm.tmItalic = font.lfItalic;
    tm.tmUnderlined = font.lfUnderline;
    tm.tmStruckOut = font.lfStrikeOut;
    tm.tmPitchAndFamily = font.lfPitchAndFamily;
    tm.tmCharSet = font.lfCharSet;
    return tm;
}

// The ascent is what remains after the descent, so rounding is not lost: height 16 gives descent
// 3, ascent 13, average width 8 and maximum width 16. Height and average width match those of
// fixed_text_extent, and the two must change together.
TEXTMETRIC fixed_text_metrics(const LOGFONT& font) {
    const LONG height = fixed_height(font);
    const LONG average = std::max<LONG>(1, height / 2);
    return make_text_metrics(font, height - height / 5, height / 5, average, average * 2);
}

// Swaps in one atomic step and returns the former factory, so a caller can put it back later.
// Surfaces made earlier are not replaced.
DeviceFactory* set_device_factory(DeviceFactory* factory) { return g_factory.exchange(factory); }
DeviceFactory* device_factory() { return g_factory.load(); }

// Measures without a DC. The pointer is loaded once into a local, so a change of factory between
// the test and the call cannot turn it into null.
CSize text_extent(const LOGFONT& font, std::string_view cp932) {
    DeviceFactory* f = device_factory();
    return f != nullptr ? f->text_extent(font, cp932) : fixed_text_extent(font, cp932);
}

// The size is in tenths of a point: 110 gives (10560 + 360) / 720 = 15, so lfHeight becomes -15.
// The sign of the size is dropped, and a negative size gives the same height as the positive one.
LOGFONT point_font(int point_size, std::string_view face) {
    LOGFONT font{};
    font.lfCharSet = DEFAULT_CHARSET;
    // MulDiv(size, 96, 720) rounded half away from zero; a point font gives
    // the character height, which GDI writes as a negative height.
    const long long magnitude = (std::llabs(static_cast<long long>(point_size) * 96) + 360) / 720;
    font.lfHeight = saturate(-magnitude);
    // The limit of LF_FACESIZE - 1 leaves the last byte of the zeroed array as terminator, since
    // the memcpy below copies none.
    const std::string_view name = mbcs::cut(face, LF_FACESIZE - 1);
    std::memcpy(font.lfFaceName, name.data(), name.size());
    return font;
}

std::unique_ptr<Surface> make_null_surface(DeviceKind kind, int width, int height) {
    return std::make_unique<NullSurface>(kind, width, height);
}

}  // namespace platform::gdi

using platform::gdi::detail::format;
using platform::gdi::detail::quoted;

// ---- CDC ----------------------------------------------------------------------

CDC::CDC() { reset_state(); }

// Without a log the DC records nothing; the presence of m_pLog is what turns recording on.
CDC::CDC(std::unique_ptr<platform::gdi::Surface> surface) : CDC(std::move(surface), nullptr) {}

CDC::CDC(std::unique_ptr<platform::gdi::Surface> surface, std::shared_ptr<platform::gdi::CallLog> log)
    : m_pSurface(std::move(surface)), m_pLog(std::move(log)) {
    // The state has to be reset first, because reset_state also clears the bitmap fields that
    // attach_default_bitmap fills in.
    reset_state();
    attach_default_bitmap();
}

// Gives a new DC a 1 by 1 bitmap, as GDI does for a memory DC, so the first SelectObject of a
// bitmap has a previous one to return. A surface that refuses bitmaps leaves the bitmap fields
// null. The bitmap is made once and reused when the DC is created again after DeleteDC.
void CDC::attach_default_bitmap() {
    if (!m_pSurface) {
        return;
    }
    if (!m_pDefaultBitmap) {
        m_pDefaultBitmap = std::make_unique<CBitmap>();
        m_pDefaultBitmap->CreateCompatibleBitmap(nullptr, 1, 1);
    }
    if (m_pSurface->select_bitmap(m_pDefaultBitmap->pixels())) {
        m_State.bitmap = m_pDefaultBitmap->pixels();
        m_State.bitmap_object = m_pDefaultBitmap.get();
    }
}

CDC::~CDC() = default;

// Puts back the GDI defaults: black pen, white brush, system font and no saved levels. For each
// object the state holds both the pointer, which SelectObject returns later, and a copy of its
// description, which the drawing calls use. Surface, log and printing flag are not touched.
void CDC::reset_state() {
    m_State = State{};
    m_State.pen_object = static_cast<CPen*>(GetStockObject(BLACK_PEN));
    m_State.pen = m_State.pen_object->log_pen();
    m_State.brush_object = static_cast<CBrush*>(GetStockObject(WHITE_BRUSH));
    m_State.brush = m_State.brush_object->log_brush();
    m_State.font_object = static_cast<CFont*>(GetStockObject(SYSTEM_FONT));
    m_State.font = m_State.font_object->log_font();
    m_Saved.clear();
}

// Every call tests m_pLog before it makes its line: a DC that draws keeps no
// log, and the text of a call costs more than many a call itself.
void CDC::record(const std::string& line) const {
    if (m_pLog) {
        m_pLog->push_back(line);
    }
}

// Fails on a DC that already has a surface; DeleteDC has to come first.
BOOL CDC::CreateCompatibleDC(CDC* pDC) {
    if (m_pSurface) {
        return FALSE;
    }
    // Sharing the log of the source DC puts the calls on both DCs into one list, in the order in
    // which they were made.
    std::shared_ptr<platform::gdi::CallLog> log = pDC != nullptr ? pDC->m_pLog : nullptr;
    // A recording source gets a null surface even when a factory is set, so recording does not
    // depend on a real device.
    if (log) {
        m_pSurface = platform::gdi::make_null_surface(platform::gdi::DeviceKind::Memory, 1024, 768);
    } else if (platform::gdi::DeviceFactory* f = platform::gdi::device_factory()) {
        m_pSurface = f->create_memory_surface();
    } else {
        m_pSurface = platform::gdi::make_null_surface(platform::gdi::DeviceKind::Memory, 1024, 768);
    }
    m_pLog = std::move(log);
    reset_state();
    attach_default_bitmap();
    // Comes after m_pLog is set, or the line would be lost. The default bitmap adds no line,
    // because it goes straight to the surface and not through SelectObject.
    if (m_pLog) record("CreateCompatibleDC");
    // The factory may have returned no surface, so the result is tested here instead of being
    // taken for granted.
    return m_pSurface ? TRUE : FALSE;
}

BOOL CDC::DeleteDC() {
    if (!m_pSurface) {
        return FALSE;
    }
    // Must be recorded before the log is released below. Other DCs that share the log keep it
    // alive.
    if (m_pLog) record("DeleteDC");
    m_pSurface.reset();
    m_pLog.reset();
    reset_state();
    m_bPrinting = false;
    return TRUE;
}

BOOL CDC::IsPrinting() const { return m_bPrinting ? TRUE : FALSE; }

// Gathers the state that surfaces need besides pen, brush and font. The clip is a pointer into
// m_State, not a copy, so the result is meant for the one call it is passed to and must not be
// kept across a change of the clip.
platform::gdi::Paint CDC::paint() const {
    platform::gdi::Paint p;
    p.clip = m_State.clipped ? &m_State.clip : nullptr;
    p.rop2 = m_State.rop2;
    p.bk_mode = m_State.bk_mode;
    p.bk_colour = m_State.bk_colour;
    return p;
}

namespace {

// Device coordinates are logical ones plus the viewport origin, with no scaling: with origin
// (10,20) the point (5,5) becomes (15,25).
POINT moved_by(const CPoint& origin, LONG x, LONG y) {
    return POINT{platform::gdi::saturate(static_cast<long long>(x) + origin.x),
                 platform::gdi::saturate(static_cast<long long>(y) + origin.y)};
}

// The device points of a polyline or polygon, in a loop the compiler can
// see whole (a member call per point costs more than the move itself).
std::vector<POINT> moved_by(const CPoint& origin, const POINT* points, int count) {
    // The count must not be negative, or the cast would ask for a huge vector. Both callers have
    // already refused counts below 2.
    std::vector<POINT> device(static_cast<std::size_t>(count));
    for (std::size_t i = 0; i < device.size(); ++i) {
        device[i] = moved_by(origin, points[i].x, points[i].y);
    }
    return device;
}

}  // namespace

POINT CDC::to_device(int x, int y) const { return moved_by(m_State.origin, x, y); }

// Moves the two corners separately and keeps their order, so a reversed rectangle stays reversed.
// Callers have to normalise it or test it for empty.
RECT CDC::to_device(const RECT& r) const {
    const POINT a = to_device(r.left, r.top);
    const POINT b = to_device(r.right, r.bottom);
    return RECT{a.x, a.y, b.x, b.y};
}

// ---- objects ----

CPen* CDC::SelectObject(CPen* pPen) {
    if (pPen == nullptr || pPen->GetSafeHandle() == nullptr) {
        return nullptr;
    }
    if (m_pLog) record("SelectObject(" + pPen->describe() + ")");
    CPen* previous = m_State.pen_object;
    // Drawing works from this copy of the description, while the pointer serves to hand the pen
    // back to the caller later. The DC does not take ownership. Brushes and fonts follow the same
    // pattern.
    m_State.pen = pPen->log_pen();
    m_State.pen_object = pPen;
    return previous;
}

CBrush* CDC::SelectObject(CBrush* pBrush) {
    if (pBrush == nullptr || pBrush->GetSafeHandle() == nullptr) {
        return nullptr;
    }
    if (m_pLog) record("SelectObject(" + pBrush->describe() + ")");
    CBrush* previous = m_State.brush_object;
    m_State.brush = pBrush->log_brush();
    m_State.brush_object = pBrush;
    return previous;
}

CFont* CDC::SelectObject(CFont* pFont) {
    if (pFont == nullptr || pFont->GetSafeHandle() == nullptr) {
        return nullptr;
    }
    if (m_pLog) record("SelectObject(" + pFont->describe() + ")");
    CFont* previous = m_State.font_object;
    m_State.font = pFont->log_font();
    m_State.font_object = pFont;
    return previous;
}

CBitmap* CDC::SelectObject(CBitmap* pBitmap) {
    // Unlike pens, brushes and fonts, a bitmap needs a surface, since the surface itself has to
    // hold the pixels.
    if (pBitmap == nullptr || pBitmap->GetSafeHandle() == nullptr || !m_pSurface) {
        return nullptr;
    }
    if (m_pLog) record("SelectObject(" + pBitmap->describe() + ")");
    // The surface is asked before the state changes, so a refusal returns null and the state still
    // names the old bitmap.
    if (!m_pSurface->select_bitmap(pBitmap->pixels())) {
        return nullptr;
    }
    CBitmap* previous = m_State.bitmap_object;
    m_State.bitmap = pBitmap->pixels();
    m_State.bitmap_object = pBitmap;
    return previous;
}

// Regions differ from the other overloads: the result is the region code of SelectClipRgn, not the
// previous object.
int CDC::SelectObject(CRgn* pRgn) { return SelectClipRgn(pRgn); }

CGdiObject* CDC::SelectStockObject(int nIndex) {
    CGdiObject* object = GetStockObject(nIndex);
    if (object == nullptr) {
        return nullptr;
    }
    if (m_pLog) record(format("SelectStockObject(%d)", nIndex));
    // Moving the log out leaves m_pLog null, which mutes the nested SelectObject. It has to be put
    // back before returning, or the DC would stop recording.
    const auto keep_log = std::move(m_pLog);  // one line for the stock selection
    CGdiObject* previous = nullptr;
    // The runtime type picks the overload. A stock object that is neither pen, brush nor font
    // changes nothing and gives null.
    if (auto* pen = dynamic_cast<CPen*>(object)) {
        previous = SelectObject(pen);
    } else if (auto* brush = dynamic_cast<CBrush*>(object)) {
        previous = SelectObject(brush);
    } else if (auto* font = dynamic_cast<CFont*>(object)) {
        previous = SelectObject(font);
    }
    m_pLog = keep_log;
    return previous;
}

// ---- attributes ----

COLORREF CDC::SetTextColor(COLORREF crColor) {
    if (m_pLog) record(format("SetTextColor(0x%06X)", crColor));
    // The high byte is dropped, so surfaces receive plain 24-bit colours, while the log line keeps
    // the value as passed. The former colour is returned so that callers can restore it.
    return std::exchange(m_State.text_colour, crColor & 0xFFFFFF);
}

COLORREF CDC::SetBkColor(COLORREF crColor) {
    if (m_pLog) record(format("SetBkColor(0x%06X)", crColor));
    return std::exchange(m_State.bk_colour, crColor & 0xFFFFFF);
}

int CDC::SetBkMode(int nBkMode) {
    // An unknown mode returns 0, is not logged and leaves the state alone. SetROP2 and
    // SetPolyFillMode treat bad values the same way.
    if (nBkMode != TRANSPARENT && nBkMode != OPAQUE) {
        return 0;
    }
    if (m_pLog) record(format("SetBkMode(%d)", nBkMode));
    return std::exchange(m_State.bk_mode, nBkMode);
}

// The flags are stored as given and decoded in TextOut. DrawText places its lines itself and
// ignores them.
UINT CDC::SetTextAlign(UINT nFlags) {
    if (m_pLog) record(format("SetTextAlign(%u)", nFlags));
    return std::exchange(m_State.text_align, nFlags);
}

int CDC::SetROP2(int nDrawMode) {
    if (nDrawMode < R2_BLACK || nDrawMode > R2_WHITE) {
        return 0;
    }
    if (m_pLog) record(format("SetROP2(%d)", nDrawMode));
    return std::exchange(m_State.rop2, nDrawMode);
}

int CDC::SetPolyFillMode(int nPolyFillMode) {
    if (nPolyFillMode != ALTERNATE && nPolyFillMode != WINDING) {
        return 0;
    }
    if (m_pLog) record(format("SetPolyFillMode(%d)", nPolyFillMode));
    return std::exchange(m_State.poly_fill_mode, nPolyFillMode);
}

// MM_TEXT, one unit per pixel, is the one mode supported, so there is nothing to store. Other
// modes are logged and answered with 0, the failure value.
int CDC::SetMapMode(int nMapMode) {
    if (m_pLog) record(format("SetMapMode(%d)", nMapMode));
    return nMapMode == MM_TEXT ? MM_TEXT : 0;
}

// ---- coordinates and clipping ----

CPoint CDC::SetViewportOrg(int x, int y) {
    if (m_pLog) record(format("SetViewportOrg(%d,%d)", x, y));
    return std::exchange(m_State.origin, CPoint(x, y));
}

CPoint CDC::OffsetViewportOrg(int nWidth, int nHeight) {
    if (m_pLog) record(format("OffsetViewportOrg(%d,%d)", nWidth, nHeight));
    const CPoint previous = m_State.origin;
    // Adding the origin to a point and adding an offset to the origin are the same sum, so
    // to_device does the work and limits overflow: origin (10,10) moved by (5,-3) becomes (15,7).
    m_State.origin = CPoint(to_device(nWidth, nHeight));
    return previous;
}

// The clip is kept in device coordinates. An empty clip is not the same as no clip: the flag stays
// set with a zero rectangle, so nothing gets through, and NULLREGION is returned.
int CDC::set_clip(bool clipped, const RECT& device_rect) {
    m_State.clipped = clipped;
    m_State.clip = device_rect;
    if (clipped && CRect(device_rect).IsRectEmpty()) {
        m_State.clip = RECT{};
        return NULLREGION;
    }
    return SIMPLEREGION;
}

int CDC::IntersectClipRect(int x1, int y1, int x2, int y2) {
    if (m_pLog) record(format("IntersectClipRect(%d,%d,%d,%d)", x1, y1, x2, y2));
    if (!m_pSurface) {
        return RGN_ERROR;
    }
    // Converted with the origin of this moment, so a later change of origin does not move the
    // clip.
    const RECT wanted = to_device(RECT{x1, y1, x2, y2});
    if (!m_State.clipped) {
        return set_clip(true, wanted);
    }
    CRect both;
    // A clip can only shrink here: (0,0,50,50) with (30,30,80,80) leaves (30,30,50,50). Rectangles
    // that do not meet leave an empty clip.
    both.IntersectRect(m_State.clip, wanted);
    return set_clip(true, both);
}

int CDC::IntersectClipRect(LPCRECT lpRect) {
    return lpRect != nullptr ? IntersectClipRect(lpRect->left, lpRect->top, lpRect->right, lpRect->bottom)
                             : RGN_ERROR;
}

int CDC::SelectClipRgn(CRgn* pRgn) {
    // A null region lifts the clip entirely, which is how callers undo IntersectClipRect without
    // SaveDC.
    if (pRgn == nullptr) {
        if (m_pLog) record("SelectClipRgn(NULL)");
        return set_clip(false, RECT{});
    }
    if (pRgn->GetSafeHandle() == nullptr) {
        return RGN_ERROR;
    }
    if (m_pLog) record("SelectClipRgn(" + pRgn->describe() + ")");
    // The region counts as device coordinates, as in GDI, so the viewport origin is not added
    // here, unlike in IntersectClipRect. It replaces the old clip instead of intersecting with it.
    return set_clip(true, pRgn->rect());
}

int CDC::GetClipBox(LPRECT lpRect) const {
    if (lpRect == nullptr || !m_pSurface) {
        return RGN_ERROR;
    }
    RECT device{};
    if (m_State.clipped) {
        device = m_State.clip;
    } else {
        const platform::gdi::DeviceInfo info = m_pSurface->info();
        const platform::gdi::Pixels* px = m_pSurface->pixels();
        // With a bitmap selected the drawing area is the bitmap, whatever size the device reports.
        // The logical size is used because the clip is in those units and not in raw buffer
        // pixels.
        device = px != nullptr ? RECT{0, 0, px->logical_width(), px->logical_height()}
                     : RECT{0, 0, info.width, info.height};
    }
    *lpRect = RECT{device.left - m_State.origin.x, device.top - m_State.origin.y, device.right - m_State.origin.x,
                   device.bottom - m_State.origin.y};
    // The caller receives logical coordinates, so the origin is subtracted above: a clip of
    // (10,10,50,50) with origin (10,10) is reported as (0,0,40,40). The shift does not change
    // whether the box is empty.
    return CRect(device).IsRectEmpty() ? NULLREGION : SIMPLEREGION;
}

int CDC::SaveDC() {
    if (m_pLog) record("SaveDC");
    // Saves the whole drawing state, clip and current position included. The returned level counts
    // from 1, so the first save gives 1.
    m_Saved.push_back(m_State);
    return static_cast<int>(m_Saved.size());
}

BOOL CDC::RestoreDC(int nSavedDC) {
    if (m_pLog) record(format("RestoreDC(%d)", nSavedDC));
    const int levels = static_cast<int>(m_Saved.size());
    // A negative number counts back from the newest save: with 3 levels, -1 means 3 and -3 means
    // 1. Zero is not a level and fails the test below.
    const int level = nSavedDC < 0 ? levels + 1 + nSavedDC : nSavedDC;
    if (level < 1 || level > levels) {
        return FALSE;
    }
    // Copied out before the resize, which destroys this entry together with the levels saved after
    // it.
    State restored = m_Saved[static_cast<std::size_t>(level - 1)];
    m_Saved.resize(static_cast<std::size_t>(level - 1));
    // Pen, brush, font and clip travel with each drawing call, but the surface holds the bitmap
    // itself, so it has to be told when the bitmap changes.
    if (m_pSurface && restored.bitmap != m_State.bitmap) {
        m_pSurface->select_bitmap(restored.bitmap);
    }
    m_State = std::move(restored);
    return TRUE;
}

// ---- lines and shapes ----

CPoint CDC::MoveTo(int x, int y) {
    if (m_pLog) record(format("MoveTo(%d,%d)", x, y));
    return std::exchange(m_State.position, CPoint(x, y));
}

// Draws from the current position to a point already in device coordinates. It neither checks the
// surface nor moves the position; LineTo does both.
void CDC::line_to(POINT device_to) {
    const POINT points[2] = {to_device(m_State.position.x, m_State.position.y), device_to};
    if (m_State.pen.lopnStyle != PS_NULL && m_State.rop2 != R2_NOP) {
        m_pSurface->polyline(points, 2, m_State.pen, paint());
    }
}

BOOL CDC::LineTo(int x, int y) {
    // Logged before the check, so the call appears in the log even when it then fails. Polyline
    // and Polygon check their arguments first and log accepted calls only.
    if (m_pLog) record(format("LineTo(%d,%d)", x, y));
    if (!ready()) {
        return FALSE;
    }
    line_to(to_device(x, y));
    // The position moves even if the pen drew nothing. It is stored in logical units, so a change
    // of origin before the next LineTo shifts the start of that line too.
    m_State.position = CPoint(x, y);
    return TRUE;
}

namespace {

std::string point_list(const POINT* points, int count) {
    std::string s;
    for (int i = 0; i < count; ++i) {
        s += format("%s(%d,%d)", i == 0 ? "" : ",", static_cast<int>(points[i].x), static_cast<int>(points[i].y));
    }
    return s;
}

}  // namespace

BOOL CDC::Polyline(const POINT* lpPoints, int nCount) {
    if (lpPoints == nullptr || nCount < 2 || !ready()) {
        return FALSE;
    }
    if (m_pLog) record("Polyline(" + point_list(lpPoints, nCount) + ")");
    // A null pen or R2_NOP leaves the pixels unchanged, so the points need not be moved at all.
    // The call still counts as a success.
    if (m_State.pen.lopnStyle == PS_NULL || m_State.rop2 == R2_NOP) {
        return TRUE;
    }
    if (m_State.origin == CPoint(0, 0)) {
        m_pSurface->polyline(lpPoints, nCount, m_State.pen, paint());  // logical points are device points
    } else {
        // The temporary vector lives until the end of this full expression, so data() stays valid
        // during the call but must not be kept by the surface.
        m_pSurface->polyline(moved_by(m_State.origin, lpPoints, nCount).data(), nCount, m_State.pen, paint());
    }
    return TRUE;
}

BOOL CDC::Polygon(const POINT* lpPoints, int nCount) {
    if (lpPoints == nullptr || nCount < 2 || !ready()) {
        return FALSE;
    }
    if (m_pLog) record("Polygon(" + point_list(lpPoints, nCount) + ")");
    const std::vector<POINT> device = moved_by(m_State.origin, lpPoints, nCount);
    // A null pen is no reason to skip here, unlike in Polyline, because the brush still fills the
    // inside.
    if (m_State.rop2 != R2_NOP) {
        m_pSurface->polygon(device.data(), nCount, m_State.poly_fill_mode, m_State.pen, m_State.brush, paint());
    }
    return TRUE;
}

BOOL CDC::Rectangle(int x1, int y1, int x2, int y2) {
    if (m_pLog) record(format("Rectangle(%d,%d,%d,%d)", x1, y1, x2, y2));
    if (!ready()) {
        return FALSE;
    }
    CRect r(to_device(RECT{x1, y1, x2, y2}));
    // Corners may come in either order: (30,40,10,20) is drawn as (10,20,30,40). Ellipse does the
    // same.
    r.NormalizeRect();
    if (m_State.rop2 != R2_NOP) {
        m_pSurface->rectangle(r, m_State.pen, m_State.brush, paint());
    }
    return TRUE;
}

BOOL CDC::Ellipse(int x1, int y1, int x2, int y2) {
    if (m_pLog) record(format("Ellipse(%d,%d,%d,%d)", x1, y1, x2, y2));
    if (!ready()) {
        return FALSE;
    }
    CRect r(to_device(RECT{x1, y1, x2, y2}));
    r.NormalizeRect();
    if (m_State.rop2 != R2_NOP) {
        m_pSurface->ellipse(r, m_State.pen, m_State.brush, paint());
    }
    return TRUE;
}

void CDC::FillRect(LPCRECT lpRect, CBrush* pBrush) {
    if (lpRect == nullptr || pBrush == nullptr || pBrush->GetSafeHandle() == nullptr || !ready()) {
        return;
    }
    if (m_pLog) {
        record(format("FillRect(%d,%d,%d,%d,", static_cast<int>(lpRect->left), static_cast<int>(lpRect->top),
                      static_cast<int>(lpRect->right), static_cast<int>(lpRect->bottom)) +
               pBrush->describe() + ")");
    }
    const RECT r = to_device(*lpRect);
    // The rectangle is not normalised, so one with reversed corners counts as empty and is not
    // filled, unlike in Rectangle. The brush is used directly and the selected one stays in place.
    if (!CRect(r).IsRectEmpty()) {
        m_pSurface->pat_blt(r, PATCOPY, pBrush->log_brush(), paint());
    }
}

// Takes device coordinates, so callers convert first. The fill goes through paint() and therefore
// respects the current clip.
void CDC::fill_solid(const RECT& device_rect, COLORREF colour) {
    if (!CRect(device_rect).IsRectEmpty()) {
        m_pSurface->pat_blt(device_rect, PATCOPY, LOGBRUSH{BS_SOLID, colour, 0}, paint());
    }
}

void CDC::FillSolidRect(LPCRECT lpRect, COLORREF clr) {
    if (lpRect == nullptr || !ready()) {
        return;
    }
    if (m_pLog) {
        record(format("FillSolidRect(%d,%d,%d,%d,0x%06X)", static_cast<int>(lpRect->left),
                      static_cast<int>(lpRect->top), static_cast<int>(lpRect->right), static_cast<int>(lpRect->bottom),
                      clr));
    }
    // The fill colour stays behind as the background colour, as in MFC, so later text in OPAQUE
    // mode is drawn on it.
    m_State.bk_colour = clr & 0xFFFFFF;
    fill_solid(to_device(*lpRect), m_State.bk_colour);
}

void CDC::FillSolidRect(int x, int y, int cx, int cy, COLORREF clr) {
    // Turns position and size into corners, then leaves logging and drawing to the other overload,
    // so the log holds one line with corners.
    const RECT r{x, y, platform::gdi::saturate(static_cast<long long>(x) + cx),
                 platform::gdi::saturate(static_cast<long long>(y) + cy)};
    FillSolidRect(&r, clr);
}

BOOL CDC::PatBlt(int x, int y, int nWidth, int nHeight, DWORD dwRop) {
    if (m_pLog) record(format("PatBlt(%d,%d,%d,%d,0x%08X)", x, y, nWidth, nHeight, dwRop));
    if (!ready() || !platform::gdi::is_pattern_rop(dwRop)) {
        return FALSE;
    }
    CRect r(to_device(RECT{x, y, platform::gdi::saturate(static_cast<long long>(x) + nWidth),
                           platform::gdi::saturate(static_cast<long long>(y) + nHeight)}));
    // Negative sizes extend to the left or upwards: x = 10 with width -4 covers 6 to 10.
    r.NormalizeRect();
    if (!r.IsRectEmpty()) {
        m_pSurface->pat_blt(r, dwRop, m_State.brush, paint());
    }
    return TRUE;
}

BOOL CDC::DrawEdge(LPRECT lpRect, UINT nEdge, UINT nFlags) {
    if (lpRect == nullptr || !ready()) {
        return FALSE;
    }
    if (m_pLog) {
        record(format("DrawEdge(%d,%d,%d,%d,%u,%u)", static_cast<int>(lpRect->left), static_cast<int>(lpRect->top),
                      static_cast<int>(lpRect->right), static_cast<int>(lpRect->bottom), nEdge, nFlags));
    }
    using namespace platform::gdi;
    // Works on a copy in logical units, converted for each fill. The caller's rectangle changes
    // only at the end, under BF_ADJUST.
    CRect r(*lpRect);
    // Each border is one pixel; the outer one first. Top and left take the
    // first colour, bottom and right the second and own the corners.
    struct Border {
        UINT raised;
        UINT sunken;
        COLORREF raised_tl, raised_br, sunken_tl, sunken_br;
    };
    const Border borders[2] = {
        {BDR_RAISEDOUTER, BDR_SUNKENOUTER, kLight, kDarkShadow, kShadow, kHighlight},
        {BDR_RAISEDINNER, BDR_SUNKENINNER, kHighlight, kShadow, kDarkShadow, kLight},
    };
    for (const Border& b : borders) {
        // A small rectangle may be used up by the outer border, and there is then no room left for
        // the inner one.
        if (r.IsRectEmpty()) {
            break;
        }
        const bool raised = (nEdge & b.raised) != 0;
        const bool sunken = (nEdge & b.sunken) != 0;
        if (!raised && !sunken) {
            // A border that is not asked for takes no space either, so the next one is drawn at
            // the same edge.
            continue;
        }
        // If both the raised and the sunken bit of a border are set, raised wins.
        const COLORREF tl = raised ? b.raised_tl : b.sunken_tl;
        const COLORREF br = raised ? b.raised_br : b.sunken_br;
        if (nFlags & BF_TOP) fill_solid(to_device(RECT{r.left, r.top, r.right, r.top + 1}), tl);
        if (nFlags & BF_LEFT) fill_solid(to_device(RECT{r.left, r.top, r.left + 1, r.bottom}), tl);
        if (nFlags & BF_BOTTOM) fill_solid(to_device(RECT{r.left, r.bottom - 1, r.right, r.bottom}), br);
        if (nFlags & BF_RIGHT) fill_solid(to_device(RECT{r.right - 1, r.top, r.right, r.bottom}), br);
        // Only the sides that were drawn move inwards, which places the next border and the
        // middle. With both borders on all four sides, (0,0,100,50) ends as (2,2,98,48). This must
        // follow the four fills, since they use the old edges.
        if (nFlags & BF_LEFT) ++r.left;
        if (nFlags & BF_TOP) ++r.top;
        if (nFlags & BF_RIGHT) --r.right;
        if (nFlags & BF_BOTTOM) --r.bottom;
    }
    if ((nFlags & BF_MIDDLE) != 0 && !r.IsRectEmpty()) {
        fill_solid(to_device(r), kFace);
    }
    if ((nFlags & BF_ADJUST) != 0) {
        *lpRect = r;
    }
    return TRUE;
}

COLORREF CDC::SetPixel(int x, int y, COLORREF crColor) {
    if (m_pLog) record(format("SetPixel(%d,%d,0x%06X)", x, y, crColor));
    if (!ready()) {
        return CLR_INVALID;
    }
    m_pSurface->set_pixel(to_device(x, y), crColor & 0xFFFFFF, paint());
    // Returns the colour that was asked for, without reading back what the surface stored.
    return crColor & 0xFFFFFF;
}

COLORREF CDC::GetPixel(int x, int y) const {
    if (!ready()) {
        return CLR_INVALID;
    }
    const platform::gdi::Pixels* px = m_pSurface->pixels();
    const POINT p = to_device(x, y);
    // The point is tested against the bitmap in logical units, before the ratio is applied.
    // Without pixels to read, or outside them or the clip, the answer is CLR_INVALID.
    if (px == nullptr || p.x < 0 || p.y < 0 || p.x >= px->logical_width() || p.y >= px->logical_height()) {
        return CLR_INVALID;
    }
    if (m_State.clipped && !CRect(m_State.clip).PtInRect(p)) {
        return CLR_INVALID;
    }
    // The first device pixel of the unit the point stands for.
    const int dx = std::min(static_cast<int>(p.x * px->ratio), px->width - 1);
    // With a ratio of 2, logical row 5 reads device row 10. The cap at height - 1 keeps the index
    // within the buffer even where the product would pass its end.
    const int dy = std::min(static_cast<int>(p.y * px->ratio), px->height - 1);
    return platform::gdi::to_colour(px->row(dy)[dx]);
}

// ---- text ----

CSize CDC::extent(std::string_view text) const {
    // Text can be measured before the DC has a surface; the fixed cells then stand in for the
    // device.
    return m_pSurface ? m_pSurface->text_extent(m_State.font, text)
                      : platform::gdi::fixed_text_extent(m_State.font, text);
}

CSize CDC::GetTextExtent(LPCTSTR lpszString, int nCount) const {
    if (lpszString == nullptr || nCount <= 0) {
        // A count of 0 still reports the line height with no width, even for a null pointer. A
        // negative count, or a null pointer with a positive count, gives a zero size.
        return CSize(0, nCount == 0 ? extent({}).cy : 0);
    }
    return extent(std::string_view(lpszString, static_cast<std::size_t>(nCount)));
}

BOOL CDC::GetTextMetrics(TEXTMETRIC* lpMetrics) const {
    if (lpMetrics == nullptr) {
        return FALSE;
    }
    *lpMetrics = m_pSurface ? m_pSurface->text_metrics(m_State.font) : platform::gdi::fixed_text_metrics(m_State.font);
    return TRUE;
}

// Draws one line with its cell's top-left corner at the logical point, the
// cell filled with the background colour first in OPAQUE mode.
void CDC::draw_text_line(POINT logical_top_left, std::string_view text) {
    const POINT origin = to_device(logical_top_left.x, logical_top_left.y);
    // The cell fill is an upright rectangle and would not match slanted text, so it is left out
    // when the font has an escapement.
    if (m_State.bk_mode == OPAQUE && m_State.font.lfEscapement == 0) {
        const CSize size = extent(text);
        fill_solid(RECT{origin.x, origin.y, platform::gdi::saturate(static_cast<long long>(origin.x) + size.cx),
                        platform::gdi::saturate(static_cast<long long>(origin.y) + size.cy)},
                   m_State.bk_colour);
    }
    if (!text.empty()) {
        m_pSurface->text(origin, text, m_State.font, m_State.text_colour, paint());
    }
}

BOOL CDC::TextOut(int x, int y, LPCTSTR lpszString, int nCount) {
    if (lpszString == nullptr || nCount < 0) {
        return FALSE;
    }
    const std::string_view text(lpszString, static_cast<std::size_t>(nCount));
    if (m_pLog) record(format("TextOut(%d,%d,", x, y) + quoted(text) + ")");
    if (!ready()) {
        return FALSE;
    }
    const UINT align = m_State.text_align;
    const bool update_cp = (align & TA_UPDATECP) != 0;
    // With TA_UPDATECP the text starts at the current position and the passed x and y are ignored.
    CPoint at = update_cp ? m_State.position : CPoint(x, y);
    const CSize size = extent(text);
    const UINT horizontal = align & TA_CENTER;  // TA_CENTER covers the TA_RIGHT bit
    long long left = at.x;
    // The masked value has to be compared as a whole: testing the TA_RIGHT bit alone would also
    // match centred text. At x = 100 with width 40, left becomes 80 for centre and 60 for right.
    if (horizontal == TA_CENTER) {
        left -= size.cx / 2;
    } else if (horizontal == TA_RIGHT) {
        left -= size.cx;
    }
    long long top = at.y;
    // TA_BASELINE contains the TA_BOTTOM bit, so it is compared in full and tested first;
    // otherwise baseline text would be placed as bottom text.
    if ((align & TA_BASELINE) == TA_BASELINE) {
        top -= m_pSurface->text_metrics(m_State.font).tmAscent;
    } else if ((align & TA_BOTTOM) == TA_BOTTOM) {
        top -= size.cy;
    }
    draw_text_line(POINT{platform::gdi::saturate(left), platform::gdi::saturate(top)}, text);
    if (update_cp) {
        // The position moves to the far side of the text: from 100 with width 40 to 140 for left
        // and to 60 for right alignment. Centred text leaves it where it was, and y does not
        // change.
        if (horizontal == TA_LEFT) {
            m_State.position.x = platform::gdi::saturate(static_cast<long long>(at.x) + size.cx);
        } else if (horizontal == TA_RIGHT) {
            m_State.position.x = platform::gdi::saturate(static_cast<long long>(at.x) - size.cx);
        }
    }
    return TRUE;
}

BOOL CDC::ExtTextOut(int x, int y, UINT nOptions, LPCRECT lpRect, LPCTSTR lpszString, UINT nCount,
                     const int* /*lpDxWidths*/) {
    // A null string is accepted with a count of 0, which lets callers use the function just to
    // fill the rectangle.
    if (lpszString == nullptr && nCount != 0) {
        return FALSE;
    }
    const std::string_view text(lpszString != nullptr ? lpszString : "", nCount);
    if (m_pLog) {
        std::string line = format("ExtTextOut(%d,%d,%u,", x, y, nOptions);
        if (lpRect != nullptr) {
            line += format("(%d,%d,%d,%d),", static_cast<int>(lpRect->left), static_cast<int>(lpRect->top),
                           static_cast<int>(lpRect->right), static_cast<int>(lpRect->bottom));
        } else {
            line += "NULL,";
        }
        if (m_pLog) record(line + quoted(text) + ")");
    }
    if (!ready()) {
        return FALSE;
    }
    // ETO_CLIPPED narrows the clip for this call only, so flag and rectangle are kept here and put
    // back at the end.
    const bool saved_clipped = m_State.clipped;
    const RECT saved_clip = m_State.clip;
    if (lpRect != nullptr) {
        const RECT device = to_device(*lpRect);
        if ((nOptions & ETO_OPAQUE) != 0) {
            // Filled before the clip is narrowed, so it is bounded by the clip the DC already had.
            fill_solid(device, m_State.bk_colour);
        }
        if ((nOptions & ETO_CLIPPED) != 0) {
            CRect both(device);
            if (saved_clipped) {
                // The rectangle may only reduce an existing clip; replacing it would let text out
                // of the area the caller had set.
                both.IntersectRect(saved_clip, device);
            }
            set_clip(true, both);
        }
    }
    // The move leaves m_pLog null, so TextOut adds no second line. The log goes back right after
    // the call.
    const auto keep_log = std::move(m_pLog);  // the text is part of this call
    TextOut(x, y, text.data(), static_cast<int>(text.size()));
    m_pLog = keep_log;
    // Just the two clip fields are restored, not the whole state, so a position that TextOut moved
    // under TA_UPDATECP is kept.
    m_State.clipped = saved_clipped;
    m_State.clip = saved_clip;
    return TRUE;
}

namespace {

// Removes the mnemonic marks of DrawText: "&&" stands for "&", a single "&"
// is dropped.
std::string strip_prefix(std::string_view text) {
    // For example, "&File && Edit" becomes "File & Edit".
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t n = platform::mbcs::char_length(text, i);
        if (n == 1 && text[i] == '&') {
            // The bounds test comes first, so a single mark at the very end is dropped without
            // reading past the text.
            if (i + 1 < text.size() && text[i + 1] == '&') {
                out += '&';
                i += 2;
            } else {
                ++i;
            }
            continue;
        }
        // Characters are copied whole, so a double-byte character is not taken apart.
        out.append(text.substr(i, n));
        i += n;
    }
    return out;
}

// Starts with one empty line, so the result is never empty. "a\r\nb" gives two lines, and a break
// at the end adds an empty last line. In single-line mode the breaks are removed without a gap,
// giving "ab".
std::vector<std::string> split_lines(std::string_view text, bool single_line) {
    std::vector<std::string> lines(1);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            if (!single_line) {
                if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
                    // Skips the line feed of a CR LF pair, which would otherwise count as a second
                    // break.
                    ++i;
                }
                lines.emplace_back();
            }
            continue;
        }
        const std::size_t n = platform::mbcs::char_length(text, i);
        lines.back().append(text.substr(i, n));
        // The loop adds the remaining one, so the index lands on the next whole character.
        i += n - 1;
    }
    return lines;
}

}  // namespace

int CDC::DrawText(LPCTSTR lpszString, int nCount, LPRECT lpRect, UINT nFormat) {
    if (lpszString == nullptr || lpRect == nullptr) {
        return 0;
    }
    const std::string_view raw =
        nCount < 0 ? std::string_view(lpszString) : std::string_view(lpszString, static_cast<std::size_t>(nCount));
    // Logs the text as passed, before prefix marks are removed and lines are split.
    if (m_pLog) {
        record(format("DrawText(%s,%d,%d,%d,%d,0x%X)", quoted(raw).c_str(), static_cast<int>(lpRect->left),
                      static_cast<int>(lpRect->top), static_cast<int>(lpRect->right), static_cast<int>(lpRect->bottom),
                      nFormat));
    }
    if (!ready()) {
        return 0;
    }
    const std::string text = (nFormat & DT_NOPREFIX) != 0 ? std::string(raw) : strip_prefix(raw);
    const bool single = (nFormat & DT_SINGLELINE) != 0;
    const std::vector<std::string> lines = split_lines(text, single);
    const LONG line_height = m_pSurface->text_metrics(m_State.font).tmHeight;
    LONG widest = 0;
    std::vector<LONG> widths;
    for (const std::string& l : lines) {
        // Empty lines are not measured but stay in the list, so widths and lines share their
        // indexes and the empty line keeps its height.
        widths.push_back(l.empty() ? 0 : extent(l).cx);
        widest = std::max(widest, widths.back());
    }
    const long long total = static_cast<long long>(line_height) * static_cast<long long>(lines.size());
    const CRect box(*lpRect);
    long long top = box.top;
    // Vertical placement applies to single-line text; with several lines the flags are ignored and
    // the text starts at the top of the box.
    if (single && (nFormat & DT_VCENTER) != 0) {
        // In a box 40 high, a line of 16 starts 12 below the top. A text taller than the box gives
        // a negative offset and sticks out on both sides.
        top = box.top + (static_cast<long long>(box.Height()) - total) / 2;
    } else if (single && (nFormat & DT_BOTTOM) != 0) {
        top = box.bottom - total;
    }
    // The result is the distance from the top of the box to the bottom of the text: 12 + 16 = 28
    // for the centred line above, and just the text height when no vertical placement applies.
    const int result = static_cast<int>(
        std::clamp<long long>(single && (nFormat & (DT_VCENTER | DT_BOTTOM)) != 0 ? top + total - box.top : total,
                              std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
    // Measures without drawing. Left and top stay, while right and bottom move to fit the widest
    // line and the full height. The returned value is still worked out from the box as it was
    // passed in.
    if ((nFormat & DT_CALCRECT) != 0) {
        lpRect->right = platform::gdi::saturate(static_cast<long long>(lpRect->left) + widest);
        lpRect->bottom = platform::gdi::saturate(static_cast<long long>(lpRect->top) + total);
        return result;
    }
    const bool saved_clipped = m_State.clipped;
    const RECT saved_clip = m_State.clip;
    // Unless DT_NOCLIP is set, the text is confined to the box within the existing clip. The saved
    // clip is put back after the last line.
    if ((nFormat & DT_NOCLIP) == 0) {
        const RECT device = to_device(box);
        CRect both(device);
        if (saved_clipped) {
            both.IntersectRect(saved_clip, device);
        }
        set_clip(true, both);
    }
    for (std::size_t i = 0; i < lines.size(); ++i) {
        long long left = box.left;
        if ((nFormat & DT_CENTER) != 0) {
            left = box.left + (static_cast<long long>(box.Width()) - widths[i]) / 2;
        } else if ((nFormat & DT_RIGHT) != 0) {
            left = static_cast<long long>(box.right) - widths[i];
        }
        const long long y = top + static_cast<long long>(line_height) * static_cast<long long>(i);
        // Goes past TextOut on purpose of placement: the text alignment flags and the current
        // position play no part, and no extra log line is written.
        draw_text_line(POINT{platform::gdi::saturate(left), platform::gdi::saturate(y)}, lines[i]);
    }
    m_State.clipped = saved_clipped;
    m_State.clip = saved_clip;
    return result;
}

// ---- blits, capabilities, printing ----

BOOL CDC::BitBlt(int x, int y, int nWidth, int nHeight, CDC* pSrcDC, int xSrc, int ySrc, DWORD dwRop) {
    if (m_pLog) {
        record(format("BitBlt(%d,%d,%d,%d,%s,%d,%d,0x%08X)", x, y, nWidth, nHeight, pSrcDC != nullptr ? "DC" : "NULL",
                      xSrc, ySrc, dwRop));
    }
    if (!ready()) {
        return FALSE;
    }
    // An empty area is a success with nothing to do, and this is decided before the source is
    // looked at.
    if (nWidth <= 0 || nHeight <= 0) {
        return TRUE;
    }
    const RECT dest = to_device(RECT{x, y, platform::gdi::saturate(static_cast<long long>(x) + nWidth),
                                     platform::gdi::saturate(static_cast<long long>(y) + nHeight)});
    // Pattern operations use the selected brush, so they work with a null source DC and have to be
    // handled before the source is checked.
    if (platform::gdi::is_pattern_rop(dwRop)) {
        m_pSurface->pat_blt(dest, dwRop, m_State.brush, paint());
        return TRUE;
    }
    if (pSrcDC == nullptr || !pSrcDC->ready()) {
        return FALSE;
    }
    const platform::gdi::Pixels* src = pSrcDC->m_pSurface->pixels();
    if (src == nullptr) {
        return m_pLog ? TRUE : FALSE;  // recording DCs have nothing to copy
    }
    // The source point is moved by the origin of the source DC, which may differ from the origin
    // of this one.
    const POINT from = pSrcDC->to_device(xSrc, ySrc);
    // The source may be this very bitmap: copy it first.
    if (src == m_pSurface->pixels()) {
        // Without the copy, moving a picture by a few pixels within one bitmap could read pixels
        // that the same blit has already overwritten.
        const platform::gdi::Pixels copy = *src;
        return m_pSurface->bit_blt(dest, copy, from, dwRop, paint()) ? TRUE : FALSE;
    }
    return m_pSurface->bit_blt(dest, *src, from, dwRop, paint()) ? TRUE : FALSE;
}

int CDC::GetDeviceCaps(int nIndex) const {
    if (!ready()) {
        return 0;
    }
    const platform::gdi::DeviceInfo info = m_pSurface->info();
    switch (nIndex) {
    case HORZRES: return info.width;
    case VERTRES: return info.height;
    case LOGPIXELSX: return info.dpi_x;
    case LOGPIXELSY: return info.dpi_y;
    // Colour depth is reported as 32 bits in one plane for all surfaces, whatever their kind.
    case BITSPIXEL: return 32;
    case PLANES: return 1;
    // Pixels to millimetres at 25.4 per inch, kept in whole numbers: 1024 pixels at 96 dpi give
    // 260096 / 960 = 270. A resolution of 0 would divide by zero, so it reports 0.
    case HORZSIZE: return info.dpi_x > 0 ? static_cast<int>(info.width * 254LL / (info.dpi_x * 10LL)) : 0;
    case VERTSIZE: return info.dpi_y > 0 ? static_cast<int>(info.height * 254LL / (info.dpi_y * 10LL)) : 0;
    default: return 0;
    }
}

int CDC::StartDoc(LPCTSTR lpszDocName) {
    if (m_pLog) record("StartDoc(" + quoted(lpszDocName != nullptr ? lpszDocName : "") + ")");
    if (!ready() || !m_pSurface->start_doc(lpszDocName != nullptr ? lpszDocName : "")) {
        return -1;
    }
    // Set only once the surface has accepted the document, so a failed start leaves IsPrinting as
    // it was.
    m_bPrinting = true;
    return 1;
}

int CDC::StartPage() {
    if (m_pLog) record("StartPage");
    // The page calls do not look at m_bPrinting; whether a page may start or end is left to the
    // surface.
    return ready() && m_pSurface->start_page() ? 1 : -1;
}

int CDC::EndPage() {
    if (m_pLog) record("EndPage");
    return ready() && m_pSurface->end_page() ? 1 : -1;
}

int CDC::EndDoc() {
    if (m_pLog) record("EndDoc");
    const bool ok = ready() && m_pSurface->end_doc();
    // Cleared even if the surface reports an error, so IsPrinting does not stay true after the job
    // is over.
    m_bPrinting = false;
    return ok ? 1 : -1;
}

// ---- recording ----

CRecordingDC::CRecordingDC(int width, int height)
    : CDC(platform::gdi::make_null_surface(platform::gdi::DeviceKind::Recording, width, height),
          std::make_shared<platform::gdi::CallLog>()) {}
