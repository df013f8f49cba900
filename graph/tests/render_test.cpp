// graph/tests/render_test.cpp
// Regions of each mode rendered into the view's bitmap by the Qt device
// context, checked at pixel level; each picture is also written as a PNG
// beside the test for people to look at.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "graph/tests/draw_support.h"
#include "platform/qt/painter_surface.h"

using namespace graph::testing;

namespace {

QApplication& app() {
    static QApplication* instance = [] {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
        static int argc = 1;
        static char name[] = "graph_render_test";
        static char* argv[] = {name, nullptr};
        return new QApplication(argc, argv);
    }();
    return *instance;
}

class RenderTest : public ::testing::Test {
protected:
    void SetUp() override {
        app();
        m_previous = platform::gdi::set_device_factory(&m_factory);
        host_.client = CRect(0, 0, 400, 300);
        host_.windowDC = false;
        m_bitmap.CreateCompatibleBitmap(nullptr, 400, 300);
        graph::global_info().m_pGraphBmp = &m_bitmap;
    }
    void TearDown() override { platform::gdi::set_device_factory(m_previous); }

    COLORREF Pixel(int x, int y) const {
        const auto& pixels = *m_bitmap.pixels();
        return platform::gdi::to_colour(pixels.row(y)[x]);
    }
    void Save(const std::string& mode) const {
        platform::qt::bitmap_image(m_bitmap).save(QString::fromStdString("graph_" + mode + ".png"));
    }

    DrawHost host_;
    ViewState view_{host_, 1, 1, nullptr};  // the screen road: the view's bitmap
    platform::qt::QtDeviceFactory m_factory;
    platform::gdi::DeviceFactory* m_previous = nullptr;
    CBitmap m_bitmap;
};

constexpr COLORREF kWhite = 0xFFFFFF;
constexpr COLORREF kRed = 0x0000FF;
constexpr COLORREF kGrid = 0x9B9B9B;

}  // namespace

// Plot area (10, 8) - (370, 290) without an owner's labels.
TEST_F(RenderTest, StandardRegionPixels) {
    CGraphInfo g;
    set_range(g.m_AxisX, 0, 10);
    set_range(g.m_AxisY, 0, 100);
    add_plot(g, make_plot({0, 50, 10, 50, 20, 90}));
    g.OnDraw(0);
    Save("standard");
    EXPECT_EQ(Pixel(46, 100), kGrid);   // first vertical grid line: 36 pixels a unit
    EXPECT_EQ(Pixel(100, 149), kRed);   // the curve at y = 50
    EXPECT_EQ(Pixel(380, 149), kWhite); // clipped at the region edge
    EXPECT_NE(Pixel(10, 100), kWhite);  // the frame
    EXPECT_EQ(Pixel(395, 5), kWhite);
}

TEST_F(RenderTest, LogarithmicRegionPixels) {
    CGraphInfo g;
    g.m_iGraphType = graph::kGraphLog;
    set_range(g.m_AxisX, 10, 1000);
    set_range(g.m_AxisY, -50, 50);
    add_plot(g, make_plot({10, 0, 1000, 0}));
    g.OnDraw(0);
    Save("log");
    EXPECT_EQ(Pixel(190, 50), kGrid);  // the decade line at 100
    EXPECT_EQ(Pixel(64, 50), kGrid);   // 20
    EXPECT_EQ(Pixel(150, 149), kRed);
}

TEST_F(RenderTest, TimeRegionPixels) {
    host_.xyMode = false;
    host_.timeSettings = true;
    CGraphInfo g;
    std::vector<double> xy;
    for (int i = 0; i <= 10000; ++i) {
        xy.push_back(i / 1000.0);
        xy.push_back(0.5);
    }
    add_plot(g, make_plot(xy));
    g.OnDraw(0);
    Save("time");
    // Plot area (10, 8) - (350, 290): 0.5 V at y = 78.
    EXPECT_EQ(Pixel(200, 78), kRed);
    EXPECT_EQ(host_.cache.size(), 341u);  // one entry per pixel column, 10 to 350
}

// A dense jagged wave, many points to a pixel column, colours exactly the
// pixels of the polyline through every distinct pixel of its points.
TEST_F(RenderTest, DenseTimePlotColoursThePixelsOfEveryDistinctPixel) {
    host_.xyMode = false;
    host_.timeSettings = true;
    CGraphInfo g;
    std::vector<double> xy;
    const int n = 40000;
    for (int i = 0; i < n; ++i) {
        const double t = 10.0 * i / n;
        xy.push_back(t);
        xy.push_back(0.8 * std::sin(3.0 * t) + 0.15 * std::sin(997.0 * t) * std::cos(13.0 * t));
    }
    add_plot(g, make_plot(xy));
    g.OnDraw(0);
    Save("time_dense");

    // Plot area (10, 8) - (350, 290): 34 pixels a second, 141 a volt, 1 V at
    // the top; every distinct pixel in turn, drawn with the plot's pen.
    std::vector<POINT> every;
    for (std::size_t i = 0; i + 1 < xy.size(); i += 2) {
        const POINT p{static_cast<LONG>(xy[i] * 34.0 + 10.0),
                      static_cast<LONG>((1.0 - xy[i + 1]) * 141.0 + 8.0)};
        if (every.empty() || every.back().x != p.x || every.back().y != p.y) {
            every.push_back(p);
        }
    }
    CBitmap expected;
    expected.CreateCompatibleBitmap(nullptr, 400, 300);
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    CBitmap* old = dc.SelectObject(&expected);
    dc.PatBlt(0, 0, 400, 300, WHITENESS);
    const LOGPEN pen = graph::default_plot_pen();
    CPen line(static_cast<int>(pen.lopnStyle), pen.lopnWidth.x, pen.lopnColor);
    CPen* oldPen = dc.SelectObject(&line);
    dc.Polyline(every.data(), static_cast<int>(every.size()));
    dc.SelectObject(oldPen);
    dc.SelectObject(old);
    dc.DeleteDC();

    const auto& want = *expected.pixels();
    int red = 0;
    // Inside the 2-pixel frame, which is drawn over the curve.
    for (int y = 10; y < 288; ++y) {
        for (int x = 12; x < 348; ++x) {
            const bool drawn = Pixel(x, y) == kRed;
            ASSERT_EQ(drawn, platform::gdi::to_colour(want.row(y)[x]) == kRed) << x << "," << y;
            red += drawn ? 1 : 0;
        }
    }
    EXPECT_GT(red, 3000);  // the wave's columns are filled, not single pixels
    EXPECT_LT(every.size(), static_cast<std::size_t>(n));
}

TEST_F(RenderTest, CircleRegionPixels) {
    CGraphInfo g;
    g.m_iGraphType = graph::kGraphCircle;
    set_range(g.m_AxisX, -2, 2);
    set_range(g.m_AxisY, -2, 2);
    g.m_stCircleData.m_dRefRadius = 1.0;
    g.m_stCircleData.m_dMagVal = 1.0;
    g.m_stCircleData.m_dCircleScale = 0.1;
    g.m_stCircleData.m_bRadiusCompensation = 0;
    std::vector<double> xy;
    for (int i = 0; i <= 72; ++i) {
        xy.push_back(std::cos(i * 5 * 3.141592653589793 / 180));
        xy.push_back(std::sin(i * 5 * 3.141592653589793 / 180));
    }
    add_plot(g, make_plot(xy));
    g.OnDraw(0);
    Save("circle");
    // Plot area (80, 30) - (320, 270), 60 pixels a unit about (200, 150).
    EXPECT_EQ(Pixel(100, 60), kWhite);
    EXPECT_NE(Pixel(260, 150), kWhite);
    EXPECT_EQ(Pixel(40, 150), kWhite);
}

TEST_F(RenderTest, ThreeDRegionPixels) {
    CGraphInfo g;
    g.m_iGraphType = graph::kGraph3D;
    set_range(g.m_AxisX, 0, 1);
    set_range(g.m_AxisY, 0, 1);
    set_range(g.m_AxisZ, 0, 1);
    g.Recalc3DAxisPos();
    g.m_CameraKeep = tagDPOINT3{3, -2, 2};
    CPlot plot;
    for (int i = 0; i <= 50; ++i) {
        plot.m_D3PointAry.Add(tagDPOINT3{i / 50.0, i / 50.0, i / 50.0});
    }
    plot.m_DPointAry.Add(tagDPOINT{0, 0});
    add_plot(g, plot);
    g.OnDraw(0);
    Save("3d");
    // The curve through the box centre passes the plot area's centre.
    bool red = false;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) red |= Pixel(200 + dx, 150 + dy) == kRed;
    EXPECT_TRUE(red);
    EXPECT_EQ(Pixel(60, 150), kWhite);  // left of the square plot area
}
