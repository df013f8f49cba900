// graph/tests/draw_test.cpp
// Layout of standard, logarithmic and time regions on a recording DC: the
// calls and coordinates a region draws. Labels are measured by the recording
// DC's fixed metrics: a 9-point label is 12 pixels high, 6 per byte.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>

#include "graph/draw_graph.h"
#include "graph/tests/draw_support.h"

using namespace graph::testing;

namespace {

class DrawTest : public ::testing::Test {
protected:
    DrawHost host_;
    CRecordingDC dc_{800, 300};
    ViewState view_{host_, 1, 2, &dc_};  // two regions of 400 x 300

    const std::vector<std::string>& calls() const { return dc_.calls(); }

    // A standard region 0..10 by 0..100 in slot 1 of a container (slot 0 is
    // empty), so that the widest Y label of the owner sets the margins.
    CGraphInfo& StandardInContainer(CDrawGraph& container, const CPlot& plot) {
        CGraphInfo g;
        set_range(g.m_AxisX, 0, 10);
        set_range(g.m_AxisY, 0, 100);
        add_plot(g, plot);
        container.AddGraphInfo(CGraphInfo(), -1);
        container.AddGraphInfo(g, -1);
        return *container.GetGraphInfoPtr(1);
    }
};

// The plot's points as green circles, without lines.
CPlot green_circles(CPlot plot) {
    plot.m_bPlotLine = 0;
    plot.m_iFiguType = graph::kFigureCircle;
    plot.m_stFigureCol = 0x00FF00;
    return plot;
}

}  // namespace

// Y labels " 0" .. " 100": the widest is 24 x 12, so the plot area of the
// second region is (34, 20) - (370, 266) in region coordinates.
TEST_F(DrawTest, StandardRegionLaysOutFrameGridLabelsAndCurve) {
    CDrawGraph container;
    CGraphInfo& g = StandardInContainer(container, make_plot({0, 0, 10, 100}));
    container.RedrawGraph();

    EXPECT_TRUE(has_call(calls(), "SetViewportOrg(400,0)"));
    EXPECT_TRUE(has_call(calls(), "Rectangle(34,20,370,266)"));
    EXPECT_TRUE(has_call(calls(), "SelectObject(CPen(0,2,0x000000))"));
    // Grid: x scale 33.6, y scale 2.46, in the region's grid colour.
    EXPECT_TRUE(has_call(calls(), "SelectObject(CPen(0,1,0x9B9B9B))"));
    EXPECT_TRUE(has_call(calls(), "MoveTo(67,20)"));
    EXPECT_TRUE(has_call(calls(), "MoveTo(34,241)"));
    EXPECT_EQ(count_calls(calls(), "MoveTo(34,"), 9);
    EXPECT_TRUE(has_call(calls(), "Polyline((34,266),(370,20))"));
    // Y labels right-aligned 10 pixels left of the area, centred on their value.
    EXPECT_TRUE(has_call(calls(), "TextOut(12,260,\" 0\")"));
    EXPECT_TRUE(has_call(calls(), "TextOut(0,14,\" 100\")"));
    // X labels centred on their value, half a label height below the area.
    EXPECT_TRUE(has_call(calls(), "TextOut(22,272,\" 0.0\")"));
    EXPECT_EQ(g.m_rcPlot, CRect(434, 20, 770, 266));
    EXPECT_EQ(calls().back(), "SetViewportOrg(0,0)");
}

TEST_F(DrawTest, MarkersWithoutLinesAreDrawnInsideThePlotAreaOnly) {
    const CPlot plot = green_circles(make_plot({2, 50, 20, 50, 4, 50}));
    CDrawGraph container;
    StandardInContainer(container, plot);
    container.RedrawGraph();
    EXPECT_EQ(count_calls(calls(), "Polyline"), 0);
    EXPECT_TRUE(has_call(calls(), "SelectObject(CPen(0,1,0x00FF00))"));
    EXPECT_TRUE(has_call(calls(), "Ellipse(98,140,104,146)"));   // (2, 50)
    EXPECT_TRUE(has_call(calls(), "Ellipse(165,140,171,146)"));  // (4, 50)
    EXPECT_EQ(count_calls(calls(), "Ellipse"), 2);               // (20, 50) lies outside
}

// While printing, markers are as much larger as the draw scale makes fonts
// and lines, or a page at the printer's resolution shows them as specks.
TEST_F(DrawTest, PrintedMarkersGrowWithTheDrawScale) {
    struct Case {
        bool printing;
        double scale;
        int side;  // of the circle's box
        const char* pen;
    };
    for (const Case& c : {Case{false, 1.0, 6, "SelectObject(CPen(0,1,0x00FF00))"},
                          Case{true, 2.0, 12, "SelectObject(CPen(0,2,0x00FF00))"},
                          Case{true, 2.5, 14, "SelectObject(CPen(0,2,0x00FF00))"}}) {
        CRecordingDC dc{800, 300};
        ViewState view{host_, 1, 2, c.printing ? nullptr : &dc};
        graph::global_info().m_pPrintDC = c.printing ? &dc : nullptr;
        graph::global_info().m_rcGraphArea = CRect(0, 0, 800, 300);
        host_.drawScale = c.scale;
        CDrawGraph container;
        StandardInContainer(container, green_circles(make_plot({5, 50})));
        container.RedrawGraph();
        EXPECT_TRUE(has_call(dc.calls(), c.pen)) << c.scale;
        int ellipses = 0;
        for (const std::string& call : dc.calls()) {
            int l = 0, t = 0, r = 0, b = 0;
            if (std::sscanf(call.c_str(), "Ellipse(%d,%d,%d,%d)", &l, &t, &r, &b) != 4) continue;
            ++ellipses;
            EXPECT_EQ(r - l, c.side) << c.scale;
            EXPECT_EQ(b - t, c.side) << c.scale;
        }
        EXPECT_EQ(ellipses, 1) << c.scale;
    }
}

TEST_F(DrawTest, SegmentsTowardsFarPointsAreClippedAtThePlotEdge) {
    CDrawGraph container;
    StandardInContainer(container, make_plot({5, 50, 1e300, 50, 5, -1e300}));
    container.RedrawGraph();
    EXPECT_TRUE(has_call(calls(), "Polyline((202,143),(370,143))"));
    for (const std::string& call : calls()) {
        EXPECT_EQ(call.find("2147483647"), std::string::npos) << call;
        EXPECT_EQ(call.find("134217727"), std::string::npos) << call;
    }
}

TEST_F(DrawTest, MarkerShapesFollowTheirPixelRectangles) {
    struct Case {
        int type;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {graph::kFigureFilledSquare, {"FillRect(8,8,12,12,CBrush(0,0x00FF00,0))"}},
        {graph::kFigureCross, {"MoveTo(7,7)", "LineTo(14,14)", "MoveTo(13,7)", "LineTo(6,14)"}},
        {graph::kFigureTriangle, {"MoveTo(10,8)", "LineTo(8,12)", "LineTo(12,12)", "LineTo(10,8)"}},
        {graph::kFigureSquare, {"SelectObject(CBrush(1,0x000000,0))", "Rectangle(7,7,13,13)"}},
    };
    for (const Case& c : cases) {
        CRecordingDC dc;
        struct Figures : CGraphInfo {
            using CGraphInfo::DrawFig;
        };
        Figures::DrawFig(&dc, c.type, POINT{10, 10}, 0x00FF00);
        for (const std::string& call : c.calls) {
            EXPECT_TRUE(has_call(dc.calls(), call)) << "type " << c.type << ": " << call;
        }
    }
}

// A degenerate range leaves the frame and nothing else.
TEST_F(DrawTest, DegenerateRangesDrawTheFrameOnly) {
    struct Case {
        int type;
        double x0, x1, y0, y1;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (const Case& c : {Case{0, 5, 5, 0, 1}, Case{0, 0, 1, 3, 3}, Case{1, 0, 100, 0, 1},
                          Case{0, nan, 1, 0, 1}}) {
        dc_.ClearCalls();
        CGraphInfo g;
        g.m_iGraphType = c.type;
        set_range(g.m_AxisX, c.x0, c.x1);
        set_range(g.m_AxisY, c.y0, c.y1);
        add_plot(g, make_plot({0, 0, 1, 1}));
        g.OnDraw(0);
        EXPECT_EQ(count_calls(calls(), "Rectangle"), 1) << c.x0 << " " << c.y0;
        EXPECT_EQ(count_calls(calls(), "Polyline"), 0);
        EXPECT_EQ(count_calls(calls(), "LineTo"), 0);
        EXPECT_EQ(count_calls(calls(), "TextOut"), 0);
    }
}

TEST_F(DrawTest, RegionWithoutPlotsOrTooSmallIsOnlyFilledWhite) {
    host_.client = CRect(0, 0, 120, 400);  // regions of 60 x 400
    CBitmap bitmap;
    bitmap.CreateCompatibleBitmap(nullptr, 120, 400);
    CGlobalInfo& info = graph::global_info();
    info.m_pImageDC = nullptr;
    info.m_pGraphBmp = &bitmap;
    CGraphInfo g;
    set_range(g.m_AxisX, 0, 1);
    set_range(g.m_AxisY, 0, 1);
    add_plot(g, make_plot({0, 0, 1, 1}));
    g.SetRgnNo(1);
    g.OnDraw(1);
    const auto& log = host_.window.calls();
    EXPECT_TRUE(has_call(log, "SelectObject(CBitmap(120x400))"));
    EXPECT_TRUE(has_call(log, "PatBlt(60,0,60,400,0x00FF0062)"));
    EXPECT_EQ(count_calls(log, "Rectangle"), 0);
    EXPECT_EQ(count_calls(log, "TextOut"), 0);
    EXPECT_EQ(log.back(), "DeleteDC");
    EXPECT_EQ(host_.released, 1);
    EXPECT_EQ(host_.invalidated, 1);

    // Without the view's bitmap there is nothing to draw into.
    host_.window.ClearCalls();
    info.m_pGraphBmp = nullptr;
    g.OnDraw(1);
    EXPECT_TRUE(host_.window.calls().empty());
}

TEST_F(DrawTest, LogarithmicRegionPlacesDecadesEvenly) {
    CGraphInfo g;
    g.m_iGraphType = graph::kGraphLog;
    set_range(g.m_AxisX, 10, 1000);
    set_range(g.m_AxisY, -50, 50);
    add_plot(g, make_plot({10, 0, 100, 50, 1000, -50}));
    g.OnDraw(0);
    // No owner: no label margin; plot area (10, 8) - (370, 290), a decade is
    // 180 pixels.
    EXPECT_TRUE(has_call(calls(), "Rectangle(10,8,370,290)"));
    EXPECT_TRUE(has_call(calls(), "Polyline((10,149),(190,8),(370,290))"));
    EXPECT_TRUE(has_call(calls(), "MoveTo(190,8)"));  // the grid line at 100
    EXPECT_TRUE(has_call(calls(), "MoveTo(64,8)"));   // 20: log10 2 x 180
    // X labels 10, 100, 1000 below the area at (S.height + 10) / 3 + (S.height + 10) / 25.
    EXPECT_TRUE(has_call(calls(), "TextOut(181,293,\"100\")"));
}

TEST_F(DrawTest, OverlayLinesFollowThePlotArea) {
    CGraphInfo g;
    set_range(g.m_AxisX, 0, 1);
    set_range(g.m_AxisY, 0, 1);
    add_plot(g, make_plot({0, 0}));
    g.m_OverlayLines.Add(CLinePoint(0, 0, 100, 50));
    g.OnDraw(0);
    EXPECT_TRUE(has_call(calls(), "MoveTo(10,8)"));
    EXPECT_TRUE(has_call(calls(), "LineTo(110,58)"));
    EXPECT_EQ(g.m_bOverlayReset, 0);
    EXPECT_EQ(g.m_bOverlaySaved, 1);

    // A drag of 36 pixels in a plot area of the same size moves the line by
    // as much.
    dc_.ClearCalls();
    g.m_iDragX = -36;
    g.OnDraw(0);
    EXPECT_TRUE(has_call(calls(), "MoveTo(46,8)")) << ::testing::PrintToString(calls());
}

// ---- time graphs ----

class TimeDrawTest : public DrawTest {
protected:
    void SetUp() override {
        host_.xyMode = false;
        host_.timeSettings = true;
    }
};

// Plot area (10, 8) - (350, 290): x scale 34 per second, y scale 141 per volt.
TEST_F(TimeDrawTest, PointsOnOnePixelGiveOnePolylinePointAndColumnsOneCacheEntry) {
    CGraphInfo g;
    add_plot(g, make_plot({0, 0, 0.001, 0, 0.002, 0.5, 1, 0.5}));
    g.OnDraw(0);
    EXPECT_TRUE(has_call(calls(), "Rectangle(10,8,350,290)"));
    EXPECT_TRUE(has_call(calls(), "Polyline((10,149),(10,78),(44,78))"));
    ASSERT_EQ(host_.cache.size(), 2u);
    EXPECT_EQ(host_.cache[0].pixel.x, 10);
    EXPECT_EQ(host_.cache[0].index, 0);
    EXPECT_EQ(host_.cache[1].pixel.x, 44);
    EXPECT_EQ(host_.cache[1].index, 3);
    EXPECT_EQ(host_.finalized, 3);
    EXPECT_EQ(host_.changedWave, 0);  // the page's first shown plot became the selected wave
    EXPECT_TRUE(has_call(calls(), "TextOut(2,0,\"[V]\")"));
    // The zero marker of plot 0 at the right edge, zero at half the height.
    EXPECT_TRUE(has_call(calls(), "Polygon((350,149),(360,139),(394,139),(394,159),(360,159))"));
}

// Plots whose columns cannot be summed keep every distinct pixel: with
// markers (each pixel gets one), a wide pen, and x that goes back (or is
// NaN), where the cache still takes the first point of every run of one
// pixel column.
TEST_F(TimeDrawTest, MarkersWidePensAndUnsortedTimesKeepEveryDistinctPixel) {
    struct Case {
        const char* name;
        std::vector<double> xy;
        int figure;
        int width;
        std::string polyline;
        std::vector<long> cached;
    };
    const std::vector<Case> cases = {
        {"markers", {0, 0, 0.001, 0.5, 0.002, 0, 0.003, 0.5}, graph::kFigureCross, 1,
         "Polyline((10,149),(10,78),(10,149),(10,78))", {0}},
        {"wide pen", {0, 0, 0.001, 0.5, 0.002, 0, 0.003, 0.5}, graph::kFigureNone, 2,
         "Polyline((10,149),(10,78),(10,149),(10,78))", {0}},
        {"x back", {0, 0, 1, 0.5, 0.001, 0.5, 1.001, 0}, graph::kFigureNone, 1,
         "Polyline((10,149),(44,78),(10,78),(44,149))", {0, 1, 2, 3}},
        // The NaN's pixel (0, 78) lies outside the plot area: no line to check.
        {"x NaN", {0, 0, std::nan(""), 0.5, 0.001, 0.5, 0.002, 0}, graph::kFigureNone, 1, "",
         {0, 1, 2}},
    };
    for (const Case& c : cases) {
        host_.cache.clear();
        dc_.ClearCalls();
        CGraphInfo g;
        CPlot plot = make_plot(c.xy);
        plot.m_iFiguType = c.figure;
        plot.m_LogPen.lopnWidth.x = c.width;
        add_plot(g, plot);
        g.OnDraw(0);
        if (!c.polyline.empty()) {
            EXPECT_TRUE(has_call(calls(), c.polyline)) << c.name;
        }
        std::vector<long> cached;
        for (const auto& entry : host_.cache) cached.push_back(entry.index);
        EXPECT_EQ(cached, c.cached) << c.name;
    }
}

TEST_F(TimeDrawTest, PageWithoutShownPlotHasNoYLabelsAndLeavesTheYRangeAtZero) {
    CGraphInfo g;
    CPlot hidden = make_plot({0, 0, 1, 0.5});
    hidden.m_bPlotLine = 0;
    add_plot(g, hidden);
    g.OnDraw(0);
    EXPECT_EQ(g.m_AxisY.GetMinValue(), 0.0);
    EXPECT_EQ(g.m_AxisY.GetMaxValue(), 0.0);
    EXPECT_EQ(host_.changedWave, -1);
    for (const std::string& call : calls()) {
        EXPECT_EQ(call.find("\" 100\""), std::string::npos) << call;
        EXPECT_EQ(call.rfind("Polygon", 0), std::string::npos) << call;
    }
    EXPECT_FALSE(has_call(calls(), "TextOut(2,0,\"[V]\")"));
}

TEST_F(TimeDrawTest, MissingYSettingEndsTheDrawingSilently) {
    host_.selectedWave = 0;
    host_.timeSettings = false;
    CGraphInfo g;
    add_plot(g, make_plot({0, 0, 1, 0.5}));
    g.OnDraw(0);
    EXPECT_EQ(count_calls(calls(), "Rectangle"), 0);
    EXPECT_TRUE(host_.cache.empty());
}
