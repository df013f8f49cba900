// host/shell/tests/graph_view_tools_test.cpp
// The graph view's tool cursors and the graph-pick prompt's keys, on the real
// document with the test plug-in's two graphs (one column of two cells).
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPrintDialog>
#include <QPrinter>
#include <QTimer>
#include <QToolBar>
#include <algorithm>
#include <cstdint>

#include "graph/draw_graph.h"
#include "graph/graph_data.h"
#include "graph/graph_info.h"
#include "host/model/document/kvt_doc.h"
#include "host/shell/document_adapter.h"
#include "host/shell/graph_view.h"
#include "host/shell/kvt_app.h"
#include "host/shell/main_frame.h"
#include "platform/uikit/driver.h"
#include "shell_fixture.h"

namespace {

// Runs the real application, frame and document with the test plug-in loaded, and drives them by
// menu commands and by mouse and key events sent to the graph view. The fixture starts the plug-in
// and picks one point over the first graph and one outside them all. The tests then read the
// view's tool cursor, the document's prompt and tool mode, the axes or the bitmap. Modal dialogs
// need their script or timer in place before the command that opens them, since that command
// returns only after they close.
constexpr UINT kIdZoom = 35085, kIdDrag = 35105, kIdGraphSetting = 35000;
constexpr UINT kIdSearch = 35086, kIdMultiSearch = 35126, kIdPrintPreview = 57609;
constexpr UINT kSelectSearchTemplate = 155;
constexpr UINT kIdRight = 35087, kIdLeft = 35088, kIdUp = 35122, kIdDown = 35120;

// The held buttons are passed in because moves occur both with and without a drag; Qt expects a
// move to name no button as its cause.
void mouse(QWidget* view, QEvent::Type type, QPoint at, Qt::MouseButtons held) {
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, QPointF(at), view->mapToGlobal(QPointF(at)), button, held, Qt::NoModifier);
    QApplication::sendEvent(view, &event);
}

// The modifiers are given explicitly, so a Shift press carries the Shift modifier and its release
// does not.
void key(QWidget* view, QEvent::Type type, int code, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QKeyEvent event(type, code, modifiers);
    QApplication::sendEvent(view, &event);
}

// The program folder is declared before the application, so it is destroyed after it and the
// plug-in file outlasts its user.
class GraphViewTools : public ::testing::Test {
protected:
    void SetUp() override {
        shell_test::app();
        program.add_plugin("Alpha.pin", "pin/Alpha.pin");
        program.add_file("KVT.ini", "[FileVersion]\r\nVersionNo=100\r\n");
        // The plug-in and the settings file have to be in the folder before the application starts
        // up in it.
        ASSERT_TRUE(app.InitInstance());
        // The application holds its document by a more general type; the cast reaches the prompt
        // and the graphs.
        document = dynamic_cast<shell::KvtDocument*>(app.m_pDoc);
        ASSERT_NE(document, nullptr);
        frame().resize(1000, 700);
        frame().show();
        // The layout settles here, so that the plot rectangles computed next fit the window's
        // final size.
        QApplication::processEvents();
        // Starts the plug-in; its graphs have no usable rectangle to aim at before this.
        frame().OnCommand(32772);
        view = frame().GetGraphView();
        const CRect plot = app.GetPlugin().GetDrawGraphPtr()->GetGraphInfoPtr(0)->m_rcPlot;
        ASSERT_GT(plot.Width(), 100);
        // The centre of graph 0's plot, far enough from the edges that the 20-pixel drag below
        // stays over the graph.
        overGraph = QPoint((plot.left + plot.right) / 2, (plot.top + plot.bottom) / 2);
        // Proves that the corner used as the point away from the graphs hits none of them.
        ASSERT_EQ(view->HitTestRegion(CPoint(0, 0)), -1);
    }
    void TearDown() override { app.ExitInstance(); }
    CMainFrame& frame() { return *app.GetMainFrame(); }
    // The graph the prompt has highlighted, or -1 when there is none.
    int prompt_graph() { return document->Doc().GetHighlightedGraph(); }

    shell_test::ProgramFolder program;
    CKVTApp app;
    shell::KvtDocument* document = nullptr;
    CGraphView* view = nullptr;
    QPoint overGraph;
    const QPoint away{0, 0};
};

// The item of a command in the menu bar's popups and the tool bar's button.
std::vector<QAction*> actions_of(CMainFrame& frame, UINT id) {
    std::vector<QAction*> found;
    for (QMenu* menu : frame.menuBar()->findChildren<QMenu*>()) {
        // Opening a menu is what refreshes its check marks, so the signal is sent by hand before
        // the items are read.
        emit menu->aboutToShow();
        for (QAction* action : menu->actions()) {
            // Menu items are matched by their text, which is done for zoom alone; another id would
            // find only its tool bar button.
            if (action->text().startsWith(QString::fromUtf8("ｽﾞｰﾑ")) && id == kIdZoom) found.push_back(action);
        }
    }
    for (QAction* action : frame.findChild<QToolBar*>(QStringLiteral("toolbar"))->actions()) {
        // Entries without data, such as separators, carry no command id and are passed over.
        if (action->data().isValid() && action->data().toUInt() == id) found.push_back(action);
    }
    return found;
}

TEST_F(GraphViewTools, TheToolModeOnIsCheckedInTheMenuAndOnTheToolBar) {
    auto checked = [&] {
        std::vector<bool> states;
        for (QAction* action : actions_of(frame(), kIdZoom)) states.push_back(action->isChecked());
        return states;
    };
    // One menu item and one tool bar button; fewer would let the comparisons below pass on too
    // little.
    ASSERT_EQ(checked().size(), 2u);
    EXPECT_EQ(checked(), (std::vector<bool>{false, false}));
    frame().OnCommand(kIdZoom);
    QApplication::processEvents();
    // The check marks may follow the command with a delay, so they are polled before they are
    // compared.
    shell_test::run_until([&] { return checked() == std::vector<bool>{true, true}; }, 1000);
    EXPECT_EQ(checked(), (std::vector<bool>{true, true}));
    frame().OnCommand(kIdZoom);
    shell_test::run_until([&] { return checked() == std::vector<bool>{false, false}; }, 1000);
    EXPECT_EQ(checked(), (std::vector<bool>{false, false}));
}

TEST_F(GraphViewTools, ShiftSwapsTheZoomCursorsOverAGraph) {
    // The same command switches the zoom tool on here and off again further down.
    frame().OnCommand(kIdZoom);
    // The cursor depends on what lies under the mouse, so the view must know the position before
    // Shift is pressed.
    mouse(view, QEvent::MouseMove, overGraph, Qt::NoButton);
    key(view, QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier);
    EXPECT_EQ(view->GetToolCursor(), 159);
    EXPECT_EQ(view->cursor().shape(), Qt::BitmapCursor);
    key(view, QEvent::KeyRelease, Qt::Key_Shift);
    // 159 shows while Shift is held and 158 without it.
    EXPECT_EQ(view->GetToolCursor(), 158);

    mouse(view, QEvent::MouseMove, away, Qt::NoButton);
    key(view, QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier);
    EXPECT_EQ(view->GetToolCursor(), 0);
    // Number 0 means that the view has no cursor of its own and the inherited one shows.
    EXPECT_FALSE(view->testAttribute(Qt::WA_SetCursor));

    // Without the zoom tool Shift leaves the cursor alone.
    frame().OnCommand(kIdZoom);
    // Starts from no cursor, so a Shift press that still set one would be seen.
    view->SetToolCursor(0);
    mouse(view, QEvent::MouseMove, overGraph, Qt::NoButton);
    key(view, QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier);
    EXPECT_EQ(view->GetToolCursor(), 0);
}

TEST_F(GraphViewTools, TheDragToolShowsAnOpenHandOverAGraphAndAClosedOneWhileDragging) {
    frame().OnCommand(kIdDrag);
    mouse(view, QEvent::MouseMove, overGraph, Qt::NoButton);
    EXPECT_EQ(view->GetToolCursor(), 163);
    EXPECT_EQ(view->cursor().shape(), Qt::OpenHandCursor);
    // The press alone closes the hand, before the mouse has moved.
    mouse(view, QEvent::MouseButtonPress, overGraph, Qt::LeftButton);
    EXPECT_EQ(view->GetToolCursor(), 171);
    EXPECT_EQ(view->cursor().shape(), Qt::ClosedHandCursor);
    mouse(view, QEvent::MouseMove, overGraph + QPoint(20, 0), Qt::LeftButton);
    mouse(view, QEvent::MouseButtonRelease, overGraph + QPoint(20, 0), Qt::NoButton);
    // The mouse is still over the graph when the button goes up, so the open hand returns instead
    // of no cursor.
    EXPECT_EQ(view->GetToolCursor(), 163);
    mouse(view, QEvent::MouseMove, away, Qt::NoButton);
    EXPECT_EQ(view->GetToolCursor(), 0);
}

TEST_F(GraphViewTools, TheRememberedCursorIsSetAgainWhenTheMouseComesBack) {
    view->SetToolCursor(163);
    // Drops Qt's cursor behind the view's back; the view still remembers 163 and has to apply it
    // again on entry.
    view->unsetCursor();
    const QPointF at(overGraph);
    QEnterEvent enter(at, at, view->mapToGlobal(at));
    QApplication::sendEvent(view, &enter);
    EXPECT_EQ(view->cursor().shape(), Qt::OpenHandCursor);
    view->SetToolCursor(171);
    EXPECT_EQ(view->cursor().shape(), Qt::ClosedHandCursor);
}

TEST_F(GraphViewTools, ADoubleClickUndoesTheZoomsButKeepsPlotsOpenedSince) {
    // Looks the graph up at each call, so the span is that of the axis as it stands then.
    auto plugin_x_span = [&] {
        const CGraphInfo& g = *app.GetPlugin().GetDrawGraphPtr()->GetGraphInfoPtr(0);
        return g.m_AxisX.GetMaxValue() - g.m_AxisX.GetMinValue();
    };
    const double initial = plugin_x_span();
    frame().OnCommand(kIdZoom);
    mouse(view, QEvent::MouseButtonPress, overGraph, Qt::LeftButton);
    mouse(view, QEvent::MouseButtonRelease, overGraph, Qt::NoButton);
    mouse(view, QEvent::MouseButtonPress, overGraph, Qt::LeftButton);
    mouse(view, QEvent::MouseButtonRelease, overGraph, Qt::NoButton);
    // Each click with the zoom tool halves the span: an initial 8 would become 4 and then 2, a
    // quarter.
    ASSERT_NEAR(plugin_x_span(), initial / 4, 1e-9);
    // A zoomed axis must not be fitted to its data again, so automatic scaling is off.
    EXPECT_EQ(app.GetPlugin().GetDrawGraphPtr()->GetGraphInfoPtr(0)->m_bAutoScale, 0);
    // One double click takes back both zooms at once.
    mouse(view, QEvent::MouseButtonDblClick, overGraph, Qt::LeftButton);
    EXPECT_NEAR(plugin_x_span(), initial, 1e-9);

    // A zoom, then other plots in the document's graph (as a file opened
    // into it): the double click restores the axes, not the old plots.
    mouse(view, QEvent::MouseButtonPress, overGraph, Qt::LeftButton);
    mouse(view, QEvent::MouseButtonRelease, overGraph, Qt::NoButton);
    CGraphInfo& kept = document->Doc().GetGraph(0);
    CGraphData other;
    other.MakePlotData(1);
    // Two samples at a constant 7 are easily told from the plug-in's plots.
    double x[2] = {0.0, 50.0}, y[2] = {7.0, 7.0};
    other.SetDPointArray(0, x, y, 2);
    kept.SetGraphData(other);
    mouse(view, QEvent::MouseButtonDblClick, overGraph, Qt::LeftButton);
    EXPECT_NEAR(plugin_x_span(), initial, 1e-9);
    // Both the count and the value are checked, so the old plots coming back would be caught
    // either way.
    ASSERT_EQ(document->Doc().GetGraph(0).m_GraphData.GetDPointArraySize(0), 2);
    EXPECT_DOUBLE_EQ(document->Doc().GetGraph(0).m_GraphData.GetDPointArray(0, 1).y, 7.0);
}

TEST_F(GraphViewTools, PrinterSetupWorksOnThePrinterThatLaterPrintsUse) {
    QPrinter* asked = nullptr;
    // The timer fires inside the dialog's own event loop. If no print dialog is open, the pointer
    // stays null and the comparison at the end fails.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr) return;
        asked = dialog->printer();
        // Rejecting closes the dialog, which lets the command below return.
        dialog->reject();
    });
    frame().OnCommand(57606);
    // The dialog set up the program's own printer, which print and preview use.
    EXPECT_EQ(asked, &view->GetPrinter());
}

TEST_F(GraphViewTools, ArrowKeysMoveThePromptsSelectionAndStopAtTheEnds) {
    frame().OnCommand(kIdGraphSetting);
    // The prompt starts with graph 0 highlighted, the upper of the two cells.
    ASSERT_TRUE(document->IsGraphPickPromptRunning());
    ASSERT_EQ(prompt_graph(), 0);
    // The arrow keys reach the frame as commands, wherever the focus is.
    frame().OnCommand(kIdDown);
    EXPECT_EQ(prompt_graph(), 1);
    frame().OnCommand(kIdDown);  // the bottom row
    EXPECT_EQ(prompt_graph(), 1);
    frame().OnCommand(kIdUp);
    EXPECT_EQ(prompt_graph(), 0);
    frame().OnCommand(kIdUp);  // the top row
    EXPECT_EQ(prompt_graph(), 0);
    frame().OnCommand(kIdRight);  // past a row's end: the next row
    EXPECT_EQ(prompt_graph(), 1);
    frame().OnCommand(kIdRight);  // the last cell
    EXPECT_EQ(prompt_graph(), 1);
    frame().OnCommand(kIdLeft);
    EXPECT_EQ(prompt_graph(), 0);
    // Keys that reach the view itself do the same.
    key(view, QEvent::KeyPress, Qt::Key_Down);
    EXPECT_EQ(prompt_graph(), 1);
    EXPECT_TRUE(document->IsGraphPickPromptRunning());
}

TEST_F(GraphViewTools, FunctionKeysDecideOrCancelThePromptByTheirActionNumber) {
    // The table is indexed by key number less one, so F5 is entry 4 and F7 entry 6.
    app.m_iFunctionKey[4] = 3;  // F5 cancels
    app.m_iFunctionKey[6] = 2;  // F7 decides
    frame().OnCommand(kIdGraphSetting);
    ASSERT_TRUE(document->IsGraphPickPromptRunning());
    key(view, QEvent::KeyPress, Qt::Key_F5);
    EXPECT_FALSE(document->IsGraphPickPromptRunning());
    EXPECT_EQ(document->Doc().GetPromptState(), document::kPromptIdle);
    EXPECT_EQ(prompt_graph(), -1);  // cancelled: nothing was chosen

    frame().OnCommand(kIdGraphSetting);
    ASSERT_TRUE(document->IsGraphPickPromptRunning());
    frame().OnCommand(kIdDown);
    frame().OnCommand(35050 + 6);  // F7 through the frame's accelerator
    EXPECT_FALSE(document->IsGraphPickPromptRunning());
    // Down moved the highlight from 0 to 1 first, so a decision that ignored it would give another
    // graph.
    EXPECT_EQ(prompt_graph(), 1);  // decided on the selected graph
    // Ending the prompt also gives the function bar its menu items back.
    EXPECT_EQ(frame().GetFunctionBar().IsCustomList(), 0);
}

// The graph bitmap's pixels that are not white: the graphs as drawn.
long long drawn_pixels(CGraphView& view) {
    // Reads the bitmap itself, not the window, so lines painted over the graphs on screen are not
    // counted.
    const auto& pixels = view.GetGraphBitmap().pixels();
    // A bitmap without pixels counts as nothing drawn.
    if (!pixels) return 0;
    return std::count_if(pixels->data.begin(), pixels->data.end(), [](std::uint32_t p) { return (p & 0xFFFFFF) != 0xFFFFFF; });
}

// Leaving a search keeps the graphs shown: only the cross-hair lines go.
TEST_F(GraphViewTools, LeavingASearchKeepsTheGraphsShown) {
    app.GetPlugin().RedrawGraph();  // the test plug-in does not draw while it runs
    const long long shown = drawn_pixels(*view);
    ASSERT_GT(shown, 0);
    platform::uikit::Driver driver;
    for (UINT search : {kIdSearch, kIdMultiSearch}) {
        // The script is queued before the command, because the graph choice opens inside it.
        driver.on_modal(kSelectSearchTemplate, [](platform::uikit::Driver& d) { EXPECT_TRUE(d.click(IDOK)); });
        if (search == kIdMultiSearch) {
            // The multiple search asks for a graph twice, so it needs a second answer waiting.
            driver.on_modal(kSelectSearchTemplate, [](platform::uikit::Driver& d) { EXPECT_TRUE(d.click(IDOK)); });
        }
        // Set again in each round, so that neither search depends on what the one before left
        // selected.
        document->Doc().SetPreselectedGraph(0);
        frame().OnCommand(search);
        ASSERT_NE(document->Doc().GetToolMode(), 0u) << search;
        // The same command a second time leaves the search.
        frame().OnCommand(search);
        EXPECT_EQ(document->Doc().GetToolMode(), 0u) << search;
        QApplication::processEvents();
        EXPECT_EQ(drawn_pixels(*view), shown) << search;
    }
    // A dialog that opened without a script would be counted here.
    EXPECT_EQ(driver.unscripted(), 0);
}

// While the print preview draws the page, the window keeps showing the
// graphs; the page has the markers the screen has, at the page's scale.
TEST_F(GraphViewTools, ThePrintPreviewLeavesTheWindowsGraphsShown) {
    app.GetPlugin().RedrawGraph();
    const long long shown = drawn_pixels(*view);
    ASSERT_GT(shown, 0);
    // A pixel count cannot be negative, so -1 remaining would mean the timer did not run during
    // the preview.
    long long during = -1;
    QTimer::singleShot(200, [&] {
        during = drawn_pixels(*view);
        // The preview is modal and the command returns only once it is closed.
        if (QWidget* preview = QApplication::activeModalWidget()) preview->close();
    });
    frame().OnCommand(kIdPrintPreview);
    EXPECT_EQ(during, shown);
    EXPECT_EQ(drawn_pixels(*view), shown);
}

}  // namespace
