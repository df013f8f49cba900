// graph/tests/circle_3d_test.cpp
// Circle and 3-D regions on a recording DC.
#include <gtest/gtest.h>

#include <cmath>

#include "graph/tests/draw_support.h"

using namespace graph::testing;

namespace {

class Region : public CGraphInfo {
public:
    using CGraphInfo::GetCircleError;
    using CGraphInfo::Project3D;
};

class SquareRegionTest : public ::testing::Test {
protected:
    DrawHost host_;
    CRecordingDC dc_{800, 300};
    ViewState view_{host_, 1, 2, &dc_};  // regions of 400 x 300: plot area (80, 30) - (320, 270)

    // Axes -2..2 (60 pixels a unit), reference radius 1 about the origin,
    // magnification 1, 0.1 a division.
    static Region Circle() {
        Region g;
        g.m_iGraphType = graph::kGraphCircle;
        set_range(g.m_AxisX, -2, 2);
        set_range(g.m_AxisY, -2, 2);
        g.m_stCircleData.m_dRefRadius = 1.0;
        g.m_stCircleData.m_dMagVal = 1.0;
        g.m_stCircleData.m_dCircleScale = 0.1;
        return g;
    }
};

}  // namespace

TEST_F(SquareRegionTest, CircleRegionDrawsRulerDivisionsAndTheReferenceCircle) {
    Region g = Circle();
    add_plot(g, make_plot({0.9, 0, 0, 0.9}));
    g.OnDraw(0);
    EXPECT_TRUE(has_call(dc_.calls(), "Rectangle(80,30,320,270)"));
    EXPECT_EQ(g.m_stCircleMem.MidNum, 5);
    // The middle tick starts at (-0.05, 1): 60 pixels from the centre (200, 150).
    const auto& calls = dc_.calls();
    const auto magenta = std::find(calls.begin(), calls.end(), "SelectObject(CPen(0,1,0xFF00FF))");
    ASSERT_NE(magenta, calls.end());
    EXPECT_EQ(*(magenta + 1), "Ellipse(140,90,260,210)");
    // The ruler is drawn at eight angles: each time its axis line, two bars and five ticks.
    EXPECT_GE(count_calls(calls, "LineTo"), 8 * 8 - 8);

    // A region drawn again keeps its five ticks.
    g.OnDraw(0);
    EXPECT_EQ(g.m_stCircleMem.MidNum, 5);
}

TEST_F(SquareRegionTest, RadiusCompensationShiftsPlotsRadially) {
    struct Case {
        int compensation;
        const char* polyline;
    };
    // Measured radius 0.9: compensated, the points move out to the reference radius.
    for (const Case& c : {Case{0, "Polyline((254,150),(200,96))"},
                          Case{1, "Polyline((260,150),(200,90))"}}) {
        dc_.ClearCalls();
        Region g = Circle();
        g.m_stCircleData.m_bRadiusCompensation = c.compensation;
        g.m_stCircleData.m_MeasuredRadius.Add(0.9);
        add_plot(g, make_plot({0.9, 0, 0, 0.9}));
        g.OnDraw(0);
        EXPECT_TRUE(has_call(dc_.calls(), c.polyline)) << c.compensation;
    }
}

TEST_F(SquareRegionTest, CirclesWiderThanTheDeviceLimitAreLeftOut) {
    Region g = Circle();
    g.m_rcPlot = CRect(80, 30, 320, 270);
    CRecordingDC dc;
    g.DrawCircle(&dc, tagDPOINT{1.0, 0.0});
    g.DrawCircle(&dc, tagDPOINT{68.0, 0.0});   // radius 4080: box 8160
    g.DrawCircle(&dc, tagDPOINT{69.0, 0.0});   // radius 4140: box 8280
    EXPECT_EQ(dc.calls(), (std::vector<std::string>{"Ellipse(140,90,260,210)",
                                                    "Ellipse(-3880,-3930,4280,4230)"}));
}

TEST_F(SquareRegionTest, CircleReadOutShowsScaleAndErrors) {
    Region g = Circle();
    // Window 1 (about 0 degrees): radii 1.0 and 1.002, then window 2:
    // quadrant error 0.002; two points between the windows spread by 0.005.
    add_plot(g, make_plot({1.0, 0.0, 1.002, 0.0, 0.0, 1.0, 0.7071, 0.7071, 0.7107, 0.7107}));
    double quadrant = 0, overall = 0;
    g.GetCircleError(&quadrant, &overall);
    EXPECT_NEAR(quadrant, 0.002, 1e-9);
    EXPECT_NEAR(overall, std::hypot(0.7107, 0.7107) - std::hypot(0.7071, 0.7071), 1e-9);
    g.OnDraw(0);
    EXPECT_EQ(count_calls(dc_.calls(), "TextOut("), 3 + 5);  // titles, then the read-out
    bool scale = false, accuracy = false;
    for (const std::string& call : dc_.calls()) {
        scale |= call.find("\"100000.000 um/div\"") != std::string::npos;
        accuracy |= call.find("\"PRO.:2000.00 um\"") != std::string::npos;
    }
    EXPECT_TRUE(scale);
    EXPECT_TRUE(accuracy);
}

TEST_F(SquareRegionTest, ThreeDRegionProjectsFromTheCameraAndStaysInItsPlotArea) {
    Region g;
    g.m_iGraphType = graph::kGraph3D;
    set_range(g.m_AxisX, 0, 1);
    set_range(g.m_AxisY, 0, 1);
    set_range(g.m_AxisZ, 0, 1);
    g.Recalc3DAxisPos();
    g.m_CameraKeep = tagDPOINT3{1.5, 1.5, 0.5};  // (1, 1, 0) from the centre
    CPlot plot;
    plot.m_D3PointAry.Add(tagDPOINT3{0, 0, 0});
    plot.m_D3PointAry.Add(tagDPOINT3{1, 1, 1});
    plot.m_D3PointAry.Add(tagDPOINT3{50, -50, 0});  // far outside the box
    plot.m_DPointAry.Add(tagDPOINT{0, 0});
    add_plot(g, plot);
    g.OnDraw(0);
    EXPECT_DOUBLE_EQ(g.m_dAzimuth, -135.0);
    EXPECT_DOUBLE_EQ(g.m_dElevation, -90.0);

    // The box centre lands on the plot area's centre, moved by the pan.
    const CRect area(80, 30, 320, 270);
    g.m_iPanX = 7;
    const tagDPOINT c = g.Project3D(tagDPOINT3{0.5, 0.5, 0.5}, area);
    EXPECT_DOUBLE_EQ(c.x, 207.0);
    EXPECT_DOUBLE_EQ(c.y, 150.0);

    // Every line drawn inside the plot area (its right and bottom edges included).
    int lines = 0;
    for (const std::string& call : dc_.calls()) {
        int x = 0, y = 0;
        if (std::sscanf(call.c_str(), "LineTo(%d,%d)", &x, &y) == 2 ||
            std::sscanf(call.c_str(), "MoveTo(%d,%d)", &x, &y) == 2) {
            ++lines;
            EXPECT_TRUE(x >= 80 && x <= 320 && y >= 30 && y <= 270) << call;
        }
    }
    EXPECT_GT(lines, 9 * 2);
}
