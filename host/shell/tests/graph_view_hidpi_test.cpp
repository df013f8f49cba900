// host/shell/tests/graph_view_hidpi_test.cpp
// The graph view on a screen of device pixel ratio 2 (this program runs with
// QT_SCALE_FACTOR=2): the graphs are drawn at the screen's own density, so
// the window shows the bitmap's pixels one for one, not scaled up.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPixmap>

#include <algorithm>
#include <cstdint>

#include "graph/draw_graph.h"
#include "graph/graph_info.h"
#include "host/shell/graph_view.h"
#include "host/shell/kvt_app.h"
#include "host/shell/main_frame.h"
#include "platform/qt/painter_surface.h"
#include "shell_fixture.h"

namespace {

TEST(GraphViewPixelRatio, GraphsAreDrawnAtTheScreensPixelRatio) {
    shell_test::app();
    shell_test::ProgramFolder program;
    program.add_plugin("Alpha.pin", "pin/Alpha.pin");
    program.add_file("KVT.ini", "[FileVersion]\r\nVersionNo=100\r\n");
    CKVTApp app;
    ASSERT_TRUE(app.InitInstance());
    CMainFrame& frame = *app.GetMainFrame();
    frame.resize(1000, 700);
    frame.show();
    QApplication::processEvents();
    frame.OnCommand(32772);
    app.GetPlugin().RedrawGraph();  // the test plug-in does not draw while it runs
    CGraphView& view = *frame.GetGraphView();
    ASSERT_DOUBLE_EQ(view.devicePixelRatioF(), 2.0) << "QT_SCALE_FACTOR=2 not in effect";

    // Two device pixels per unit; Graph lays the regions out in units.
    const CBitmap& bitmap = view.GetGraphBitmap();
    ASSERT_TRUE(bitmap.pixels());
    EXPECT_DOUBLE_EQ(bitmap.GetPixelRatio(), 2.0);
    const CRect client = view.GetClientRectangle();
    EXPECT_EQ(bitmap.GetBitmapDimension(), CSize(client.Width(), client.Height()));
    EXPECT_EQ(bitmap.pixels()->width, 2 * client.Width());
    const CRect plot = app.GetPlugin().GetDrawGraphPtr()->GetGraphInfoPtr(0)->m_rcPlot;
    EXPECT_GT(plot.Width(), client.Width() / 2);
    EXPECT_LE(plot.right, client.Width());

    // The window shows exactly the bitmap's device pixels.
    const QImage drawn = platform::qt::bitmap_image(bitmap).convertToFormat(QImage::Format_RGB32);
    const long long ink = std::count_if(bitmap.pixels()->data.begin(), bitmap.pixels()->data.end(),
                                        [](std::uint32_t p) { return (p & 0xFFFFFF) != 0xFFFFFF; });
    ASSERT_GT(ink, 0);
    const QImage shown = view.grab(QRect(0, 0, client.Width(), client.Height())).toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(shown.size(), drawn.size());
    int differing = 0;
    for (int y = 0; y < shown.height(); ++y) {
        for (int x = 0; x < shown.width(); ++x) {
            if (shown.pixel(x, y) != drawn.pixel(x, y)) ++differing;
        }
    }
    EXPECT_EQ(differing, 0);
    app.ExitInstance();
}

}  // namespace
