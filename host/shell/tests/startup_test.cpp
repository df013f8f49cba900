// host/shell/tests/startup_test.cpp
// The program's start-up, a plug-in run and the measurement hand-off, end to
// end on real windows (offscreen).
#include <gtest/gtest.h>
#include <sys/wait.h>

#include "platform/uikit/driver.h"
#include <unistd.h>

#include <algorithm>

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QStatusBar>
#include <QPrinter>
#include <QScrollBar>
#include <QTextCursor>
#include <png.h>

#include "host/shell/graph_view.h"
#include "graph/draw_graph.h"
#include "graph/draw_tools.h"
#include "graph/text_info.h"
#include "graph/global_info.h"
#include "graph/view_pattern.h"
#include "host/model/common_data.h"
#include "host/model/draw_setting_mng.h"
#include "host/model/host_hooks.h"
#include "host/model/document/kvt_doc.h"
#include "host/shell/document_adapter.h"
#include "host/shell/kvt_app.h"
#include "host/shell/main_frame.h"
#include "host/shell/memo_view.h"
#include "host/shell/splitter_wnd.h"
#include "host/shell/text_view.h"
#include "platform/codec.h"
#include "platform/named_objects.h"
#include "platform/qt/painter_surface.h"
#include "platform/profile.h"
#include "drawn_pixels.h"
#include "shell_fixture.h"

namespace {

using shell_test::FakeDocument;

std::string profile_value(const char* section, const char* key) {
    char buffer[256] = {};
    const std::string file = (shell_test::data_dir() / "KVT.ini").string();
    GetPrivateProfileString(section, key, "<missing>", buffer, sizeof buffer, file.c_str());
    return buffer;
}

class Startup : public ::testing::Test {
protected:
    void SetUp() override {
        shell_test::app();
        program.add_plugin("Alpha.pin", "pin/Alpha.pin");
        program.add_plugin("Launcher.pin", "pin/Launcher.pin");
        program.add_plugin("Measure.pin", "pin_Measure/Measure.pin");
        program.add_file("KVT.ini",
                         "[FileVersion]\r\nVersionNo=100\r\n[LinkConfig]\r\nNCConnectCheck=1\r\n"
                         "[CommonSetting]\r\nTestMSigGain=0\r\nAxisCount=2\r\n"
                         "[FreqRsps]\r\nAxis1_MSignalAmplitude_Edit=5\r\n"
                         "[FloatingBar]\r\nButton2=2\r\nButton3=x\r\n"
                         "[Splitter]\r\nRate_Right=1.5\r\n[ShortCut]\r\nb=launcher\r\n");
        program.add_file("ProbeHub.ini", "[FileVersion]\r\nVersionNo=100\r\n");
        program.add_file("Program/O1000", "shipped");
        program.add_file("Program_Measure/M1", "measure program");
        shell_test::write_file(shell_test::data_dir() / "Program/O1000", "user's own");
        CKVTApp::SetDocumentFactory([this] { return std::make_unique<FakeDocument>(app->GetPlugin()); });
        app = std::make_unique<CKVTApp>();
    }
    void TearDown() override {
        app.reset();
        CKVTApp::SetDocumentFactory(nullptr);
    }
    FakeDocument& document() { return *static_cast<FakeDocument*>(app->m_pDoc); }

    shell_test::ProgramFolder program;
    std::unique_ptr<CKVTApp> app;
};

TEST_F(Startup, PreparesTheUserFolderReadsTheSettingsAndBuildsTheToolsMenu) {
    ASSERT_TRUE(app->InitInstance());
    const auto data = shell_test::data_dir();
    EXPECT_TRUE(std::filesystem::is_directory(data / "log"));
    EXPECT_TRUE(std::filesystem::exists(data / "ProbeHub.ini"));
    EXPECT_EQ(shell_test::read_file(data / "Program/O1000"), "user's own");
    EXPECT_EQ(shell_test::read_file(data / "Program_Measure/M1"), "measure program");

    EXPECT_EQ(profile_value("LinkConfig", "NCConnectCheck"), "0");
    EXPECT_EQ(profile_value("MsignalAmplitude", "Axis1"), "0");
    EXPECT_EQ(profile_value("CurrentFB_PP", "Axis0"), "0");
    EXPECT_EQ(profile_value("FreqRsps_MSigGain", "Axis1_VelocityFB_PP"), "0");
    EXPECT_EQ(profile_value("FreqRsps_MSigGain", "Axis0_VelocityFB_PP"), "<missing>");

    EXPECT_EQ(app->m_iFunctionKey[1], 2);
    EXPECT_EQ(app->m_iFunctionKey[2], 0);
    EXPECT_DOUBLE_EQ(app->m_dGraphRate, 0.7);
    EXPECT_DOUBLE_EQ(app->m_dTextRate, 0.75);  // 1.5 lies outside (0, 1)
    EXPECT_STREQ(app->m_strShortCut[1], "launcher");
    EXPECT_STREQ(app->m_strShortCut[0], "");
    EXPECT_EQ(app->m_iMemoSaveMaxLine, 100);

    shell::Menu* tools = app->GetMainFrame()->GetMainMenu().GetSubMenu(4);
    ASSERT_NE(tools, nullptr);
    ASSERT_EQ(tools->GetItemCount(), 2);
    EXPECT_STREQ(tools->GetItem(0)->text, "Alpha");
    EXPECT_STREQ(tools->GetItem(1)->text, "Launcher");

    app->ExitInstance();
    EXPECT_EQ(profile_value("Splitter", "Rate"), "0.700000");
    EXPECT_EQ(profile_value("Splitter", "Rate_Right"), "0.750000");
    EXPECT_EQ(profile_value("ShortCut", "b"), "launcher");
}

TEST(ShippedProgramFolder, AFreshStartFillsTheUserFolderWithTheProgramFolders) {
    shell_test::app();
    const std::filesystem::path built = std::filesystem::path(AXIOTUNE_PROGRAM).parent_path();
    shell_test::ProgramFolder program;
    for (const char* folder : {"Program", "Program_Measure"}) {
        ASSERT_TRUE(std::filesystem::is_directory(built / folder)) << folder;
        std::filesystem::create_directories(program.path() / folder);
        std::filesystem::remove_all(shell_test::data_dir() / folder);
    }
    CKVTApp app;
    ASSERT_TRUE(app.InitInstance());
    for (const char* folder : {"Program", "Program_Measure"}) {
        EXPECT_TRUE(std::filesystem::is_directory(shell_test::data_dir() / folder)) << folder;
    }
    app.ExitInstance();
}

TEST(ShippedSettings, GiveEveryFunctionKeyItsButtonAndTheDefaultShares) {
    shell_test::app();
    shell_test::ProgramFolder program;
    // Named by the build: a source path taken from __FILE__ may be relative
    // (a compiler cache rewrites it) and would then depend on the test's cwd.
    const std::filesystem::path shipped = SHELL_TEST_SHIPPED_KVT_INI;
    program.add_file("KVT.ini", shell_test::read_file(shipped));
    CKVTApp app;
    ASSERT_TRUE(app.InitInstance());
    for (int key = 0; key < 12; ++key) EXPECT_EQ(app.m_iFunctionKey[key], key + 1) << "F" << key + 1;
    EXPECT_DOUBLE_EQ(app.m_dGraphRate, 0.7);
    EXPECT_DOUBLE_EQ(app.m_dTextRate, 0.75);
    app.ExitInstance();
    // The NC link settings stay beside the host's.
    EXPECT_EQ(profile_value("KezIoSetting", "Device"), "TCP1");
    EXPECT_EQ(profile_value("Splitter", "Rate"), "0.700000");
}

TEST_F(Startup, TheMenuBarShowsTheScannedPluginsUnderToolsAndStartsThemFromThere) {
    ASSERT_TRUE(app->InitInstance());
    QMenuBar* bar = app->GetMainFrame()->menuBar();
    const QList<QAction*> popups = bar->actions();
    ASSERT_EQ(popups.size(), 6);
    QMenu* tools = popups[4]->menu();
    ASSERT_NE(tools, nullptr);
    QStringList items;
    for (const QAction* action : tools->actions()) items << action->text();
    EXPECT_EQ(items, (QStringList{"Alpha", "Launcher"}));
    // The popups around it keep their items.
    EXPECT_EQ(popups[3]->menu()->actions().size(), 19);
    EXPECT_EQ(popups[5]->menu()->actions().size(), 1);
    tools->actions()[0]->trigger();
    EXPECT_EQ(shell_test::runs_of("Alpha"), 1);
    app->ExitInstance();
}

TEST_F(Startup, APluginFromTheToolsMenuHandsItsGraphsToTheDocument) {
    ASSERT_TRUE(app->InitInstance());
    CMainFrame& frame = *app->GetMainFrame();
    frame.OnCommand(32772);
    EXPECT_EQ(shell_test::runs_of("Alpha"), 1);
    EXPECT_TRUE(app->GetPlugin().IsPluginLoaded());
    EXPECT_EQ(document().m_GraphPlots, (std::vector<int>{1, 1}));
    EXPECT_STREQ(frame.GetWindowTitle(), "Axiotune");
    app->ExitInstance();
}

// Pixels in the red of the test plug-in's first plot.
int red_pixels(const QImage& image) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            if (qRed(p) > 200 && qGreen(p) < 60 && qBlue(p) < 60) ++count;
        }
    }
    return count;
}

TEST_F(Startup, SavesTheWindowAsPngAndBmpAndRendersAScreenshot) {
    ASSERT_TRUE(app->InitInstance());
    CMainFrame& frame = *app->GetMainFrame();
    frame.resize(1000, 700);
    QApplication::processEvents();
    frame.OnCommand(32772);
    CStringArray memo;
    memo.Add("memo line one");
    frame.GetMemoView()->AppendMemoLines(memo);
    QApplication::processEvents();

    const auto png = shell_test::data_dir() / "window.png";
    const auto bmp = shell_test::data_dir() / "window.BMP";
    ASSERT_EQ(frame.GetGraphView()->SaveImage(CString(png.string())), 1);
    ASSERT_EQ(frame.GetGraphView()->SaveImage(CString(bmp.string())), 1);
    EXPECT_EQ(frame.GetGraphView()->SaveImage(CString((shell_test::data_dir() / "window.gif").string())), 0);

    QImage fromPng(QString::fromStdString(png.string()), "PNG");
    QImage fromBmp(QString::fromStdString(bmp.string()), "BMP");
    ASSERT_FALSE(fromPng.isNull());
    EXPECT_EQ(fromPng.width(), frame.GetMainSplitter()->width());
    EXPECT_EQ(fromPng.height(), frame.GetMainSplitter()->height());
    EXPECT_EQ(fromBmp.convertToFormat(QImage::Format_RGB32), fromPng.convertToFormat(QImage::Format_RGB32));
    // The plug-in drew its graphs into the picture.
    EXPECT_GT(red_pixels(fromPng), 100);

    const QImage screenshot = frame.grab().toImage();
    const auto shot = std::filesystem::path(SHELL_TEST_OUTPUT) / "main_window.png";
    std::filesystem::create_directories(shot.parent_path());
    ASSERT_TRUE(screenshot.save(QString::fromStdString(shot.string()), "PNG"));
    EXPECT_GT(red_pixels(screenshot), 100);
    app->ExitInstance();
}

// The document's tool mode with zoom on.
class ZoomHooks : public model::HostHooks {
public:
    DWORD GetToolMode() override { return 1; }
};

void mouse(QWidget* view, QEvent::Type type, QPoint at) {
    QMouseEvent event(type, QPointF(at), view->mapToGlobal(QPointF(at)), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view, &event);
}

// The main window sized, the test plug-in's graphs drawn, zoom mode on
// until the test ends.
CGraphView* start_alpha_in_zoom_mode(CMainFrame& frame) {
    static ZoomHooks hooks;
    frame.resize(1000, 700);
    QApplication::processEvents();
    frame.OnCommand(32772);
    model::set_host_hooks(&hooks);
    return frame.GetGraphView();
}

TEST_F(Startup, ZoomGesturesOnTheGraphViewChangeThePluginsAxes) {
    ASSERT_TRUE(app->InitInstance());
    CMainFrame& frame = *app->GetMainFrame();
    CGraphView* view = start_alpha_in_zoom_mode(frame);
    const CGraphInfo& graph = *app->GetPlugin().GetDrawGraphPtr()->GetGraphInfoPtr(0);
    const CRect plot = graph.m_rcPlot;
    ASSERT_GT(plot.Width(), 100);
    const QPoint centre((plot.left + plot.right) / 2, (plot.top + plot.bottom) / 2);

    // A rubber band of 8 x 8 pixels is a click: both spans halve around it.
    const double xSpan = graph.m_AxisX.GetMaxValue() - graph.m_AxisX.GetMinValue();
    mouse(view, QEvent::MouseButtonPress, centre);
    mouse(view, QEvent::MouseMove, centre + QPoint(8, 8));
    mouse(view, QEvent::MouseButtonRelease, centre + QPoint(8, 8));
    const CGraphInfo& zoomed = *app->GetPlugin().GetDrawGraphPtr()->GetGraphInfoPtr(0);
    EXPECT_NEAR(zoomed.m_AxisX.GetMaxValue() - zoomed.m_AxisX.GetMinValue(), xSpan / 2, 1e-9);
    EXPECT_EQ(zoomed.m_bAutoScale, 0);

    // From right to left nothing changes.
    const double before = zoomed.m_AxisX.GetMinValue();
    mouse(view, QEvent::MouseButtonPress, centre + QPoint(40, 20));
    mouse(view, QEvent::MouseButtonRelease, centre - QPoint(40, 20));
    EXPECT_DOUBLE_EQ(app->GetPlugin().GetDrawGraphPtr()->GetGraphInfoPtr(0)->m_AxisX.GetMinValue(), before);
    model::set_host_hooks(nullptr);
    app->ExitInstance();
}

TEST_F(Startup, ContextMenusFollowThePointAndTheToolMode) {
    ASSERT_TRUE(app->InitInstance());
    CMainFrame& frame = *app->GetMainFrame();
    CGraphView* view = start_alpha_in_zoom_mode(frame);
    auto state = [](const std::vector<CGraphView::MenuItemState>& items, UINT id) {
        for (const auto& item : items) {
            if (item.id == id) return std::make_pair(item.enabled, item.checked);
        }
        ADD_FAILURE() << "no item " << id;
        return std::make_pair(false, false);
    };
    // Away from the graphs: saving is disabled.
    const auto away = view->ContextMenuItems(CPoint(2, 2));
    EXPECT_FALSE(state(away, 57603).first);
    EXPECT_FALSE(state(away, 57604).first);
    // On a plotted graph in zoom mode: zoom is checked, drag disabled.
    const CRect plot = app->GetPlugin().GetDrawGraphPtr()->GetGraphInfoPtr(0)->m_rcPlot;
    const auto on = view->ContextMenuItems(CPoint((plot.left + plot.right) / 2, (plot.top + plot.bottom) / 2));
    EXPECT_TRUE(state(on, 35085).second);
    EXPECT_FALSE(state(on, 35105).first);
    EXPECT_FALSE(state(on, 35084).first);
    model::set_host_hooks(nullptr);
    app->ExitInstance();
}

TEST_F(Startup, PrintsGraphsTextAndMemoOnOnePage) {
    ASSERT_TRUE(app->InitInstance());
    CMainFrame& frame = *app->GetMainFrame();
    frame.OnCommand(32772);
    const auto pdf = shell_test::data_dir() / "page.pdf";
    {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(pdf.string()));
        auto dc = platform::qt::make_printer_dc(printer);
        ASSERT_GT(dc->StartDoc("test"), 0);
        dc->StartPage();
        frame.GetGraphView()->PrintPage(dc.get(), dc->GetDeviceCaps(HORZRES), dc->GetDeviceCaps(VERTRES));
        dc->EndPage();
        dc->EndDoc();
    }
    // The print target is gone from the view state afterwards.
    EXPECT_EQ(graph::global_info().m_pPrintDC, nullptr);
    const std::string file = shell_test::read_file(pdf);
    EXPECT_EQ(file.substr(0, 5), "%PDF-");
    EXPECT_GT(file.size(), 2000u);
    app->ExitInstance();
}

TEST_F(Startup, MeasurementHandOffRunsThroughTheTimersAndRestartsAfterACancel) {
    ASSERT_TRUE(app->InitInstance());
    CMainFrame& frame = *app->GetMainFrame();
    const UINT launcher = static_cast<UINT>(app->GetPlugin().GetCommandIdByName("Launcher"));

    frame.OnCommand(launcher);
    ASSERT_TRUE(shell_test::run_until([] { return shell_test::runs_of("Measure") == 1; }));
    EXPECT_TRUE(app->GetPlugin().IsPluginLoaded());
    EXPECT_EQ(document().m_GraphPlots, (std::vector<int>{1, 1}));

    // Cancelled: the measurement is freed, the launcher runs once more (not
    // kept) and hands over again.
    shell_test::write_file(shell_test::data_dir() / "cancel-measurement", "");
    frame.OnCommand(launcher);
    ASSERT_TRUE(shell_test::run_until([] { return shell_test::runs_of("Measure") == 3; }, 8000));
    EXPECT_EQ(shell_test::runs_of("Launcher"), 3);
    EXPECT_FALSE(document().m_bRestart);
    EXPECT_TRUE(app->GetPlugin().IsPluginLoaded());
    app->ExitInstance();
}

// A menu opened after the cancel, before the launcher's timer: the user goes
// another way, and the launcher does not come back over the menu to take the
// choice made in it.
TEST_F(Startup, AMenuOpenedBeforeTheLauncherComesBackAfterACancelKeepsItAway) {
    ASSERT_TRUE(app->InitInstance());
    CMainFrame& frame = *app->GetMainFrame();
    const UINT launcher = static_cast<UINT>(app->GetPlugin().GetCommandIdByName("Launcher"));
    shell_test::write_file(shell_test::data_dir() / "cancel-measurement", "");
    frame.OnCommand(launcher);
    ASSERT_TRUE(shell_test::run_until([] { return shell_test::runs_of("Measure") == 1; }));
    frame.OnInitMenu();
    shell_test::run_until([] { return false; }, 1500);  // longer than the launcher's timer
    EXPECT_EQ(shell_test::runs_of("Launcher"), 1);
    EXPECT_EQ(shell_test::runs_of("Measure"), 1);
    app->ExitInstance();
}

TEST_F(Startup, PluginsFindTheMainWindowByTheProgramsNameWhileTheirOwnIsShown) {
    ASSERT_TRUE(app->InitInstance());
    const HWND main = app->GetMainWnd();
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main, app->GetMainFrame()->GetSafeHwnd());
    const CString old = app->GetPlugin().SwapMainWindowTitle("Alpha");
    EXPECT_STREQ(app->GetMainFrame()->GetWindowTitle(), "Alpha");
    EXPECT_EQ(FindWindow(nullptr, "Axiotune"), main);
    app->GetPlugin().SwapMainWindowTitle(old);
    app->ExitInstance();
}

TEST_F(Startup, AFileOnTheCommandLineOpensAnEmptyDocumentAndLeadsTheRecentFilesAndAnUnknownOptionIsSaid) {
    shell_test::write_file(shell_test::data_dir() / "KVT.ini",
                           "[FileVersion]\r\nVersionNo=100\r\n[Recent File List]\r\n"
                           "File1=/old/a.kvt\r\nFile2=/old/b.kvt\r\nFile3=/old/c.kvt\r\nFile4=/old/d.kvt\r\n");
    const auto named = shell_test::scratch_dir() / "named.kvt";
    shell_test::write_file(named, "[GraphType]\r\n1\r\n");
    app->SetCommandLine({CString("-style"), CString(named.string())});
    testing::internal::CaptureStderr();
    const BOOL started = app->InitInstance();
    const std::string said = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(started);
    ASSERT_NE(app->GetMainFrame(), nullptr);
    EXPECT_TRUE(document().m_Commands.empty());  // the file is not read into the document
    // An option the program does not take is ignored, and said so.
    EXPECT_NE(said.find("axiotune: ignoring the unknown option -style"), std::string::npos) << said;
    app->ExitInstance();
    EXPECT_EQ(profile_value("Recent File List", "File1"), named.string());
    EXPECT_EQ(profile_value("Recent File List", "File2"), "/old/a.kvt");
    EXPECT_EQ(profile_value("Recent File List", "File4"), "/old/c.kvt");
}

TEST_F(Startup, AMissingFileOnTheCommandLineEndsTheStartAndKeepsTheSettings) {
    shell_test::write_file(shell_test::data_dir() / "KVT.ini",
                           "[FileVersion]\r\nVersionNo=100\r\n[Recent File List]\r\nFile1=/old/a.kvt\r\n");
    app->SetCommandLine({CString((shell_test::scratch_dir() / "missing.kvt").string())});
    EXPECT_FALSE(app->InitInstance());
    EXPECT_EQ(app->GetMainFrame(), nullptr);
    app->ExitInstance();
    // The settings read before the failure are written back; the list is unchanged.
    EXPECT_EQ(profile_value("Splitter", "Rate"), "0.700000");
    EXPECT_EQ(profile_value("Recent File List", "File1"), "/old/a.kvt");
    EXPECT_EQ(profile_value("Recent File List", "File2"), "<missing>");
}

TEST_F(Startup, ASecondInstanceEndsSilentlyAndLeavesTheSettingsAlone) {
    std::error_code error;
    auto held = platform::named::SingleInstanceLock::try_acquire("KVTInstance", error);
    ASSERT_TRUE(held);
    ASSERT_FALSE(app->InitInstance());
    EXPECT_TRUE(app->IsSecondInstance());
    EXPECT_STREQ(app->GetProfileName(), "KVT_ERR.INI");
    EXPECT_EQ(app->GetMainFrame(), nullptr);
    app->ExitInstance();
    EXPECT_FALSE(std::filesystem::exists(shell_test::data_dir() / "KVT.ini"));
}

TEST(RealDocument, TakesThePluginsGraphsThroughTheShell) {
    shell_test::app();
    shell_test::ProgramFolder program;
    program.add_plugin("Alpha.pin", "pin/Alpha.pin");
    program.add_file("KVT.ini", "[FileVersion]\r\nVersionNo=100\r\n");
    CKVTApp app;
    ASSERT_TRUE(app.InitInstance());
    auto* document = dynamic_cast<shell::KvtDocument*>(app.m_pDoc);
    ASSERT_NE(document, nullptr);
    app.GetMainFrame()->OnCommand(32772);
    EXPECT_EQ(shell_test::runs_of("Alpha"), 1);
    EXPECT_TRUE(app.GetPlugin().IsPluginLoaded());
    ASSERT_EQ(document->Doc().GetGraphCount(), 2);
    EXPECT_TRUE(document->Doc().HasAnyPlotData());
    EXPECT_EQ(document->Doc().GetLastPluginCommand(), 32772u);
    EXPECT_TRUE(document->PluginHasPlotData());

    // A command that acts on one graph asks for it: the prompt's items take
    // the function bar, a click on the second cell selects it, Esc cancels.
    CMainFrame& frame = *app.GetMainFrame();
    frame.resize(1000, 700);
    frame.show();
    QApplication::processEvents();
    // The plug-in's text, in black on the white text pane, from its first start.
    CTextView& text = *frame.GetTextView();
    text.OnDraw();
    const QImage lines = text.grab().toImage();
    int dark = 0;
    for (int y = 0; y < lines.height(); ++y) {
        for (int x = 0; x < lines.width(); ++x) dark += qGray(lines.pixel(x, y)) < 128;
    }
    EXPECT_GT(dark, 20);

    frame.OnCommand(35000);
    ASSERT_TRUE(document->IsGraphPickPromptRunning());
    EXPECT_EQ(frame.GetFunctionBar().IsCustomList(), 1);
    EXPECT_EQ(frame.GetFunctionBar().GetShownCount(), 2);
    CGraphView* view = frame.GetGraphView();
    const QPoint lower(view->width() / 2, view->GetClientRectangle().Height() * 3 / 4);
    EXPECT_EQ(view->PickRegion(CPoint(lower.x(), lower.y())), 1);
    mouse(view, QEvent::MouseButtonPress, lower);
    EXPECT_EQ(document->Doc().GetHighlightedGraph(), 1);
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(view, &escape);
    EXPECT_FALSE(document->IsGraphPickPromptRunning());
    EXPECT_EQ(frame.GetFunctionBar().IsCustomList(), 0);
    EXPECT_EQ(frame.GetFunctionBar().GetButtonCaption(0).str(), platform::codec::to_cp932("ﾌｧｲﾙ▼"));

    app.ExitInstance();
}

TEST(RealDocument, HandsThePluginTheStatusBarItWritesFromAWorker) {
    shell_test::app();
    shell_test::ProgramFolder program;
    program.add_plugin("Status.pin", "pin/Status.pin");
    program.add_file("KVT.ini", "[FileVersion]\r\nVersionNo=100\r\n");
    auto owned = std::make_unique<CKVTApp>();
    CKVTApp& app = *owned;
    ASSERT_TRUE(app.InitInstance());
    CMainFrame& frame = *app.GetMainFrame();
    frame.OnCommand(32772);
    ASSERT_EQ(shell_test::runs_of("Status"), 1);
    EXPECT_EQ(graph::global_info().m_pStatusBar, frame.GetStatusBar());
    const QString written = QString::fromUtf8("written by the plug-in's worker");
    auto shown = [&] {
        for (QLabel* label : frame.statusBar()->findChildren<QLabel*>()) {
            if (label->text() == written) return true;
        }
        return false;
    };
    EXPECT_TRUE(shell_test::run_until(shown));
    EXPECT_STREQ(frame.GetStatusText(), "written by the plug-in's worker");
    app.ExitInstance();
    // With the main window gone the shared view state no longer names its bar.
    owned.reset();
    EXPECT_EQ(graph::global_info().m_pStatusBar, nullptr);
}

// Controls of the file dialogs, as a user meets them.
constexpr UINT kFileName = 1152;
constexpr UINT kOpenTemplate = 1536;
constexpr UINT kSaveTemplate = 175;
constexpr UINT kGraphAndMemo = 1315;

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// A program folder with the test plug-in, and the IO module beside the
// program when asked for.
class DocumentDialogs : public ::testing::Test {
protected:
    void SetUp() override {
        shell_test::app();
        program.add_plugin("Alpha.pin", "pin/Alpha.pin");
        program.add_file("KVT.ini", "[FileVersion]\r\nVersionNo=100\r\n");
    }
    void add_io_module() {
        const auto built = std::filesystem::path(AXIOTUNE_PROGRAM).parent_path() / "libIO.so";
        std::filesystem::copy_file(built, program.path() / "libIO.so",
                                   std::filesystem::copy_options::overwrite_existing);
    }
    void open_through_dialog(platform::uikit::Driver& driver, const std::string& path) {
        driver.on_modal(kOpenTemplate, [path](platform::uikit::Driver& d) {
            EXPECT_TRUE(d.set_text(kFileName, path)) << d.failure();
            EXPECT_TRUE(d.click(IDOK)) << d.failure();
        });
        app.GetMainFrame()->OnCommand(57601);
    }

    // Saves the test plug-in's first graph through the save dialog, the
    // memo with it.
    void save_first_graph(platform::uikit::Driver& driver, const std::string& path) {
        driver.on_modal(kSaveTemplate, [path](platform::uikit::Driver& d) {
            EXPECT_TRUE(d.set_text(kFileName, path)) << d.failure();
            EXPECT_TRUE(d.click(kGraphAndMemo)) << d.failure();
            EXPECT_TRUE(d.click(IDOK)) << d.failure();
        });
        app.m_pDoc->SetPreselectedGraph(0);
        app.GetMainFrame()->OnCommand(57604);
    }

    shell_test::ProgramFolder program;
    CKVTApp app;
};

TEST_F(DocumentDialogs, SavesThePluginsGraphAndMemoAndOpensItIntoTheIOModule) {
    add_io_module();
    ASSERT_TRUE(app.InitInstance());
    auto* document = dynamic_cast<shell::KvtDocument*>(app.m_pDoc);
    ASSERT_NE(document, nullptr);
    CMainFrame& frame = *app.GetMainFrame();
    frame.OnCommand(32772);
    ASSERT_EQ(document->Doc().GetGraphCount(), 2);
    const int plots = app.GetPlugin().GetDrawGraphPtr()->GetGraphInfoPtr(0)->m_GraphData.GetPlotCount();
    ASSERT_GT(plots, 0);
    CStringArray memo;
    memo.Add("first memo line");
    frame.GetMemoView()->AppendMemoLines(memo);

    platform::uikit::Driver driver;
    const std::string path = (shell_test::data_dir() / "saved").string();
    save_first_graph(driver, path);
    EXPECT_EQ(driver.modal_log(), std::vector<UINT>{kSaveTemplate});
    EXPECT_EQ(driver.unscripted(), 0);
    EXPECT_TRUE(driver.boxes().empty());

    // The dialog added the default extension; the file starts with the
    // graph's type and region and carries the memo and the graph kind.
    const std::string text = shell_test::read_file(path + ".kvt");
    const std::vector<std::string> lines = lines_of(text);
    ASSERT_GT(lines.size(), 4u);
    EXPECT_EQ(lines[0].rfind("[GraphInfo],0,", 0), 0u) << lines[0];
    EXPECT_EQ(lines[1], "0,(m_iRgnNo)\r");
    EXPECT_NE(text.find("[PlotStart]"), std::string::npos);
    EXPECT_NE(text.find("[MemoInfo], 1\r\nfirst memo line\r\n"), std::string::npos);
    EXPECT_EQ(lines.back().rfind("[PlotType],", 0), 0u) << lines.back();
    EXPECT_STREQ(CKVTCommonData::GetInstatnce().GetFilePath(), (path + ".kvt").c_str());

    // With no plug-in kept the file goes into the IO module, alone in the view.
    app.GetPlugin().FreePlugin();
    ASSERT_FALSE(app.GetPlugin().IsPluginLoaded());
    frame.GetMemoView()->ClearMemo();
    open_through_dialog(driver, path + ".kvt");
    EXPECT_TRUE(driver.boxes().empty());
    EXPECT_TRUE(app.GetPlugin().IsPluginLoaded());
    ASSERT_EQ(document->Doc().GetGraphCount(), 1);
    EXPECT_TRUE(document->PluginHasPlotData());
    const CGraphInfo* read = app.GetPlugin().GetDrawGraphPtr()->GetGraphInfoPtr(0);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->m_GraphData.GetPlotCount(), plots);
    CString memoText;
    frame.GetMemoView()->GetMemoText(memoText);
    EXPECT_NE(memoText.str().find("first memo line"), std::string::npos);
    app.ExitInstance();
}

// Keys typed into a widget as the user types them.
void type_keys(QWidget& widget, const std::vector<std::pair<int, Qt::KeyboardModifiers>>& keys) {
    for (const auto& [key, modifiers] : keys) {
        const QString text = key >= Qt::Key_A && key <= Qt::Key_Z ? QString(QChar('a' + (key - Qt::Key_A))) : QString();
        QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
        QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
        QApplication::sendEvent(&widget, &press);
        QApplication::sendEvent(&widget, &release);
    }
}

std::string memo_block_of(const std::string& file) {
    const std::size_t at = file.find("[MemoInfo]");
    if (at == std::string::npos) return std::string();
    return file.substr(at, file.find("[PlotType]", at) - at);
}

// A line broken with Shift+Enter is as much a line as one ended with Enter:
// the memo line limit holds for both, on the first save and on the save
// after an open, where the banner the open adds is not the user's to count.
TEST_F(DocumentDialogs, TheMemoLineLimitCountsLinesBrokenWithShiftEnterAndNotTheBanner) {
    program.add_file("KVT.ini", "[FileVersion]\r\nVersionNo=100\r\n[CommonSetting]\r\nMemoSaveMaxLine=2\r\n");
    add_io_module();
    ASSERT_TRUE(app.InitInstance());
    CMainFrame& frame = *app.GetMainFrame();
    frame.OnCommand(32772);
    CMemoView& memo = *frame.GetMemoView();
    memo.setFocus();
    type_keys(memo, {{Qt::Key_A, Qt::NoModifier},
                     {Qt::Key_Return, Qt::ShiftModifier},
                     {Qt::Key_B, Qt::NoModifier},
                     {Qt::Key_Return, Qt::NoModifier},
                     {Qt::Key_C, Qt::NoModifier}});
    ASSERT_EQ(memo.blockCount(), 2);  // "a" and "b" share a paragraph

    platform::uikit::Driver driver;
    const std::string first = (shell_test::data_dir() / "typed").string();
    save_first_graph(driver, first);
    EXPECT_EQ(memo_block_of(shell_test::read_file(first + ".kvt")), "[MemoInfo], 2\r\na\r\nb\r\n")
        << shell_test::read_file(first + ".kvt");

    // Reopened into an empty memo: the banner, then the two saved lines.
    app.GetPlugin().FreePlugin();
    memo.ClearMemo();
    open_through_dialog(driver, first + ".kvt");
    ASSERT_TRUE(app.GetPlugin().IsPluginLoaded());
    CString shown;
    memo.GetMemoText(shown);
    EXPECT_EQ(shown.str(), "----------GRAPH[1]----------\r\na\r\nb\r\n");

    // Saved again, the user's two lines are kept whole.
    const std::string second = (shell_test::data_dir() / "again").string();
    save_first_graph(driver, second);
    EXPECT_EQ(memo_block_of(shell_test::read_file(second + ".kvt")), "[MemoInfo], 2\r\na\r\nb\r\n")
        << shell_test::read_file(second + ".kvt");
    EXPECT_TRUE(driver.boxes().empty());
    app.ExitInstance();
}

// The lines the memo's print draws into its area, top to bottom.
std::vector<std::string> printed_memo_lines(const CRecordingDC& printer, const CRect& memoArea) {
    constexpr std::string_view kDrawText = "DrawText(\"";
    std::vector<std::string> lines;
    for (const std::string& call : printer.calls()) {
        if (!call.starts_with(kDrawText)) continue;
        const std::size_t close = call.rfind('"');
        int left = 0, top = 0;
        if (std::sscanf(call.c_str() + close + 1, ",%d,%d", &left, &top) != 2) continue;
        if (!memoArea.PtInRect(CPoint(left, top))) continue;
        lines.push_back(call.substr(kDrawText.size(), close - kDrawText.size()));
    }
    return lines;
}

// The print starts with the line at the top of the memo pane. Lines broken
// with Shift+Enter above it are lines of their own, so the print starts
// neither earlier nor at the start of the paragraph that holds that line.
TEST_F(DocumentDialogs, TheMemoPrintStartsAtTheLineAtTheTopOfThePane) {
    ASSERT_TRUE(app.InitInstance());
    CMainFrame& frame = *app.GetMainFrame();
    frame.OnCommand(32772);
    CMemoView& memo = *frame.GetMemoView();
    memo.setFocus();
    // "a", "b" and "c" in one paragraph, then a paragraph a line up to "z".
    std::vector<std::pair<int, Qt::KeyboardModifiers>> keys{{Qt::Key_A, Qt::NoModifier},
                                                            {Qt::Key_Return, Qt::ShiftModifier},
                                                            {Qt::Key_B, Qt::NoModifier},
                                                            {Qt::Key_Return, Qt::ShiftModifier},
                                                            {Qt::Key_C, Qt::NoModifier}};
    std::vector<std::string> typed{"a", "b", "c"};
    for (int key = Qt::Key_D; key <= Qt::Key_Z; ++key) {
        keys.push_back({Qt::Key_Return, Qt::NoModifier});
        keys.push_back({key, Qt::NoModifier});
        typed.push_back(std::string(1, static_cast<char>('a' + (key - Qt::Key_A))));
    }
    type_keys(memo, keys);
    ASSERT_EQ(memo.blockCount(), 24);
    QApplication::processEvents();

    constexpr int kPageWidth = 2000;
    constexpr int kPageHeight = 1400;
    // The line to scroll to the top: inside the broken paragraph, the first
    // after it, and one further down.
    for (const int top : {1, 3, 6}) {
        SCOPED_TRACE("top line " + typed[top]);
        // Scrolled down a line at a time, as the scroll bar's arrow does it.
        memo.verticalScrollBar()->setValue(0);
        QApplication::processEvents();
        for (int step = 0; step < top; ++step) {
            memo.verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
            QApplication::processEvents();
        }
        // What the pane shows at its top, as the user sees it.
        const int margin = static_cast<int>(memo.document()->documentMargin());
        QTextCursor shown = memo.cursorForPosition(QPoint(margin, margin + memo.fontMetrics().height() / 2));
        shown.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor);
        ASSERT_EQ(shown.selectedText().toStdString(), typed[top]);

        CRecordingDC printer(kPageWidth, kPageHeight);
        frame.GetGraphView()->PrintPage(&printer, kPageWidth, kPageHeight);
        const std::vector<std::string> printed = printed_memo_lines(printer, graph::global_info().m_rcMemoArea);
        ASSERT_FALSE(printed.empty());
        ASSERT_LE(printed.size(), typed.size() - top);
        EXPECT_EQ(printed, std::vector<std::string>(typed.begin() + top, typed.begin() + top + printed.size()));
    }
    app.ExitInstance();
}

// Pixels of an image that are not white.
int inked_pixels(const QImage& image, int fromColumn = 0) {
    int inked = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = fromColumn; x < image.width(); ++x) inked += (image.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF ? 1 : 0;
    }
    return inked;
}

// A line drawn whole on a bitmap wide enough for it, as the reference of
// what the whole line inks.
int inked_pixels_of_whole_line(const CLabel& line) {
    constexpr int kWide = 4000;
    constexpr int kTall = 200;
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    CBitmap bitmap;
    bitmap.CreateCompatibleBitmap(nullptr, kWide, kTall);
    CBitmap* old = dc.SelectObject(&bitmap);
    dc.FillSolidRect(0, 0, kWide, kTall, RGB(255, 255, 255));
    {
        graph::draw::FontScope font(&dc, line.GetLogFont());
        dc.SetTextColor(line.GetColor());
        dc.TextOut(0, 0, line.GetText());
    }
    dc.SelectObject(old);
    return inked_pixels(platform::qt::bitmap_image(bitmap));
}

// The note a plug-in puts above results it could not leave in the NC is
// longer than the text view is wide: it goes on in the rows below, so that
// the whole sentence shows, at the plug-ins' font heights and on the screen
// widths the main window opens at.
TEST_F(DocumentDialogs, ALineWiderThanTheTextViewShowsWholeInTheRowsBelow) {
    ASSERT_TRUE(app.InitInstance());
    CMainFrame& frame = *app.GetMainFrame();
    CTextView& view = *frame.GetTextView();
    const CString note(
        platform::codec::to_cp932("※ﾊﾟﾗﾒｰﾀは調整前の値に戻しました｡以下の結果はNCに設定されていません｡"));
    constexpr int kInset = 10;  // the plug-ins' text starts this far from the view's edges
    for (const int screenWidth : {frame.width(), 1024, 1280, 1600, 1920}) {
        frame.resize(screenWidth, 1000);
        QApplication::processEvents();
        const int viewWidth = view.GetClientRectangle().Width();
        for (const LONG fontHeight : {9, 18, 24}) {
            SCOPED_TRACE("screen " + std::to_string(screenWidth) + ", view " + std::to_string(viewWidth) + ", font " +
                         std::to_string(fontHeight));
            CTextInfo text;
            text.SetLogFontHeight(fontHeight);
            text.AddSTR(note);
            graph::global_info().m_pTextWnd = &view;
            graph::global_info().m_iTextDrawState = 1;
            text.OnDraw();
            const QImage shown = view.grab().toImage();
            ASSERT_EQ(shown.width(), view.width());
            // Nothing reaches into the right edge, and all the line inks is there.
            EXPECT_EQ(inked_pixels(shown, viewWidth - kInset / 2), 0);
            const int whole = inked_pixels_of_whole_line(text[0]);
            ASSERT_GT(whole, 0);
            EXPECT_NEAR(inked_pixels(shown), whole, whole / 20);
        }
    }
    app.ExitInstance();
}

// Given a place (the rest of the screen beside the NC's operator's panel),
// the main window opens there, not maximised over the panel, its whole frame
// inside it: the status bar, which carries the function bar's prompts, too.
// The toolkit gives -qwindowgeometry to the window's inside as the window is
// shown, so the inside may take the whole place before the window is framed.
TEST_F(DocumentDialogs, GivenAPlaceTheMainWindowsWholeFrameOpensThereInsteadOfMaximised) {
    for (const bool insideTakesThePlace : {false, true}) {
        SCOPED_TRACE(insideTakesThePlace ? "the inside sized to the place as the window shows" : "as shown");
        const QRect place(0, 0, 700, 500);
        app.SetOpeningGeometry(place);
        ASSERT_TRUE(app.InitInstance());
        CMainFrame& frame = *app.GetMainFrame();
        if (insideTakesThePlace) frame.resize(place.size());
        QApplication::processEvents();
        QApplication::processEvents();
        EXPECT_EQ(frame.frameGeometry(), place);
        EXPECT_FALSE(frame.isMaximized());
        const QStatusBar& status = *frame.statusBar();
        EXPECT_TRUE(place.contains(QRect(status.mapToGlobal(QPoint(0, 0)), status.size())))
            << "status bar at " << status.mapToGlobal(QPoint(0, 0)).y() << " + " << status.height();
        app.ExitInstance();
    }
}

TEST_F(DocumentDialogs, OpeningWithoutTheIOModuleIsReportedAndLoadsNothing) {
    ASSERT_TRUE(app.InitInstance());
    app.GetMainFrame()->OnCommand(32772);
    platform::uikit::Driver driver;
    const std::string path = (shell_test::data_dir() / "kept").string();
    save_first_graph(driver, path);
    ASSERT_TRUE(std::filesystem::exists(path + ".kvt"));
    app.GetPlugin().FreePlugin();
    open_through_dialog(driver, path + ".kvt");
    EXPECT_FALSE(app.GetPlugin().IsPluginLoaded());
    ASSERT_EQ(driver.boxes().size(), 1u);
    // The box names the missing module, not a broken file.
    EXPECT_EQ(driver.box_texts()[0], "IO.dll Not Found!");
    app.ExitInstance();
}

TEST_F(DocumentDialogs, TheLayoutAndDroopDialogsShowTheCurrentValuesAndHandBackTheAnswers) {
    ASSERT_TRUE(app.InitInstance());
    CMainFrame& frame = *app.GetMainFrame();
    frame.OnCommand(32772);
    CGlobalInfo before;
    app.GetPlugin().GetGlobalInfo(&before);
    const std::string rows = std::to_string(before.GetViewPattern()->GetRows());
    const std::string columns = std::to_string(before.GetViewPattern()->GetColumns());

    platform::uikit::Driver driver;
    // Cancelled: the layout stays.
    driver.on_modal(136, [](platform::uikit::Driver& d) { EXPECT_TRUE(d.cancel()); });
    frame.OnCommand(35003);
    // Answered: the plug-in's view pattern takes the rows and columns.
    driver.on_modal(136, [&](platform::uikit::Driver& d) {
        EXPECT_EQ(d.utf8(1025), rows);
        EXPECT_EQ(d.utf8(1026), columns);
        EXPECT_TRUE(d.set_text(1025, "1"));
        EXPECT_TRUE(d.set_text(1026, "3"));
        EXPECT_TRUE(d.click(IDOK));
    });
    frame.OnCommand(35003);
    CGlobalInfo after;
    app.GetPlugin().GetGlobalInfo(&after);
    EXPECT_EQ(after.GetViewPattern()->GetRows(), 1);
    EXPECT_EQ(after.GetViewPattern()->GetColumns(), 3);

    // The droop-return dialog opens on the stored width and its answer is kept.
    WritePrivateProfileString("GraphSetting", "Droop_Return_Width", "12.5",
                              (shell_test::data_dir() / "KVT.ini").string().c_str());
    driver.on_modal(184, [](platform::uikit::Driver& d) {
        EXPECT_EQ(d.utf8(1025), "12.500");
        EXPECT_TRUE(d.click(1111));
        EXPECT_TRUE(d.set_text(1025, "2.5"));
        EXPECT_TRUE(d.click(IDOK));
    });
    frame.OnCommand(35130);
    EXPECT_EQ(profile_value("GraphSetting", "Droop_Return"), "1");
    EXPECT_EQ(profile_value("GraphSetting", "Droop_Return_Width"), "2.500000");
    EXPECT_EQ(driver.unscripted(), 0);
    EXPECT_TRUE(driver.boxes().empty());
    app.ExitInstance();
}

TEST(SecondProcess, ExitsWithoutAWindowWhileTheFirstRuns) {
    shell_test::write_file(shell_test::data_dir() / "KVT.ini", "[Splitter]\r\nRate=0.5\r\n");
    std::error_code error;
    auto held = platform::named::SingleInstanceLock::try_acquire("KVTInstance", error);
    ASSERT_TRUE(held);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        execl(AXIOTUNE_PROGRAM, AXIOTUNE_PROGRAM, static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(shell_test::read_file(shell_test::data_dir() / "KVT.ini"), "[Splitter]\r\nRate=0.5\r\n");
}

}  // namespace

namespace {

// The documents of the document tests, as a user opens them.
std::string fixture_document(const char* name) {
    return (std::filesystem::path(AXIOTUNE_SOURCE_DIR) / "host/model/document/tests/data" / name).string();
}

// How many pixels of the graph bitmap are neither white nor the grid's grey:
// what the graphs drew beyond their frame.
using shell_test::drawn_pixels;

constexpr UINT kGraphSettingTemplate = 165;
constexpr UINT kGraphTitle = 1002;
constexpr UINT kGraphApply = 1080;

TEST_F(DocumentDialogs, GraphSettingEditsReachTheDocumentAndThePluginAtApplyAndOk) {
    add_io_module();
    ASSERT_TRUE(app.InitInstance());
    auto* document = dynamic_cast<shell::KvtDocument*>(app.m_pDoc);
    ASSERT_NE(document, nullptr);
    platform::uikit::Driver driver;
    open_through_dialog(driver, fixture_document("standard.kvt"));
    ASSERT_TRUE(driver.boxes().empty()) << driver.box_texts()[0];
    const auto plugin_title = [&] {
        return std::string(app.GetPlugin().GetDrawGraphPtr()->GetGraphInfoPtr(0)->m_Title.GetText().GetString());
    };
    std::string applied;
    driver.on_modal(kGraphSettingTemplate, [&](platform::uikit::Driver& d) {
        EXPECT_TRUE(d.set_text(kGraphTitle, "applied")) << d.failure();
        EXPECT_TRUE(d.click(kGraphApply)) << d.failure();
        applied = plugin_title();
        EXPECT_TRUE(d.set_text(kGraphTitle, "final")) << d.failure();
        EXPECT_TRUE(d.click(IDOK)) << d.failure();
    });
    app.m_pDoc->SetPreselectedGraph(0);
    app.GetMainFrame()->OnCommand(35000);
    EXPECT_EQ(applied, "applied");
    EXPECT_EQ(plugin_title(), "final");
    EXPECT_STREQ(document->Doc().GetGraph(0).m_Title.GetText(), "final");

    // Reopened, the dialog shows the edit; saved, the file holds it.
    std::string reopened;
    driver.on_modal(kGraphSettingTemplate, [&](platform::uikit::Driver& d) {
        reopened = d.utf8(kGraphTitle);
        EXPECT_TRUE(d.cancel());
    });
    app.m_pDoc->SetPreselectedGraph(0);
    app.GetMainFrame()->OnCommand(35000);
    EXPECT_EQ(reopened, "final");
    const std::string saved = (shell_test::data_dir() / "edited").string();
    save_first_graph(driver, saved);
    EXPECT_NE(shell_test::read_file(saved + ".kvt").find("\r\nfinal,(LabelName)"), std::string::npos);
    EXPECT_EQ(driver.unscripted(), 0);
    app.ExitInstance();
}

TEST_F(DocumentDialogs, AxisRangeApplyRedrawsTheGraphAtOnce) {
    constexpr UINT kAxisRangeTemplate = 154;
    constexpr UINT kAutoScale = 1105;
    constexpr UINT kYMax = 1056;
    constexpr UINT kAxisApply = 1003;
    add_io_module();
    ASSERT_TRUE(app.InitInstance());
    platform::uikit::Driver driver;
    open_through_dialog(driver, fixture_document("standard.kvt"));
    CGraphView& view = *app.GetMainFrame()->GetGraphView();
    const auto picture = [&] { return platform::qt::bitmap_image(view.GetGraphBitmap()).copy(); };
    const QImage before = picture();
    QImage applied;
    double pluginMax = 0.0;
    driver.on_modal(kAxisRangeTemplate, [&](platform::uikit::Driver& d) {
        EXPECT_TRUE(d.check(kAutoScale, false)) << d.failure();
        EXPECT_TRUE(d.set_text(kYMax, "5000000")) << d.failure();
        EXPECT_TRUE(d.click(kAxisApply)) << d.failure();
        applied = picture();
        pluginMax = app.GetPlugin().GetDrawGraphPtr()->GetGraphInfoPtr(0)->m_AxisY.GetMaxValue();
        EXPECT_TRUE(d.cancel());
    });
    app.m_pDoc->SetPreselectedGraph(0);
    app.GetMainFrame()->OnCommand(35084);
    EXPECT_EQ(driver.modal_log().back(), kAxisRangeTemplate);
    EXPECT_DOUBLE_EQ(pluginMax, 5000000.0);
    EXPECT_NE(applied, before) << "Apply left the graph as it was drawn";
    app.ExitInstance();
}

TEST_F(DocumentDialogs, ATimeDocumentShowsItsWavesOrSaysWhyItCannot) {
    add_io_module();
    ASSERT_TRUE(app.InitInstance());
    CGraphView& view = *app.GetMainFrame()->GetGraphView();
    platform::uikit::Driver driver;
    // Time-graph blocks that name no wave: the graph stays empty, and says so.
    open_through_dialog(driver, fixture_document("time.kvt"));
    EXPECT_TRUE(CKVTCommonData::GetInstatnce().IsTimeMode());
    ASSERT_EQ(driver.boxes().size(), 1u);
    EXPECT_EQ(driver.box_texts()[0], "ﾌｧｲﾙに波形の情報がないため、波形を表示できません。");
    const int empty = drawn_pixels(view);

    open_through_dialog(driver, fixture_document("time_common.kvt"));
    EXPECT_EQ(driver.boxes().size(), 1u) << "a document with waves said something";
    EXPECT_TRUE(CKVTCommonData::GetInstatnce().IsTimeMode());
    EXPECT_GT(drawn_pixels(view), empty + 100) << "the waves were not drawn";
    app.ExitInstance();
}

TEST_F(DocumentDialogs, TheFirstDocumentOpenedAfterStartUpIsDrawn) {
    add_io_module();
    ASSERT_TRUE(app.InitInstance());
    platform::uikit::Driver driver;
    open_through_dialog(driver, fixture_document("standard.kvt"));
    ASSERT_TRUE(driver.boxes().empty());
    CGraphView& view = *app.GetMainFrame()->GetGraphView();
    EXPECT_GT(drawn_pixels(view), 100);
    // Its picture goes to a file of a Japanese name as the name reads.
    const std::filesystem::path image = shell_test::data_dir() / "速度グラフ.png";
    EXPECT_EQ(view.SaveImage(CString(platform::codec::to_cp932(image.string()))), 1);
    EXPECT_GT(std::filesystem::file_size(image), 0u);
    app.ExitInstance();
}

}  // namespace

namespace {

// The height of the first line of ink inside a rectangle of a printed page
// (rows with ink until the first row without), its frame left out.
int first_ink_line_height(const QImage& page, const CRect& area) {
    constexpr int kFrameInset = 4;
    int height = 0;
    for (int y = area.top + kFrameInset; y < std::min(area.bottom - kFrameInset, page.height()); ++y) {
        bool ink = false;
        const int right = std::min(area.right - kFrameInset, page.width());
        for (int x = area.left + kFrameInset; x < right && !ink; ++x) {
            ink = qGray(page.pixel(x, y)) < 128;
        }
        if (ink) {
            ++height;
        } else if (height > 0) {
            break;
        }
    }
    return height;
}

struct PrintedPage {
    QImage image;
    CRect memo;
};

// The page as the print command draws it, on an A4 sheet of `dpi` dots per inch.
PrintedPage print_a4(CGraphView& view, int dpi) {
    constexpr double kA4WidthInches = 210.0 / 25.4;
    constexpr double kA4HeightInches = 297.0 / 25.4;
    PrintedPage page;
    page.image = QImage(static_cast<int>(kA4WidthInches * dpi), static_cast<int>(kA4HeightInches * dpi),
                        QImage::Format_RGB32);
    page.image.fill(Qt::white);
    auto dc = platform::qt::make_image_dc(page.image);
    view.PrintPage(dc.get(), page.image.width(), page.image.height());
    page.memo = graph::global_info().m_rcMemoArea;
    return page;
}

TEST_F(DocumentDialogs, APrintedPageScalesItsTextWithThePage) {
    add_io_module();
    ASSERT_TRUE(app.InitInstance());
    platform::uikit::Driver driver;
    open_through_dialog(driver, fixture_document("standard.kvt"));
    CStringArray memo;
    memo.Add(platform::codec::to_cp932("測定メモ").c_str());
    app.GetMainFrame()->GetMemoView()->AppendMemoLines(memo);
    CGraphView& view = *app.GetMainFrame()->GetGraphView();
    const PrintedPage coarse = print_a4(view, 100);
    const PrintedPage fine = print_a4(view, 200);
    if (const char* keep = std::getenv("AXIOTUNE_KEEP_PRINTS")) {
        coarse.image.save(QString::fromUtf8(keep) + "/coarse.png");
        fine.image.save(QString::fromUtf8(keep) + "/fine.png");
    }
    const int coarseText = first_ink_line_height(coarse.image, coarse.memo);
    const int fineText = first_ink_line_height(fine.image, fine.memo);
    ASSERT_GT(coarseText, 0);
    // Twice the dots per inch, twice the dots per letter: the text keeps its
    // size on paper, as the graphs do.
    EXPECT_NEAR(static_cast<double>(fineText) / coarseText, 2.0, 0.35) << coarseText << " " << fineText;
    EXPECT_NEAR(static_cast<double>(fine.memo.Height()) / coarse.memo.Height(), 2.0, 0.1);
    app.ExitInstance();
}

}  // namespace
