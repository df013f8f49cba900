// platform/qt/tests/painter_surface_test.cpp
// Pixels drawn by the Qt device contexts on small bitmaps, checked against
// the GDI conventions the drawing code relies on.
#include <gtest/gtest.h>

#include <QFile>
#include <QFontInfo>
#include <QImage>
#include <QPrinter>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/codec.h"
#include "platform/gdi.h"
#include "platform/qt/font_map.h"
#include "platform/qt/painter_surface.h"
#include "qt_app.h"

namespace {

// Draws through device contexts on small bitmaps and compares the resulting pixels with rows of
// text. The fixture installs the Qt device factory before each test and puts the previous one back
// afterwards, so the contexts made in between are Qt's. A test body usually calls canvas() for a
// white bitmap selected into dc, draws, and then reads the result through ink(), GetPixel() or
// snapshot(). The parameterised suites derive from the same fixture and run one body over a table
// of cases. The last two tests skip the fixture and draw on a QImage and a QPrinter of their own.
constexpr COLORREF kWhite = 0xFFFFFF;
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kGreen = RGB(0, 255, 0);

class QtDC : public ::testing::Test {
protected:
    void SetUp() override {
        // Qt needs its application object before fonts and text can be used, so it is made before
        // anything is drawn.
        platform::qt::testing::app();
        // The call returns the factory that was active, and TearDown hands it back, so a later
        // test does not keep a pointer to this fixture's m_factory.
        m_previous = platform::gdi::set_device_factory(&m_factory);
    }
    void TearDown() override { platform::gdi::set_device_factory(m_previous); }

    // A memory DC holding a white bitmap of w x h.
    void canvas(int w, int h) {
        // An ASSERT_ macro returns from the enclosing function without a value, so this helper has
        // to stay void.
        ASSERT_TRUE(bitmap.CreateCompatibleBitmap(nullptr, w, h));
        ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
        ASSERT_NE(dc.SelectObject(&bitmap), nullptr);
        // ink() counts every pixel that is not white, so the bitmap must start out white for the
        // rows to show the drawing alone.
        dc.PatBlt(0, 0, w, h, WHITENESS);
    }
    // The rows of the bitmap, '#' where the pixel is not white.
    std::vector<std::string> ink() const {
        std::vector<std::string> rows;
        const auto& px = *bitmap.pixels();
        // The loops run over stored pixels, not drawing units: a bitmap of 4 x 3 units with a
        // ratio of 2 gives 6 rows of 8 characters.
        for (int y = 0; y < px.height; ++y) {
            std::string row;
            for (int x = 0; x < px.width; ++x) {
                row += platform::gdi::to_colour(px.row(y)[x]) == kWhite ? '.' : '#';
            }
            rows.push_back(row);
        }
        return rows;
    }
    // Returned by value, so a snapshot taken before drawing keeps the old pixels for a later
    // comparison.
    std::vector<std::uint32_t> snapshot() const { return bitmap.pixels()->data; }

    // Members are destroyed in reverse order, so dc goes before the bitmap it has selected. Keep
    // the two in this order.
    CBitmap bitmap;
    CDC dc;

private:
    platform::qt::QtDeviceFactory m_factory;
    platform::gdi::DeviceFactory* m_previous = nullptr;
};

using Rows = std::vector<std::string>;

TEST_F(QtDC, RectanglesAndFillsLeaveOutTheirRightAndBottomEdges) {
    canvas(6, 5);
    CPen pen(PS_SOLID, 1, kRed);
    CBrush brush(kGreen);
    dc.SelectObject(&pen);
    dc.SelectObject(&brush);
    dc.Rectangle(0, 0, 4, 3);
    // Rectangle(0, 0, 4, 3) covers columns 0 to 3 and rows 0 to 2. The pen draws the outer ring,
    // so (3, 2) is its last corner, and the brush fills what is inside, here (1, 1) and (2, 1).
    EXPECT_EQ(ink(), (Rows{"####..", "####..", "####..", "......", "......"}));
    EXPECT_EQ(dc.GetPixel(0, 0), kRed);
    EXPECT_EQ(dc.GetPixel(1, 1), kGreen);
    EXPECT_EQ(dc.GetPixel(3, 2), kRed);

    dc.PatBlt(0, 0, 6, 5, WHITENESS);
    // Left 1, top 1, right 3, bottom 4 fills columns 1 and 2 and rows 1 to 3. FillRect takes its
    // brush as an argument and draws no border.
    const RECT r{1, 1, 3, 4};
    dc.FillRect(&r, &brush);
    EXPECT_EQ(ink(), (Rows{"......", ".##...", ".##...", ".##...", "......"}));

    // A null pen fills one pixel less, as GDI does.
    dc.PatBlt(0, 0, 6, 5, WHITENESS);
    dc.SelectStockObject(NULL_PEN);
    // The same call as above, with the green brush still selected, now reaches column 2 and row 1
    // instead of column 3 and row 2.
    dc.Rectangle(0, 0, 4, 3);
    EXPECT_EQ(ink(), (Rows{"###...", "###...", "......", "......", "......"}));
}

// One line to draw on a 5 x 4 canvas and the ink expected from it. The rows leave out the pixel at
// the end point, so swapping the two ends gives a different picture.
struct LineCase {
    POINT from, to;
    Rows rows;
};
// QtDC is already a gtest Test, so the parameter comes in through WithParamInterface;
// TestWithParam would bring in a second Test base.
class LineEnds : public QtDC, public ::testing::WithParamInterface<LineCase> {};

TEST_P(LineEnds, LineToLeavesOutItsEndPixelWhicheverWayItRuns) {
    canvas(5, 4);
    dc.MoveTo(GetParam().from);
    dc.LineTo(GetParam().to);
    EXPECT_EQ(ink(), GetParam().rows);
    // The current position moves to the end point although that pixel is not drawn, so a following
    // LineTo starts there and fills it.
    EXPECT_EQ(dc.GetCurrentPosition(), CPoint(GetParam().to));
}
// In the shallow case from (4, 0) to (0, 2) the line drops half a row per column. At x = 3 it is
// at 0.5 and at x = 1 at 1.5, and both ties stay on the upper row, giving "...##" and ".##..". The
// last case starts where it ends and draws nothing.
INSTANTIATE_TEST_SUITE_P(Directions, LineEnds,
                         ::testing::Values(LineCase{{0, 1}, {4, 1}, {".....", "####.", ".....", "....."}},
                                           LineCase{{4, 1}, {0, 1}, {".....", ".####", ".....", "....."}},
                                           LineCase{{2, 0}, {2, 3}, {"..#..", "..#..", "..#..", "....."}},
                                           LineCase{{2, 3}, {2, 0}, {".....", "..#..", "..#..", "..#.."}},
                                           LineCase{{0, 0}, {3, 3}, {"#....", ".#...", "..#..", "....."}},
                                           LineCase{{3, 3}, {0, 0}, {".....", ".#...", "..#..", "...#."}},
                                           LineCase{{0, 3}, {3, 0}, {".....", "..#..", ".#...", "#...."}},
                                           LineCase{{4, 0}, {0, 2}, {"...##", ".##..", ".....", "....."}},
                                           LineCase{{1, 1}, {1, 1}, {".....", ".....", ".....", "....."}}));

TEST_F(QtDC, EllipsesStayInsideTheirBoundingBox) {
    canvas(9, 9);
    dc.SelectStockObject(NULL_BRUSH);
    // The box ends before column 7 and row 7, so the ellipse lies in 0 to 6 with its centre at 3.
    // That is why its top is looked for at (3, 0) and its left side at (0, 3). The 9 x 9 canvas
    // leaves two spare columns and rows to catch an overrun.
    dc.Ellipse(0, 0, 7, 7);
    const Rows rows = ink();
    for (int y = 0; y < 9; ++y) {
        EXPECT_EQ(rows[y].substr(7), "..") << y;
    }
    EXPECT_EQ(rows[7], ".........");
    EXPECT_EQ(rows[0][3], '#');
    EXPECT_EQ(rows[3][0], '#');
    EXPECT_EQ(rows[3][3], '.');  // hollow
}

TEST_F(QtDC, ClippingAndTheViewportOriginApply) {
    canvas(8, 4);
    CBrush brush(kRed);
    dc.SetViewportOrg(2, 1);
    // The clip is given in logical coordinates, so the origin set just before moves it: 0 to 3
    // across and 0 to 2 down become device columns 2 to 4 and rows 1 and 2. The oversized fill is
    // then cut to that area.
    dc.IntersectClipRect(0, 0, 3, 2);
    const RECT all{-10, -10, 10, 10};
    dc.FillRect(&all, &brush);
    EXPECT_EQ(ink(), (Rows{"........", "..###...", "..###...", "........"}));
    dc.SelectClipRgn(nullptr);
    dc.SetViewportOrg(0, 0);
    CRgn region;
    region.CreateRectRgn(7, 0, 8, 1);
    dc.SelectClipRgn(&region);
    dc.FillRect(&all, &brush);
    // Just the top row is compared, because rows 1 and 2 still hold the red of the first fill.
    EXPECT_EQ(ink()[0], ".......#");
}

TEST_F(QtDC, LinesFarBeyondTheDeviceDrawTheirVisiblePart) {
    canvas(8, 4);
    // The ends are 4,000,000,000 apart, which a 32-bit int cannot hold, so a length worked out in
    // int would overflow. What must remain is row 2 across the whole canvas, and column 3 from the
    // second line.
    dc.MoveTo(-2000000000, 2);
    dc.LineTo(2000000000, 2);
    dc.MoveTo(3, -2147483647);
    dc.LineTo(3, 2147483647);
    EXPECT_EQ(ink(), (Rows{"...#....", "...#....", "########", "...#...."}));
    const RECT huge{-2147483647, -2147483647, 2147483647, 2147483647};
    CBrush brush(kGreen);
    dc.FillRect(&huge, &brush);
    // The far corner is checked, since a width or height that had overflowed would leave it
    // unpainted.
    EXPECT_EQ(dc.GetPixel(7, 3), kGreen);
}

// Raster operations that undo themselves when applied twice.
struct TwiceCase {
    // Becomes the suffix of the test's name, so it may hold just letters, digits and underscores
    // and must differ from case to case.
    const char* name;
    // A plain function pointer, so the lambdas in the table cannot capture anything. It runs twice
    // on the same dc and must leave the drawing mode ready for the second run.
    void (*apply)(CDC& dc, CDC& source);
};
class RasterOpTwice : public QtDC, public ::testing::WithParamInterface<TwiceCase> {};

TEST_P(RasterOpTwice, RestoresTheBitmap) {
    canvas(8, 8);
    CBrush brush(RGB(10, 200, 30));
    const RECT part{2, 2, 6, 7};
    dc.FillRect(&part, &brush);
    dc.SetPixel(0, 0, kRed);
    const auto before = snapshot();

    CBitmap source_bitmap;
    source_bitmap.CreateCompatibleBitmap(nullptr, 8, 8);
    CDC source;
    source.CreateCompatibleDC(&dc);
    source.SelectObject(&source_bitmap);
    source.PatBlt(0, 0, 8, 8, WHITENESS);
    CBrush blue(RGB(0, 0, 255));
    // Rows 3 and 4 of the source are blue and the rest stays white, so a source operation meets
    // two different values.
    const RECT stripe{0, 3, 8, 5};
    source.FillRect(&stripe, &blue);

    GetParam().apply(dc, source);
    // Without this check an operation that draws nothing would pass, since it also leaves the
    // bitmap as it was.
    EXPECT_NE(snapshot(), before);
    GetParam().apply(dc, source);
    EXPECT_EQ(snapshot(), before);
}
INSTANTIATE_TEST_SUITE_P(
    Ops, RasterOpTwice,
    ::testing::Values(TwiceCase{"XorPenLine",
                                [](CDC& dc, CDC&) {
                                    CPen pen(PS_SOLID, 1, RGB(0, 128, 255));
                                    CPen* old = dc.SelectObject(&pen);
                                    dc.SetROP2(R2_XORPEN);
                                    dc.MoveTo(0, 1);
                                    dc.LineTo(8, 6);
                                    dc.SetROP2(R2_COPYPEN);
                                    // The pen is local to this lambda, so the old one is selected
                                    // again before the pen is destroyed.
                                    dc.SelectObject(old);
                                }},
                      TwiceCase{"NotRectangle",
                                [](CDC& dc, CDC&) {
                                    // R2_NOT inverts what is on the bitmap and ignores the pen's
                                    // colour; with the null brush just the outline is touched.
                                    dc.SetROP2(R2_NOT);
                                    dc.SelectStockObject(NULL_BRUSH);
                                    dc.Rectangle(1, 1, 7, 7);
                                    dc.SetROP2(R2_COPYPEN);
                                }},
                      TwiceCase{"SrcInvert",
                                [](CDC& dc, CDC& src) { dc.BitBlt(0, 0, 8, 8, &src, 0, 0, SRCINVERT); }},
                      TwiceCase{"DstInvert", [](CDC& dc, CDC&) { dc.PatBlt(1, 1, 5, 5, DSTINVERT); }},
                      TwiceCase{"PatInvert",
                                [](CDC& dc, CDC&) {
                                    CBrush brush(RGB(77, 0, 200));
                                    CBrush* old = dc.SelectObject(&brush);
                                    // On white, the exclusive or with (77, 0, 200) gives (178,
                                    // 255, 55), and a second pass gives (255, 255, 255) again.
                                    dc.PatBlt(0, 0, 8, 4, PATINVERT);
                                    dc.SelectObject(old);
                                }}),
    [](const auto& info) { return std::string(info.param.name); });

// A bitmap for a screen of pixel ratio 2: drawn in its own coordinates, each
// unit two device pixels, and read, copied and sized in those coordinates.
TEST_F(QtDC, ScaledBitmapsDrawEachUnitOnRatioDevicePixels) {
    ASSERT_TRUE(bitmap.CreateScaledBitmap(4, 3, 2.0));
    ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
    dc.SelectObject(&bitmap);
    EXPECT_EQ(bitmap.GetBitmapDimension(), CSize(4, 3));
    EXPECT_EQ(dc.GetDeviceCaps(HORZRES), 4);
    dc.PatBlt(0, 0, 4, 3, WHITENESS);
    dc.MoveTo(0, 1);
    dc.LineTo(3, 1);
    CBrush brush(kGreen);
    const RECT square{3, 2, 4, 3};
    dc.FillRect(&square, &brush);
    // Unit row 1 is device rows 2 and 3. The line covers units 0 to 2, which are device columns 0
    // to 5: its end is left out as a whole unit, not as one device pixel. The square at unit (3,
    // 2) fills columns 6 and 7 of rows 4 and 5.
    EXPECT_EQ(ink(), (Rows{"........", "........", "######..", "######..", "......##", "......##"}));
    EXPECT_EQ(dc.GetPixel(1, 1), 0x000000);
    EXPECT_EQ(dc.GetPixel(3, 2), kGreen);
    EXPECT_EQ(dc.GetPixel(3, 1), kWhite);
    RECT clip{};
    dc.GetClipBox(&clip);
    EXPECT_EQ(CRect(clip), CRect(0, 0, 4, 3));

    // Copied unit for unit onto a plain bitmap, and the other way round.
    CBitmap plain;
    plain.CreateCompatibleBitmap(nullptr, 4, 3);
    CDC copy;
    copy.CreateCompatibleDC(nullptr);
    copy.SelectObject(&plain);
    copy.PatBlt(0, 0, 4, 3, WHITENESS);
    ASSERT_TRUE(copy.BitBlt(0, 0, 4, 3, &dc, 0, 0, SRCCOPY));
    EXPECT_EQ(copy.GetPixel(0, 1), 0x000000);
    EXPECT_EQ(copy.GetPixel(3, 2), kGreen);
    EXPECT_EQ(copy.GetPixel(3, 1), kWhite);
    // Wiped first, so that the ink compared below can only come from the copy back.
    dc.PatBlt(0, 0, 4, 3, WHITENESS);
    ASSERT_TRUE(dc.BitBlt(0, 0, 4, 3, &copy, 0, 0, SRCCOPY));
    EXPECT_EQ(ink(), (Rows{"........", "........", "######..", "######..", "......##", "......##"}));

    // Its picture is as large as the coordinates and as fine as the pixels.
    const QImage image = platform::qt::bitmap_image(bitmap);
    EXPECT_EQ(image.size(), QSize(8, 6));
    EXPECT_DOUBLE_EQ(image.devicePixelRatio(), 2.0);
    // A ratio below 1 is refused.
    EXPECT_FALSE(CBitmap().CreateScaledBitmap(4, 3, 0.5));
}

TEST_F(QtDC, SrcAndKeepsTheDarkLinesOfTheSource) {
    canvas(4, 1);
    CBrush brush(RGB(200, 100, 50));
    const RECT all{0, 0, 4, 1};
    dc.FillRect(&all, &brush);
    CBitmap lines_bitmap;
    lines_bitmap.CreateCompatibleBitmap(nullptr, 4, 1);
    CDC lines;
    lines.CreateCompatibleDC(&dc);
    lines.SelectObject(&lines_bitmap);
    lines.PatBlt(0, 0, 4, 1, WHITENESS);
    lines.SetPixel(1, 0, RGB(0, 0, 255));
    ASSERT_TRUE(dc.BitBlt(0, 0, 4, 1, &lines, 0, 0, SRCAND));
    EXPECT_EQ(dc.GetPixel(0, 0), RGB(200, 100, 50));
    // SRCAND combines the channels bit by bit: (200, 100, 50) and (0, 0, 255) give (0, 0, 50).
    // White in the source has all bits set and leaves the destination alone, as at column 0.
    EXPECT_EQ(dc.GetPixel(1, 0), RGB(0, 0, 50));
    // A source only partly there copies its part.
    ASSERT_TRUE(dc.BitBlt(0, 0, 4, 1, &lines, 2, 0, SRCCOPY));
    EXPECT_EQ(dc.GetPixel(0, 0), kWhite);
    // The copy starts at source column 2, so destination columns 0 and 1 take source columns 2 and
    // 3. Column 2 would need source column 4, beyond the 4-wide source, and keeps its colour.
    EXPECT_EQ(dc.GetPixel(2, 0), RGB(200, 100, 50));
}

TEST_F(QtDC, DottedPensShowTheBackgroundInOpaqueModeOnly) {
    canvas(12, 2);
    CPen dot(PS_DOT, 1, RGB(0, 0, 0));
    dc.SelectObject(&dot);
    dc.SetBkColor(kRed);
    dc.SetBkMode(TRANSPARENT);
    dc.MoveTo(0, 0);
    dc.LineTo(12, 0);
    dc.SetBkMode(OPAQUE);
    dc.MoveTo(0, 1);
    dc.LineTo(12, 1);
    // Three pixels on and three off, so x = 4 falls in a gap and x = 1 on a dot. Row 1 is checked
    // by colour instead, because its red gaps would also count as ink.
    EXPECT_EQ(ink()[0], "###...###...");
    EXPECT_EQ(dc.GetPixel(4, 0), kWhite);
    EXPECT_EQ(dc.GetPixel(4, 1), kRed);
    EXPECT_EQ(dc.GetPixel(1, 1), RGB(0, 0, 0));
}

TEST_F(QtDC, TextIsPlacedByItsAlignmentAndStaysInItsCell) {
    canvas(120, 60);
    CFont font;
    // The size is in tenths of a point: 120 is 12 points, or 16 pixels at 96 dpi.
    font.CreatePointFont(120, "Arial");
    dc.SelectObject(&font);
    dc.SetBkMode(TRANSPARENT);
    const CSize size = dc.GetTextExtent(CString("Hg"));
    TEXTMETRIC tm;
    dc.GetTextMetrics(&tm);
    EXPECT_EQ(size.cy, tm.tmHeight);
    EXPECT_GT(size.cx, 0);
    dc.SetTextAlign(TA_LEFT | TA_BASELINE);
    dc.TextOut(10, 30, CString("Hg"));
    const Rows rows = ink();
    // Top and bottom inked rows. Both stay -1 when nothing is drawn, and the check that last is at
    // least 30 then fails.
    int first = -1, last = -1;
    for (int y = 0; y < 60; ++y) {
        for (int x = 0; x < 120; ++x) {
            if (rows[y][x] != '#') continue;
            EXPECT_GE(x, 10);
            EXPECT_LE(x, 10 + size.cx);
            if (first < 0) first = y;
            last = y;
        }
    }
    // "H" stands on the baseline, "g" hangs below it.
    EXPECT_GE(first, 30 - tm.tmAscent);
    EXPECT_LT(first, 30);
    EXPECT_GE(last, 30);
    EXPECT_LE(last, 30 + tm.tmDescent);
}

TEST_F(QtDC, OpaqueTextFillsItsCellWithTheBackground) {
    canvas(60, 30);
    CFont font;
    font.CreatePointFont(90, "Arial");
    dc.SelectObject(&font);
    dc.SetBkColor(kGreen);
    // Neither the background mode nor the alignment is set here: a new context starts opaque with
    // the text's top left corner at the given point, so the cell begins at (5, 5).
    dc.TextOut(5, 5, CString("ab"));
    const CSize size = dc.GetTextExtent(CString("ab"));
    EXPECT_EQ(dc.GetPixel(5, 5), kGreen);
    EXPECT_EQ(dc.GetPixel(5 + size.cx - 1, 5 + size.cy - 1), kGreen);
    // The cell spans columns 5 to 5 + cx - 1, so this is the first column past it.
    EXPECT_EQ(dc.GetPixel(5 + size.cx, 5), kWhite);
}

TEST_F(QtDC, FontsKeepTheirFaceAndUsePixelSizesAtNinetySixDpi) {
    struct Face {
        const char* utf8;
        const char* family;
    };
    // The same face is listed in full-width and half-width spellings, and Arial in lower case; the
    // lookup has to accept each of these.
    const Face faces[] = {
        {"ＭＳ ゴシック", "Noto Sans Mono CJK JP"},
        {"MS Pｺﾞｼｯｸ", "Noto Sans CJK JP"},
        {"ＭＳ Ｐゴシック", "Noto Sans CJK JP"},
        {"MS UI Gothic", "Noto Sans CJK JP"},
        {"arial", "DejaVu Sans"},
        {"Courier New", "DejaVu Sans Mono"},
        {"No Such Face", ""},
    };
    for (const Face& f : faces) {
        EXPECT_EQ(platform::qt::mapped_family(QString::fromUtf8(f.utf8)).toStdString(), f.family) << f.utf8;
    }
    CFont font;
    const std::string face = platform::codec::to_cp932("ＭＳ ゴシック");
    ASSERT_TRUE(font.CreatePointFont(90, face.c_str()));
    EXPECT_EQ(std::string(font.log_font().lfFaceName), face);  // the stored name is kept
    const QFont q = platform::qt::make_font(font.log_font());
    // 90 tenths are 9 points, and 9 * 96 / 72 is 12 pixels.
    EXPECT_EQ(q.pixelSize(), 12);
    // QFontInfo reports the family Qt really found, so this line needs that font to be installed
    // where the test runs.
    EXPECT_EQ(QFontInfo(q).family().toStdString(), "Noto Sans Mono CJK JP");
    // Japanese text measures to real glyph widths, two cells wide each.
    LOGFONT lf = font.log_font();
    const CSize one = platform::gdi::text_extent(lf, platform::codec::to_cp932("ア"));
    const CSize two = platform::gdi::text_extent(lf, platform::codec::to_cp932("アイ"));
    EXPECT_GT(one.cx, 0);
    EXPECT_EQ(two.cx, 2 * one.cx);
    // A positive height is the cell.
    lf.lfHeight = 20;
    EXPECT_NEAR(platform::gdi::text_extent(lf, "x").cy, 20, 1);
}

TEST_F(QtDC, BitmapImagesShareThePixels) {
    canvas(3, 2);
    // The image is taken before the pixel is set, so a copy of the bitmap would not show the red.
    QImage image = platform::qt::bitmap_image(bitmap);
    dc.SetPixel(2, 1, kRed);
    // QImage::pixel has red in its third byte and alpha on top, while a COLORREF has red in its
    // lowest byte; the mask drops the alpha.
    EXPECT_EQ(image.pixel(2, 1) & 0xFFFFFF, 0xFF0000u);
    bitmap.DeleteObject();
    dc.DeleteDC();
    EXPECT_EQ(image.pixel(2, 1) & 0xFFFFFF, 0xFF0000u);  // still alive through the image
}

TEST(QtImageDC, DrawsOnTheCallersImage) {
    platform::qt::testing::app();
    QImage image(5, 5, QImage::Format_ARGB32);
    image.fill(Qt::white);
    {
        // The context works on the caller's image and changes its format, which is ARGB32 before
        // this block and RGB32 after it. The block ends the context before the pixels are read.
        auto dc = platform::qt::make_image_dc(image);
        EXPECT_EQ(dc->GetDeviceCaps(HORZRES), 5);
        EXPECT_EQ(dc->GetDeviceCaps(LOGPIXELSY), 96);
        dc->MoveTo(1, 0);
        // Row 5 is the end that is left out, so the line reaches row 4, the last one of the image.
        dc->LineTo(1, 5);
        CBitmap b;
        EXPECT_EQ(dc->SelectObject(&b), nullptr);  // only memory DCs take bitmaps
    }
    EXPECT_EQ(image.format(), QImage::Format_RGB32);
    EXPECT_EQ(image.pixel(1, 4) & 0xFFFFFF, 0u);
    EXPECT_EQ(image.pixel(0, 4) & 0xFFFFFF, 0xFFFFFFu);
}

TEST(QtPrinterDC, PrintsPagesToAPdfFile) {
    platform::qt::testing::app();
    // The variable has to be set in the environment, as a std::string cannot be built from a null
    // pointer.
    const std::string path = std::string(std::getenv("AXIOTUNE_SCRATCH_DIR")) + "/print.pdf";
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(path));
    {
        auto dc = platform::qt::make_printer_dc(printer);
        EXPECT_EQ(dc->GetDeviceCaps(LOGPIXELSX), printer.resolution());
        const int width = dc->GetDeviceCaps(HORZRES);
        const int height = dc->GetDeviceCaps(VERTRES);
        EXPECT_GT(width, 1000);
        // Expects the page to be upright, taller than it is wide.
        EXPECT_GT(height, width);
        ASSERT_GT(dc->StartDoc("graphs"), 0);
        EXPECT_TRUE(dc->IsPrinting());
        ASSERT_GT(dc->StartPage(), 0);
        CPen frame(PS_SOLID, 20, 0);
        dc->SelectObject(&frame);
        dc->Rectangle(0, 0, width / 2, height / 2);
        dc->SetROP2(R2_XORPEN);  // no raster operations on paper: drawn as a copy
        dc->Ellipse(100, 100, 900, 900);
        CFont font;
        font.CreatePointFont(600, "Arial");
        dc->SelectObject(&font);
        dc->TextOut(200, 200, CString("page 1"));
        EXPECT_GT(dc->EndPage(), 0);
        ASSERT_GT(dc->StartPage(), 0);
        dc->TextOut(200, 200, CString("page 2"));
        EXPECT_GT(dc->EndPage(), 0);
        EXPECT_GT(dc->EndDoc(), 0);
        EXPECT_FALSE(dc->IsPrinting());
    }
    // Opened after EndDoc and after the context is gone, so that the whole document has been
    // written.
    QFile file(QString::fromStdString(path));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray pdf = file.readAll();
    EXPECT_TRUE(pdf.startsWith("%PDF"));
    // The character after "/Page" keeps "/Type /Pages", the node that lists the pages, out of the
    // count.
    EXPECT_EQ(pdf.count("/Type /Page\n") + pdf.count("/Type /Page\r") + pdf.count("/Type /Page "), 2);
}

}  // namespace
