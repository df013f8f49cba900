// graph/tests/graph_info_test.cpp
#include "graph/graph_info.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "graph/global_info.h"
#include "graph/host_services.h"
#include "graph/text_metrics.h"

namespace {

// A host whose graph window has a fixed client area.
class FixedWindowHost : public graph::HostServices {
public:
    // In the 2 x 2 pattern of RegionTest this gives regions of 400 x 300; tests change it to lay
    // out again at another size.
    CRect client{0, 0, 800, 600};
    CRect GetClientRect(const CWnd*) override { return client; }
};

// Every byte 7 pixels wide, lines 13 pixels high.
class FixedMetrics : public graph::TextMetrics {
public:
    // Ignores the font, so expected rectangles can be worked out by hand: 8 bytes measure 56 x 13.
    CSize GetTextExtent(const LOGFONT&, std::string_view text) const override {
        return {static_cast<LONG>(text.size()) * 7, 13};
    }
};

// Registers the host, the metrics and a 2 x 2 pattern in global state before each test and takes
// them out afterwards. The tests can then call the layout methods directly, without a window or
// DC.
class RegionTest : public ::testing::Test {
protected:
    void SetUp() override {
        graph::set_host_services(&host_);
        graph::set_text_metrics(&metrics_);
        CGlobalInfo& info = graph::global_info();
        // A mere non-null mark. The host ignores the pointer, so it is never followed.
        info.m_pGraphWnd = reinterpret_cast<CWnd*>(0x10);
        info.m_pPrintDC = nullptr;
        info.SetViewPattern(2, 2);
    }
    void TearDown() override {
        graph::set_host_services(nullptr);
        graph::set_text_metrics(nullptr);
        // One test installs a callback for the owner's label size. Clearing it here keeps the
        // callback from reaching a region that has ended.
        graph::set_owner_label_size(nullptr);
        graph::global_info().m_pGraphWnd = nullptr;
        graph::global_info().SetViewPattern(0, 0);
    }
    FixedWindowHost host_;
    FixedMetrics metrics_;
};

// Exposes the protected helpers.
class Region : public CGraphInfo {
public:
    using CGraphInfo::CalcTLRange;
    using CGraphInfo::CastDoubelToInt;
    using CGraphInfo::GetArrayMax;
    using CGraphInfo::GetArrayMin;
};

}  // namespace

// Services that end while registered (a host library unloaded) leave the
// defaults in place, never a dangling registration.
TEST(HostServicesRegistration, EndedServicesFallBackToTheDefaults) {
    // Held for its address alone, to compare after the object is gone; it must not be
    // dereferenced.
    const graph::HostServices* ended = nullptr;
    {
        FixedWindowHost host;
        host.client = CRect(0, 0, 123, 45);
        graph::set_host_services(&host);
        EXPECT_EQ(graph::host_services().GetClientRect(nullptr), CRect(0, 0, 123, 45));
        ended = &host;
    }
    EXPECT_NE(&graph::host_services(), ended);
    FixedWindowHost other;
    graph::set_host_services(&other);
    {
        // The end of services that were never registered must leave the current registration
        // alone. A destructor that cleared it without checking would drop "other" here.
        FixedWindowHost unregistered;  // ends without ever being registered
    }
    EXPECT_EQ(&graph::host_services(), static_cast<graph::HostServices*>(&other));
    // Leaves the defaults registered for the tests that follow.
    graph::set_host_services(nullptr);
}

TEST_F(RegionTest, FirstRegionDataPlacesThePlotAreaWithFixedMargins) {
    CGraphInfo g;
    // The region starts at (400, 300). Margins of 10 left, 8 top, 30 right and 10 bottom give 410,
    // 308, 800 - 30 = 770 and 600 - 10 = 590. No label is measured at this stage.
    g.SetFirstRgnData(3);  // row 1, column 1 of 400 x 300 regions
    EXPECT_EQ(g.GetRgnNo(), 3);
    EXPECT_EQ(g.m_rcPlot, CRect(410, 308, 770, 590));
    // The overlay frame and its kept copy start out equal to the plot area.
    EXPECT_EQ(g.m_rcOverlay, g.m_rcPlot);
    EXPECT_EQ(g.m_rcOverlayKeep, g.m_rcPlot);
    EXPECT_EQ(g.m_iKeepOffsetX, 0);
}

TEST_F(RegionTest, RecalcTerritoryUsesTheOwnersWidestLabel) {
    CGraphInfo left;
    left.m_AxisY.SetMinValue(-100);
    left.m_AxisY.SetMaxValue(100);
    left.m_AxisY.SetLabelArray();  // widest "-100.000": 8 bytes
    EXPECT_EQ(left.GetMaxLabelSize(), CSize(56, 13));

    // A lambda without captures cannot see the local region, so it goes through a static pointer.
    static CGraphInfo* owned = &left;
    graph::set_owner_label_size([](const CDrawGraph&) { return owned->GetMaxLabelSize(); });
    CGraphInfo g;
    EXPECT_EQ(g.GetWholeMaxLabelSize(), CSize(0, 0));  // no owner
    // Again just a non-null mark: the callback ignores its argument, so the container is not
    // touched.
    g.m_pOwner = reinterpret_cast<CDrawGraph*>(0x20);
    g.RecalcTerritory(1, 5, -5);  // row 0, column 1
    EXPECT_EQ(g.GetRgnNo(), 1);
    EXPECT_EQ(g.m_iOffsetX, 5);
    EXPECT_EQ(g.m_iOffsetY, -5);
    // The label width 56 plus 10 moves the left edge to 466, and half of the vertical allowance
    // sits on top: 13 + 8 = 21. The bottom leaves room for two label heights and 10 more: 300 - 26
    // - 10 = 264.
    EXPECT_EQ(g.m_rcPlot, CRect(400 + 56 + 10, 13 + 8, 800 - 30, 300 - 26 - 10));
    // The first layout gives the overlay the size of the plot area with its origin at zero: 770 -
    // 466 = 304 by 264 - 21 = 243.
    EXPECT_EQ(g.m_rcOverlay, CRect(0, 0, 304, 243));

    // A second layout in a larger window scales the overlay frame.
    host_.client = CRect(0, 0, 1600, 600);
    g.m_rcOverlay = CRect(10, 20, 110, 120);
    g.m_rcOverlayKeep = CRect(10, 20, 110, 120);
    // The plot area grows from 304 to 704 pixels in width and keeps its height of 243. The factors
    // are about 2.316 in x and 1 in y, so after truncation left goes from 10 to 23, the width from
    // 100 to 231, and the height stays 100.
    g.RecalcTerritory(1, 0, 0);
    EXPECT_EQ(g.m_rcPlot, CRect(800 + 66, 21, 1600 - 30, 264));
    const double ax = 704.0 / 304.0;
    EXPECT_EQ(g.m_rcOverlay.left, static_cast<int>(10 * ax));
    EXPECT_EQ(g.m_rcOverlay.Width(), static_cast<int>(100 * ax));
    EXPECT_EQ(g.m_rcOverlay.Height(), 100);
    EXPECT_EQ(g.m_rcOverlayKeep, CRect(10, 20, 110, 120));  // only with rescale-on-copy
}

TEST_F(RegionTest, CircleRegionsGetACentredSquare) {
    CGraphInfo g;
    g.m_iGraphType = graph::kGraphCircle;
    g.RecalcTerritory(2, 0, 0);  // row 1, column 0: 400 x 300 at (0, 300)
    // The side is 240 here, 4/5 of the region's shorter side of 300. Centring leaves (400 - 240) /
    // 2 = 80 at each side and 30 above and below, on top of the row's offset of 300.
    EXPECT_EQ(g.m_rcPlot, CRect(80, 330, 320, 570));
}

TEST_F(RegionTest, SmallRegionsAreNotLaidOut) {
    host_.client = CRect(0, 0, 120, 400);  // 60 x 200 regions
    CGraphInfo g;
    // A region 60 pixels wide is too small for a plot area, so the rectangle stays empty. The
    // offsets are stored all the same, so a caller cannot take them as a sign that a layout took
    // place.
    g.RecalcTerritory(0, 3, 4);
    EXPECT_TRUE(g.m_rcPlot.IsRectEmpty());
    EXPECT_EQ(g.m_iOffsetX, 3);
}

TEST_F(RegionTest, DrawnRegionsAndClicks) {
    CGraphInfo g;
    g.SetFirstRgnData(0);
    EXPECT_EQ(g.IsDraw(), 1);
    EXPECT_EQ(g.GetClickPoint(CPoint(100, 100)), 1);
    // The plot area starts at x = 10, so a click at x = 5 is in the region but in its margin and
    // does not count.
    EXPECT_EQ(g.GetClickPoint(CPoint(5, 100)), 0);
    // The 2 x 2 pattern has slots 0 to 3. Region 4 is not shown, and a click is refused although
    // the point still lies in the plot rectangle left from before.
    g.SetRgnNo(4);
    EXPECT_EQ(g.IsDraw(), 0);
    EXPECT_EQ(g.GetClickPoint(CPoint(100, 100)), 0);
}

TEST(RegionGeometry, ClipPointCutsSegmentsToThePlotArea) {
    CGraphInfo g;
    g.m_rcPlot = CRect(0, 0, 100, 100);
    struct Case {
        POINT a, b;
        int visible;
        POINT ca, cb;
    };
    // Points are cut at 0 and at 100 and keep their order, so a segment running right to left
    // still does so. The segment from (-100, 0) to (0, -100) has its ends beyond different edges
    // and still misses the area, which a test for one shared outer side would not catch. In the
    // last case the x difference is 4,000,000,000, more than a 32-bit int holds, so the cut needs
    // wider arithmetic.
    const std::vector<Case> cases = {
        {{10, 10}, {90, 90}, 1, {10, 10}, {90, 90}},
        {{-50, 50}, {50, 50}, 1, {0, 50}, {50, 50}},
        {{50, -10}, {50, 200}, 1, {50, 0}, {50, 100}},
        {{-10, -10}, {-5, 200}, 0, {}, {}},
        {{-100, 0}, {0, -100}, 0, {}, {}},
        {{-100, 50}, {200, 50}, 1, {0, 50}, {100, 50}},
        {{2000000000, 50}, {-2000000000, 50}, 1, {100, 50}, {0, 50}},
    };
    for (const auto& c : cases) {
        // ClipPoint rewrites its arguments, hence the copies.
        POINT a = c.a, b = c.b;
        ASSERT_EQ(g.ClipPoint(&a, &b), c.visible) << c.a.x << "," << c.a.y;
        // With a result of 0 the end points carry no meaning, so they are not compared.
        if (c.visible) {
            EXPECT_EQ(a.x, c.ca.x);
            EXPECT_EQ(a.y, c.ca.y);
            EXPECT_EQ(b.x, c.cb.x);
            EXPECT_EQ(b.y, c.cb.y);
        }
    }
}

TEST(RegionGeometry, TransCoordMapsDataToTheRectangleAndSurvivesZeroSpans) {
    CGraphInfo g;
    g.m_AxisX.SetMinValue(-1);
    g.m_AxisX.SetMaxValue(1);
    g.m_AxisY.SetMinValue(0);
    g.m_AxisY.SetMaxValue(10);
    const CRect r(100, 50, 300, 250);
    // x = 0 is the middle of -1..1, pixel 100 + 100 = 200. Pixel rows grow downwards while y grows
    // upwards: 5 of 10 lies at 150, and the maximum 10 at the top, 50.
    EXPECT_EQ(g.TransCoord({0.0, 5.0}, r), CPoint(200, 150));
    EXPECT_EQ(g.TransCoord({1.0, 10.0}, r), CPoint(300, 50));
    // Minimum and maximum are now equal. Instead of dividing by the zero span, x falls on the left
    // edge, 100, while y still maps as before, with 0 at the bottom, 250.
    g.m_AxisX.SetMaxValue(-1);
    EXPECT_EQ(g.TransCoord({0.5, 0.0}, r), CPoint(100, 250));
}

TEST(RegionGeometry, IntegerConversionsClampAndArraysMayBeEmpty) {
    // Fractions are dropped towards zero. Values beyond int are clamped and NaN becomes 0, because
    // C++ leaves a plain cast of such values undefined.
    EXPECT_EQ(Region::CastDoubelToInt(-3.9), -3);
    EXPECT_EQ(Region::CastDoubelToInt(-1e300), std::numeric_limits<int>::min());
    EXPECT_EQ(Region::CastDoubelToInt(1e300), std::numeric_limits<int>::max());
    EXPECT_EQ(Region::CastDoubelToInt(std::numeric_limits<double>::quiet_NaN()), 0);

    const double a[] = {3.0, 9.0, -2.0, 9.0, -2.0};
    int index = -1;
    EXPECT_EQ(Region::GetArrayMax(a, 5, &index), 9.0);
    // Of equal values the first wins: 9.0 stands at 1 and 3, -2.0 at 2 and 4.
    EXPECT_EQ(index, 1);
    EXPECT_EQ(Region::GetArrayMin(a, 5, &index), -2.0);
    EXPECT_EQ(index, 2);
    // The index argument may be left out.
    EXPECT_EQ(Region::GetArrayMax(a, 1), 3.0);
    // A count of 0 gives 0.0, and then even a null array is allowed. A caller must check the count
    // itself, as 0.0 can also be a real extreme.
    EXPECT_EQ(Region::GetArrayMax(nullptr, 0, &index), 0.0);
    EXPECT_EQ(Region::GetArrayMin(a, 0, &index), 0.0);
}

TEST(RegionOverlay, CalcTLRangeTurnsTheDragIntoAnOffset) {
    Region g;
    g.m_rcPlot = CRect(0, 0, 200, 100);
    g.m_rcPlotPrev = CRect(0, 0, 100, 100);
    g.m_rcOverlay = CRect(0, 0, 400, 200);
    g.m_iDragX = 10;
    g.m_iDragY = 20;
    g.m_bOverlayReset = 0;
    g.m_iOffsetX = 1;
    g.CalcTLRange();
    // The drag is scaled from pixels to the overlay's size: 400 * 100 * 10 / 40000 = 10, so the
    // offset goes from 1 to -9. x subtracts its share while y adds: 200 * 20 * 100 / 10000 = 40.
    EXPECT_EQ(g.m_iOffsetX, 1 - 400 * 100 * 10 / (200 * 200));
    EXPECT_EQ(g.m_iOffsetY, 200 * 20 * 100 / (100 * 100));
    // The drag is used up once it is in the offset, so a repeated call does not add it again.
    EXPECT_EQ(g.m_iDragX, 0);
    // The two factors give the same 10 pixels as above: 10 * 2.0 * 0.5.
    EXPECT_DOUBLE_EQ(g.m_dOverlayFx, 2.0);
    EXPECT_DOUBLE_EQ(g.m_dOverlayGx, 0.5);

    Region empty;  // nothing laid out yet: no division by zero
    empty.m_iDragX = 5;
    empty.CalcTLRange();
    // The drag of 5 does not reach the offset while there is no plot area, and the factor stays at
    // its neutral 1.0.
    EXPECT_EQ(empty.m_iOffsetX, 0);
    EXPECT_DOUBLE_EQ(empty.m_dOverlayFx, 1.0);
}

TEST(RegionCopy, CopyTakesWhatTheRulesSay) {
    // Sets each field to something other than its default, so that a field the copy forgets shows
    // up. A field added to the region's copy needs a line here and one among the checks below.
    CGraphInfo s;
    s.m_iGraphType = graph::kGraphLog;
    s.m_iGraphKind = graph::kKindGain;
    s.m_Title.SetText("title");
    s.m_bDisableFftFrq = 0;
    s.m_bAutoScale = 0;
    s.m_AxisX.SetMaxValue(2000);
    s.m_AxisY.SetMinValue(-50);
    s.m_SubLabel.SetText("sub");
    s.m_GraphData.MakePlotData(2);
    s.m_iRgnNo = 3;
    s.MakeCircleMem(3);
    s.m_stCircleMem.pstMidLine[4] = tagLINEDT{1, 2, 3, 4};
    s.m_crGrid = 0x112233;
    s.m_rcPlot = CRect(1, 2, 3, 4);
    s.m_rcPlotPrev = CRect(5, 6, 7, 8);
    s.m_iDragX = 9;
    s.m_dOverlayFx = 3.0;
    s.m_iOffsetX = 11;
    s.m_iKeepOffsetY = 12;
    s.m_stCircleData.m_dRefRadius = 50.0;
    s.m_stCircleData.m_MeasuredRadius.Add(49.9);
    s.m_stCircleKeep.m_dFeed = 1000.0;
    s.m_stMag.m_iSearchPlot = 1;
    s.m_stMagKeep.m_iSearchPoint = 7;
    s.m_OverlayLabels.Add(CLabel());
    s.m_SavedOverlayLines.Add(CLinePoint(1, 2, 3, 4));
    s.m_bOverlayReset = 0;
    s.m_bOverlaySaved = 0;
    s.m_bOverlayRefit = 1;
    s.m_rcOverlay = CRect(0, 0, 9, 9);
    s.m_bFftFlag = 1;
    s.m_iFftCycle = 4;
    s.m_iKeepZoom = 5;
    s.m_iKeepPanX = 6;
    s.m_CameraPos = tagDPOINT3{1, 2, 3};  // not 3-D: not copied

    CGraphInfo t;
    // Assigned to an existing object on purpose: written as an initialisation it would run the
    // copy constructor, which is checked at the end.
    t = s;
    EXPECT_EQ(t.m_iGraphType, graph::kGraphLog);
    EXPECT_EQ(t.m_iGraphKind, graph::kKindGain);
    EXPECT_EQ(t.m_Title.GetText(), "title");
    EXPECT_EQ(t.m_bDisableFftFrq, 0);
    EXPECT_EQ(t.m_bAutoScale, 0);
    EXPECT_EQ(t.m_AxisX.GetMaxValue(), 2000.0);
    EXPECT_EQ(t.m_AxisY.GetMinValue(), -50.0);
    EXPECT_EQ(t.m_AxisY.GetDim(), AxisStyle::Y);
    EXPECT_EQ(t.m_SubLabel.GetText(), "sub");
    EXPECT_EQ(t.m_GraphData.GetPlotCount(), 2);
    EXPECT_EQ(t.GetRgnNo(), 3);
    ASSERT_EQ(t.m_stCircleMem.MidNum, 5);
    // The circle lines are a deep copy. With a shared pointer both regions would use one array,
    // and a change or release through one would hit the other.
    EXPECT_NE(t.m_stCircleMem.pstMidLine, s.m_stCircleMem.pstMidLine);
    EXPECT_EQ(t.m_stCircleMem.pstMidLine[4].y2, 4.0);
    EXPECT_EQ(t.m_crGrid, 0x112233u);
    EXPECT_EQ(t.m_rcPlot, CRect(1, 2, 3, 4));
    EXPECT_EQ(t.m_rcPlotPrev, CRect(5, 6, 7, 8));
    EXPECT_EQ(t.m_iDragX, 9);
    EXPECT_DOUBLE_EQ(t.m_dOverlayFx, 1.0);  // overlay factors are not copied
    EXPECT_EQ(t.m_iOffsetX, 11);
    EXPECT_EQ(t.m_iKeepOffsetY, 12);
    EXPECT_EQ(t.m_stCircleData.m_dRefRadius, 50.0);
    ASSERT_EQ(t.m_stCircleData.m_MeasuredRadius.GetSize(), 1);
    EXPECT_EQ(t.m_stCircleKeep.m_dFeed, 1000.0);
    EXPECT_EQ(t.m_stMag.m_iSearchPlot, 1);
    EXPECT_EQ(t.m_stMagKeep.m_iSearchPoint, 7);
    EXPECT_EQ(t.m_OverlayLabels.GetSize(), 1);
    EXPECT_EQ(t.m_SavedOverlayLines.GetSize(), 1);
    EXPECT_EQ(t.m_bOverlayReset, 0);
    EXPECT_EQ(t.m_bOverlaySaved, 0);
    EXPECT_EQ(t.m_bOverlayRefit, 1);
    EXPECT_EQ(t.m_rcOverlay, CRect(0, 0, 9, 9));
    EXPECT_EQ(t.m_bFftFlag, 1);
    EXPECT_EQ(t.m_iFftCycle, 4);
    EXPECT_EQ(t.m_iKeepZoom, 5);  // the kept 3-D view goes with the graph
    EXPECT_EQ(t.m_iKeepPanX, 6);
    // The target keeps its default camera, since camera data travels with 3-D graphs alone, unlike
    // the kept zoom and pan above.
    EXPECT_EQ(t.m_CameraPos.x, 0.0);

    const CGraphInfo c(s);
    EXPECT_EQ(c.m_Title.GetText(), "title");
    EXPECT_EQ(c.m_stCircleMem.MidNum, 5);
}

TEST(RegionCopy, ThreeDRegionsCarryCameraZoomAndPan) {
    CGraphInfo s;
    s.m_iGraphType = graph::kGraph3D;
    s.m_AxisZ.SetMaxValue(4);
    s.m_AxisX.SetMaxValue(2);
    s.m_AxisY.SetMaxValue(2);
    s.m_CameraPos = tagDPOINT3{2, 2, 2};
    s.m_CameraKeep = tagDPOINT3{7, 7, 7};
    s.m_iPanX = 15;
    // The last zoom and the current zoom both being 1 is the state in which a copy drops the pan,
    // so the 15 set above arrives as 0.
    s.m_iLastZoom = 1;
    s.m_stMag.m_i3DZoom = 1;

    CGraphInfo t;
    t = s;
    EXPECT_EQ(t.m_AxisZ.GetMaxValue(), 4.0);
    EXPECT_EQ(t.m_CameraPos.x, 2.0);
    EXPECT_EQ(t.m_CameraKeep.z, 7.0);
    EXPECT_EQ(t.m_iPanX, 0);  // zoom 1 and 1: the pan resets
    // Box, azimuth and grid were not set on the source; they follow from its axes and camera. The
    // box ends at the X maximum of 2, and looking from (2, 2) back to the origin gives atan2(-2,
    // -2) = -135 degrees.
    EXPECT_EQ(t.m_st3DBox[0].end.x, 2.0);
    EXPECT_DOUBLE_EQ(t.m_dAzimuth, -135.0);
    EXPECT_EQ(t.m_AxisZ.GetGridArraySize(), 9);

    // With a zoom of 3 the pan survives the copy, and the zoom in use is noted as the last zoom.
    s.m_stMag.m_i3DZoom = 3;
    t = s;
    EXPECT_EQ(t.m_iPanX, 15);
    EXPECT_EQ(t.m_iLastZoom, 3);

    // The initial view the host kept survives a copy, so a restore after the
    // graph's round trip through the plug-in has a zoom to go back to.
    s.m_iKeepZoom = 2;
    s.m_iKeepPanY = -4;
    const CGraphInfo back(s);
    EXPECT_EQ(back.m_iKeepZoom, 2);
    EXPECT_EQ(back.m_iKeepPanY, -4);
}

TEST(RegionCopy, SetGraphDataFromAnEmptySourceKeepsThePlots) {
    CGraphInfo g;
    g.m_GraphData.MakePlotData(2);
    // Empty graph data means nothing to replace, so both plots stay.
    g.SetGraphData(CGraphData());
    EXPECT_EQ(g.m_GraphData.GetPlotCount(), 2);
}

TEST(RegionModel, SmallOperations) {
    CGraphInfo g;
    // 0 and 256 are refused with result 0 and leave the field at its initial -1; 255 is the
    // largest value taken. The caller learns of a refusal from the result alone.
    EXPECT_EQ(g.SetFftCycle(0), 0);
    EXPECT_EQ(g.SetFftCycle(256), 0);
    EXPECT_EQ(g.m_iFftCycle, -1);
    EXPECT_EQ(g.SetFftCycle(255), 1);
    EXPECT_EQ(g.m_iFftCycle, 255);

    // A count of 0 fails and allocates nothing, so the pointer must stay null.
    EXPECT_EQ(g.MakeCircleMem(0), 0);
    EXPECT_EQ(g.m_stCircleMem.pstMidLine, nullptr);
    EXPECT_EQ(g.MakeCircleMem(3), 1);
    EXPECT_EQ(g.m_stCircleMem.MidNum, 5);

    // 12 points at 96 dots per inch are 12 * 96 / 72 = 16 pixels; the minus sign asks the font
    // mapper for character height rather than cell height.
    EXPECT_EQ(g.m_Title.GetLogFontHeight(), -16);  // 12 points
    EXPECT_EQ(g.m_stMag.m_iSearchPlot, -1);
    EXPECT_EQ(g.m_stMag.m_i3DZoom, 1);

    g.m_GraphData.MakePlotData(2);
    // Plot 0 gets two 2-D points and plot 1 one 3-D point, so the two size queries below have
    // different answers, 2 and 1.
    const double x[] = {-1.0, 4.0}, y[] = {2.0, 3.0};
    g.m_GraphData.SetDPointArray(0, x, y, 2);
    g.m_GraphData.AddD3PointArray(1, tagDPOINT3{1, 1, 1});
    g.m_iGraphType = graph::kGraphLog;
    // Turns the region back into a standard graph and takes the axis ranges from the plot data:
    // the smallest x is -1 and the largest y is 3.
    g.MakeDefaultData();
    EXPECT_EQ(g.m_iGraphType, graph::kGraphStandard);
    EXPECT_EQ(g.m_AxisX.GetMinValue(), -1.0);
    EXPECT_EQ(g.m_AxisY.GetMaxValue(), 3.0);
    EXPECT_EQ(g.GetDPointArrayGetMaxSize(), 2);
    EXPECT_EQ(g.GetD3PointArrayGetMaxSize(), 1);
}

TEST(RegionModel, LabelGenerationByTypeChecksExponents) {
    CGraphInfo g;
    g.m_AxisX.SetMinValue(1);
    g.m_AxisX.SetMaxValue(1000);
    g.m_AxisY.SetMaxValue(10);
    g.m_AxisY.SetExponent(1);
    // The type has to be set before the labels are made, because SetLabelArray chooses the label
    // scheme by it.
    g.m_iGraphType = graph::kGraphLog;
    g.SetLabelArray();
    // On the logarithmic axis from 1 to 1000 each label is a decade, so index 3 is 10^3.
    EXPECT_EQ(g.m_AxisX.GetLabelArrayAt(3).GetText(), "1000");
    // The Y axis stays linear, and its exponent flag switches the text of the upper end, 10, to
    // scientific notation.
    EXPECT_EQ(g.m_AxisY.GetLabelArrayAt(5).GetText(), "1.00e+01");
    g.SetLabelArraySig();
    // The Sig variant replaces the earlier labels rather than adding to them, and leaves two on
    // the Y axis.
    EXPECT_EQ(g.m_AxisY.GetLabelArraySize(), 2);
}
