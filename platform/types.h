// platform/types.h
#pragma once
#include <cstdint>
#include <cstdlib>

// The Windows value types the system's interfaces and files are defined in.
// Sizes are those of the 32-bit Windows ABI the formats were written on:
// LONG and DWORD are 32 bits on Linux too.

using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using UINT = std::uint32_t;
using INT = std::int32_t;
using LONG = std::int32_t;
using ULONG = std::uint32_t;
using SHORT = std::int16_t;
using USHORT = std::uint16_t;
using BOOL = std::int32_t;
using UINT_PTR = std::uintptr_t;
using LONG_PTR = std::intptr_t;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;
using COLORREF = DWORD;  // 0x00BBGGRR
using LPCSTR = const char*;
using LPSTR = char*;
using LPCTSTR = const char*;
using LPTSTR = char*;
using TCHAR = char;

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

// Red takes the lowest byte, so RGB(0x12, 0x34, 0x56) is 0x00563412. Each channel is widened to
// COLORREF before its shift, and the top byte stays 0, so no colour built here can equal the
// 0xFF000000 that controls hold as CLR_DEFAULT.
constexpr COLORREF RGB(BYTE r, BYTE g, BYTE b) {
    return static_cast<COLORREF>(r) | (static_cast<COLORREF>(g) << 8) |
           (static_cast<COLORREF>(b) << 16);
}
constexpr BYTE GetRValue(COLORREF c) { return static_cast<BYTE>(c & 0xFF); }
constexpr BYTE GetGValue(COLORREF c) { return static_cast<BYTE>((c >> 8) & 0xFF); }
constexpr BYTE GetBValue(COLORREF c) { return static_cast<BYTE>((c >> 16) & 0xFF); }

// The argument is narrowed to 32 bits first, so a 64-bit WPARAM or LPARAM loses its upper half
// before the split. For 0x00120034 LOWORD gives 0x0034 and HIWORD 0x0012.
constexpr WORD LOWORD(DWORD v) { return static_cast<WORD>(v & 0xFFFF); }
constexpr WORD HIWORD(DWORD v) { return static_cast<WORD>((v >> 16) & 0xFFFF); }
constexpr BYTE LOBYTE(WORD v) { return static_cast<BYTE>(v & 0xFF); }
constexpr BYTE HIBYTE(WORD v) { return static_cast<BYTE>((v >> 8) & 0xFF); }
// Puts back together what LOWORD and HIWORD take apart, low half first. hi is widened before the
// shift because a WORD would promote to signed int, where 0x8000 << 16 does not fit.
constexpr DWORD MAKELONG(WORD lo, WORD hi) {
    return static_cast<DWORD>(lo) | (static_cast<DWORD>(hi) << 16);
}

struct POINT {
    LONG x = 0;
    LONG y = 0;
};
struct SIZE {
    LONG cx = 0;
    LONG cy = 0;
};
struct RECT {
    LONG left = 0;
    LONG top = 0;
    LONG right = 0;
    LONG bottom = 0;
};

// Adds functions but no data to POINT, so it keeps the same eight bytes and converts to a POINT
// without loss. The constructors assign in their bodies because a derived class cannot name
// inherited members in its initializer list.
class CPoint : public POINT {
public:
    constexpr CPoint() = default;
    constexpr CPoint(LONG ix, LONG iy) { x = ix; y = iy; }
    // Not explicit on purpose of use: a plain POINT can stand wherever a CPoint is expected, for
    // instance on the right of == or +.
    constexpr CPoint(const POINT& p) { x = p.x; y = p.y; }
    void Offset(LONG dx, LONG dy) { x += dx; y += dy; }
    void SetPoint(LONG ix, LONG iy) { x = ix; y = iy; }
    constexpr bool operator==(const CPoint& o) const { return x == o.x && y == o.y; }
    constexpr CPoint operator+(const CPoint& o) const { return {x + o.x, y + o.y}; }
    constexpr CPoint operator-(const CPoint& o) const { return {x - o.x, y - o.y}; }
    CPoint& operator+=(const CPoint& o) { x += o.x; y += o.y; return *this; }
    CPoint& operator-=(const CPoint& o) { x -= o.x; y -= o.y; return *this; }
};

class CSize : public SIZE {
public:
    constexpr CSize() = default;
    constexpr CSize(LONG w, LONG h) { cx = w; cy = h; }
    constexpr CSize(const SIZE& s) { cx = s.cx; cy = s.cy; }
    constexpr bool operator==(const CSize& o) const { return cx == o.cx && cy == o.cy; }
};

// A rectangle whose right and bottom edges lie outside it, as in GDI.
class CRect : public RECT {
public:
    constexpr CRect() = default;
    constexpr CRect(LONG l, LONG t, LONG r, LONG b) { left = l; top = t; right = r; bottom = b; }
    constexpr CRect(const RECT& r) { left = r.left; top = r.top; right = r.right; bottom = r.bottom; }
    // The far edges are exclusive, so they are origin plus size with no minus one: (10, 20) with
    // 30 x 40 gives right 40 and bottom 60, and Width() returns 30 again.
    constexpr CRect(const POINT& tl, const SIZE& s) {
        left = tl.x; top = tl.y; right = tl.x + s.cx; bottom = tl.y + s.cy;
    }
    // Negative while left lies beyond right; call NormalizeRect first where a true extent is
    // needed.
    constexpr LONG Width() const { return right - left; }
    constexpr LONG Height() const { return bottom - top; }
    constexpr CSize Size() const { return {Width(), Height()}; }
    constexpr CPoint TopLeft() const { return {left, top}; }
    constexpr CPoint BottomRight() const { return {right, bottom}; }
    // Integer division rounds toward zero, so edges -3 and 0 give -1, not -2. The sum of two
    // opposite edges has to fit in a LONG.
    constexpr CPoint CenterPoint() const { return {(left + right) / 2, (top + bottom) / 2}; }
    // An inverted rectangle counts as empty too. Empty is wider than null: (5, 5, 5, 9) is empty,
    // but IsRectNull wants all four edges to be 0.
    constexpr bool IsRectEmpty() const { return right <= left || bottom <= top; }
    constexpr bool IsRectNull() const { return left == 0 && top == 0 && right == 0 && bottom == 0; }
    // Left and top edges are inside, right and bottom outside, so two rectangles sharing an edge
    // never both claim a point.
    constexpr bool PtInRect(const POINT& p) const {
        return p.x >= left && p.x < right && p.y >= top && p.y < bottom;
    }
    void SetRect(LONG l, LONG t, LONG r, LONG b) { left = l; top = t; right = r; bottom = b; }
    void SetRectEmpty() { left = top = right = bottom = 0; }
    void OffsetRect(LONG dx, LONG dy) { left += dx; right += dx; top += dy; bottom += dy; }
    // Each side moves, so the width grows by twice dx: (0, 0, 10, 10) inflated by (2, 3) becomes
    // (-2, -3, 12, 13).
    void InflateRect(LONG dx, LONG dy) { left -= dx; right += dx; top -= dy; bottom += dy; }
    // Shrinking by more than half the extent crosses the edges: (0, 0, 4, 4) deflated by 3 is (3,
    // 3, 1, 1), which IsRectEmpty reports as empty.
    void DeflateRect(LONG dx, LONG dy) { InflateRect(-dx, -dy); }
    // Each axis is swapped on its own, so a rectangle dragged up and to the right has just its top
    // and bottom exchanged.
    void NormalizeRect() {
        if (left > right) { LONG t = left; left = right; right = t; }
        if (top > bottom) { LONG t = top; top = bottom; bottom = t; }
    }
    // Empty when the two do not overlap, as IntersectRect does.
    bool IntersectRect(const RECT& a, const RECT& b) {
        // Takes the larger near edges and the smaller far ones: (0, 0, 10, 10) with (5, 5, 20, 8)
        // gives (5, 5, 10, 8). Each line reads just the edge it is about to write, so a or b may
        // be this rectangle itself.
        left = a.left > b.left ? a.left : b.left;
        top = a.top > b.top ? a.top : b.top;
        right = a.right < b.right ? a.right : b.right;
        bottom = a.bottom < b.bottom ? a.bottom : b.bottom;
        // Rectangles that merely touch end here as well; the result is then all zeros, not the
        // crossed edges computed above.
        if (IsRectEmpty()) { SetRectEmpty(); return false; }
        return true;
    }
    constexpr bool operator==(const CRect& o) const {
        return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
    }
};

// Pen styles, as stored in settings files.
constexpr int PS_SOLID = 0;
constexpr int PS_DASH = 1;
constexpr int PS_DOT = 2;
constexpr int PS_DASHDOT = 3;
constexpr int PS_DASHDOTDOT = 4;
constexpr int PS_NULL = 5;
constexpr int PS_INSIDEFRAME = 6;

// The width is a whole POINT, of which GDI uses x alone; y must stay for the 4 + 8 + 4 = 16 byte
// layout.
struct LOGPEN {
    UINT lopnStyle = PS_SOLID;
    POINT lopnWidth{};
    COLORREF lopnColor = 0;
};

constexpr int LF_FACESIZE = 32;
// Five LONGs, eight single bytes and the face name make 20 + 8 + 32 = 60 bytes without padding;
// reordering or widening a field breaks that layout.
struct LOGFONT {
    LONG lfHeight = 0;
    LONG lfWidth = 0;
    LONG lfEscapement = 0;
    LONG lfOrientation = 0;
    LONG lfWeight = 0;
    BYTE lfItalic = 0;
    BYTE lfUnderline = 0;
    BYTE lfStrikeOut = 0;
    BYTE lfCharSet = 0;
    BYTE lfOutPrecision = 0;
    BYTE lfClipPrecision = 0;
    BYTE lfQuality = 0;
    BYTE lfPitchAndFamily = 0;
    // The terminator takes one of the 32 bytes, leaving 31 for the name, or 15 double-byte
    // characters.
    char lfFaceName[LF_FACESIZE] = {};  // CP932 bytes, NUL-terminated
};
static_assert(sizeof(LOGFONT) == 60, "LOGFONT keeps the Windows ANSI layout");

constexpr LONG FW_DONTCARE = 0;
constexpr LONG FW_NORMAL = 400;
constexpr LONG FW_BOLD = 700;
constexpr BYTE ANSI_CHARSET = 0;
constexpr BYTE DEFAULT_CHARSET = 1;
constexpr BYTE SHIFTJIS_CHARSET = 128;

// Virtual-key codes.
constexpr UINT VK_BACK = 0x08;
constexpr UINT VK_TAB = 0x09;
constexpr UINT VK_RETURN = 0x0D;
constexpr UINT VK_SHIFT = 0x10;
constexpr UINT VK_CONTROL = 0x11;
constexpr UINT VK_MENU = 0x12;
constexpr UINT VK_ESCAPE = 0x1B;
constexpr UINT VK_SPACE = 0x20;
constexpr UINT VK_PRIOR = 0x21;
constexpr UINT VK_NEXT = 0x22;
constexpr UINT VK_END = 0x23;
constexpr UINT VK_HOME = 0x24;
constexpr UINT VK_LEFT = 0x25;
constexpr UINT VK_UP = 0x26;
constexpr UINT VK_RIGHT = 0x27;
constexpr UINT VK_DOWN = 0x28;
constexpr UINT VK_INSERT = 0x2D;
constexpr UINT VK_DELETE = 0x2E;
constexpr UINT VK_F1 = 0x70;
constexpr UINT VK_F2 = 0x71;
constexpr UINT VK_F3 = 0x72;
constexpr UINT VK_F4 = 0x73;
constexpr UINT VK_F5 = 0x74;
constexpr UINT VK_F6 = 0x75;
constexpr UINT VK_F7 = 0x76;
constexpr UINT VK_F8 = 0x77;
constexpr UINT VK_F9 = 0x78;
constexpr UINT VK_F10 = 0x79;
constexpr UINT VK_F11 = 0x7A;
constexpr UINT VK_F12 = 0x7B;
// The keypad's point and minus have codes of their own, so a handler for these characters must
// also test VK_OEM_PERIOD and VK_OEM_MINUS.
constexpr UINT VK_DECIMAL = 0x6E;
constexpr UINT VK_SUBTRACT = 0x6D;
constexpr UINT VK_OEM_MINUS = 0xBD;
constexpr UINT VK_OEM_PERIOD = 0xBE;

// Counts the terminating NUL, so the longest path has 259 characters.
constexpr UINT MAX_PATH = 260;

using INT_PTR = std::intptr_t;
