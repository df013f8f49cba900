// platform/tests/gdi_test.cpp
// The device-context state machine and the layout it computes, seen through a
// surface that records the primitives it receives, and the recording DC.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "platform/gdi.h"

namespace {

using platform::gdi::DeviceInfo;
using platform::gdi::DeviceKind;
using platform::gdi::Paint;
using platform::gdi::Pixels;

// Keeps what the DC handed down, in device pixels.
struct Drawn {
    // Tag passed to add(), such as "polyline" or "fill". SpyDC::of() matches it exactly, so a
    // misspelt tag gives an empty list, not an error.
    std::string what;
    // Text is stored as an empty rectangle at its origin. Polylines and polygons leave it zero and
    // use points instead.
    RECT rect{};
    std::vector<POINT> points;
    std::string text;
    // Set for polylines (pen), fills (brush), text and pixels. For the other primitives it stays
    // 0, which cannot be told from black.
    COLORREF colour = 0;
    bool clipped = false;
    // Meaningful only when clipped is true. It is a copy, so the record does not depend on the
    // pointer in Paint staying valid.
    RECT clip{};
};

// Each drawing call appends one record to a vector owned by the test, and the queries answer with
// fixed numbers, so expected positions can be worked out by hand.
class SpySurface final : public platform::gdi::Surface {
public:
    // The vector is borrowed, not owned, and must outlive the surface.
    explicit SpySurface(std::vector<Drawn>* out) : m_out(out) {}
    DeviceInfo info() const override { return {DeviceKind::Memory, 640, 480, 96, 96}; }
    // Taking a share of the pixels is what keeps them readable after the CBitmap that supplied
    // them is deleted.
    bool select_bitmap(std::shared_ptr<Pixels> pixels) override {
        m_pixels = std::move(pixels);
        return true;
    }
    const Pixels* pixels() const override { return m_pixels.get(); }
    void polyline(const POINT* p, int n, const LOGPEN& pen, const Paint& paint) override {
        // The reference from add() points into the vector and may dangle after the next push_back,
        // so it is used at once.
        add("polyline", {}, paint).points.assign(p, p + n);
        m_out->back().colour = pen.lopnColor;
    }
    void polygon(const POINT* p, int n, int, const LOGPEN&, const LOGBRUSH&, const Paint& paint) override {
        add("polygon", {}, paint).points.assign(p, p + n);
    }
    void rectangle(const RECT& r, const LOGPEN&, const LOGBRUSH&, const Paint& paint) override {
        add("rectangle", r, paint);
    }
    void ellipse(const RECT& r, const LOGPEN&, const LOGBRUSH&, const Paint& paint) override {
        add("ellipse", r, paint);
    }
    void pat_blt(const RECT& r, DWORD, const LOGBRUSH& brush, const Paint& paint) override {
        // Recorded as "fill" with the raster operation dropped. Text backgrounds, solid rectangles
        // and edges are all looked up under this tag.
        add("fill", r, paint).colour = brush.lbColor;
    }
    void text(POINT origin, std::string_view t, const LOGFONT&, COLORREF colour, const Paint& paint) override {
        Drawn& d = add("text", RECT{origin.x, origin.y, origin.x, origin.y}, paint);
        d.text = std::string(t);
        d.colour = colour;
    }
    bool bit_blt(const RECT& r, const Pixels&, POINT, DWORD, const Paint& paint) override {
        add("blit", r, paint);
        return true;
    }
    void set_pixel(POINT p, COLORREF c, const Paint& paint) override {
        // Right and bottom are exclusive, so one pixel is a 1 x 1 rectangle.
        add("pixel", RECT{p.x, p.y, p.x + 1, p.y + 1}, paint).colour = c;
    }
    // 8 pixels a byte, lines of 20 with an ascent of 15.
    CSize text_extent(const LOGFONT&, std::string_view t) const override {
        return {static_cast<LONG>(t.size()) * 8, 20};
    }
    TEXTMETRIC text_metrics(const LOGFONT&) const override {
        TEXTMETRIC tm;
        // Height is ascent plus descent, 15 + 5, and must agree with the 20 from text_extent(),
        // since the expected positions use both.
        tm.tmHeight = 20;
        tm.tmAscent = 15;
        tm.tmDescent = 5;
        return tm;
    }

private:
    Drawn& add(const char* what, const RECT& r, const Paint& paint) {
        Drawn d;
        d.what = what;
        d.rect = r;
        d.clipped = paint.clip != nullptr;
        if (paint.clip != nullptr) {
            d.clip = *paint.clip;
        }
        m_out->push_back(d);
        return m_out->back();
    }
    std::vector<Drawn>* m_out;
    std::shared_ptr<Pixels> m_pixels;
};

class SpyDC : public ::testing::Test {
protected:
    // Must be declared before dc: members are built in order and destroyed in reverse, so the
    // vector outlives the surface that points to it.
    std::vector<Drawn> drawn;
    CDC dc{std::make_unique<SpySurface>(&drawn)};

    // Returns copies in drawing order, so a result held by a test is not changed by later drawing.
    std::vector<Drawn> of(const std::string& what) const {
        std::vector<Drawn> out;
        for (const Drawn& d : drawn) {
            if (d.what == what) out.push_back(d);
        }
        return out;
    }
};

bool same(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Each SelectObject returns the object selected just before it, starting from the stock black pen
// of a new DC.
TEST_F(SpyDC, SelectObjectHandsBackThePreviousObjectAndKeepsTheValues) {
    CPen* stock_pen = static_cast<CPen*>(GetStockObject(BLACK_PEN));
    EXPECT_EQ(dc.GetCurrentPen(), stock_pen);
    {
        CPen red(PS_SOLID, 1, RGB(255, 0, 0));
        EXPECT_EQ(dc.SelectObject(&red), stock_pen);
        CPen blue(PS_DOT, 1, RGB(0, 0, 255));
        EXPECT_EQ(dc.SelectObject(&blue), &red);
        // The pen goes away while it is selected; the DC still draws with it.
    }
    dc.MoveTo(0, 0);
    dc.LineTo(5, 0);
    ASSERT_EQ(of("polyline").size(), 1u);
    EXPECT_EQ(of("polyline")[0].colour, RGB(0, 0, 255));

    CPen never_created;
    // A pen without a successful create call cannot be selected, and the null return reports that.
    EXPECT_EQ(dc.SelectObject(&never_created), nullptr);
    CBrush* null_brush = static_cast<CBrush*>(GetStockObject(NULL_BRUSH));
    // The returned white brush shows what a new DC starts with.
    EXPECT_EQ(dc.SelectStockObject(NULL_BRUSH), GetStockObject(WHITE_BRUSH));
    EXPECT_EQ(dc.GetCurrentBrush(), null_brush);
}

TEST_F(SpyDC, ANullPenDrawsNoLineButMovesThePosition) {
    dc.SelectStockObject(NULL_PEN);
    dc.MoveTo(1, 1);
    dc.LineTo(9, 9);
    EXPECT_TRUE(of("polyline").empty());
    // The position must advance even when nothing is drawn, or the next LineTo would start from
    // the wrong point.
    EXPECT_EQ(dc.GetCurrentPosition(), CPoint(9, 9));
}

TEST_F(SpyDC, ViewportOriginMovesEveryPrimitiveButARegionClip) {
    dc.SetViewportOrg(100, 50);
    // The return value is the origin before the offset. The new origin is (105, 55), which shifts
    // the rectangle (0,0,4,3) to (105,55,109,58).
    EXPECT_EQ(dc.OffsetViewportOrg(5, 5), CPoint(100, 50));
    dc.Rectangle(0, 0, 4, 3);
    ASSERT_EQ(of("rectangle").size(), 1u);
    EXPECT_TRUE(same(of("rectangle")[0].rect, RECT{105, 55, 109, 58}));

    // IntersectClipRect is logical, a region is in device pixels.
    EXPECT_EQ(dc.IntersectClipRect(0, 0, 10, 10), SIMPLEREGION);
    dc.Ellipse(0, 0, 2, 2);
    EXPECT_TRUE(same(of("ellipse")[0].clip, RECT{105, 55, 115, 65}));
    CRgn region;
    region.CreateRectRgn(0, 0, 10, 10);
    // Selecting a region replaces the clip instead of intersecting it: device 0..10 does not
    // overlap the earlier 105..115, yet it comes through whole.
    dc.SelectClipRgn(&region);
    dc.Ellipse(0, 0, 2, 2);
    EXPECT_TRUE(same(of("ellipse")[1].clip, RECT{0, 0, 10, 10}));
    RECT box{};
    EXPECT_EQ(dc.GetClipBox(&box), SIMPLEREGION);
    // The box is reported in logical units, so the origin is subtracted: 0 - 105 = -105 and 10 -
    // 105 = -95.
    EXPECT_TRUE(same(box, RECT{-105, -55, -95, -45}));
    // Clips only narrow; disjoint rectangles leave nothing.
    EXPECT_EQ(dc.IntersectClipRect(-105, -55, -100, -50), SIMPLEREGION);
    // The previous call left device (0,0,5,5), while this rectangle maps to (105,55,115,65), so
    // the intersection is empty.
    EXPECT_EQ(dc.IntersectClipRect(0, 0, 10, 10), NULLREGION);
    dc.SelectClipRgn(nullptr);
    dc.Ellipse(0, 0, 2, 2);
    EXPECT_FALSE(of("ellipse")[2].clipped);
}

TEST_F(SpyDC, CoordinatesFarOutsideTheDeviceSaturateInsteadOfOverflowing) {
    // Adding 100 to INT_MAX - 10 and -100 to INT_MIN + 10 would both overflow an int, so the
    // results must stick at the limits.
    dc.SetViewportOrg(INT_MAX - 10, INT_MIN + 10);
    dc.MoveTo(100, -100);
    dc.LineTo(0, 0);
    const auto lines = of("polyline");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].points[0].x, INT_MAX);
    EXPECT_EQ(lines[0].points[0].y, INT_MIN);
    // The second point maps to a value still in range, so it must arrive unclamped.
    EXPECT_EQ(lines[0].points[1].x, INT_MAX - 10);
}

TEST_F(SpyDC, SaveAndRestoreBringBackTheWholeState) {
    CPen pen(PS_SOLID, 2, RGB(1, 2, 3));
    const int level = dc.SaveDC();
    EXPECT_EQ(level, 1);
    dc.SelectObject(&pen);
    dc.SetTextColor(RGB(9, 9, 9));
    dc.SetBkMode(TRANSPARENT);
    dc.SetViewportOrg(7, 7);
    dc.IntersectClipRect(0, 0, 1, 1);
    // The second level is saved after the pen, colours, origin and clip have changed, so restoring
    // it must undo nothing but the ROP2 mode set afterwards.
    EXPECT_EQ(dc.SaveDC(), 2);
    dc.SetROP2(R2_XORPEN);
    // A negative argument counts back from the newest save, so -1 undoes one level. The positive
    // level used below names the saved state directly.
    EXPECT_TRUE(dc.RestoreDC(-1));
    EXPECT_EQ(dc.GetROP2(), R2_COPYPEN);
    EXPECT_EQ(dc.GetCurrentPen(), &pen);
    EXPECT_TRUE(dc.RestoreDC(level));
    EXPECT_EQ(dc.GetCurrentPen(), GetStockObject(BLACK_PEN));
    EXPECT_EQ(dc.GetTextColor(), 0u);
    EXPECT_EQ(dc.GetBkMode(), OPAQUE);
    EXPECT_EQ(dc.GetViewportOrg(), CPoint(0, 0));
    RECT box{};
    dc.GetClipBox(&box);
    EXPECT_TRUE(same(box, RECT{0, 0, 1, 1}));  // unclipped: the default 1 x 1 bitmap
    EXPECT_FALSE(dc.RestoreDC(1));  // nothing saved any more
}

struct AlignCase {
    UINT align;
    LONG left, top;  // where the 3-byte text's cell lands for TextOut(100, 100)
};
// Joins the recording DC with a parameter, so each case runs on a fresh DC and an empty list.
class TextAlignment : public SpyDC, public ::testing::WithParamInterface<AlignCase> {};

TEST_P(TextAlignment, PlacesTheTextCellAroundTheReferencePoint) {
    dc.SetTextAlign(GetParam().align);
    dc.SetBkMode(TRANSPARENT);
    dc.TextOut(100, 100, CString("abc"));
    const auto texts = of("text");
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].rect.left, GetParam().left);
    EXPECT_EQ(texts[0].rect.top, GetParam().top);
    EXPECT_TRUE(of("fill").empty());  // transparent: no background
}
// The cell of "abc" is 3 * 8 = 24 wide and 20 high. Right alignment gives 100 - 24 = 76, centre
// 100 - 12 = 88, bottom 100 - 20 = 80 and baseline 100 - 15 = 85.
INSTANTIATE_TEST_SUITE_P(Flags, TextAlignment,
                         ::testing::Values(AlignCase{TA_LEFT | TA_TOP, 100, 100},
                                           AlignCase{TA_RIGHT | TA_TOP, 76, 100},
                                           AlignCase{TA_CENTER | TA_TOP, 88, 100},
                                           AlignCase{TA_LEFT | TA_BOTTOM, 100, 80},
                                           AlignCase{TA_CENTER | TA_BASELINE, 88, 85},
                                           AlignCase{TA_RIGHT | TA_BASELINE, 76, 85}));

TEST_F(SpyDC, OpaqueTextFillsItsCellAndUpdateCpAdvancesThePosition) {
    dc.SetBkColor(RGB(0, 255, 0));
    dc.SetTextAlign(TA_UPDATECP);
    dc.MoveTo(10, 10);
    // With TA_UPDATECP the coordinates are ignored and the current position is used, hence the
    // absurd 999. "ab" is 16 wide and moves x from 10 to 26, then "c" moves it to 34; y stays at
    // 10.
    dc.TextOut(999, 999, CString("ab"));
    dc.TextOut(999, 999, CString("c"));
    const auto texts = of("text");
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0].rect.left, 10);
    EXPECT_EQ(texts[1].rect.left, 26);
    EXPECT_EQ(dc.GetCurrentPosition(), CPoint(34, 10));
    const auto fills = of("fill");
    ASSERT_EQ(fills.size(), 2u);
    EXPECT_TRUE(same(fills[0].rect, RECT{10, 10, 26, 30}));
    EXPECT_EQ(fills[0].colour, RGB(0, 255, 0));
}

TEST_F(SpyDC, FillSolidRectLeavesItsColourAsTheBackground) {
    // The arguments are x, y, width and height, so the right edge is 1 + 3 = 4 and the bottom 2 +
    // 4 = 6.
    dc.FillSolidRect(1, 2, 3, 4, RGB(10, 20, 30));
    EXPECT_EQ(dc.GetBkColor(), RGB(10, 20, 30));
    ASSERT_EQ(of("fill").size(), 1u);
    EXPECT_TRUE(same(of("fill")[0].rect, RECT{1, 2, 4, 6}));
}

struct DrawTextCase {
    const char* text;
    UINT format;
    std::vector<POINT> origins;  // top-left of each drawn line in the rectangle (0,0,100,50)
    // What DrawText returns: the distance from the top of the rectangle to the bottom of the text.
    // Centred vertically that is 15 + 20 = 35, not just the text height of 20.
    int result;
};
class DrawTextLayout : public SpyDC, public ::testing::WithParamInterface<DrawTextCase> {};

TEST_P(DrawTextLayout, LaysOutLinesInTheRectangle) {
    const DrawTextCase& c = GetParam();
    dc.SetBkMode(TRANSPARENT);
    RECT r{0, 0, 100, 50};
    EXPECT_EQ(dc.DrawText(CString(c.text), &r, c.format), c.result);
    std::vector<POINT> origins;
    for (const Drawn& d : of("text")) {
        origins.push_back(POINT{d.rect.left, d.rect.top});
        // Text is clipped to the rectangle unless DT_NOCLIP is given.
        EXPECT_TRUE(d.clipped == ((c.format & DT_NOCLIP) == 0));
    }
    // Has to stop the test on a mismatch, because the loop indexes both lists with one counter.
    ASSERT_EQ(origins.size(), c.origins.size());
    for (std::size_t i = 0; i < origins.size(); ++i) {
        EXPECT_EQ(origins[i].x, c.origins[i].x) << i;
        EXPECT_EQ(origins[i].y, c.origins[i].y) << i;
    }
}
// "ab" is 16 wide, so centring gives (100 - 16) / 2 = 42 and right alignment 84; vertically (50 -
// 20) / 2 = 15, and bottom alignment gives 30. Each line is centred by itself, so "c" starts at
// 46. "&a&&b" is measured as "a&b", 24 wide, and starts at 76.
INSTANTIATE_TEST_SUITE_P(
    Formats, DrawTextLayout,
    ::testing::Values(DrawTextCase{"ab", DT_LEFT, {{0, 0}}, 20},
                      DrawTextCase{"ab", DT_CENTER | DT_VCENTER | DT_SINGLELINE, {{42, 15}}, 35},
                      DrawTextCase{"ab", DT_RIGHT | DT_BOTTOM | DT_SINGLELINE, {{84, 30}}, 50},
                      // Vertical placement needs a single line.
                      DrawTextCase{"ab", DT_VCENTER, {{0, 0}}, 20},
                      DrawTextCase{"ab\r\nc", DT_CENTER, {{42, 0}, {46, 20}}, 40},
                      DrawTextCase{"ab\ncd", DT_SINGLELINE | DT_NOCLIP, {{0, 0}}, 20},
                      // "&&" is one ampersand, a single "&" is a mnemonic mark.
                      DrawTextCase{"&a&&b", DT_RIGHT | DT_SINGLELINE, {{76, 0}}, 20}));

TEST_F(SpyDC, DrawTextCalcRectSizesWithoutDrawing) {
    RECT r{10, 10, 11, 11};
    EXPECT_EQ(dc.DrawText(CString("abcd\nxy"), &r, DT_CALCRECT), 40);
    // The left and top edges stay. The widest line "abcd" sets the right edge, 10 + 32 = 42, and
    // two lines of 20 set the bottom, 10 + 40 = 50.
    EXPECT_TRUE(same(r, RECT{10, 10, 42, 50}));
    EXPECT_TRUE(drawn.empty());
}

TEST_F(SpyDC, DrawEdgeDrawsOnePixelBordersAndAdjustsTheRectangle) {
    RECT r{0, 0, 10, 8};
    dc.DrawEdge(&r, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
    // A sunken edge has an outer and an inner border of one pixel each, so BF_ADJUST moves each
    // side in by 2.
    EXPECT_TRUE(same(r, RECT{2, 2, 8, 6}));
    const auto fills = of("fill");
    // Two borders of four sides each. Later checks rely on the order: fills 0 to 3 are the outer
    // border, 4 to 7 the inner one.
    ASSERT_EQ(fills.size(), 8u);
    // Sunken: the outer top edge is the shadow, the outer bottom the highlight.
    EXPECT_TRUE(same(fills[0].rect, RECT{0, 0, 10, 1}));
    EXPECT_EQ(fills[0].colour, 0xA0A0A0u);
    EXPECT_TRUE(same(fills[2].rect, RECT{0, 7, 10, 8}));
    EXPECT_EQ(fills[2].colour, 0xFFFFFFu);
    EXPECT_TRUE(same(fills[4].rect, RECT{1, 1, 9, 2}));
}

TEST_F(SpyDC, BitmapsAreOnlyReadThroughADcThatHoldsThem) {
    CBitmap bitmap;
    ASSERT_TRUE(bitmap.CreateCompatibleBitmap(&dc, 4, 3));
    // Before a bitmap is selected the DC holds GDI's 1 x 1 default.
    EXPECT_EQ(dc.GetPixel(1, 1), CLR_INVALID);
    // The old bitmap comes back like any other replaced object, so even the default one must be a
    // real CBitmap.
    CBitmap* default_bitmap = dc.SelectObject(&bitmap);
    ASSERT_NE(default_bitmap, nullptr);
    EXPECT_EQ(default_bitmap->GetBitmapDimension(), CSize(1, 1));
    EXPECT_EQ(dc.GetPixel(3, 2), RGB(0, 0, 0));
    // Valid columns of the 4 x 3 bitmap are 0 to 3, so x = 4 is the first one outside.
    EXPECT_EQ(dc.GetPixel(4, 2), CLR_INVALID);
    // The DC keeps the pixels alive after the bitmap object is gone.
    bitmap.DeleteObject();
    EXPECT_EQ(dc.GetPixel(0, 0), RGB(0, 0, 0));
}

TEST(Gdi, PointFontsAreMeasuredAtNinetySixDpi) {
    CFont font;
    ASSERT_TRUE(font.CreatePointFont(90, "Arial"));
    LOGFONT lf{};
    font.GetLogFont(&lf);
    // The size is in tenths of a point: 90 * 96 / 720 = 12. The negative sign asks GDI for a
    // character height rather than a cell height.
    EXPECT_EQ(lf.lfHeight, -12);
    EXPECT_STREQ(lf.lfFaceName, "Arial");
    EXPECT_EQ(platform::gdi::point_font(120, "x").lfHeight, -16);
    EXPECT_EQ(platform::gdi::point_font(95, "x").lfHeight, -13);  // 12.67 rounds up
    // A face longer than 31 bytes is cut before a double-byte character, not inside it.
    std::string face(30, 'a');
    // The face is now 32 bytes. Cutting at 31 would leave the lead byte 0x83 alone, so the whole
    // character goes and 30 remain.
    face += "\x83\x53";
    EXPECT_EQ(std::strlen(platform::gdi::point_font(90, face).lfFaceName), 30u);
    EXPECT_FALSE(font.CreatePointFont(100, "Arial"));  // already created
}

TEST(Gdi, ObjectsRefuseValuesGdiRefuses) {
    CPen pen;
    EXPECT_FALSE(pen.CreatePen(7, 1, 0));
    CBrush brush;
    EXPECT_FALSE(brush.CreateHatchBrush(6, 0));
    CBitmap bitmap;
    EXPECT_FALSE(bitmap.CreateCompatibleBitmap(nullptr, -1, 5));
    // 2^40 pixels: multiplied in 32 bits the product would wrap to 0 and look harmless.
    EXPECT_FALSE(bitmap.CreateCompatibleBitmap(nullptr, 1 << 20, 1 << 20));
    // An empty size is raised to 1 x 1 instead of refused. The failed attempts above must leave
    // the object uncreated for this call to succeed.
    EXPECT_TRUE(bitmap.CreateCompatibleBitmap(nullptr, 0, 0));
    EXPECT_EQ(bitmap.GetBitmapDimension(), CSize(1, 1));
}

TEST(Gdi, DibRowsArePaddedAndOrderedByTheHeader) {
    CBitmap bitmap;
    ASSERT_TRUE(bitmap.CreateCompatibleBitmap(nullptr, 3, 2));
    auto& px = *bitmap.pixels();
    px.row(0)[0] = platform::gdi::to_pixel(RGB(1, 2, 3));  // top-left
    px.row(1)[2] = platform::gdi::to_pixel(RGB(4, 5, 6));  // bottom-right
    BITMAPINFOHEADER info;
    info.biWidth = 3;
    info.biHeight = 2;  // bottom-up
    // Three pixels of 3 bytes are 9, padded to 12 per row. The 0xEE filling shows that the padding
    // is really written as zero.
    std::vector<unsigned char> bits(2 * 12, 0xEE);
    EXPECT_EQ(GetDIBits(nullptr, &bitmap, 0, 2, bits.data(), &info, DIB_RGB_COLORS), 2);
    // Row 0 of the DIB is the bottom row: blue, green, red; 9 bytes and 3 of padding.
    EXPECT_EQ(bits[6], 6);
    // Offsets 6 to 8 are the third pixel of the bottom row, RGB(4, 5, 6) stored as 6, 5, 4. Offset
    // 12 starts the top row.
    EXPECT_EQ(bits[8], 4);
    EXPECT_EQ(bits[9], 0);
    EXPECT_EQ(bits[12], 3);
    EXPECT_EQ(bits[14], 1);
    info.biHeight = -2;  // top-down
    EXPECT_EQ(GetDIBits(nullptr, &bitmap, 0, 2, bits.data(), &info, DIB_RGB_COLORS), 2);
    EXPECT_EQ(bits[0], 3);
    // A height that does not match the bitmap's 2 rows is refused, and no scan lines are reported.
    info.biHeight = 5;
    EXPECT_EQ(GetDIBits(nullptr, &bitmap, 0, 2, bits.data(), &info, DIB_RGB_COLORS), 0);
}

TEST(RecordingDC, LogsEveryCallOfItselfAndOfItsMemoryDcs) {
    CRecordingDC dc;
    CPen pen(PS_DOT, 1, RGB(0xC0, 0xC0, 0xC0));
    CPen* old = dc.SelectObject(&pen);
    dc.SetViewportOrg(10, 20);
    dc.MoveTo(0, 5);
    dc.LineTo(30, 5);
    // The pen handed back is the default black one, so it is logged by its values as
    // CPen(0,0,0x000000).
    dc.SelectObject(old);
    dc.SetTextAlign(TA_RIGHT | TA_BASELINE);
    dc.TextOut(4, 4, CString("0.000"));
    RECT r{0, 0, 50, 10};
    dc.DrawText(CString("No.1"), &r, DT_SINGLELINE | DT_VCENTER);
    {
        CDC memory;
        ASSERT_TRUE(memory.CreateCompatibleDC(&dc));
        // The memory DC writes into the list of the DC it was made from, so this call appears
        // there in order. Its destruction at the end of the block adds no entry.
        memory.PatBlt(0, 0, 8, 8, WHITENESS);
    }
    // Arguments are logged as passed: LineTo keeps (30,5) despite the viewport origin. Flags are
    // combined values: 26 is TA_RIGHT (2) plus TA_BASELINE (24), and 0x24 is DT_SINGLELINE (0x20)
    // plus DT_VCENTER (0x04).
    const std::vector<std::string> expected = {
        "SelectObject(CPen(2,1,0xC0C0C0))",
        "SetViewportOrg(10,20)",
        "MoveTo(0,5)",
        "LineTo(30,5)",
        "SelectObject(CPen(0,0,0x000000))",
        "SetTextAlign(26)",
        "TextOut(4,4,\"0.000\")",
        "DrawText(\"No.1\",0,0,50,10,0x24)",
        "CreateCompatibleDC",
        "PatBlt(0,0,8,8,0x00FF0062)",
    };
    EXPECT_EQ(dc.calls(), expected);
}

TEST(RecordingDC, AnswersTextExtentsFromFixedMetrics) {
    CRecordingDC dc;
    CFont font;
    font.CreatePointFont(90, "Arial");  // height -12
    dc.SelectObject(&font);
    // Each byte counts as half the font height: 5 * 6 = 30 wide, 12 high.
    EXPECT_EQ(dc.GetTextExtent(CString("12345")), CSize(30, 12));
    TEXTMETRIC tm;
    dc.GetTextMetrics(&tm);
    EXPECT_EQ(tm.tmHeight, 12);
    EXPECT_EQ(tm.tmAscent + tm.tmDescent, 12);
    // The free function must give the same measure without a DC: 2 * 6 = 12.
    EXPECT_EQ(platform::gdi::text_extent(font.log_font(), "ab"), CSize(12, 12));
}

// A default-constructed CDC has no surface, so calls must fail with false or 0 instead of reaching
// for one.
TEST(Gdi, ADcWithoutADeviceRefusesToDraw) {
    CDC dc;
    EXPECT_FALSE(dc.LineTo(1, 1));
    EXPECT_FALSE(dc.Rectangle(0, 0, 1, 1));
    EXPECT_EQ(dc.GetDeviceCaps(HORZRES), 0);
    EXPECT_FALSE(dc.DeleteDC());
}

}  // namespace
