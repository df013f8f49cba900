// host/model/tests/cursor_test.cpp
#include <gtest/gtest.h>

#include <vector>

#include "fake_hooks.h"
#include "host/model/common_data.h"
#include "host/model/pixel_point.h"
#include "host/model/two_point_cursor.h"
#include "platform/gdi.h"

namespace {

using model::testing::FakeHooks;
using model::testing::make_graph;
using model::testing::ScopedHooks;

// Tests the pixel cache on its own and the two-cursor drawer on top of it. The cache tests build
// small caches with cache_with, which puts entries of plot 0 at the given x pixels and numbers
// their samples 0, 10, 20 and so on. The Cursor fixture instead fills the cache inside the
// CKVTCommonData singleton and puts matching graphs into fake hooks, so the drawer has a plot, a
// plot area and a tool mode to work with. That singleton outlives a test, so the fixture clears it
// again afterwards.
CPixelPointGraphDataMng cache_with(const std::vector<int>& xs) {
    CPixelPointGraphDataMng cache;
    cache.Initialize(0, 0);
    for (std::size_t i = 0; i < xs.size(); ++i) {
        cache.Add(0, 0, POINT{xs[i], 0}, static_cast<int>(i) * 10);
    }
    return cache;
}

struct SearchCase {
    int x;
    int found;
};

class NearestEntry : public ::testing::TestWithParam<SearchCase> {};

TEST_P(NearestEntry, TiesGoLeft) {
    const CPixelPointGraphDataMng cache = cache_with({10, 12, 20});
    _stPixelPoint entry{};
    ASSERT_TRUE(cache.SearchPixelPointData(0, 0, POINT{GetParam().x, 0}, entry));
    EXPECT_EQ(entry.m_iX, GetParam().found);
}

// 16 lies 4 pixels from both 12 and 20, and 11 lies 1 from both 10 and 12, so these two are the
// ties. 5 and 25 lie outside the entries and give the nearest end.
INSTANTIATE_TEST_SUITE_P(Table, NearestEntry,
                         ::testing::Values(SearchCase{15, 12}, SearchCase{16, 12}, SearchCase{17, 20},
                                           SearchCase{11, 10}, SearchCase{5, 10}, SearchCase{25, 20},
                                           SearchCase{12, 12}));

TEST(PixelCache, BadIndexesAndEmptyPlots) {
    CPixelPointGraphDataMng cache;
    _stPixelPoint entry{};
    EXPECT_FALSE(cache.SearchPixelPointData(0, 0, POINT{1, 1}, entry));
    EXPECT_EQ(cache.Add(3, 0, POINT{1, 1}, 0), 0);
    int x = 5;
    // 2 means the plot has no entries; the next test gets 0 at the left edge and 1 at the right.
    EXPECT_EQ(cache.GetGraphEdgeInfo(0, 0, x), 2);
    EXPECT_EQ(cache.GetPlotNumAwayPixel(0, 0, x, 1), -1);
    int plots = -1;
    // A bad graph index leaves the output argument as it was, hence the -1 set beforehand.
    cache.GetPlotNum(4, plots);
    EXPECT_EQ(plots, -1);
    EXPECT_THROW(cache.GetEntry(0, 0, 0), CInvalidArgException);
}

TEST(PixelCache, EdgesAndDistances) {
    CPixelPointGraphDataMng cache = cache_with({0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
    int x = 8;
    // Three entries right of 8 would be 11, past the last entry 9, so the partner stops at 9 and x
    // is pushed back to 9 - 3 = 6.
    EXPECT_EQ(cache.GetPlotNumAwayPixel(0, 0, x, 3), 9);
    EXPECT_EQ(x, 6);
    x = 2;
    // The same to the left: 2 - 4 falls before entry 0, so x moves up to 4.
    EXPECT_EQ(cache.GetPlotNumAwayPixel(0, 0, x, -4), 0);
    EXPECT_EQ(x, 4);
    x = 3;
    EXPECT_EQ(cache.GetPlotNumAwayPixel(0, 0, x, 2), 5);
    EXPECT_EQ(x, 3);
    x = -4;
    EXPECT_EQ(cache.GetGraphEdgeInfo(0, 0, x), 0);
    EXPECT_EQ(x, 0);
    x = 12;
    EXPECT_EQ(cache.GetGraphEdgeInfo(0, 0, x), 1);
    EXPECT_EQ(x, 9);
    // Finalize overwrites the sample index of the last entry, which held 90.
    cache.Finalize(0, 0, 99);
    EXPECT_EQ(cache.GetEntry(0, 0, 9).m_iSampleIndex, 99);
}

// A plug-in graph 0 with one wave whose samples lie one per pixel from 100
// to 600, and the cache as Graph would fill it.
class Cursor : public ::testing::Test {
protected:
    void SetUp() override {
        std::vector<tagDPOINT> points;
        for (int i = 0; i <= 500; ++i) {
            points.push_back(tagDPOINT{i * 0.01, static_cast<double>(i)});
        }
        CGraphInfo graph = make_graph({points});
        // The area is 500 pixels wide for samples 0 to 500, so sample i lies at pixel 100 + i.
        graph.m_rcPlot = CRect(100, 50, 600, 300);
        graph.m_AxisX.SetMinValue(0.0);
        hooks.pluginGraphs.push_back(graph);
        hooks.docGraphs.push_back(graph);
        CPixelPointGraphDataMng& cache = data().GetPixelDataMngRef();
        cache.Initialize(0, 0);
        cache.SetDrawRectInfo(0, 100.0, 1.0, POINT{100, 50});
        for (int i = 0; i <= 480; ++i) {  // the data ends left of the plot area's edge
            cache.Add(0, 0, POINT{100 + i, 0}, i);
        }
        data().ChangeGraphMode(1);
        // The drawer is shared between tests and could still hold the cursors of an earlier one.
        drawer().Reset();
    }
    void TearDown() override {
        drawer().Reset();
        data().ChangeGraphMode(0);
        data().GetPixelDataMngRef().RemoveAllAt(0);
    }
    static CKVTCommonData& data() { return CKVTCommonData::GetInstatnce(); }
    static C2PointCursorDrawer& drawer() { return data().Get2PointCursorDrawer(); }
    FakeHooks hooks;
    // Declared after hooks, so it is destroyed first and the defaults are back before the fake
    // hooks go away.
    ScopedHooks scope{hooks};
};

TEST_F(Cursor, ShowPutsTheCursorsAtATenthFromEachEdge) {
    drawer().OnCursorShow();
    EXPECT_EQ(hooks.toolMode, 128u);
    // 500 * 0.1 + 100 = 150 and 500 * 0.9 + 100 = 550.
    EXPECT_EQ(drawer().GetCursorA().m_iPixelX, 150);
    EXPECT_EQ(drawer().GetCursorB().m_iPixelX, 550);
    EXPECT_EQ(drawer().GetCursorA().m_iSampleIndex, 50);
    EXPECT_DOUBLE_EQ(drawer().GetCursorB().m_dpSample.x, 4.5);
    // The handle of A covers x 143 to 156 and y 30 to 49, directly above the plot area's top at
    // 50.
    EXPECT_EQ(drawer().HitTest(POINT{150, 40}), 1);
    EXPECT_EQ(drawer().HitTest(POINT{550, 31}), 2);
    EXPECT_EQ(drawer().HitTest(POINT{350, 40}), 0);
    drawer().OnCursorLink();
    EXPECT_EQ(hooks.toolMode, 256u);
}

TEST_F(Cursor, DragStopsAtTheLastEntryInsideThePlotArea) {
    drawer().ShowCursor(128);
    // 900 is held at the last entry, 100 + 480 = 580, not at the area's right edge of 600.
    drawer().DragCursor(1, 900);
    EXPECT_EQ(drawer().GetCursorA().m_iPixelX, 580);
    EXPECT_EQ(drawer().GetCursorA().m_iSampleIndex, 480);
    EXPECT_EQ(drawer().GetCursorB().m_iPixelX, 550);
}

TEST_F(Cursor, LinkedCursorsKeepTheirDistance) {
    drawer().ShowCursor(256);
    // 400 entries apart: B would leave the data, so A is pushed back.
    drawer().DragCursor(1, 200);
    EXPECT_EQ(drawer().GetCursorB().m_iPixelX, 580);
    EXPECT_EQ(drawer().GetCursorA().m_iPixelX, 180);
    // B at pixel 300 is entry 200, and 400 entries to its left there is nothing. A stops at entry
    // 0 and B is pushed out to entry 400, pixel 500.
    drawer().DragCursor(2, 300);
    EXPECT_EQ(drawer().GetCursorA().m_iPixelX, 100);
    EXPECT_EQ(drawer().GetCursorB().m_iPixelX, 500);
    drawer().DragCursor(1, 120);
    EXPECT_EQ(drawer().GetCursorB().m_iPixelX, 520);
    int a = 0;
    int b = 0;
    ASSERT_TRUE(drawer().GetCursorDataIndex(0, a, b));
    EXPECT_EQ(b - a, 400);
}

TEST_F(Cursor, BetweenCursorsNeedsTwoSamples) {
    drawer().ShowCursor(128);
    drawer().ShowBetweenCursors();
    CQVAxisXSetInfo axis;
    data().GetAxisXSetInfo(axis);
    EXPECT_DOUBLE_EQ(axis.m_dMinVal, 0.5);
    EXPECT_DOUBLE_EQ(axis.m_dMaxVal, 4.5);
    EXPECT_DOUBLE_EQ(hooks.pluginGraphs[0].m_AxisX.GetMaxValue(), 4.5);

    data().SetAxisXSetInfo(CQVAxisXSetInfo());
    // B now stands on the sample of A, so the call below must leave the default axis alone.
    drawer().DragCursor(2, 150);
    drawer().ShowBetweenCursors();
    data().GetAxisXSetInfo(axis);
    EXPECT_DOUBLE_EQ(axis.m_dMaxVal, 0.0);
}

TEST_F(Cursor, HideClearsTheToolModeAndResets) {
    drawer().ShowCursor(128);
    drawer().HideCursor();
    EXPECT_EQ(hooks.toolMode, 0u);
    EXPECT_EQ(drawer().GetCursorA().m_iPixelX, 0);
    drawer().ShowCursor(128);
    // Without a document the drawer finds no graph, and hiding returns before it touches the tool
    // mode.
    hooks.document = false;
    drawer().HideCursor();
    EXPECT_EQ(hooks.toolMode, 128u);
}

TEST_F(Cursor, DrawsLineHandleRailAndLabels) {
    drawer().ShowCursor(256);
    CRecordingDC dc;
    hooks.printing = true;  // straight into the given device
    drawer().Redraw2PCursor(&dc);
    EXPECT_FALSE(dc.calls().empty());
    EXPECT_EQ(drawer().GetCursorA().m_iPixelX, 150);
}

}  // namespace
