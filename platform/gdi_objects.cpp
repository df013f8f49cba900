// platform/gdi_objects.cpp
// The GDI objects (pens, brushes, fonts, bitmaps, regions), the stock objects
// and the device-independent read of a bitmap's pixels.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/gdi.h"
#include "platform/gdi_support.h"

using platform::gdi::detail::format;
using platform::gdi::detail::kMaxBitmapPixels;
using platform::gdi::detail::kMaxPixelRatio;
using platform::gdi::detail::quoted;

// Keeps the description of each pen, brush, font, bitmap and region in memory and gives out shared
// stock objects. The create calls check their arguments, store a copy and set m_bCreated last; on
// an object already created they fail and change nothing, so DeleteObject has to come first. The
// shorter forms for brushes and fonts end in CreateBrushIndirect or CreateFontIndirect, where the
// checks are. A bitmap's pixels sit in a shared block that GetDIBits converts to rows of 24 or 32
// bits.
CGdiObject::~CGdiObject() = default;

BOOL CGdiObject::DeleteObject() {
    if (!m_bCreated) {
        return FALSE;
    }
    reset();
    m_bCreated = false;
    return TRUE;
}

BOOL CPen::CreatePen(int nPenStyle, int nWidth, COLORREF crColor) {
    if (m_bCreated || nPenStyle < PS_SOLID || nPenStyle > PS_INSIDEFRAME) {
        return FALSE;
    }
    m_LogPen.lopnStyle = static_cast<UINT>(nPenStyle);
    // A negative width is stored as 0, so -3 gives the same pen as 0. Only x carries the width; y
    // stays 0.
    m_LogPen.lopnWidth = POINT{std::max(nWidth, 0), 0};
    m_LogPen.lopnColor = crColor & 0xFFFFFF;
    m_bCreated = true;
    return TRUE;
}

BOOL CPen::CreatePenIndirect(const LOGPEN* lpLogPen) {
    if (lpLogPen == nullptr) {
        return FALSE;
    }
    return CreatePen(static_cast<int>(lpLogPen->lopnStyle), lpLogPen->lopnWidth.x, lpLogPen->lopnColor);
}

int CPen::GetLogPen(LOGPEN* pLogPen) const {
    if (!m_bCreated || pLogPen == nullptr) {
        return 0;
    }
    *pLogPen = m_LogPen;
    return static_cast<int>(sizeof(LOGPEN));
}

std::string CPen::describe() const {
    return format("CPen(%u,%d,0x%06X)", m_LogPen.lopnStyle, static_cast<int>(m_LogPen.lopnWidth.x),
                  m_LogPen.lopnColor);
}

BOOL CBrush::CreateSolidBrush(COLORREF crColor) {
    const LOGBRUSH b{BS_SOLID, crColor, 0};
    return CreateBrushIndirect(&b);
}

BOOL CBrush::CreateHatchBrush(int nIndex, COLORREF crColor) {
    const LOGBRUSH b{BS_HATCHED, crColor, nIndex};
    return CreateBrushIndirect(&b);
}

// CreateSolidBrush and CreateHatchBrush end here too. The checks come before the store, so a
// refused call leaves the old description in place.
BOOL CBrush::CreateBrushIndirect(const LOGBRUSH* lpLogBrush) {
    if (m_bCreated || lpLogBrush == nullptr) {
        return FALSE;
    }
    const LOGBRUSH& b = *lpLogBrush;
    if (b.lbStyle != BS_SOLID && b.lbStyle != BS_NULL && b.lbStyle != BS_HATCHED) {
        return FALSE;
    }
    if (b.lbStyle == BS_HATCHED && (b.lbHatch < HS_HORIZONTAL || b.lbHatch > HS_DIAGCROSS)) {
        return FALSE;
    }
    m_LogBrush = b;
    m_LogBrush.lbColor &= 0xFFFFFF;
    m_bCreated = true;
    return TRUE;
}

int CBrush::GetLogBrush(LOGBRUSH* pLogBrush) const {
    if (!m_bCreated || pLogBrush == nullptr) {
        return 0;
    }
    *pLogBrush = m_LogBrush;
    return static_cast<int>(sizeof(LOGBRUSH));
}

std::string CBrush::describe() const {
    return format("CBrush(%u,0x%06X,%d)", m_LogBrush.lbStyle, m_LogBrush.lbColor,
                  static_cast<int>(m_LogBrush.lbHatch));
}

BOOL CFont::CreateFontIndirect(const LOGFONT* lpLogFont) {
    if (m_bCreated || lpLogFont == nullptr) {
        return FALSE;
    }
    m_LogFont = *lpLogFont;
    // The face is NUL-terminated within its 32 bytes whatever the caller gave.
    m_LogFont.lfFaceName[LF_FACESIZE - 1] = '\0';
    const std::string_view face = platform::mbcs::cut(m_LogFont.lfFaceName, LF_FACESIZE - 1);
    // Clears the rest of the array, not just one terminator: for "Arial" the 27 bytes after the 5
    // letters become 0, so nothing the caller left behind the name is kept.
    std::memset(m_LogFont.lfFaceName + face.size(), 0, LF_FACESIZE - face.size());
    m_bCreated = true;
    return TRUE;
}

BOOL CFont::CreateFont(int nHeight, int nWidth, int nEscapement, int nOrientation, int nWeight, BYTE bItalic,
                       BYTE bUnderline, BYTE cStrikeOut, BYTE nCharSet, BYTE nOutPrecision,
                       BYTE nClipPrecision, BYTE nQuality, BYTE nPitchAndFamily, LPCTSTR lpszFacename) {
    LOGFONT f{};
    f.lfHeight = nHeight;
    f.lfWidth = nWidth;
    f.lfEscapement = nEscapement;
    f.lfOrientation = nOrientation;
    f.lfWeight = nWeight;
    f.lfItalic = bItalic;
    f.lfUnderline = bUnderline;
    f.lfStrikeOut = cStrikeOut;
    f.lfCharSet = nCharSet;
    f.lfOutPrecision = nOutPrecision;
    f.lfClipPrecision = nClipPrecision;
    f.lfQuality = nQuality;
    f.lfPitchAndFamily = nPitchAndFamily;
    if (lpszFacename != nullptr) {
        // Cuts on a character boundary: a name of 16 double-byte characters (32 bytes) would be
        // split at byte 31, so 30 bytes, 15 characters, are kept. The zeroed struct supplies the
        // terminator.
        const std::string_view face = platform::mbcs::cut(lpszFacename, LF_FACESIZE - 1);
        std::memcpy(f.lfFaceName, face.data(), face.size());
    }
    return CreateFontIndirect(&f);
}

BOOL CFont::CreatePointFont(int nPointSize, LPCTSTR lpszFaceName, CDC* /*pDC*/) {
    const LOGFONT f = platform::gdi::point_font(nPointSize, lpszFaceName != nullptr ? lpszFaceName : "");
    return CreateFontIndirect(&f);
}

BOOL CFont::CreatePointFontIndirect(const LOGFONT* lpLogFont, CDC* /*pDC*/) {
    if (lpLogFont == nullptr) {
        return FALSE;
    }
    // Here lfHeight comes in as a point size. Only the height is taken from point_font; the face,
    // weight and other fields stay the caller's.
    LOGFONT f = *lpLogFont;
    f.lfHeight = platform::gdi::point_font(lpLogFont->lfHeight, {}).lfHeight;
    return CreateFontIndirect(&f);
}

int CFont::GetLogFont(LOGFONT* pLogFont) const {
    if (!m_bCreated || pLogFont == nullptr) {
        return 0;
    }
    *pLogFont = m_LogFont;
    return static_cast<int>(sizeof(LOGFONT));
}

std::string CFont::describe() const {
    return format("CFont(%d,%d,%s)", static_cast<int>(m_LogFont.lfHeight), static_cast<int>(m_LogFont.lfWeight),
                  quoted(m_LogFont.lfFaceName).c_str());
}

BOOL CBitmap::CreateCompatibleBitmap(CDC* /*pDC*/, int nWidth, int nHeight) {
    return CreateScaledBitmap(nWidth, nHeight, 1.0);
}

BOOL CBitmap::CreateScaledBitmap(int nWidth, int nHeight, double ratio) {
    // The ratio test is a negated range so that NaN, which fails both comparisons, is refused too.
    if (m_bCreated || nWidth < 0 || nHeight < 0 || !(ratio >= 1.0 && ratio <= kMaxPixelRatio)) {
        return FALSE;
    }
    // A zero size gives the 1 x 1 bitmap GDI makes for it.
    const long long wide = std::max(std::llround(std::max(nWidth, 1) * ratio), 1LL);
    const long long high = std::max(std::llround(std::max(nHeight, 1) * ratio), 1LL);
    // Testing the sides first keeps the product in range: with both at most 2^28 it is at most
    // 2^56, which long long holds. It also makes the casts to int below lossless.
    if (wide > kMaxBitmapPixels || high > kMaxBitmapPixels ||
        wide * high > kMaxBitmapPixels) {
        return FALSE;
    }
    const int w = static_cast<int>(wide);
    const int h = static_cast<int>(high);
    try {
        auto pixels = std::make_shared<platform::gdi::Pixels>();
        pixels->width = w;
        pixels->height = h;
        pixels->ratio = ratio;
        pixels->data.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), 0xFF000000u);
        // Moved in only after the allocation has succeeded, so when memory runs out m_Pixels keeps
        // its old value and the object stays uncreated.
        m_Pixels = std::move(pixels);
    } catch (const std::bad_alloc&) {
        return FALSE;
    }
    m_bCreated = true;
    return TRUE;
}

// Reports device pixels: a bitmap made as 100 x 50 at ratio 2.0 gives 200 x 100 and 800 bytes per
// row, since a pixel takes 4 bytes.
int CBitmap::GetBitmap(BITMAP* pBitMap) const {
    if (!m_bCreated || pBitMap == nullptr) {
        return 0;
    }
    *pBitMap = BITMAP{};
    pBitMap->bmWidth = m_Pixels->width;
    pBitMap->bmHeight = m_Pixels->height;
    pBitMap->bmWidthBytes = m_Pixels->width * 4;
    return static_cast<int>(sizeof(BITMAP));
}

CSize CBitmap::GetBitmapDimension() const {
    return m_Pixels ? CSize(m_Pixels->logical_width(), m_Pixels->logical_height()) : CSize();
}

std::string CBitmap::describe() const {
    const CSize s = GetBitmapDimension();
    return format("CBitmap(%dx%d)", static_cast<int>(s.cx), static_cast<int>(s.cy));
}

BOOL CRgn::CreateRectRgn(int x1, int y1, int x2, int y2) {
    if (m_bCreated) {
        return FALSE;
    }
    CRect r(x1, y1, x2, y2);
    // Puts the corners in order: (30,40)-(10,20) is stored as (10,20)-(30,40).
    r.NormalizeRect();
    m_Rect = r;
    m_bCreated = true;
    return TRUE;
}

BOOL CRgn::CreateRectRgnIndirect(LPCRECT lpRect) {
    return lpRect != nullptr ? CreateRectRgn(lpRect->left, lpRect->top, lpRect->right, lpRect->bottom) : FALSE;
}

// An empty box, as after x1 == x2, is still written to lpRect and reported as NULLREGION;
// RGN_ERROR leaves lpRect untouched.
int CRgn::GetRgnBox(LPRECT lpRect) const {
    if (!m_bCreated || lpRect == nullptr) {
        return RGN_ERROR;
    }
    *lpRect = m_Rect;
    return CRect(m_Rect).IsRectEmpty() ? NULLREGION : SIMPLEREGION;
}

std::string CRgn::describe() const {
    return format("CRgn(%d,%d,%d,%d)", static_cast<int>(m_Rect.left), static_cast<int>(m_Rect.top),
                  static_cast<int>(m_Rect.right), static_cast<int>(m_Rect.bottom));
}

namespace {

// One instance holds all the stock objects, so an index of GetStockObject leads to the same object
// on every call.
struct StockObjects {
    CBrush white{0xFFFFFF};
    CBrush light_gray{0xC0C0C0};
    CBrush gray{0x808080};
    CBrush dark_gray{0x404040};
    CBrush black{0x000000};
    CBrush null_brush;
    CPen white_pen{PS_SOLID, 0, 0xFFFFFF};
    CPen black_pen{PS_SOLID, 0, 0x000000};
    CPen null_pen{PS_NULL, 0, 0x000000};
    CFont fixed;
    CFont system;
    CFont gui;
    StockObjects() {
        const LOGBRUSH hollow{BS_NULL, 0, 0};
        null_brush.CreateBrushIndirect(&hollow);
        fixed.CreateFont(12, 9, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, FIXED_PITCH | FF_MODERN,
                         "Courier");
        system.CreateFont(16, 7, 0, 0, FW_BOLD, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, VARIABLE_PITCH | FF_SWISS,
                          "System");
        // In GDI a negative height asks for a character height, a positive one, as for the two
        // fonts above, for a cell height.
        gui.CreateFont(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, SHIFTJIS_CHARSET, 0, 0, 0, VARIABLE_PITCH | FF_SWISS,
                       "MS UI Gothic");
    }
};

StockObjects& stock() {
    static auto* objects = new StockObjects;  // never destroyed: DCs may outlive statics
    return *objects;
}

}  // namespace

// The caller borrows the object and must not free it: it is a member of the one StockObjects
// instance.
CGdiObject* GetStockObject(int index) {
    StockObjects& s = stock();
    switch (index) {
    case WHITE_BRUSH: return &s.white;
    case LTGRAY_BRUSH: return &s.light_gray;
    case GRAY_BRUSH: return &s.gray;
    case DKGRAY_BRUSH: return &s.dark_gray;
    case BLACK_BRUSH: return &s.black;
    case NULL_BRUSH: return &s.null_brush;
    case WHITE_PEN: return &s.white_pen;
    case BLACK_PEN: return &s.black_pen;
    case NULL_PEN: return &s.null_pen;
    case ANSI_FIXED_FONT: return &s.fixed;
    case SYSTEM_FONT: return &s.system;
    case DEFAULT_GUI_FONT: return &s.gui;
    default: return nullptr;
    }
}

// Works in two steps: a call without lpvBits fills in the header, a second call with that header
// and a buffer copies the rows. Returns the number of rows, 0 on failure. The buffer needs stride
// bytes for each row copied.
int GetDIBits(CDC* /*pDC*/, CBitmap* pBitmap, UINT uStartScan, UINT cScanLines, void* lpvBits,
              BITMAPINFOHEADER* lpbi, UINT uUsage) {
    if (pBitmap == nullptr || lpbi == nullptr || uUsage != DIB_RGB_COLORS || !pBitmap->pixels()) {
        return 0;
    }
    const platform::gdi::Pixels& px = *pBitmap->pixels();
    if (lpvBits == nullptr) {
        // The positive height makes a later read with this header bottom-up. biCompression is not
        // touched here, and the read accepts only 0, so the caller has to clear it.
        lpbi->biWidth = px.width;
        lpbi->biHeight = px.height;
        lpbi->biPlanes = 1;
        if (lpbi->biBitCount != 24 && lpbi->biBitCount != 32) {
            lpbi->biBitCount = 32;
        }
        // Rows are padded to a multiple of 4 bytes: 5 pixels at 24 bits take 15 bytes, and (15 +
        // 3) / 4 * 4 = 16.
        const long long stride = (static_cast<long long>(px.width) * lpbi->biBitCount / 8 + 3) / 4 * 4;
        lpbi->biSizeImage = static_cast<DWORD>(stride * px.height);
        return px.height;
    }
    if ((lpbi->biBitCount != 24 && lpbi->biBitCount != 32) || lpbi->biCompression != 0 ||
        lpbi->biWidth != px.width || std::llabs(lpbi->biHeight) != px.height) {
        return 0;
    }
    const bool bottom_up = lpbi->biHeight > 0;
    const std::size_t bytes = lpbi->biBitCount / 8;
    const std::size_t stride = (static_cast<std::size_t>(px.width) * bytes + 3) / 4 * 4;
    // Has to come before the subtraction below, which would wrap around in unsigned arithmetic for
    // a start beyond the last row.
    if (uStartScan >= static_cast<UINT>(px.height)) {
        return 0;
    }
    // Clips the request: of 10 rows, a start at 8 with 5 asked for gives 2.
    const UINT lines = std::min<UINT>(cScanLines, static_cast<UINT>(px.height) - uStartScan);
    auto* out = static_cast<unsigned char*>(lpvBits);
    for (UINT i = 0; i < lines; ++i) {
        const UINT scan = uStartScan + i;  // counted in the header's direction
        const int y = bottom_up ? px.height - 1 - static_cast<int>(scan) : static_cast<int>(scan);
        const std::uint32_t* src = px.row(y);
        // Indexed by i, not by scan: the first row copied goes to the start of the buffer whatever
        // uStartScan is.
        unsigned char* dst = out + static_cast<std::size_t>(i) * stride;
        std::memset(dst, 0, stride);
        for (int x = 0; x < px.width; ++x) {
            const std::uint32_t p = src[x];
            dst[0] = static_cast<unsigned char>(p);        // blue
            dst[1] = static_cast<unsigned char>(p >> 8);   // green
            dst[2] = static_cast<unsigned char>(p >> 16);  // red
            if (bytes == 4) {
                dst[3] = 0;
            }
            dst += bytes;
        }
    }
    return static_cast<int>(lines);
}
