// platform/gdi.h
#pragma once
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/export.h"
#include "platform/string.h"
#include "platform/types.h"

// The drawing layer: GDI objects (pens, brushes, fonts, bitmaps, regions) and
// the device context CDC that every graph, view, print-out and image export
// draws on. CDC keeps the GDI state (selected objects, colours, modes, text
// alignment, viewport origin, clip, current position, saved states) and hands
// fully resolved primitives in device pixels to a Surface. The real surfaces
// (a bitmap, an image, a printer) come from the UI layer, which registers a
// DeviceFactory; without one a memory DC draws nothing and measures text with
// fixed metrics. Text is CP932 bytes throughout.

using LPRECT = RECT*;
using LPCRECT = const RECT*;

// ---- constants -------------------------------------------------------------

// Background modes.
constexpr int TRANSPARENT = 1;
constexpr int OPAQUE = 2;

// Binary raster operations of pens and brush fills (SetROP2).
constexpr int R2_BLACK = 1;
constexpr int R2_NOTMERGEPEN = 2;
constexpr int R2_MASKNOTPEN = 3;
constexpr int R2_NOTCOPYPEN = 4;
constexpr int R2_MASKPENNOT = 5;
constexpr int R2_NOT = 6;
constexpr int R2_XORPEN = 7;
constexpr int R2_NOTMASKPEN = 8;
constexpr int R2_MASKPEN = 9;
constexpr int R2_NOTXORPEN = 10;
constexpr int R2_NOP = 11;
constexpr int R2_MERGENOTPEN = 12;
constexpr int R2_COPYPEN = 13;
constexpr int R2_MERGEPENNOT = 14;
constexpr int R2_MERGEPEN = 15;
constexpr int R2_WHITE = 16;

// Ternary raster operations of BitBlt and PatBlt.
constexpr DWORD SRCCOPY = 0x00CC0020;
constexpr DWORD SRCPAINT = 0x00EE0086;
constexpr DWORD SRCAND = 0x008800C6;
constexpr DWORD SRCINVERT = 0x00660046;
constexpr DWORD NOTSRCCOPY = 0x00330008;
constexpr DWORD DSTINVERT = 0x00550009;
constexpr DWORD PATCOPY = 0x00F00021;
constexpr DWORD PATINVERT = 0x005A0049;
constexpr DWORD BLACKNESS = 0x00000042;
constexpr DWORD WHITENESS = 0x00FF0062;

// Text alignment (SetTextAlign).
constexpr UINT TA_NOUPDATECP = 0;
constexpr UINT TA_UPDATECP = 1;
constexpr UINT TA_LEFT = 0;
constexpr UINT TA_RIGHT = 2;
constexpr UINT TA_CENTER = 6;
constexpr UINT TA_TOP = 0;
constexpr UINT TA_BOTTOM = 8;
constexpr UINT TA_BASELINE = 24;

// DrawText formats.
constexpr UINT DT_TOP = 0x0000;
constexpr UINT DT_LEFT = 0x0000;
constexpr UINT DT_CENTER = 0x0001;
constexpr UINT DT_RIGHT = 0x0002;
constexpr UINT DT_VCENTER = 0x0004;
constexpr UINT DT_BOTTOM = 0x0008;
constexpr UINT DT_WORDBREAK = 0x0010;
constexpr UINT DT_SINGLELINE = 0x0020;
constexpr UINT DT_NOCLIP = 0x0100;
constexpr UINT DT_CALCRECT = 0x0400;
constexpr UINT DT_NOPREFIX = 0x0800;

// ExtTextOut options.
constexpr UINT ETO_OPAQUE = 0x0002;
constexpr UINT ETO_CLIPPED = 0x0004;

// DrawEdge edges and sides.
constexpr UINT BDR_RAISEDOUTER = 0x0001;
constexpr UINT BDR_SUNKENOUTER = 0x0002;
constexpr UINT BDR_RAISEDINNER = 0x0004;
constexpr UINT BDR_SUNKENINNER = 0x0008;
constexpr UINT EDGE_RAISED = BDR_RAISEDOUTER | BDR_RAISEDINNER;
constexpr UINT EDGE_SUNKEN = BDR_SUNKENOUTER | BDR_SUNKENINNER;
constexpr UINT EDGE_ETCHED = BDR_SUNKENOUTER | BDR_RAISEDINNER;
constexpr UINT EDGE_BUMP = BDR_RAISEDOUTER | BDR_SUNKENINNER;
constexpr UINT BF_LEFT = 0x0001;
constexpr UINT BF_TOP = 0x0002;
constexpr UINT BF_RIGHT = 0x0004;
constexpr UINT BF_BOTTOM = 0x0008;
constexpr UINT BF_RECT = BF_LEFT | BF_TOP | BF_RIGHT | BF_BOTTOM;
constexpr UINT BF_MIDDLE = 0x0800;
constexpr UINT BF_ADJUST = 0x2000;

// Brush styles and hatches.
constexpr UINT BS_SOLID = 0;
constexpr UINT BS_NULL = 1;
constexpr UINT BS_HOLLOW = BS_NULL;
constexpr UINT BS_HATCHED = 2;
constexpr int HS_HORIZONTAL = 0;
constexpr int HS_VERTICAL = 1;
constexpr int HS_FDIAGONAL = 2;
constexpr int HS_BDIAGONAL = 3;
constexpr int HS_CROSS = 4;
constexpr int HS_DIAGCROSS = 5;

// Polygon fill modes.
constexpr int ALTERNATE = 1;
constexpr int WINDING = 2;

// Stock objects.
constexpr int WHITE_BRUSH = 0;
constexpr int LTGRAY_BRUSH = 1;
constexpr int GRAY_BRUSH = 2;
constexpr int DKGRAY_BRUSH = 3;
constexpr int BLACK_BRUSH = 4;
constexpr int NULL_BRUSH = 5;
constexpr int HOLLOW_BRUSH = NULL_BRUSH;
constexpr int WHITE_PEN = 6;
constexpr int BLACK_PEN = 7;
constexpr int NULL_PEN = 8;
constexpr int ANSI_FIXED_FONT = 11;
constexpr int SYSTEM_FONT = 13;
constexpr int DEFAULT_GUI_FONT = 17;

// Region and clip results.
constexpr int RGN_ERROR = 0;
constexpr int NULLREGION = 1;
constexpr int SIMPLEREGION = 2;

// Device capabilities.
constexpr int HORZSIZE = 4;
constexpr int VERTSIZE = 6;
constexpr int HORZRES = 8;
constexpr int VERTRES = 10;
constexpr int BITSPIXEL = 12;
constexpr int PLANES = 14;
constexpr int LOGPIXELSX = 88;
constexpr int LOGPIXELSY = 90;

constexpr int MM_TEXT = 1;

// Font qualities and pitch-and-family bits as stored in LOGFONT.
constexpr BYTE DEFAULT_QUALITY = 0;
constexpr BYTE NONANTIALIASED_QUALITY = 3;
constexpr BYTE ANTIALIASED_QUALITY = 4;
constexpr BYTE DEFAULT_PITCH = 0;
constexpr BYTE FIXED_PITCH = 1;
constexpr BYTE VARIABLE_PITCH = 2;
constexpr BYTE FF_ROMAN = 0x10;
constexpr BYTE FF_SWISS = 0x20;
constexpr BYTE FF_MODERN = 0x30;
constexpr LONG FW_SEMIBOLD = 600;

constexpr COLORREF CLR_INVALID = 0xFFFFFFFF;

struct LOGBRUSH {
    UINT lbStyle = BS_SOLID;
    COLORREF lbColor = 0;
    LONG lbHatch = 0;
};

struct TEXTMETRIC {
    LONG tmHeight = 0;
    LONG tmAscent = 0;
    LONG tmDescent = 0;
    LONG tmInternalLeading = 0;
    LONG tmExternalLeading = 0;
    LONG tmAveCharWidth = 0;
    LONG tmMaxCharWidth = 0;
    LONG tmWeight = 0;
    BYTE tmItalic = 0;
    BYTE tmUnderlined = 0;
    BYTE tmStruckOut = 0;
    BYTE tmPitchAndFamily = 0;
    BYTE tmCharSet = 0;
};

struct BITMAP {
    LONG bmType = 0;
    LONG bmWidth = 0;
    LONG bmHeight = 0;
    LONG bmWidthBytes = 0;
    WORD bmPlanes = 1;
    WORD bmBitsPixel = 32;
    void* bmBits = nullptr;
};

// The header part of a BITMAPINFO, as GetDIBits reads and fills it.
struct BITMAPINFOHEADER {
    DWORD biSize = 40;
    LONG biWidth = 0;
    LONG biHeight = 0;  // > 0 rows bottom-up, < 0 top-down
    WORD biPlanes = 1;
    WORD biBitCount = 24;
    DWORD biCompression = 0;
    DWORD biSizeImage = 0;
    LONG biXPelsPerMeter = 0;
    LONG biYPelsPerMeter = 0;
    DWORD biClrUsed = 0;
    DWORD biClrImportant = 0;
};
static_assert(sizeof(BITMAPINFOHEADER) == 40);
constexpr UINT DIB_RGB_COLORS = 0;

class CDC;

namespace platform::gdi {

// The pixels of a bitmap: rows top-down, 0xFFRRGGBB per pixel (the layout a
// 32-bit RGB image uses), so a surface can draw into them in place.
// A bitmap for a screen of a higher pixel density holds ratio device pixels
// per unit of the coordinates drawn with; width and height count the device
// pixels.
struct Pixels {
    int width = 0;
    int height = 0;
    double ratio = 1.0;
    std::vector<std::uint32_t> data;
    // The size in drawing coordinates.
    int logical_width() const { return ratio == 1.0 ? width : static_cast<int>(std::lround(width / ratio)); }
    int logical_height() const { return ratio == 1.0 ? height : static_cast<int>(std::lround(height / ratio)); }
    std::uint32_t* row(int y) { return data.data() + static_cast<std::size_t>(y) * width; }
    const std::uint32_t* row(int y) const { return data.data() + static_cast<std::size_t>(y) * width; }
};

constexpr std::uint32_t to_pixel(COLORREF c) {
    return 0xFF000000u | (static_cast<std::uint32_t>(GetRValue(c)) << 16) |
           (static_cast<std::uint32_t>(GetGValue(c)) << 8) | GetBValue(c);
}
constexpr COLORREF to_colour(std::uint32_t p) {
    return RGB(static_cast<BYTE>(p >> 16), static_cast<BYTE>(p >> 8), static_cast<BYTE>(p));
}

enum class DeviceKind { Memory, Image, Display, Printer, Recording };

struct DeviceInfo {
    DeviceKind kind = DeviceKind::Memory;
    int width = 0;   // pixels
    int height = 0;
    int dpi_x = 96;
    int dpi_y = 96;
};

// The state every primitive is drawn with.
struct Paint {
    const RECT* clip = nullptr;  // device pixels; null = the whole device
    int rop2 = R2_COPYPEN;
    int bk_mode = OPAQUE;        // gaps of styled pens and hatches
    COLORREF bk_colour = 0xFFFFFF;
};

// What a device context draws on. Coordinates are device pixels with GDI's
// conventions: rectangles exclude their right and bottom edges, a polyline
// leaves out its final pixel.
class PLATFORM_API Surface {
public:
    virtual ~Surface();
    virtual DeviceInfo info() const = 0;
    // Memory surfaces draw into the bitmap selected into their DC (null:
    // none); other surfaces refuse a bitmap.
    virtual bool select_bitmap(std::shared_ptr<Pixels> pixels);
    // Readable pixels of the surface, null when it has none (printers).
    virtual const Pixels* pixels() const;

    virtual void polyline(const POINT* points, int count, const LOGPEN& pen, const Paint& paint) = 0;
    virtual void polygon(const POINT* points, int count, int fill_mode, const LOGPEN& pen,
                         const LOGBRUSH& brush, const Paint& paint) = 0;
    virtual void rectangle(const RECT& rect, const LOGPEN& pen, const LOGBRUSH& brush, const Paint& paint) = 0;
    virtual void ellipse(const RECT& rect, const LOGPEN& pen, const LOGBRUSH& brush, const Paint& paint) = 0;
    // PatBlt: PATCOPY, PATINVERT, DSTINVERT, BLACKNESS, WHITENESS.
    virtual void pat_blt(const RECT& rect, DWORD rop, const LOGBRUSH& brush, const Paint& paint) = 0;
    // One line of text with the top-left corner of its cell at origin.
    virtual void text(POINT origin, std::string_view cp932, const LOGFONT& font, COLORREF colour,
                      const Paint& paint) = 0;
    // Copies src (from src_origin) into dest with a ternary raster operation;
    // false for an operation the surface cannot do.
    virtual bool bit_blt(const RECT& dest, const Pixels& src, POINT src_origin, DWORD rop, const Paint& paint) = 0;
    virtual void set_pixel(POINT point, COLORREF colour, const Paint& paint) = 0;
    virtual CSize text_extent(const LOGFONT& font, std::string_view cp932) const = 0;
    virtual TEXTMETRIC text_metrics(const LOGFONT& font) const = 0;
    // Printing; other surfaces accept and ignore the calls.
    virtual bool start_doc(std::string_view name);
    virtual bool start_page();
    virtual bool end_page();
    virtual bool end_doc();
};

// Fixed metrics used where no font engine is present (recording DCs, memory
// DCs without a factory): every byte is half the font's height wide (at least
// 1), a line is the height (16 for a height of 0), the ascent four fifths.
PLATFORM_API CSize fixed_text_extent(const LOGFONT& font, std::string_view cp932);
PLATFORM_API TEXTMETRIC fixed_text_metrics(const LOGFONT& font);
// The metrics of a font from its measured sizes; the style fields come from
// the LOGFONT.
PLATFORM_API TEXTMETRIC make_text_metrics(const LOGFONT& font, LONG ascent, LONG descent, LONG average_width,
                                          LONG max_width);

// Supplies the surfaces of memory DCs and the screen's text measurement.
class PLATFORM_API DeviceFactory {
public:
    virtual ~DeviceFactory();
    virtual std::unique_ptr<Surface> create_memory_surface() = 0;
    virtual CSize text_extent(const LOGFONT& font, std::string_view cp932) const = 0;
    virtual TEXTMETRIC text_metrics(const LOGFONT& font) const = 0;
};

// Registers the factory (not owned; nullptr for none) and returns the previous one.
PLATFORM_API DeviceFactory* set_device_factory(DeviceFactory* factory);
PLATFORM_API DeviceFactory* device_factory();

// Text measured as the screen measures it: through the registered factory,
// else with the fixed metrics.
PLATFORM_API CSize text_extent(const LOGFONT& font, std::string_view cp932);

// The LOGFONT of a point font: size in tenths of a point at the fixed 96 DPI
// of the screen (a negative character height), the face cut to 31 bytes
// without splitting a double-byte character.
PLATFORM_API LOGFONT point_font(int point_size, std::string_view face);

// The call log of recording DCs, shared by the DCs made compatible with them.
using CallLog = std::vector<std::string>;

}  // namespace platform::gdi

// ---- GDI objects -----------------------------------------------------------

class PLATFORM_API CGdiObject {
public:
    CGdiObject() = default;
    CGdiObject(const CGdiObject&) = delete;
    CGdiObject& operator=(const CGdiObject&) = delete;
    virtual ~CGdiObject();
    // Makes the object empty again; FALSE when it was empty.
    BOOL DeleteObject();
    // Non-null once the object was created.
    const void* GetSafeHandle() const { return m_bCreated ? this : nullptr; }
    // What a call log shows of the object.
    virtual std::string describe() const = 0;

protected:
    virtual void reset() = 0;
    bool m_bCreated = false;
};

class PLATFORM_API CPen : public CGdiObject {
public:
    CPen() = default;
    CPen(int nPenStyle, int nWidth, COLORREF crColor) { CreatePen(nPenStyle, nWidth, crColor); }
    explicit CPen(const LOGPEN& pen) { CreatePenIndirect(&pen); }
    BOOL CreatePen(int nPenStyle, int nWidth, COLORREF crColor);
    BOOL CreatePenIndirect(const LOGPEN* lpLogPen);
    int GetLogPen(LOGPEN* pLogPen) const;
    const LOGPEN& log_pen() const { return m_LogPen; }
    std::string describe() const override;

private:
    void reset() override { m_LogPen = LOGPEN{}; }
    LOGPEN m_LogPen{};
};

class PLATFORM_API CBrush : public CGdiObject {
public:
    CBrush() = default;
    explicit CBrush(COLORREF crColor) { CreateSolidBrush(crColor); }
    CBrush(int nIndex, COLORREF crColor) { CreateHatchBrush(nIndex, crColor); }
    BOOL CreateSolidBrush(COLORREF crColor);
    BOOL CreateHatchBrush(int nIndex, COLORREF crColor);
    BOOL CreateBrushIndirect(const LOGBRUSH* lpLogBrush);
    int GetLogBrush(LOGBRUSH* pLogBrush) const;
    const LOGBRUSH& log_brush() const { return m_LogBrush; }
    std::string describe() const override;

private:
    void reset() override { m_LogBrush = LOGBRUSH{}; }
    LOGBRUSH m_LogBrush{};
};

class PLATFORM_API CFont : public CGdiObject {
public:
    BOOL CreateFontIndirect(const LOGFONT* lpLogFont);
    BOOL CreateFont(int nHeight, int nWidth, int nEscapement, int nOrientation, int nWeight, BYTE bItalic,
                    BYTE bUnderline, BYTE cStrikeOut, BYTE nCharSet, BYTE nOutPrecision,
                    BYTE nClipPrecision, BYTE nQuality, BYTE nPitchAndFamily, LPCTSTR lpszFacename);
    // Point sizes in tenths of a point, always at 96 DPI so that stored
    // LOGFONT values do not depend on the device; the DC is not consulted.
    BOOL CreatePointFont(int nPointSize, LPCTSTR lpszFaceName, CDC* pDC = nullptr);
    // lfHeight of the LOGFONT is the point size in tenths of a point.
    BOOL CreatePointFontIndirect(const LOGFONT* lpLogFont, CDC* pDC = nullptr);
    int GetLogFont(LOGFONT* pLogFont) const;
    const LOGFONT& log_font() const { return m_LogFont; }
    std::string describe() const override;

private:
    void reset() override { m_LogFont = LOGFONT{}; }
    LOGFONT m_LogFont{};
};

// A bitmap of 32-bit pixels; a DC draws into it while it is selected. The
// pixels live as long as the bitmap or a DC that still holds them, whichever
// is longer.
class PLATFORM_API CBitmap : public CGdiObject {
public:
    // A bitmap of w x h pixels, black, whatever the DC.
    BOOL CreateCompatibleBitmap(CDC* pDC, int nWidth, int nHeight);
    // A bitmap drawn with coordinates of w x h that holds ratio device pixels
    // per unit (a screen's device pixel ratio), black.
    BOOL CreateScaledBitmap(int nWidth, int nHeight, double ratio);
    // Device pixels per unit of the drawing coordinates (1 for none).
    double GetPixelRatio() const { return m_Pixels ? m_Pixels->ratio : 1.0; }
    int GetBitmap(BITMAP* pBitMap) const;
    CSize GetBitmapDimension() const;
    // The pixels (null while the bitmap is empty).
    const std::shared_ptr<platform::gdi::Pixels>& pixels() const { return m_Pixels; }
    std::string describe() const override;

private:
    void reset() override { m_Pixels.reset(); }
    std::shared_ptr<platform::gdi::Pixels> m_Pixels;
};

// A rectangular region.
class PLATFORM_API CRgn : public CGdiObject {
public:
    BOOL CreateRectRgn(int x1, int y1, int x2, int y2);
    BOOL CreateRectRgnIndirect(LPCRECT lpRect);
    int GetRgnBox(LPRECT lpRect) const;
    const RECT& rect() const { return m_Rect; }
    std::string describe() const override;

private:
    void reset() override { m_Rect = RECT{}; }
    RECT m_Rect{};
};

// The stock objects, created once for the process.
PLATFORM_API CGdiObject* GetStockObject(int index);

// The pixels of a bitmap as a device-independent bitmap of 24 or 32 bits:
// lines rows from start (counted in the header's direction), each padded to a
// multiple of 4 bytes; bits null only fills the header. Returns the number of
// rows copied, 0 on failure.
PLATFORM_API int GetDIBits(CDC* pDC, CBitmap* pBitmap, UINT uStartScan, UINT cScanLines, void* lpvBits,
                           BITMAPINFOHEADER* lpbi, UINT uUsage);

// ---- device context --------------------------------------------------------

class PLATFORM_API CDC {
public:
    // A DC without a device until CreateCompatibleDC gives it one.
    CDC();
    explicit CDC(std::unique_ptr<platform::gdi::Surface> surface);
    CDC(const CDC&) = delete;
    CDC& operator=(const CDC&) = delete;
    virtual ~CDC();

    // A memory DC: from the registered factory, a recording memory DC when
    // pDC records (sharing its log), else one that draws nothing.
    BOOL CreateCompatibleDC(CDC* pDC);
    BOOL DeleteDC();
    const void* GetSafeHdc() const { return m_pSurface ? this : nullptr; }
    BOOL IsPrinting() const;

    // Objects. Each returns the object selected before (null on failure);
    // the DC keeps the values, so a pen may go away while it is selected.
    CPen* SelectObject(CPen* pPen);
    CBrush* SelectObject(CBrush* pBrush);
    CFont* SelectObject(CFont* pFont);
    CBitmap* SelectObject(CBitmap* pBitmap);
    int SelectObject(CRgn* pRgn);  // as SelectClipRgn
    CGdiObject* SelectStockObject(int nIndex);
    CPen* GetCurrentPen() const { return m_State.pen_object; }
    CBrush* GetCurrentBrush() const { return m_State.brush_object; }
    CFont* GetCurrentFont() const { return m_State.font_object; }
    CBitmap* GetCurrentBitmap() const { return m_State.bitmap_object; }

    // Attributes; each Set returns the previous value.
    COLORREF SetTextColor(COLORREF crColor);
    COLORREF GetTextColor() const { return m_State.text_colour; }
    COLORREF SetBkColor(COLORREF crColor);
    COLORREF GetBkColor() const { return m_State.bk_colour; }
    int SetBkMode(int nBkMode);
    int GetBkMode() const { return m_State.bk_mode; }
    UINT SetTextAlign(UINT nFlags);
    UINT GetTextAlign() const { return m_State.text_align; }
    int SetROP2(int nDrawMode);
    int GetROP2() const { return m_State.rop2; }
    int SetPolyFillMode(int nPolyFillMode);
    int GetPolyFillMode() const { return m_State.poly_fill_mode; }
    int SetMapMode(int nMapMode);  // MM_TEXT only
    int GetMapMode() const { return MM_TEXT; }

    // Viewport origin: logical (0, 0) lies at this device point.
    CPoint SetViewportOrg(int x, int y);
    CPoint SetViewportOrg(POINT point) { return SetViewportOrg(point.x, point.y); }
    CPoint OffsetViewportOrg(int nWidth, int nHeight);
    CPoint GetViewportOrg() const { return m_State.origin; }

    // Clipping. IntersectClipRect takes logical coordinates; a region is in
    // device coordinates, as in GDI; SelectClipRgn(nullptr) removes the clip.
    int IntersectClipRect(int x1, int y1, int x2, int y2);
    int IntersectClipRect(LPCRECT lpRect);
    int SelectClipRgn(CRgn* pRgn);
    int GetClipBox(LPRECT lpRect) const;

    // Saved states: SaveDC returns the level, RestoreDC(-1) the last one.
    int SaveDC();
    BOOL RestoreDC(int nSavedDC);

    // Lines with the selected pen; LineTo leaves out its end pixel.
    CPoint MoveTo(int x, int y);
    CPoint MoveTo(POINT point) { return MoveTo(point.x, point.y); }
    BOOL LineTo(int x, int y);
    BOOL LineTo(POINT point) { return LineTo(point.x, point.y); }
    CPoint GetCurrentPosition() const { return m_State.position; }
    BOOL Polyline(const POINT* lpPoints, int nCount);
    BOOL Polygon(const POINT* lpPoints, int nCount);

    // Shapes outlined with the pen and filled with the brush; right and
    // bottom edges excluded.
    BOOL Rectangle(int x1, int y1, int x2, int y2);
    BOOL Rectangle(LPCRECT lpRect) { return Rectangle(lpRect->left, lpRect->top, lpRect->right, lpRect->bottom); }
    BOOL Ellipse(int x1, int y1, int x2, int y2);
    BOOL Ellipse(LPCRECT lpRect) { return Ellipse(lpRect->left, lpRect->top, lpRect->right, lpRect->bottom); }
    void FillRect(LPCRECT lpRect, CBrush* pBrush);
    // Fills with the colour by way of the background colour, which it keeps.
    void FillSolidRect(LPCRECT lpRect, COLORREF clr);
    void FillSolidRect(int x, int y, int cx, int cy, COLORREF clr);
    BOOL PatBlt(int x, int y, int nWidth, int nHeight, DWORD dwRop);
    BOOL DrawEdge(LPRECT lpRect, UINT nEdge, UINT nFlags);
    COLORREF SetPixel(int x, int y, COLORREF crColor);
    COLORREF GetPixel(int x, int y) const;

    // Text in the selected font and text colour, aligned by SetTextAlign.
    BOOL TextOut(int x, int y, const CString& str) { return TextOut(x, y, str.GetString(), str.GetLength()); }
    BOOL TextOut(int x, int y, LPCTSTR lpszString, int nCount);
    BOOL ExtTextOut(int x, int y, UINT nOptions, LPCRECT lpRect, LPCTSTR lpszString, UINT nCount,
                    const int* lpDxWidths = nullptr);
    BOOL ExtTextOut(int x, int y, UINT nOptions, LPCRECT lpRect, const CString& str,
                    const int* lpDxWidths = nullptr) {
        return ExtTextOut(x, y, nOptions, lpRect, str.GetString(), static_cast<UINT>(str.GetLength()),
                          lpDxWidths);
    }
    // Returns the height of the text; DT_CALCRECT only sizes the rectangle.
    int DrawText(const CString& str, LPRECT lpRect, UINT nFormat) {
        return DrawText(str.GetString(), str.GetLength(), lpRect, nFormat);
    }
    int DrawText(LPCTSTR lpszString, int nCount, LPRECT lpRect, UINT nFormat);
    CSize GetTextExtent(const CString& str) const { return GetTextExtent(str.GetString(), str.GetLength()); }
    CSize GetTextExtent(LPCTSTR lpszString, int nCount) const;
    CSize GetOutputTextExtent(const CString& str) const { return GetTextExtent(str); }
    BOOL GetTextMetrics(TEXTMETRIC* lpMetrics) const;

    // Copies from another DC's pixels (a memory or image DC).
    BOOL BitBlt(int x, int y, int nWidth, int nHeight, CDC* pSrcDC, int xSrc, int ySrc, DWORD dwRop);

    int GetDeviceCaps(int nIndex) const;

    // Printing.
    int StartDoc(LPCTSTR lpszDocName);
    int StartPage();
    int EndPage();
    int EndDoc();

    // The call log this DC writes to (null when it does not record).
    const std::shared_ptr<platform::gdi::CallLog>& call_log() const { return m_pLog; }
    platform::gdi::Surface* surface() const { return m_pSurface.get(); }

protected:
    CDC(std::unique_ptr<platform::gdi::Surface> surface, std::shared_ptr<platform::gdi::CallLog> log);

private:
    struct State {
        LOGPEN pen{};
        CPen* pen_object = nullptr;
        LOGBRUSH brush{};
        CBrush* brush_object = nullptr;
        LOGFONT font{};
        CFont* font_object = nullptr;
        std::shared_ptr<platform::gdi::Pixels> bitmap;
        CBitmap* bitmap_object = nullptr;
        COLORREF text_colour = 0x000000;
        COLORREF bk_colour = 0xFFFFFF;
        int bk_mode = OPAQUE;
        UINT text_align = TA_LEFT | TA_TOP;
        int rop2 = R2_COPYPEN;
        int poly_fill_mode = ALTERNATE;
        CPoint origin;
        CPoint position;
        bool clipped = false;
        RECT clip{};  // device pixels
    };

    void reset_state();
    void attach_default_bitmap();
    void record(const std::string& line) const;
    bool ready() const { return m_pSurface != nullptr; }
    platform::gdi::Paint paint() const;
    POINT to_device(int x, int y) const;
    RECT to_device(const RECT& r) const;
    void line_to(POINT device_to);
    void fill_solid(const RECT& device_rect, COLORREF colour);
    void draw_text_line(POINT logical_top_left, std::string_view text);
    CSize extent(std::string_view text) const;
    int set_clip(bool clipped, const RECT& device_rect);

    std::unique_ptr<platform::gdi::Surface> m_pSurface;
    std::shared_ptr<platform::gdi::CallLog> m_pLog;
    // The 1 x 1 bitmap a memory DC holds before the caller selects one; the
    // first SelectObject of a bitmap hands it back, as GDI does.
    std::unique_ptr<CBitmap> m_pDefaultBitmap;
    State m_State;
    std::vector<State> m_Saved;
    bool m_bPrinting = false;
};

// A DC that writes every call with its arguments to a log, one text line a
// call, draws nothing and answers text extents from the fixed metrics.
// Memory DCs made compatible with it record into the same log.
class PLATFORM_API CRecordingDC : public CDC {
public:
    explicit CRecordingDC(int width = 1024, int height = 768);
    const platform::gdi::CallLog& calls() const { return *call_log(); }
    void ClearCalls() { call_log()->clear(); }
};

namespace platform::gdi {
// A surface that draws nothing, with fixed metrics (recording and
// factory-less memory DCs).
PLATFORM_API std::unique_ptr<Surface> make_null_surface(DeviceKind kind, int width, int height);
}  // namespace platform::gdi
