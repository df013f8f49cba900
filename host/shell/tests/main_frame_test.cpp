// host/shell/tests/main_frame_test.cpp
#include <gtest/gtest.h>

#include <QWheelEvent>

#include <QApplication>
#include <QDockWidget>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QPushButton>
#include <QToolBar>

#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>

#include "graph/global_info.h"
#include "graph/graph_info.h"
#include "host/model/axis_set_info.h"
#include "host/model/common_data.h"
#include "host/model/document/text_view_data.h"
#include "host/model/host_hooks.h"
#include "host/shell/text_view.h"
#include "host/shell/function_bar.h"
#include "host/shell/graph_view.h"
#include "host/shell/kvt_app.h"
#include "host/shell/main_frame.h"
#include "host/shell/memo_view.h"
#include "host/shell/splitter_wnd.h"
#include "platform/codec.h"
#include "platform/window.h"
#include "shell_fixture.h"

namespace {

// Exercises the main frame's bars, splitters and views, mostly with a fake document that records
// what it is sent. Commands enter through the frame's command handler or as window messages and
// reach the document through a link set beforehand; posted ones arrive only after the message
// queue has been pumped. The view tests replace the hooks or the link with small classes of their
// own. That link, the hooks and the common data are shared by the whole process, so each test that
// sets them also puts them back.
std::string cp(const char* utf8) { return platform::codec::to_cp932(utf8); }

// Only the captions on show are listed, so a scrolled bar gives its visible part.
std::vector<std::string> captions(const CFunctionBar& bar) {
    std::vector<std::string> out;
    for (int k = 0; k < bar.GetShownCount(); ++k) out.push_back(bar.GetButtonCaption(k).str());
    return out;
}

// Member order matters: the document is built from the application's plug-in, and both must exist
// before the frame.
class Frame : public ::testing::Test {
protected:
    void SetUp() override {
        shell_test::app();
        // Linked before the frame is made, so the frame finds a document from its first moment.
        shell::set_document_link(&document);
        // Gives key n the action number n, so F1 has action 1 and F12 action 12.
        for (int i = 0; i < 12; ++i) app.m_iFunctionKey[static_cast<size_t>(i)] = i + 1;
        frame = std::make_unique<CMainFrame>(app);
    }
    void TearDown() override {
        // The frame goes first, while the document it talks to is still linked.
        frame.reset();
        shell::set_document_link(nullptr);
    }
    CKVTApp app;
    shell_test::FakeDocument document{app.GetPlugin()};
    std::unique_ptr<CMainFrame> frame;
};

TEST_F(Frame, FunctionBarMirrorsTheTopMenuLevel) {
    EXPECT_EQ(captions(frame->GetFunctionBar()),
              (std::vector<std::string>{cp("ﾌｧｲﾙ▼"), cp("編集▼"), cp("表示▼"), cp("ｸﾞﾗﾌ▼"), cp("ﾂｰﾙ▼"), cp("ﾍﾙﾌﾟ▼")}));
    // The top level has no level above it, so its first button is an ordinary popup.
    EXPECT_FALSE(frame->GetFunctionBar().IsBackItem(0));
}

TEST_F(Frame, FunctionKeysDescendAscendAndPostPlainCommands) {
    CFunctionBar& bar = frame->GetFunctionBar();
    // Commands 35050 to 35061 stand for F1 to F12. F1 and F12 scroll, so F2 runs the first button
    // shown.
    frame->OnCommand(35051);  // F2: item 1 on the top level is the File popup
    ASSERT_TRUE(bar.IsBackItem(0));
    EXPECT_EQ(bar.GetButtonCaption(0).str(), cp("▲"));
    EXPECT_EQ(bar.GetButtonCaption(1).str(), cp("開く"));
    frame->OnCommand(35051);  // F2 on the back item goes up again
    EXPECT_FALSE(bar.IsBackItem(0));

    frame->OnCommand(35052);  // F3: the Edit popup
    // The back item takes the first button inside a popup, which puts the second command on the
    // third button, F4.
    frame->OnCommand(35053);  // F4: its second command, posted to the frame
    // Nothing has arrived yet: the command waits in the queue until it is pumped.
    EXPECT_TRUE(document.m_Commands.empty());
    platform::window::pump_pending();
    QApplication::processEvents();
    EXPECT_EQ(document.m_Commands, std::vector<UINT>{35157});
}

TEST_F(Frame, FunctionBarScrollsOnlyWithinItsItems) {
    CFunctionBar& bar = frame->GetFunctionBar();
    // The return value is how far the bar moved, so 0 means that it was already at its end.
    EXPECT_EQ(bar.ScrollItems(-1), 0);
    frame->OnCommand(35053);  // F4: the View popup has too few items to scroll
    EXPECT_EQ(bar.ScrollItems(1), 0);
    frame->OnCommand(35051);  // back
    frame->OnCommand(35054);  // F5: the Graph popup
    const int items = bar.GetItemCount();
    // Ten buttons are shown at once, so only a longer level can scroll.
    ASSERT_GT(items, 10);
    int scrolls = 0;
    while (bar.CanScrollForward()) {
        frame->OnCommand(35061);  // F12
        // Bounds the loop in case the bar keeps saying that it can scroll.
        ASSERT_LT(++scrolls, 50);
    }
    // With 15 items, for example, the first shown item could go from 0 to 5, which is 5 scrolls.
    EXPECT_EQ(scrolls, items - 10);
    EXPECT_EQ(bar.ScrollItems(1), 0);
    EXPECT_TRUE(bar.CanScrollBack());
    frame->OnCommand(35050);  // F1
    // One step back from the end, where the first shown item was items - 10.
    EXPECT_EQ(bar.GetFirstShown(), items - 11);
}

TEST_F(Frame, PromptItemsDecideOrCancelAndAreRestoredOnce) {
    CFunctionBar& bar = frame->GetFunctionBar();
    const auto top = captions(bar);
    bar.SetCustomItems({{cp("決定").c_str(), 0, 0, 0}, {cp("ｷｬﾝｾﾙ").c_str(), 0, 1, 0}});
    // A second list while the first is still up must not become what is restored; the menu level
    // from before both has to return.
    bar.SetCustomItems({{"other", 0, 0, 0}});
    // The flag is raised before each of the three steps, so that each one meets a running prompt.
    document.m_bPrompt = true;
    frame->OnCommand(35051);  // F2 decides
    document.m_bPrompt = true;
    frame->OnCommand(35052);  // F3 cancels
    document.m_bPrompt = true;
    frame->OnInitMenu();      // opening a menu cancels too
    EXPECT_EQ(document.m_Prompt, (std::vector<std::string>{"decided", "cancelled", "cancelled"}));
    // Three prompts ended but the preselected graph was cleared only once.
    EXPECT_EQ(document.m_iPreselectClears, 1);
    bar.RestoreItems();
    bar.ClearCustomListFlag();
    EXPECT_EQ(captions(bar), top);
}

// A graph-pick prompt started on a scrolled menu level gives the bar back as
// it was: the buttons show the scrolled items, and each runs what it shows.
TEST_F(Frame, AfterAPromptOnAScrolledLevelEachButtonRunsTheItemItShows) {
    CFunctionBar& bar = frame->GetFunctionBar();
    frame->OnCommand(35054);  // F5: the Graph popup
    frame->OnCommand(35061);  // F12 twice
    frame->OnCommand(35061);
    // Two scrolls make item 2 the one under F2.
    ASSERT_EQ(bar.GetFirstShown(), 2);
    const auto scrolled = captions(bar);
    // It has to be a plain command, since a popup would open a level instead of sending anything
    // to the document.
    ASSERT_EQ(bar.IsPopupItem(2), 0);
    int shownFirst = 0;
    // The id is read before the prompt, to be compared with what F2 sends after it.
    ASSERT_TRUE(bar.GetItemCommandId(2, shownFirst));

    // As the document ends the prompt: the items back, then the flag cleared.
    bar.SetCustomItems({{cp("決定").c_str(), 1, 0, 0}, {cp("ｷｬﾝｾﾙ").c_str(), 2, 1, 0}});
    bar.RestoreItems();
    bar.ClearCustomListFlag();
    EXPECT_EQ(captions(bar), scrolled);
    EXPECT_TRUE(bar.CanScrollBack());

    // Runs the first button shown. If the scroll position had been lost, item 0 would answer in
    // place of item 2.
    frame->OnCommand(35051);  // F2
    platform::window::pump_pending();
    QApplication::processEvents();
    EXPECT_EQ(document.m_Commands, std::vector<UINT>{static_cast<UINT>(shownFirst)});
}

TEST_F(Frame, ToolBarAndScrollButtonsShowPicturesNotText) {
    auto* toolBar = frame->findChild<QToolBar*>(QStringLiteral("toolbar"));
    ASSERT_NE(toolBar, nullptr);
    std::vector<UINT> ids;
    std::vector<QImage> pictures;
    for (QAction* action : toolBar->actions()) {
        // Separators have no command id and no picture.
        if (!action->data().isValid()) continue;
        ids.push_back(action->data().toUInt());
        ASSERT_FALSE(action->icon().isNull()) << ids.back();
        // Asked for at 16 by 15, so the pictures are compared at one common size.
        const QImage picture = action->icon().pixmap(16, 15).toImage();
        // Every button has a picture of its own: the strip's cells in order.
        for (const QImage& other : pictures) EXPECT_NE(picture, other) << ids.back();
        pictures.push_back(picture);
    }
    ASSERT_EQ(ids.size(), 26u);
    EXPECT_EQ(ids.front(), 57601u);
    EXPECT_EQ(ids.back(), 57664u);
    EXPECT_EQ(toolBar->toolButtonStyle(), Qt::ToolButtonIconOnly);

    int pictured = 0;
    // The function bar's ordinary buttons carry text, so an icon without text picks out the scroll
    // buttons.
    for (QPushButton* button : frame->findChildren<QPushButton*>()) {
        if (!button->icon().isNull() && button->text().isEmpty()) ++pictured;
    }
    EXPECT_EQ(pictured, 2);  // buttons 1000 and 1011
}

TEST_F(Frame, TheStatusBarHasTheMessagePaneAndTheFourIndicators) {
    CStatusBar& bar = *frame->GetStatusBar();
    ASSERT_EQ(bar.GetCount(), 5);
    // Pane 0 is the message pane and has id 0; the indicators follow as panes 1 to 4.
    EXPECT_EQ(bar.GetItemID(0), 0u);
    EXPECT_EQ(bar.CommandToIndex(59142), 1);
    EXPECT_EQ(bar.CommandToIndex(59139), 4);
    // An id without a pane gives -1, which callers must not use as an index.
    EXPECT_EQ(bar.CommandToIndex(35000), -1);
    std::vector<std::string> texts;
    for (int i = 1; i < bar.GetCount(); ++i) texts.push_back(bar.GetPaneText(i).str());
    EXPECT_EQ(texts, (std::vector<std::string>{cp("ｶﾅ"), "CAP", "NUM", "SCRL"}));

    frame->SetStatusText(CString(cp("ｸﾞﾗﾌを選択してください").c_str()));
    EXPECT_STREQ(bar.GetPaneText(0), cp("ｸﾞﾗﾌを選択してください").c_str());
    // Five panes end at index 4, so 5 is refused.
    EXPECT_FALSE(bar.SetPaneText(5, "outside"));
    // The window shows the pane's text.
    QStringList shown;
    // The labels are read as well, because the pane's stored text and the widget's could differ.
    for (QLabel* label : frame->statusBar()->findChildren<QLabel*>()) shown << label->text();
    EXPECT_TRUE(shown.contains(QString::fromUtf8("ｸﾞﾗﾌを選択してください"))) << shown.join(',').toStdString();
}

TEST_F(Frame, AFloatingFunctionBarIsAsWideAsItsShownButtons) {
    auto* dock = frame->findChild<QDockWidget*>(QStringLiteral("functionbar"));
    ASSERT_NE(dock, nullptr);
    frame->resize(1200, 700);
    // Sizes and visibility are real only once the frame is shown and its events have been handled.
    frame->show();
    QApplication::processEvents();
    dock->setFloating(true);
    QApplication::processEvents();
    // Six top-level popups: 120 each between the two 20-pixel scroll buttons.
    ASSERT_EQ(frame->GetFunctionBar().GetShownCount(), 6);
    QWidget* bar = dock->widget();
    // A margin of 8, a scroll button, six items, the other scroll button and 4 at the end: 772
    // pixels.
    EXPECT_EQ(bar->width(), 8 + 20 + 6 * 120 + 20 + 4);
    std::vector<QRect> buttons;
    for (QPushButton* button : bar->findChildren<QPushButton*>()) {
        // Unused item buttons exist but are hidden, so only those visible within the bar are
        // taken.
        if (button->isVisibleTo(bar)) buttons.push_back(button->geometry());
    }
    // Six items and the two scroll buttons.
    ASSERT_EQ(buttons.size(), 8u);
    EXPECT_EQ(buttons.front(), QRect(8, 6, 20, 44));     // 1000
    EXPECT_EQ(buttons[1], QRect(28, 6, 120, 44));        // the first item
    // 28 + 6 * 120 = 748.
    EXPECT_EQ(buttons.back(), QRect(748, 6, 20, 44));    // 1011, right after the last item

    // Two prompt items shrink it; docked again it takes the frame's width.
    frame->GetFunctionBar().SetCustomItems({{"a", 1, 0, 0}, {"b", 2, 1, 0}});
    QApplication::processEvents();
    // Two items give 292 pixels, so the width follows the list without the bar being docked and
    // floated again.
    EXPECT_EQ(bar->width(), 8 + 20 + 2 * 120 + 20 + 4);
    frame->GetFunctionBar().RestoreItems();
    frame->GetFunctionBar().ClearCustomListFlag();
    dock->setFloating(false);
    QApplication::processEvents();
    EXPECT_GT(bar->width(), 8 + 20 + 6 * 120 + 20 + 4);
}

TEST_F(Frame, FunctionKeysWithoutAnActionDoNothing) {
    app.m_iFunctionKey.fill(0);
    // F2 would open the File popup if it had an action, so a missing back item shows that nothing
    // ran.
    frame->OnCommand(35051);
    EXPECT_FALSE(frame->GetFunctionBar().IsBackItem(0));
    // Entry 1 belongs to F2. Action numbers end at 12, so 13 is just out of range.
    app.m_iFunctionKey[1] = 13;
    frame->OnCommand(35051);
    EXPECT_FALSE(frame->GetFunctionBar().IsBackItem(0));
}

TEST_F(Frame, RegisteredMessagesReachTheDocument) {
    const HWND hwnd = frame->GetSafeHwnd();
    // Registering the same name gives the same message number within a session, so the test and
    // the frame agree without sharing a constant.
    EXPECT_EQ(SendMessage(hwnd, RegisterWindowMessage("FREQRSPS_CANCEL"), 0, 0), 0);
    EXPECT_EQ(document.m_iCursorHides, 1);
    // This message answers 1, where the cancel message above answers 0.
    EXPECT_EQ(SendMessage(hwnd, RegisterWindowMessage("WM_MESCANCELED_REP"), 0, 0), 1);
    EXPECT_TRUE(document.m_bCancelled);
    // Without a PluginPath the start request does nothing.
    EXPECT_EQ(SendMessage(hwnd, RegisterWindowMessage("WM_MESSTART_REQ"), 0, 0), 1);
    EXPECT_TRUE(document.m_Commands.empty());
}

TEST_F(Frame, TimerThreeSendsTheLastToolCommandOnce) {
    document.m_uLastTool = 32790;
    // The timer repeats every 10 ms until something stops it, so the frame has to end it after the
    // first tick.
    SetTimer(frame->GetSafeHwnd(), 3, 10);
    ASSERT_TRUE(shell_test::run_until([&] { return !document.m_Commands.empty(); }));
    // The condition stays false, so this waits out its whole time, long enough for a repeated
    // command to show up.
    shell_test::run_until([] { return false; }, 100);
    EXPECT_EQ(document.m_Commands, std::vector<UINT>{32790});
}

// Whether the View menu's item of that text carries a check mark as the
// menu opens.
bool view_item_checked(CMainFrame& frame, const char* text) {
    for (QMenu* menu : frame.menuBar()->findChildren<QMenu*>()) {
        if (!menu->title().startsWith(QString::fromUtf8("表示"))) continue;
        // The check marks are brought up to date as the menu opens, so opening is imitated before
        // the items are read.
        emit menu->aboutToShow();
        for (QAction* action : menu->actions()) {
            if (action->text() == QString::fromUtf8(text)) return action->isChecked();
        }
    }
    // A text that matches nothing is a failure of its own; a bare false would pass for an
    // unchecked item.
    ADD_FAILURE() << "no View item " << text;
    return false;
}

TEST_F(Frame, TheBarTogglesShowAndHideTheirBarAndCarryACheckMarkWhileItShows) {
    frame->show();
    // The toggles reverse the present state, so the bar has to be showing at the start.
    ASSERT_TRUE(frame->IsFunctionBarVisible());
    EXPECT_TRUE(view_item_checked(*frame, "ﾌﾛｰﾃｨﾝｸﾞ ﾊﾞｰ(&F)"));
    frame->OnCommand(kIdFunctionBarToggle);
    EXPECT_FALSE(frame->IsFunctionBarVisible());
    EXPECT_FALSE(view_item_checked(*frame, "ﾌﾛｰﾃｨﾝｸﾞ ﾊﾞｰ(&F)"));
    frame->OnCommand(kIdFunctionBarToggle);
    EXPECT_TRUE(frame->IsFunctionBarVisible());

    // The other two bars are judged by their check marks alone, in both directions.
    for (const auto& [id, text] : {std::pair{kIdToolBarToggle, "ﾂｰﾙ ﾊﾞｰ(&T)"}, std::pair{kIdStatusBarToggle, "ｽﾃｰﾀｽ ﾊﾞｰ(&S)"}}) {
        EXPECT_TRUE(view_item_checked(*frame, text)) << text;
        frame->OnCommand(id);
        EXPECT_FALSE(view_item_checked(*frame, text)) << text;
        frame->OnCommand(id);
        EXPECT_TRUE(view_item_checked(*frame, text)) << text;
    }
}

TEST(Splitters, TheTextViewKeepsThreeQuartersOfTheRightColumn) {
    shell_test::app();
    // The splitter keeps a pointer to the share and writes to it, so the variable has to outlive
    // the splitter.
    double share = 0.75;
    CQVRightSplitterWnd splitter(&share);
    // addWidget makes the splitter the owner of the label, so nothing here deletes it.
    splitter.addWidget(new QLabel("text"));
    splitter.addWidget(new QLabel("memo"));
    // The handle is added on top, which leaves exactly 400 pixels for the two panes.
    splitter.resize(200, 400 + splitter.handleWidth());
    splitter.show();
    QApplication::processEvents();

    splitter.setSizes({240, 160});  // the user drags to 60 %
    splitter.OnBarReleased();
    // 240 of 400 is below three quarters, so the share stays and the text pane springs back to
    // 0.75 * 400 = 300.
    EXPECT_DOUBLE_EQ(share, 0.75);
    EXPECT_NEAR(splitter.sizes().front(), 300, 3);

    splitter.setSizes({360, 40});  // and down to 90 %
    splitter.OnBarReleased();
    // 360 of 400 is above three quarters, so this time the dragged share is taken over.
    EXPECT_NEAR(share, 0.9, 0.01);
}

TEST(Splitters, AWidthChangeAppliesTheGraphShare) {
    shell_test::app();
    double share = 0.7;
    CQVMaintSplitterWnd splitter(&share);
    splitter.addWidget(new QLabel("graph"));
    splitter.addWidget(new QLabel("right"));
    splitter.resize(1000, 300);
    splitter.show();
    QApplication::processEvents();
    // The tolerance leaves room for the handle's width, which comes out of the 1000 pixels.
    EXPECT_NEAR(splitter.sizes().front(), 700, 2);
    splitter.resize(500, 300);
    QApplication::processEvents();
    // The share holds when the width changes: 0.7 * 500 = 350.
    EXPECT_NEAR(splitter.sizes().front(), 350, 2);
    // A height change alone leaves the columns as they are.
    splitter.setSizes({100, 400 - splitter.handleWidth()});
    // The columns were set away from the 0.7 share first, so a share applied on a height change
    // would move them.
    splitter.resize(500, 200);
    QApplication::processEvents();
    EXPECT_NEAR(splitter.sizes().front(), 100, 2);
}

// Answers with whatever mode the test has set, so a tool can be on without a document behind it.
class ToolModeHooks : public model::HostHooks {
public:
    DWORD m_mode = 0;
    DWORD GetToolMode() override { return m_mode; }
};

TEST(GraphViewPaint, SearchAndCursorLinesShowOnlyWhileTheirToolIsOn) {
    shell_test::app();
    ToolModeHooks hooks;
    model::set_host_hooks(&hooks);
    CGraphView view;
    view.resize(60, 40);
    // The view is shown before drawing, so that its bitmaps have the window's size.
    view.show();
    QApplication::processEvents();
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    // The bitmap previously selected is kept and selected again, which releases the line bitmap
    // before the view paints from it.
    CBitmap* old = dc.SelectObject(&view.GetLineBitmap());
    // A black band covering columns 10 and 11 over the full height stands in for a tool's lines.
    dc.FillSolidRect(10, 0, 2, 40, RGB(0, 0, 0));
    dc.SelectObject(old);

    // No tool is on yet, so the band exists in the bitmap but not in the window.
    EXPECT_EQ(view.grab().toImage().pixel(10, 20) & 0xFFFFFF, 0xFFFFFFu);
    for (DWORD mode : {2u, 16u, 128u, 256u}) {
        hooks.m_mode = mode;
        // Grabbing renders the widget again, so the new mode takes effect without an explicit
        // repaint.
        const QImage shown = view.grab().toImage();
        EXPECT_EQ(shown.pixel(10, 20) & 0xFFFFFF, 0u) << mode;
        // Column 30 lies beside the band, so the line bitmap's background must not cover the
        // window.
        EXPECT_EQ(shown.pixel(30, 20) & 0xFFFFFF, 0xFFFFFFu) << mode;
    }
    hooks.m_mode = 1;  // zoom draws no lines
    EXPECT_EQ(view.grab().toImage().pixel(10, 20) & 0xFFFFFF, 0xFFFFFFu);
    // The hooks are a local object, so the pointer to them is cleared before it goes away.
    model::set_host_hooks(nullptr);
}

// A document with one plotted graph whose plug-in graph is 401 pixels wide.
class TimeGraphHooks : public model::HostHooks {
public:
    TimeGraphHooks() {
        m_graph.m_GraphData.MakePlotData(1);
        const double x[] = {0.0, 1.0}, y[] = {0.0, 1.0};
        m_graph.m_GraphData.SetDPointArray(0, x, y, 2);
        // 411 - 10 = 401 pixels, from which the scroll range of 0 to 400 follows.
        m_graph.m_rcPlot = CRect(10, 10, 411, 200);
    }
    int GetDocGraphCount() override { return 1; }
    // The document's and the plug-in's graph are one object here, whichever index is asked for.
    CGraphInfo* GetDocGraph(int) override { return &m_graph; }
    CGraphInfo* GetPluginGraph(int) override { return &m_graph; }
    CGraphInfo m_graph;
};

class ShiftRecorder : public shell::DocumentLink {
public:
    // Shifts are recorded and not applied, so the axis stays where the test put it.
    void ShiftTimeAxis(double shift) override { m_shifts.push_back(shift); }
    std::vector<double> m_shifts;
};

TEST(GraphViewTimeScroll, TheBarFollowsTheTimeAxisAndHandsShiftsToTheDocument) {
    shell_test::app();
    TimeGraphHooks hooks;
    model::set_host_hooks(&hooks);
    ShiftRecorder document;
    shell::set_document_link(&document);
    CQVAxisXSetInfo axis;
    CKVTCommonData::m_lpcKvtCommData.GetAxisXSetInfo(axis);
    // The axis shows 2 to 4 of data that runs from 0 to 8.
    axis.m_dMinVal = 2.0;
    axis.m_dMaxVal = 4.0;
    axis.m_dActMinVal = 0.0;
    axis.m_dActMaxVal = 8.0;
    // The settings were changed in a copy, so they have to be written back before the bar can see
    // them.
    CKVTCommonData::m_lpcKvtCommData.m_AxisXSetInfo = axis;

    CGraphView view;
    view.resize(500, 300);
    view.ShowTimeScrollBar(true);
    // The bar takes its height from the client area.
    EXPECT_LT(view.GetClientRectangle().Height(), 300);
    ASSERT_TRUE(view.UpdateTimeScrollBar());
    QScrollBar& bar = *view.GetTimeScrollBar();
    EXPECT_EQ(bar.maximum(), 400);
    // The visible quarter of 400 is 100 steps, and the page is one less.
    EXPECT_EQ(bar.pageStep(), 99);
    // The axis starts 2 into the 8, which is a quarter of 400.
    EXPECT_EQ(bar.value(), 100);
    // A page forward is the whole visible span, 4 - 2 = 2.0; a single step back is a tenth of it,
    // -0.2.
    bar.triggerAction(QAbstractSlider::SliderPageStepAdd);
    bar.triggerAction(QAbstractSlider::SliderSingleStepSub);
    EXPECT_EQ(document.m_shifts, (std::vector<double>{2.0, -0.2}));
    view.ShowTimeScrollBar(false);
    EXPECT_EQ(view.GetClientRectangle().Height(), 300);
    shell::set_document_link(nullptr);
    model::set_host_hooks(nullptr);
}

// A time-mode text: one wave on page 1.
class TimeText : public document::TextViewSource, public shell::DocumentLink {
public:
    // The text data asks this object for the page and the conversion types, so it is attached
    // before the lines are built.
    TimeText() {
        m_data.SetDocument(this);
        m_data.SetGraphTitle("title");
        m_data.SetWaveNo(0, 1);
        m_data.SetWaveLabel(0, "first");
        m_data.BuildLines(1);
    }
    int GetActivePage() const override { return 1; }
    bool IsCtrlInOutType(int) const override { return false; }
    LONG GetConvTypeID(int) const override { return document::kConvNone; }
    int IsDispMinMax() const override { return 0; }
    // There is no graph for the text to take values from.
    const CGraphInfo* GetGraph0() const override { return nullptr; }
    CTextViewData* GetTextViewData() override { return &m_data; }
    bool HasAnyPlotData() override { return true; }
    CTextViewData m_data;
};

TEST(TextView, TimeModeListsTheWavesAndSelectsOneByItsLines) {
    shell_test::app();
    TimeText text;
    shell::set_document_link(&text);
    // Mode 1 is the time mode; it is process-wide and set back to 0 at the end.
    ASSERT_TRUE(CKVTCommonData::m_lpcKvtCommData.ChangeGraphMode(1));
    shell_test::ProgramFolder program;
    program.add_plugin("Alpha.pin", "pin/Alpha.pin");
    CKVTApp app;
    CTextView view;
    view.resize(300, 600);
    view.show();
    QApplication::processEvents();
    // Lines that belong to no wave report a negative number, so the loop ends at the first wave's
    // head line.
    int firstHead = 0;
    while (text.m_data.GetLineWave(firstHead) < 0) ++firstHead;

    // Without the plug-in's graph 0 for the head line's colour the drawing
    // stops at the first wave.
    view.OnDraw();
    // One position for each header line drawn, and none below because the drawing broke off.
    EXPECT_EQ(static_cast<int>(view.GetLinePositions().size()), firstHead);

    // The plug-in supplies the graph whose colour the head line needs.
    app.GetPlugin().ScanPlugins();
    app.GetPlugin().StartPlugin(32772, &graph::global_info());
    view.OnDraw();
    // One position per line drawn and one below the last.
    const std::vector<int> positions = view.GetLinePositions();
    ASSERT_EQ(static_cast<int>(positions.size()), text.m_data.GetLineCount() + 1);
    // One pixel below a line's top lies within that line; header lines select nothing.
    EXPECT_FALSE(view.SelectWaveAt(positions[0] + 1));  // a header line
    EXPECT_TRUE(view.SelectWaveAt(positions[static_cast<size_t>(firstHead)] + 1));
    int slot = -1;
    EXPECT_TRUE(text.m_data.GetSelectedWave(slot));
    EXPECT_EQ(slot, 0);
    // The selected wave's lines are framed in its colour.
    const QImage shown = view.grab().toImage();
    // The top edge of the head line at half width, where the frame runs and no text should reach.
    const QRgb frame = shown.pixel(view.width() / 2, positions[static_cast<size_t>(firstHead)]);
    EXPECT_NE(frame & 0xFFFFFF, 0xFFFFFFu);
    app.GetPlugin().FreePlugin();
    ASSERT_TRUE(CKVTCommonData::m_lpcKvtCommData.ChangeGraphMode(0));
    shell::set_document_link(nullptr);
}

TEST(TextView, AnImageOfTheWindowShowsTheTextAsScrolledIntoView) {
    shell_test::app();
    TimeText text;
    shell::set_document_link(&text);
    ASSERT_TRUE(CKVTCommonData::m_lpcKvtCommData.ChangeGraphMode(1));
    shell_test::ProgramFolder program;
    // Graphs for the head lines' colours, no text of the plug-in's own.
    program.add_plugin("GraphsOnly.pin", "pin/GraphsOnly.pin");
    CKVTApp app;
    // The whole frame is needed, because the captured image covers the graph, text and memo panes
    // together.
    auto frame = std::make_unique<CMainFrame>(app);
    frame->resize(900, 500);
    frame->show();
    QApplication::processEvents();
    app.GetPlugin().ScanPlugins();
    app.GetPlugin().StartPlugin(32772, &graph::global_info());
    // A short text pane, so that the text scrolls; scrolled to its end.
    CQVRightSplitterWnd& right = *frame->GetRightSplitter();
    // 40 pixels is less than the text needs, so the pane must scroll.
    right.setSizes({40, right.height() - 40 - right.handleWidth()});
    QApplication::processEvents();
    CTextView& view = *frame->GetTextView();
    view.OnDraw();
    QScrollBar& bar = *view.GetVerticalScrollBar();
    ASSERT_FALSE(bar.isHidden());
    // Without a real range the next line would leave the text at its top and the test would prove
    // nothing.
    ASSERT_GT(bar.maximum(), 0);
    bar.setValue(bar.maximum());
    const CRect client = view.GetClientRectangle();
    // The client area leaves out the scroll bars, so only text is compared.
    const QImage shown = view.grab(QRect(0, 0, client.Width(), client.Height())).toImage();

    std::vector<std::uint8_t> block;
    frame->GetGraphView()->CaptureWindowDib(block, false);
    // Bytes 18 to 21 of the header hold the width, lowest byte first.
    const int width = static_cast<int>(block[18] | block[19] << 8 | block[20] << 16 | block[21] << 24);
    // Rows are padded to a multiple of 4 bytes: a width of 5 gives 15 bytes, rounded up to 16.
    const int stride = (width * 3 + 3) & ~3;
    const CRect graphArea = frame->GetGraphView()->GetClientRectangle();
    // In the captured image the text's area starts 10 pixels right of the graph's and 10 below its
    // top.
    const int left = graphArea.right + 10, top = graphArea.top + 10;
    int differing = 0;
    for (int y = 0; y < client.Height(); ++y) {
        for (int x = 0; x < client.Width(); ++x) {
            // 54 header bytes come first, and the rows run from the top down because the block was
            // asked for with false.
            const std::size_t at = 54 + static_cast<std::size_t>((top + y) * stride + (left + x) * 3);
            const QRgb expected = shown.pixel(x, y);
            // The block stores blue, green and red in that order.
            if (block[at] != qBlue(expected) || block[at + 1] != qGreen(expected) || block[at + 2] != qRed(expected)) {
                ++differing;
            }
        }
    }
    EXPECT_EQ(differing, 0);
    // The frame's views still use the plug-in's graphs, so the frame is destroyed before the
    // plug-in is freed.
    frame.reset();
    app.GetPlugin().FreePlugin();
    ASSERT_TRUE(CKVTCommonData::m_lpcKvtCommData.ChangeGraphMode(0));
    shell::set_document_link(nullptr);
}

TEST(TextView, ScrollBarsAppearOnlyForTheDirectionThatOverflows) {
    shell_test::app();
    TimeText text;
    shell::set_document_link(&text);
    ASSERT_TRUE(CKVTCommonData::m_lpcKvtCommData.ChangeGraphMode(1));
    CTextView view;
    view.resize(2000, 2000);
    view.OnUpdate();
    const CRect extent = view.GetTextExtent();
    // The next step narrows the pane to 40, which overflows only if the text is wider than that.
    ASSERT_GT(extent.Width(), 40);
    EXPECT_EQ(extent.Height(), 2000);  // short text: the pane's height
    EXPECT_TRUE(view.GetVerticalScrollBar()->isHidden());
    EXPECT_TRUE(view.GetHorizontalScrollBar()->isHidden());

    // Wider than the pane, short enough: only the horizontal bar.
    view.resize(40, 2000);
    view.OnUpdate();
    EXPECT_TRUE(view.GetVerticalScrollBar()->isHidden());
    ASSERT_FALSE(view.GetHorizontalScrollBar()->isHidden());
    // The bar covers just the part that does not fit, so its end brings the text's right edge to
    // the pane's.
    EXPECT_EQ(view.GetHorizontalScrollBar()->maximum(), view.GetTextExtent().Width() - 40);
    // The bar lies within the view and takes its height from the client area.
    EXPECT_EQ(view.GetClientRectangle().Height(), 2000 - view.GetHorizontalScrollBar()->height());

    // Higher than the pane: the vertical bar scrolls over the rest, the
    // wheel moves it and a click reads the line below the scrolled offset.
    view.resize(2000, 40);
    view.OnUpdate();
    const CRect tall = view.GetTextExtent();
    ASSERT_GT(tall.Height(), 40);
    ASSERT_FALSE(view.GetVerticalScrollBar()->isHidden());
    EXPECT_TRUE(view.GetHorizontalScrollBar()->isHidden());
    EXPECT_EQ(view.GetVerticalScrollBar()->maximum(), tall.Height() - 40);
    // An angle of -120 is one notch of an ordinary wheel towards the user, which scrolls down.
    QWheelEvent wheel(QPointF(10, 10), view.mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&view, &wheel);
    EXPECT_GT(view.GetVerticalScrollBar()->value(), 0);

    // A pane of no size divides nothing.
    view.resize(0, 0);
    view.OnUpdate();
    ASSERT_TRUE(CKVTCommonData::m_lpcKvtCommData.ChangeGraphMode(0));
    // Outside the time mode the bar must be gone, even though the pane is still too small for
    // text.
    view.OnUpdate();
    EXPECT_TRUE(view.GetVerticalScrollBar()->isHidden());
    shell::set_document_link(nullptr);
}

// Copies the lines into plain strings, so that a whole list is compared at once and printed on
// failure.
std::vector<std::string> memo_lines_of(const CMemoView& memo, int n, CMemoView::LineChoice choice) {
    CStringArray lines;
    memo.GetMemoLines(lines, n, choice);
    std::vector<std::string> out;
    for (INT_PTR i = 0; i < lines.GetSize(); ++i) out.push_back(lines[i].str());
    return out;
}

// The separator and banner an open adds are left out of the user's lines,
// the user's own lines of the same text are not, and a line the user changed
// is the user's.
TEST(Memo, TheProgramsLinesAreLeftOutOfTheUsersUntilTheUserChangesThem) {
    shell_test::app();
    const std::string banner1 = "----------GRAPH[1]----------";
    const std::string banner2 = "----------GRAPH[2]----------";
    CMemoView memo;
    // The trailing line end leaves an empty last line, so appended lines start on a line of their
    // own.
    memo.setPlainText(QString::fromStdString("mine\n\n" + banner1 + "\n"));
    CStringArray added;
    added.Add("");
    added.Add(CString(banner2));
    added.Add("file line");
    // The 2 marks the first two added lines, the empty one and the banner, as the program's; the
    // file's line counts as the user's.
    memo.AppendMemoLines(added, 2);
    using Lines = std::vector<std::string>;
    EXPECT_EQ(memo_lines_of(memo, 100, CMemoView::kAllLines), (Lines{"mine", "", banner1, "", banner2, "file line"}));
    EXPECT_EQ(memo_lines_of(memo, 100, CMemoView::kUsersLines), (Lines{"mine", "", banner1, "file line"}));
    // The limit counts the user's lines: the program's are not the user's to count.
    EXPECT_EQ(memo_lines_of(memo, 4, CMemoView::kUsersLines), (Lines{"mine", "", banner1, "file line"}));
    // The third of the user's lines is the banner typed by hand, which is told from the program's
    // by origin and not by its text.
    EXPECT_EQ(memo_lines_of(memo, 3, CMemoView::kUsersLines), (Lines{"mine", "", banner1}));
    EXPECT_EQ(memo_lines_of(memo, 3, CMemoView::kAllLines), (Lines{"mine", "", banner1}));

    // The user writes into the program's empty line: it is the user's now.
    QTextCursor cursor(memo.document()->findBlockByNumber(3));
    // Block 3 is the empty line added by the program, after mine, the user's empty line and the
    // first banner.
    cursor.insertText("note");
    EXPECT_EQ(memo_lines_of(memo, 100, CMemoView::kUsersLines), (Lines{"mine", "", banner1, "note", "file line"}));

    // Lines added after a last line without its line end: the first of them
    // goes onto the user's line, which stays the user's.
    CMemoView open;
    open.setPlainText("typed");
    open.AppendMemoLines(added, 2);
    // The empty line merges with the typed text and leaves no blank line before the banner.
    EXPECT_EQ(memo_lines_of(open, 100, CMemoView::kAllLines), (Lines{"typed", banner2, "file line"}));
    EXPECT_EQ(memo_lines_of(open, 100, CMemoView::kUsersLines), (Lines{"typed", "file line"}));
}

TEST(Memo, ArrowCommandsStepOverWholeCharacters) {
    shell_test::app();
    CMemoView memo;
    CStringArray lines;
    // The middle character takes two bytes in code page 932 but one position in the text cursor.
    lines.Add(CString(cp("aあb")));
    memo.AppendMemoLines(lines);
    QTextCursor cursor = memo.textCursor();
    cursor.setPosition(1);
    memo.setTextCursor(cursor);
    memo.OnArrowCommand(35087);  // Right over the double-byte character
    // Position 1 is just after the letter a, so one step over the wide character gives 2, not 3.
    EXPECT_EQ(memo.textCursor().position(), 2);
    memo.OnArrowCommand(35088);  // and Left back before it
    EXPECT_EQ(memo.textCursor().position(), 1);
    CString text;
    memo.GetMemoText(text);
    // The text comes back in code page 932, with the line end that appending added.
    EXPECT_EQ(text.str(), cp("aあb") + "\r\n");
}

}  // namespace
