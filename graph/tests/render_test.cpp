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

constexpr COLORREF kWhite = 0xFFFFFF;
constexpr COLORREF kRed = 0x0000FF;
constexpr COLORREF kGrid = 0x9B9B9B;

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

    struct Drawn {
        int red;              // red pixels inside the frame
        std::size_t pixels;   // distinct pixels of the points in turn
        std::size_t columns;  // runs of points in one pixel column
    };

    // Compares the drawn time plot, inside the 2-pixel frame of the plot
    // area (10, 8) - (350, 290), with a polyline drawn through every distinct
    // pixel of the points (x, y pairs) in turn, with the plot's pen and the
    // host's ranges.
    Drawn ExpectEveryDistinctPixel(const std::vector<double>& xy) const {
        const double xScale = 340.0 / (host_.x.maximum - host_.x.minimum);
        const double yScale = 282.0 / (host_.y.maximum - host_.y.minimum);
        std::vector<POINT> every;
        std::size_t columns = 0;
        for (std::size_t i = 0; i + 1 < xy.size(); i += 2) {
            const POINT p{static_cast<LONG>((xy[i] - host_.x.minimum) * xScale + 10.0),
                          static_cast<LONG>((host_.y.maximum - xy[i + 1]) * yScale + 8.0)};
            columns += every.empty() || every.back().x != p.x ? 1 : 0;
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
        for (int y = 10; y < 288; ++y) {
            for (int x = 12; x < 348; ++x) {
                const bool drawn = Pixel(x, y) == kRed;
                EXPECT_EQ(drawn, platform::gdi::to_colour(want.row(y)[x]) == kRed) << x << "," << y;
                if (drawn != (platform::gdi::to_colour(want.row(y)[x]) == kRed)) {
                    return {red, every.size(), columns};  // one pixel says enough
                }
                red += drawn ? 1 : 0;
            }
        }
        return {red, every.size(), columns};
    }

    DrawHost host_;
    ViewState view_{host_, 1, 1, nullptr};  // the screen road: the view's bitmap
    platform::qt::QtDeviceFactory m_factory;
    platform::gdi::DeviceFactory* m_previous = nullptr;
    CBitmap m_bitmap;
};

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
    const Drawn drawn = ExpectEveryDistinctPixel(xy);
    EXPECT_GT(drawn.red, 3000);  // the wave's columns are filled, not single pixels
    EXPECT_LT(drawn.pixels, static_cast<std::size_t>(n));
}

// Where the pixel columns end, whatever the range: points on each column's
// edge and one unit in the last place to either side, and dense waves on a
// range that starts below zero (near zero the columns' bounds cannot be
// moved in far enough, and every point is tested) or far from it.
TEST_F(RenderTest, TimePlotColumnsEndWhereTheirPixelsEnd) {
    host_.xyMode = false;
    host_.timeSettings = true;
    struct Case {
        const char* name;
        double xMin, xMax;
        int points;
        bool onEdges;  // x on a column's edge or next to it, else spread evenly
    };
    const Case cases[] = {
        {"edges from 0", 0.0, 10.0, 3 * 340, true},
        {"edges below zero", -3.7, 6.3, 3 * 340, true},
        {"dense below zero", -3.7, 6.3, 200000, false},
        {"dense far from zero", 1e6, 1e6 + 10.0, 200000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host_.x.minimum = c.xMin;
        host_.x.maximum = c.xMax;
        host_.cache.clear();
        const double step = (c.xMax - c.xMin) / 340.0;  // one pixel column
        std::vector<double> xy;
        for (int i = 0; i < c.points; ++i) {
            double x = c.xMin + (c.xMax - c.xMin) * i / c.points;
            if (c.onEdges) {
                x = c.xMin + (i / 3) * step;
                x = i % 3 == 0 ? std::nextafter(x, -HUGE_VAL) : i % 3 == 2 ? std::nextafter(x, HUGE_VAL) : x;
            }
            // On the edges each column holds a short stroke far from its
            // neighbours': a point given to the wrong column lengthens one.
            constexpr double kNudge[3] = {0.04, -0.04, 0.0};
            xy.push_back(x);
            xy.push_back(c.onEdges ? 0.8 * std::sin(1.7 * (i / 3)) + kNudge[i % 3]
                                   : 0.8 * std::sin(0.9 * (x - c.xMin)) +
                                         0.15 * std::sin(997.0 * i / c.points) * std::cos(13.0 * i / c.points));
        }
        CGraphInfo g;
        add_plot(g, make_plot(xy));
        g.OnDraw(0);
        const Drawn drawn = ExpectEveryDistinctPixel(xy);
        EXPECT_GT(drawn.red, 300);
        EXPECT_GT(drawn.columns, 330u);
        EXPECT_EQ(host_.cache.size(), drawn.columns);  // an entry per run of one pixel column
    }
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
