// host/shell/tests/graph_view_test.cpp
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <deque>
#include <vector>

#include "graph/graph_info.h"
#include "host/model/common_data.h"
#include "host/model/host_hooks.h"
#include "host/model/pixel_point.h"
#include "host/model/two_point_cursor.h"
#include "host/shell/graph_view.h"
#include "shell_fixture.h"

namespace {

// A document whose plug-in holds one time graph, with the calls the cursor
// drawer makes on the text view.
class CursorHooks : public model::HostHooks {
public:
    // The cursor code asks this before it does anything with the plug-in's graph.
    bool HasDocument() override { return true; }
    DWORD GetToolMode() override { return toolMode; }
    // Mode bits are added and removed separately, so several tools' bits can stand side by side.
    void SetToolMode(DWORD bit) override { toolMode |= bit; }
    void ClearToolMode(DWORD mask) override { toolMode &= ~mask; }
    // Only index 0 has a graph; other indexes answer null, as for a plug-in with a single graph.
    CGraphInfo* GetPluginGraph(int n) override { return n == 0 ? &graph : nullptr; }
    bool PluginHasPlotData() override { return true; }
    // Only the cursor mode is recorded, which is enough to tell updates during a drag from the
    // closing one.
    void UpdateTextViewData(int, int cursorMode, int, int) override { textUpdates.push_back(cursorMode); }

    DWORD toolMode = 0;
    CGraphInfo graph;
    std::vector<int> textUpdates;
};

// A release is sent with no button held, because Qt's held buttons describe the state after the
// event.
void mouse(QWidget* view, QEvent::Type type, QPoint at) {
    QMouseEvent event(type, QPointF(at), view->mapToGlobal(QPointF(at)), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view, &event);
}

// The stop at the midpoint gives the view two moves, so following the mouse is exercised as well
// as the final position.
void drag(QWidget* view, QPoint from, QPoint to) {
    mouse(view, QEvent::MouseButtonPress, from);
    mouse(view, QEvent::MouseMove, (from + to) / 2);
    mouse(view, QEvent::MouseMove, to);
    mouse(view, QEvent::MouseButtonRelease, to);
}

// One wave with a sample on every pixel from 100 to 580 of a plot that
// spans 100 .. 600; the cursors' handles sit above the plot's top (50).
class GraphViewCursors : public ::testing::Test {
protected:
    // Builds the plot, the hooks and then the pixel cache, and resets the drawer last so that it
    // starts from this data.
    void SetUp() override {
        hooks.graph.m_GraphData.MakePlotData(1);
        CPlot& plot = hooks.graph.m_GraphData.GetAt(0);
        plot.SetDPointArraySize(501);
        // Sample i sits at x = i * 0.01 with y = i, so a sample's index can be read from its
        // value.
        for (int i = 0; i <= 500; ++i) plot.m_DPointAry[i] = tagDPOINT{i * 0.01, static_cast<double>(i)};
        hooks.graph.m_rcPlot = CRect(100, 50, 600, 300);
        model::set_host_hooks(&hooks);
        CPixelPointGraphDataMng& cache = data().GetPixelDataMngRef();
        cache.Initialize(0, 0);
        cache.SetDrawRectInfo(0, 100.0, 1.0, POINT{100, 50});
        // Pixel 100 + i stands for sample i. The cache ends at 480, so the last reachable pixel is
        // 580 although the plot runs on to 600.
        for (int i = 0; i <= 480; ++i) cache.Add(0, 0, POINT{100 + i, 0}, i);
        data().ChangeGraphMode(1);
        drawer().Reset();
        view.resize(700, 400);
    }
    // The common data outlives the fixture, so its mode and cached points are put back. The hooks
    // are unset last, before the member they point to is destroyed.
    void TearDown() override {
        drawer().Reset();
        data().ChangeGraphMode(0);
        data().GetPixelDataMngRef().RemoveAllAt(0);
        model::set_host_hooks(nullptr);
    }
    static CKVTCommonData& data() { return CKVTCommonData::GetInstatnce(); }
    static C2PointCursorDrawer& drawer() { return data().Get2PointCursorDrawer(); }

    // Declared before the view: members are built in order, and a widget needs the application
    // first.
    QApplication& qt = shell_test::app();
    CursorHooks hooks;
    CGraphView view;
};

TEST_F(GraphViewCursors, DraggingAHandleMovesThatCursorAndEndsOnRelease) {
    drawer().ShowCursor(model::kToolCursorShown);
    hooks.textUpdates.clear();
    // The cursors start 50 pixels inside the two ends of the plot, at 100 + 50 and 600 - 50.
    ASSERT_EQ(drawer().GetCursorA().m_iPixelX, 150);
    ASSERT_EQ(drawer().GetCursorB().m_iPixelX, 550);

    drag(&view, QPoint(150, 40), QPoint(300, 40));
    EXPECT_EQ(drawer().GetCursorA().m_iPixelX, 300);
    // Pixel 300 less the plot's left edge of 100 gives sample 200.
    EXPECT_EQ(drawer().GetCursorA().m_iSampleIndex, 200);
    EXPECT_EQ(drawer().GetCursorB().m_iPixelX, 550);
    // The text view follows while dragging (2) and once more at the end (3).
    ASSERT_FALSE(hooks.textUpdates.empty());
    EXPECT_EQ(hooks.textUpdates.front(), 2);
    EXPECT_EQ(hooks.textUpdates.back(), 3);

    // Cursor B, past the data's end: it stops at the last sample.
    drag(&view, QPoint(550, 40), QPoint(690, 40));
    EXPECT_EQ(drawer().GetCursorB().m_iPixelX, 580);
    EXPECT_EQ(drawer().GetCursorA().m_iPixelX, 300);
}

// B moves 50 pixels left, from 550 to 500, so A follows by the same distance from 150 to 100, the
// first sample.
TEST_F(GraphViewCursors, LinkedCursorsMoveTogether) {
    drawer().ShowCursor(model::kToolCursorLinked);
    drag(&view, QPoint(550, 40), QPoint(500, 40));
    EXPECT_EQ(drawer().GetCursorB().m_iPixelX, 500);
    EXPECT_EQ(drawer().GetCursorA().m_iPixelX, 100);
}

TEST_F(GraphViewCursors, PressesAwayFromTheHandlesOrWithTheCursorsHiddenMoveNothing) {
    drawer().ShowCursor(model::kToolCursorShown);
    // Emptied after the cursors are shown, so that whatever arrives afterwards comes from the
    // drags.
    hooks.textUpdates.clear();
    drag(&view, QPoint(350, 40), QPoint(200, 40));  // between the handles
    drag(&view, QPoint(150, 200), QPoint(250, 200));  // on A's line inside the plot
    EXPECT_EQ(drawer().GetCursorA().m_iPixelX, 150);
    EXPECT_EQ(drawer().GetCursorB().m_iPixelX, 550);
    EXPECT_TRUE(hooks.textUpdates.empty());

    // The bits are cleared directly, without the drawer, so the drawer still holds its old cursor
    // positions when the press comes.
    hooks.toolMode = 0;  // hidden: the old handles no longer answer
    drag(&view, QPoint(150, 40), QPoint(300, 40));
    EXPECT_EQ(drawer().GetCursorA().m_iPixelX, 150);
    EXPECT_TRUE(hooks.textUpdates.empty());
}

}  // namespace
