// Each dialog opened in its Qt view offscreen: the widgets bound to its
// controls show the state its logic set up.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>

#include "platform/testing/qt_application.h"
#include "dialog_fakes.h"
#include "graph/view_pattern.h"
#include "host/model/common_data.h"
#include "host/model/draw_setting_mng.h"
#include "host/shell/dialogs/axis_range_dlg.h"
#include "host/shell/dialogs/axis_setting_dlg.h"
#include "host/shell/dialogs/color_dialog.h"
#include "host/shell/dialogs/config_graph_dlg.h"
#include "host/shell/dialogs/draw_setting_dlg.h"
#include "host/shell/dialogs/graph_setting_dlg.h"
#include "host/shell/dialogs/measured_data_confirm.h"
#include "host/shell/dialogs/plot_file_dlg.h"
#include "host/shell/dialogs/select_droop_return_dlg.h"
#include "host/shell/dialogs/select_search_dlg.h"
#include "host/shell/dialogs/switch_graph.h"
#include "platform/qt/color_dialog.h"
#include "platform/qt/file_dialog.h"
#include "platform/qt/uikit/dialog_view.h"
#include "platform/qt/uikit/modal_runner.h"

namespace {

namespace view = platform::qt::uikit;
using dialogs::testing::FakeHost;

// The registration runs while static objects are initialised, and gtest then sets the environment
// up before the first test and tears it down after the last. Qt needs its application object
// before a widget can be built. gtest takes ownership of the pointer, so nothing here deletes it,
// and the variable exists just to trigger the call.
[[maybe_unused]] ::testing::Environment* const g_qt =
    ::testing::AddGlobalTestEnvironment(new platform::testing::QtApplication);

// Fetches a control's widget as the type the test expects. EXPECT does not stop the test, so on a
// mismatch the failure is recorded with the control's id and null goes back to the caller; a test
// that wants to stop there asserts on the pointer before using it.
template <typename W>
W* bound(view::ControlPanel& panel, UINT id) {
    // The cast gives null both for an id without a widget and for a widget of another type, so one
    // check covers both.
    W* w = dynamic_cast<W*>(panel.widget(id));
    EXPECT_NE(w, nullptr) << id;
    return w;
}

// The captions are UTF-8 literals with half-width katakana, so they are decoded explicitly before
// being compared.
QString q(const char* utf8) { return QString::fromUtf8(utf8); }

// Opens the dialog's window, runs the checks on its panel and closes it.
template <typename Check>
void smoke(CDialogLogic& dialog, const char* caption, Check check) {
    // A failed ASSERT returns from smoke alone, which is why smoke returns void; the test that
    // called it goes on with its next statement.
    ASSERT_TRUE(dialog.Create());
    {
        // The inner block destroys the window before Destroy runs, so the view goes away while the
        // dialog it was built on is still created.
        view::DialogView window(dialog);
        window.show();
        EXPECT_EQ(window.windowTitle(), q(caption));
        // An ASSERT that fails inside the check leaves just the lambda, so the window is still
        // closed and the dialog still destroyed.
        check(window.panel());
    }
    dialog.Destroy();
}

TEST(DialogViews, SwitchGraph) {
    CSwitchGraph dialog;
    // The pattern has to be in place before smoke creates the dialog, as the fields are read
    // straight after. Rows and columns differ, 2 and 4, so that swapped fields would fail.
    dialog.SetPattern(CViewPattern(2, 4));
    smoke(dialog, "ｸﾞﾗﾌ配置設定", [](view::ControlPanel& panel) {
        auto* rows = bound<QLineEdit>(panel, CSwitchGraph::kRows);
        ASSERT_NE(rows, nullptr);
        EXPECT_EQ(rows->text(), "2");
        EXPECT_EQ(bound<QLineEdit>(panel, CSwitchGraph::kColumns)->text(), "4");
    });
}

TEST(DialogViews, DroopReturn) {
    CSelectDroopReturnDlg dialog;
    // Flag 0, width 3.0 and default width 5.0: the field must show the current width as "3.000",
    // not the default.
    dialog.SetValues(0, 3.0, 5.0);
    smoke(dialog, "位置ﾄﾞﾙｰﾌﾟ表示設定", [](view::ControlPanel& panel) {
        auto* width = bound<QLineEdit>(panel, CSelectDroopReturnDlg::kWidth);
        ASSERT_NE(width, nullptr);
        EXPECT_EQ(width->text(), "3.000");
        // With flag 0 the off button is checked and the width cannot be edited, yet its value
        // stays on display.
        EXPECT_FALSE(width->isEnabled());
        EXPECT_TRUE(bound<QRadioButton>(panel, CSelectDroopReturnDlg::kOff)->isChecked());
    });
}

TEST(DialogViews, SelectSearch) {
    // Each inner list is one plot, here two plots of one point, which gives the two entries
    // counted below. The dialog gets just the address, so the graph is declared first and outlives
    // it.
    CGraphInfo graph = dialogs::testing::make_graph({{{0, 0}}, {{1, 1}}});
    CSelectSearchDlg dialog;
    dialog.m_pGraph = &graph;
    smoke(dialog, "ﾌﾟﾛｯﾄ選択", [](view::ControlPanel& panel) {
        auto* plots = bound<QComboBox>(panel, CSelectSearchDlg::kPlot);
        ASSERT_NE(plots, nullptr);
        EXPECT_EQ(plots->count(), 2);
        EXPECT_EQ(plots->currentText(), "Plot:1");
    });
}

TEST(DialogViews, MeasuredDataConfirm) {
    CKVTDrawSettingData data;
    // The data is filled before its address goes to the dialog, and being declared first it is
    // destroyed last.
    data.Initialize(dialogs::testing::waves(1));
    CMeasuredDataConfirm dialog(&data, "1ms", "2s");
    smoke(dialog, "測定ﾃﾞｰﾀ確認", [](view::ControlPanel& panel) {
        EXPECT_EQ(bound<QLabel>(panel, CMeasuredDataConfirm::kCycle)->text(), "1ms");
        // Just the start is compared, so the rest of the label may change without breaking this
        // test.
        EXPECT_TRUE(bound<QLabel>(panel, CMeasuredDataConfirm::kFirstChannel)->text().startsWith("CH1"));
    });
}

TEST(DialogViews, PlotFileDialogs) {
    // The filter is a list of description and pattern pairs split by bars and ended by a double
    // bar. Two pairs stand here, hence two entries in the type box.
    CSaveMemoDlg save(FALSE, "kvt", "a.kvt", dialogs::kOfnEnableTemplate, "KVT(*.kvt)|*.kvt|PlotData(*.csv)|*.csv||");
    smoke(save, "名前を付けて保存", [](view::ControlPanel& panel) {
        EXPECT_EQ(bound<QComboBox>(panel, dialogs::FileDialog::kFileType)->count(), 2);
        EXPECT_TRUE(bound<QRadioButton>(panel, CSaveMemoDlg::kFirst)->isChecked());
        EXPECT_EQ(bound<QRadioButton>(panel, CSaveMemoDlg::kSecond)->text(), q("ｸﾞﾗﾌ＋ﾒﾓ(最大100行)"));
    });
    // Flags of 0 leave out kOfnEnableTemplate, and the option buttons are then expected to be
    // hidden.
    CReadPlotDlg read(TRUE, "csv", nullptr, 0, "PlotData(*.csv)|*.csv||");
    smoke(read, "開く", [](view::ControlPanel& panel) {
        EXPECT_TRUE(bound<QRadioButton>(panel, CReadPlotDlg::kFirst)->isHidden());
    });
}

TEST(DialogViews, ConfigGraphAndColorChooser) {
    CConfigGraphDlg dialog;
    // One plot with two points this time, in contrast to the two plots of the search dialog's
    // test.
    dialog.m_GraphInfo = dialogs::testing::make_graph({{{0, 0}, {1, 1}}});
    dialog.m_GraphInfo.m_Title.SetText("Title");
    smoke(dialog, "ｸﾞﾗﾌ設定", [](view::ControlPanel& panel) {
        EXPECT_EQ(bound<QLineEdit>(panel, CConfigGraphDlg::kTitle)->text(), "Title");
        EXPECT_EQ(bound<QComboBox>(panel, CConfigGraphDlg::kFigure)->count(), 5);
        EXPECT_TRUE(bound<QLineEdit>(panel, CConfigGraphDlg::kZLabel)->isHidden());
    });
    // The three channels differ, so a mix-up shows: RGB(1, 2, 3) is stored as 0x030201 with red in
    // the lowest byte, and the blue field must read 3.
    CColorDialog chooser(RGB(1, 2, 3));
    smoke(chooser, "Color", [](view::ControlPanel& panel) {
        EXPECT_EQ(bound<QLineEdit>(panel, CColorDialog::kBlue)->text(), "3");
    });
}

TEST(DialogViews, AxisRange) {
    // The dialog gets neither a document nor a graph, so this covers the empty state: a title
    // saying there is no graph data and a disabled range field.
    CAxisRangeDlg dialog;
    smoke(dialog, "軸設定", [](view::ControlPanel& panel) {
        EXPECT_EQ(bound<QLabel>(panel, CAxisRangeDlg::kTitle)->text(), q("ｸﾞﾗﾌﾃﾞｰﾀなし"));
        EXPECT_FALSE(bound<QLineEdit>(panel, CAxisRangeDlg::kXMax)->isEnabled());
        EXPECT_TRUE(bound<QLineEdit>(panel, CAxisRangeDlg::kMagnification)->isHidden());
    });
}

TEST(DialogViews, GraphSetting) {
    FakeHost host;
    CQVGraphSettingInfo info;
    info.SetOneData(0, RGB(10, 20, 30), 0, 0);
    // The dialog takes no arguments, so the colours reach it through the shared common data. That
    // object is static and outlives the test, so a test that depends on these settings has to set
    // its own.
    CKVTCommonData::m_lpcKvtCommData.SetGraphSetInfo(info);
    CGraphSettingDlg dialog;
    smoke(dialog, "ｸﾞﾗﾌ設定", [](view::ControlPanel& panel) {
        // A colour button shows its colour.
        EXPECT_EQ(bound<QPushButton>(panel, CGraphSettingDlg::kWaveColor)->palette().color(QPalette::Button),
                  QColor(10, 20, 30));
        // Row label ids follow on from kRowLabel while the captions count from 1, so offset 7 is
        // the eighth row, "No.8".
        EXPECT_EQ(bound<QLabel>(panel, CGraphSettingDlg::kRowLabel + 7)->text(), "No.8");
        EXPECT_EQ(bound<QComboBox>(panel, CGraphSettingDlg::kFigure)->count(), 6);
        EXPECT_NE(panel.widget(CGraphSettingDlg::kPageBar), nullptr);
    });
}

TEST(DialogViews, DrawSetting) {
    FakeHost host;
    CQVDrawSettingMng manager;
    manager.Initialize(dialogs::testing::waves(2));
    CDrawSettingDlg dialog(1, manager, 0, "", "");
    smoke(dialog, "描画設定", [](view::ControlPanel& panel) {
        // Two waves give three entries, one more than there are waves.
        EXPECT_EQ(bound<QComboBox>(panel, CDrawSettingDlg::kData1)->count(), 3);
        EXPECT_TRUE(bound<QCheckBox>(panel, CDrawSettingDlg::kShow)->isChecked());
        EXPECT_FALSE(bound<QPushButton>(panel, CDrawSettingDlg::kGraphSetting)->isEnabled());
        EXPECT_TRUE(bound<QPushButton>(panel, CDrawSettingDlg::kOpenWaveData)->isHidden());
    });
}

TEST(DialogViews, AxisSettingWithItsSlotPage) {
    FakeHost host;
    CAxisSettingDlg dialog(1);
    smoke(dialog, "軸設定", [](view::ControlPanel& panel) {
        auto* tabs = bound<QTabBar>(panel, CAxisSettingDlg::kTab);
        ASSERT_NE(tabs, nullptr);
        EXPECT_EQ(tabs->count(), 8);
        EXPECT_EQ(tabs->tabText(7), "No.8");
        QWidget* pane = panel.widget(CAxisSettingDlg::kPage);
        ASSERT_NE(pane, nullptr);
        // The search goes through all levels below the pane, and the lower bound lets the page
        // gain fields without failing here.
        EXPECT_GE(pane->findChildren<QLineEdit*>().size(), 8);
        // The time axis's group frames the time axis, not the slots' tabs and page.
        QWidget* timeAxis = panel.widget(1118);
        EXPECT_EQ(panel.widget(CAxisSettingDlg::kMin)->parentWidget(), timeAxis);
        EXPECT_EQ(panel.widget(CAxisSettingDlg::kMax)->parentWidget(), timeAxis);
        EXPECT_EQ(tabs->parentWidget(), &panel);
        EXPECT_EQ(pane->parentWidget(), &panel);
    });
}

// Runs then inside the next modal window's event loop.
void when_shown(std::function<void()> then) { QTimer::singleShot(0, std::move(then)); }

TEST(OnScreen, TheSaveDialogShowsItsOptionsBesideTheBrowserAndFollowsItsFileType) {
    // While this object stands, DoModal opens real Qt modal windows, which the callbacks below
    // find through activeModalWidget.
    view::ScopedQtUiKit screen;
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    CSaveMemoDlg save(FALSE, "kvt", "a.kvt", dialogs::kOfnEnableTemplate, "KVT(*.kvt)|*.kvt|PlotData(*.csv)|*.csv||");
    save.m_ofn.lpstrInitialDir = folder.path().toStdString().c_str();
    bool shown = false;
    // DoModal blocks until its window closes, so the callback is queued beforehand and has to
    // close the window itself.
    when_shown([&shown] {
        auto* browser = dynamic_cast<platform::qt::FileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(browser, nullptr);
        // Set after the cast has been checked, so the flag also proves that the modal window was
        // the expected browser.
        shown = true;
        view::ControlPanel* panel = nullptr;
        for (QWidget* child : browser->findChildren<QWidget*>()) {
            if (auto* p = dynamic_cast<view::ControlPanel*>(child)) panel = p;
        }
        ASSERT_NE(panel, nullptr);
        // Only the options are left in the panel: the browser has the name and type.
        EXPECT_TRUE(bound<QLineEdit>(*panel, dialogs::FileDialog::kFileName)->isHidden());
        auto* graphOnly = bound<QRadioButton>(*panel, CSaveMemoDlg::kFirst);
        auto* withMemo = bound<QRadioButton>(*panel, CSaveMemoDlg::kSecond);
        EXPECT_FALSE(withMemo->isHidden());
        // The memo option is chosen first so that the change of file type has something to undo:
        // afterwards the graph-only button must be checked and this one disabled.
        withMemo->click();
        // These are the object names Qt gives the widgets of its own file dialog, so the lookup
        // depends on the dialog not being the platform's native one.
        auto* types = browser->findChild<QComboBox*>("fileTypeCombo");
        ASSERT_NE(types, nullptr);
        types->setCurrentIndex(1);
        // setCurrentIndex does not emit the activated signals, which Qt keeps for a choice made by
        // the user, so they are emitted by hand to imitate one.
        emit types->activated(1);
        emit types->textActivated(types->itemText(1));
        EXPECT_TRUE(graphOnly->isChecked());
        EXPECT_FALSE(withMemo->isEnabled());
        browser->findChild<QLineEdit*>("fileNameEdit")->setText("plots.csv");
        browser->accept();
    });
    EXPECT_EQ(save.DoModal(), IDOK);
    EXPECT_TRUE(shown);
    EXPECT_EQ(save.m_iMode, 0);
    // The filter index counts from 1, so entry 1 of the box comes back as 2.
    EXPECT_EQ(save.GetFilterIndex(), 2);
    EXPECT_EQ(std::string(save.GetPathName().view()), QDir(folder.path()).absolutePath().toStdString() + "/plots.csv");
}

TEST(OnScreen, CancellingTheOpenDialogEndsItWithCancel) {
    view::ScopedQtUiKit screen;
    CReadPlotDlg read(TRUE, "csv", nullptr, dialogs::kOfnEnableTemplate, "PlotData(*.csv)|*.csv||");
    when_shown([] {
        if (auto* browser = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) browser->reject();
    });
    EXPECT_EQ(read.DoModal(), IDCANCEL);
    // A cancelled dialog must not hand back a path.
    EXPECT_TRUE(read.GetPathName().IsEmpty());
}

TEST(OnScreen, TheColourChooserHandsBackItsColour) {
    view::ScopedQtUiKit screen;
    CColorDialog chooser(RGB(1, 2, 3));
    when_shown([] {
        auto* dialog = qobject_cast<QColorDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        // The start colour must have reached Qt's chooser before a new one is set.
        EXPECT_EQ(platform::qt::to_colorref(dialog->currentColor()), RGB(1, 2, 3));
        dialog->setCurrentColor(QColor(9, 8, 7));
        dialog->accept();
    });
    EXPECT_EQ(chooser.DoModal(), IDOK);
    EXPECT_EQ(chooser.GetColor(), RGB(9, 8, 7));
    CColorDialog cancelled(RGB(1, 2, 3));
    // The single-shot timer fires once, so the second dialog needs a callback of its own.
    // Rejecting it must leave the start colour unchanged.
    when_shown([] {
        if (auto* dialog = qobject_cast<QColorDialog*>(QApplication::activeModalWidget())) dialog->reject();
    });
    EXPECT_EQ(cancelled.DoModal(), IDCANCEL);
    EXPECT_EQ(cancelled.GetColor(), RGB(1, 2, 3));
}

TEST(OnScreen, ColourButtonsPaintTheirColourAndShowWhenPressed) {
    FakeHost host;
    CQVGraphSettingInfo info;
    info.SetOneData(0, RGB(10, 20, 30), RGB(200, 100, 0), 0);
    CKVTCommonData::m_lpcKvtCommData.SetGraphSetInfo(info);
    view::ScopedQtUiKit screen;
    CGraphSettingDlg dialog;
    bool checked = false;
    when_shown([&checked] {
        auto* window = dynamic_cast<view::DialogView*>(QApplication::activeModalWidget());
        ASSERT_NE(window, nullptr);
        auto* wave = bound<QPushButton>(window->panel(), CGraphSettingDlg::kWaveColor);
        auto* plot = bound<QPushButton>(window->panel(), CGraphSettingDlg::kPlotColor);
        // The middle is sampled for the button's colour because the corner belongs to the raised
        // edge, which changes when the button is pressed.
        const QPoint middle = wave->rect().center();
        EXPECT_EQ(QColor(wave->grab().toImage().pixel(middle)), QColor(10, 20, 30));
        EXPECT_EQ(QColor(plot->grab().toImage().pixel(plot->rect().center())), QColor(200, 100, 0));
        const QRgb raisedCorner = wave->grab().toImage().pixel(0, 0);
        // setDown changes the look without emitting pressed or clicked, so the button's click
        // action is not started.
        wave->setDown(true);
        const QImage pressed = wave->grab().toImage();
        EXPECT_NE(pressed.pixel(0, 0), raisedCorner);
        EXPECT_EQ(QColor(pressed.pixel(middle)), QColor(10, 20, 30));
        wave->setDown(false);
        checked = true;
        // Closes the window so that DoModal returns; its result does not matter here.
        window->reject();
    });
    dialog.DoModal();
    EXPECT_TRUE(checked);
}

}  // namespace
