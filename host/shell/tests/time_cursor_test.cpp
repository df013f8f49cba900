// The two-point cursor as the user meets it: a time-series measurement handed
// to the real host, the cursors switched on from the menu and dragged with the
// mouse; what the graph view and the text view show, read from their pixels.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <cmath>

#include "graph/draw_graph.h"
#include "graph/graph_data.h"
#include "graph/graph_info.h"
#include "host/model/axis_no_info.h"
#include "host/model/common_data.h"
#include "host/model/draw_setting_mng.h"
#include "host/model/host_hooks.h"
#include "host/model/sampling_data_item.h"
#include "host/model/sampling_time_data.h"
#include "host/model/two_point_cursor.h"
#include "host/shell/graph_view.h"
#include "host/shell/kvt_app.h"
#include "host/shell/main_frame.h"
#include "host/shell/text_view.h"
#include "shell_fixture.h"

namespace {

constexpr int kSamples = 2000;
constexpr UINT kCursorShow = 35133;
constexpr UINT kCursorLink = 35134;

void mouse(QWidget* view, QEvent::Type type, QPoint at) {
    QMouseEvent event(type, QPointF(at), view->mapToGlobal(QPointF(at)), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view, &event);
}

// Cursor A is red, B blue; where they cross the grid or a wave the view's AND
// of the line bitmap darkens them, so "red" allows a darker red.
bool is_colour(QRgb p, bool red) {
    const int major = red ? qRed(p) : qBlue(p);
    const int minor1 = red ? qBlue(p) : qRed(p);
    return major >= 0xC0 && minor1 < 0x40 && qGreen(p) < 0x40;
}

// Rows of the plot area in which column x shows the cursor's colour.
int coloured_rows(const QImage& shown, int x, const CRect& plot, bool red) {
    int rows = 0;
    for (int y = plot.top + 1; y < plot.bottom; ++y) rows += is_colour(shown.pixel(x, y), red) ? 1 : 0;
    return rows;
}

int dark_pixels(const QImage& shown, int y, int from, int to) {
    int dark = 0;
    for (int x = from; x < to; ++x) dark += qGray(shown.pixel(x, y)) < 64 ? 1 : 0;
    return dark;
}

// The host after a time-series measurement of one wave, as the measurement
// plug-in hands it over: the draw settings of its wave list, the sampling
// time, the time mode, graph 0 with 32 plots in the document and in the
// kept plug-in's container, the measurement's settling and the drawing.
class TimeCursor : public ::testing::Test {
protected:
    void SetUp() override {
        shell_test::app();
        program.add_plugin("GraphsOnly.pin", "pin/GraphsOnly.pin");
        program.add_file("KVT.ini", "[FileVersion]\r\nVersionNo=100\r\n");
        ASSERT_TRUE(app.InitInstance());
        frame().resize(1200, 800);
        frame().show();
        QApplication::processEvents();
        frame().OnCommand(32772);
        ASSERT_TRUE(app.GetPlugin().IsPluginLoaded());
        HandOverTimeSeries();
        QApplication::processEvents();
    }
    void TearDown() override {
        common().Get2PointCursorDrawer().Reset();
        app.ExitInstance();
        CQVDrawSettingMng::GetInstance().ClearData();
        common().ChangeGraphMode(0);
    }

    void HandOverTimeSeries() {
        CSamplingDataItem wave;
        ASSERT_TRUE(wave.Create(0, 0, CAxisNoInfo(1, 5, "X"), 32));
        CSamplingDataList waves;
        waves.Add(wave);
        CQVDrawSettingMng& settings = CQVDrawSettingMng::GetInstance();
        settings.ClearData();
        settings.Initialize(waves);
        common().InitAxisSettingData();
        common().SetAutoScale(1);
        CQVSamplingTimeData timing;
        timing.SetSamplingTimeValue(kSamples, 1, -1);
        common().SetSamplTimeData(timing);
        ASSERT_TRUE(common().ChangeGraphMode(1));

        CGraphInfo region;
        CGraphData plots;
        plots.MakePlotData(32);
        std::vector<double> x(kSamples);
        std::vector<double> y(kSamples);
        for (int i = 0; i < kSamples; ++i) {
            x[static_cast<size_t>(i)] = i * 0.001;
            y[static_cast<size_t>(i)] = 100.0 * std::sin(i * 0.01);
        }
        plots.SetDPointArray(0, x.data(), y.data(), kSamples);
        region.SetGraphData(plots);
        CDrawGraph& graphs = *app.GetPlugin().GetDrawGraphPtr();
        graphs.ClearGraph();
        graphs.SetViewPattern(1, 1);
        graphs.AddGraphInfo(region, 0);
        common().SetGraphInfoInDoc(region);
        common().OnExecMeasurement(0, 1, timing.GetSamplingTime());
        graphs.DrawGraph();
    }

    static CKVTCommonData& common() { return CKVTCommonData::m_lpcKvtCommData; }
    static const C2PointCursorDrawer& drawer() { return common().Get2PointCursorDrawer(); }
    CMainFrame& frame() { return *app.GetMainFrame(); }
    CGraphView& view() { return *frame().GetGraphView(); }
    CRect plot() { return app.GetPlugin().GetDrawGraphPtr()->GetGraphInfoPtr(0)->m_rcPlot; }
    QImage shown() { return view().grab().toImage(); }
    // A point on a cursor's handle, left of its label.
    QPoint handle(int x) { return QPoint(x - 5, plot().top - 10); }
    // Where the mouse takes hold of a handle: the cursor follows the mouse's x.
    QPoint grip(int x) { return QPoint(x, plot().top - 10); }

    shell_test::ProgramFolder program;
    CKVTApp app;
};

TEST_F(TimeCursor, DraggedCursorsMoveOnScreenAndTheTextViewFollowsTheDrag) {
    frame().OnCommand(kCursorShow);
    ASSERT_EQ(model::host_hooks().GetToolMode() & model::kToolCursorShown, model::kToolCursorShown);
    QApplication::processEvents();
    const CRect area = plot();
    const int oldA = drawer().GetCursorA().m_iPixelX;
    const int xB = drawer().GetCursorB().m_iPixelX;
    ASSERT_GT(oldA, area.left);
    ASSERT_LT(xB, area.right);
    const int rows = area.Height() - 1;
    QImage before = shown();
    ASSERT_GT(coloured_rows(before, oldA, area, true), rows / 2);
    ASSERT_GT(coloured_rows(before, xB, area, false), rows / 2);
    ASSERT_TRUE(is_colour(before.pixel(handle(oldA)), true));

    CTextView& text = *frame().GetTextView();
    const QImage textBefore = text.grab().toImage();

    // Pressed and moved, not yet released: the handle and the line are at
    // the new place only, and the text view shows the new read-outs.
    const int newA = oldA + 150;
    mouse(&view(), QEvent::MouseButtonPress, grip(oldA));
    mouse(&view(), QEvent::MouseMove, grip(oldA + 75));
    mouse(&view(), QEvent::MouseMove, grip(newA));
    QApplication::processEvents();
    ASSERT_EQ(drawer().GetCursorA().m_iPixelX, newA);
    QImage during = shown();
    EXPECT_EQ(coloured_rows(during, oldA, area, true), 0);
    EXPECT_GT(coloured_rows(during, newA, area, true), rows / 2);
    EXPECT_TRUE(is_colour(during.pixel(handle(newA)), true));
    EXPECT_FALSE(is_colour(during.pixel(handle(oldA)), true));
    EXPECT_GT(coloured_rows(during, xB, area, false), rows / 2);
    const QImage textDuring = text.grab().toImage();
    EXPECT_NE(textDuring, textBefore);
    text.OnDraw();
    EXPECT_EQ(text.grab().toImage(), textDuring);

    // Released: still there, and the handle answers at its new place.
    mouse(&view(), QEvent::MouseButtonRelease, grip(newA));
    QApplication::processEvents();
    QImage released = shown();
    EXPECT_GT(coloured_rows(released, newA, area, true), rows / 2);
    EXPECT_EQ(coloured_rows(released, oldA, area, true), 0);
    EXPECT_EQ(drawer().HitTest(POINT{newA, area.top - 10}), 1);

    // Cursor B, dragged back to the left.
    const int newB = xB - 100;
    mouse(&view(), QEvent::MouseButtonPress, grip(xB));
    mouse(&view(), QEvent::MouseMove, grip(newB));
    mouse(&view(), QEvent::MouseButtonRelease, grip(newB));
    QApplication::processEvents();
    ASSERT_EQ(drawer().GetCursorB().m_iPixelX, newB);
    QImage moved = shown();
    EXPECT_GT(coloured_rows(moved, newB, area, false), rows / 2);
    // The wave is blue too: where it crosses B's old column some pixels stay blue.
    EXPECT_LT(coloured_rows(moved, xB, area, false), rows / 10);
}

TEST_F(TimeCursor, TheLinkLineAppearsAtOnceAndFollowsTheDraggedCursors) {
    frame().OnCommand(kCursorShow);
    QApplication::processEvents();
    const CRect area = plot();
    const int linkRow = area.top - 16;
    const int xA = drawer().GetCursorA().m_iPixelX;
    const int xB = drawer().GetCursorB().m_iPixelX;
    EXPECT_EQ(dark_pixels(shown(), linkRow, xA + 8, xB - 8), 0);

    // Linked: the dotted line joins the handles without a redraw of the graphs.
    frame().OnCommand(kCursorLink);
    ASSERT_EQ(model::host_hooks().GetToolMode() & model::kToolCursorLinked, model::kToolCursorLinked);
    QApplication::processEvents();
    const int span = xB - xA - 16;
    EXPECT_GT(dark_pixels(shown(), linkRow, xA + 8, xB - 8), span / 4);

    // B dragged left takes A along (A stays inside the data); the line ends
    // at B's new place.
    const int shift = (xA - area.left) / 2;
    ASSERT_GT(shift, 16);
    mouse(&view(), QEvent::MouseButtonPress, grip(xB));
    mouse(&view(), QEvent::MouseMove, grip(xB - shift));
    mouse(&view(), QEvent::MouseButtonRelease, grip(xB - shift));
    QApplication::processEvents();
    const int movedA = drawer().GetCursorA().m_iPixelX;
    const int movedB = drawer().GetCursorB().m_iPixelX;
    ASSERT_EQ(movedB, xB - shift);
    ASSERT_LT(movedA, xA);
    const QImage linked = shown();
    EXPECT_GT(dark_pixels(linked, linkRow, movedA + 8, movedB - 8), span / 4);
    EXPECT_EQ(dark_pixels(linked, linkRow, movedB + 8, xB + 8), 0);
    EXPECT_GT(coloured_rows(linked, movedA, area, true), (area.Height() - 1) / 2);
    EXPECT_EQ(coloured_rows(linked, xA, area, true), 0);
}

TEST_F(TimeCursor, HidingTheCursorsClearsThemAndClearsThePluginsCursorFlag) {
    frame().OnCommand(kCursorShow);
    QApplication::processEvents();
    const CRect area = plot();
    const int xA = drawer().GetCursorA().m_iPixelX;
    CDrawGraph& graphs = *app.GetPlugin().GetDrawGraphPtr();
    graphs.SetShowCursorFlag(1);

    frame().OnCommand(kCursorShow);
    QApplication::processEvents();
    EXPECT_EQ(model::host_hooks().GetToolMode() & (model::kToolCursorShown | model::kToolCursorLinked), 0u);
    EXPECT_EQ(coloured_rows(shown(), xA, area, true), 0);
    EXPECT_EQ(graphs.GetShowCursorFlag(), 0);
}

}  // namespace
