// The Qt views offscreen: a dialog, a wizard sheet and a grid, bound both
// ways to their logic.
#include <gtest/gtest.h>

#include <memory>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QLabel>
#include <QMenuBar>
#include <QMenu>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include "platform/testing/qt_application.h"
#include "platform/codec.h"
#include "platform/gdi.h"
#include "platform/qt/translations.h"
#include "platform/qt/uikit/dialog_view.h"
#include "platform/qt/uikit/grid_view.h"
#include "platform/qt/uikit/modal_runner.h"
#include "platform/qt/uikit/sheet_view.h"
#include "platform/qt/uikit/tree_view.h"
#include "platform/uikit/image_list.h"
#include "platform/uikit/edit_ex.h"
#include "platform/uikit/property_sheet.h"

namespace {

using platform::uikit::Kind;
using platform::uikit::kStyleGroup;
namespace view = platform::qt::uikit;

// Tests the views from both sides: a test creates a small dialog logic, binds a Qt view to it,
// then drives widgets and reads the logic, or writes the model and reads the widgets. The logic
// classes fill their controls when they are created or activated, so a view finds them ready.
// Messages the kit posts run in pump_pending and Qt's layout requests in processEvents, so a test
// runs these before a check that depends on them. The application comes from the global
// environment registered here, before the tests start; GoogleTest owns it.
[[maybe_unused]] ::testing::Environment* const g_qt =
    ::testing::AddGlobalTestEnvironment(new platform::testing::QtApplication);

// A fatal assertion leaves just this function: the calling test is marked as failed but goes on.
void app() { ASSERT_NE(QApplication::instance(), nullptr); }

// Ids are told apart within one dialog, so numbers may repeat between dialogs: 20 is kModes in the
// group box test and kTree in the tree test.
constexpr UINT kValue = 10;
constexpr UINT kEnable = 11;
constexpr UINT kModeA = 12;
constexpr UINT kModeB = 13;
constexpr UINT kChoice = 14;
constexpr UINT kNote = 15;
constexpr UINT kBar = 16;
constexpr UINT kTabs = 17;
constexpr UINT kGrid = 18;

// Besides holding one control of many kinds, this dialog has three reactions to observe: the check
// box enables the second radio button, a tab change writes the note, and focus loss of the edit is
// counted.
class KindsDialog : public CDialogLogic {
public:
    KindsDialog() : CDialogLogic(300) {
        SetWindowText("Kinds");
        // After the caption come row, column, column span and style. So kModeA stands at row 1,
        // column 0, one column wide, and its group style opens the radio group that kModeB
        // continues.
        AddControls({
            {kValue, Kind::Edit, "", 0, 0},
            {kEnable, Kind::Check, "enable", 0, 1},
            {kModeA, Kind::Radio, "A", 1, 0, 1, kStyleGroup},
            {kModeB, Kind::Radio, "B", 1, 1},
            {kChoice, Kind::Combo, "", 2, 0},
            {kNote, Kind::Label, "", 2, 1},
            {kBar, Kind::Progress, "", 3, 0},
            {kTabs, Kind::Tab, "", 3, 1},
            {IDOK, Kind::Button, "OK", 4, 0},
            {IDCANCEL, Kind::Button, "Cancel", 4, 1},
        });
    }
    // Ties the kValue edit to a CEditEx2, the control the typing and paste checks of the first
    // test run against.
    void DoDataExchange(CDataExchange* pDX) override { DDX_Control(pDX, kValue, m_value); }
    BOOL OnInitDialog() override {
        CDialogLogic::OnInitDialog();
        // The logic holds its texts in CP932 and the widgets show Unicode. The kanji in this entry
        // makes the check on the combo box cover the conversion, which plain ASCII would not.
        Controls().AddString(kChoice, platform::codec::to_cp932("軸X").c_str());
        Controls().AddString(kChoice, "Y");
        Controls().SetCurSel(kChoice, 0);
        Controls().AddString(kTabs, "No.1");
        Controls().AddString(kTabs, "No.2");
        Controls().SetCurSel(kTabs, 0);
        Controls().SetRange(kBar, 0, 10);
        Controls().SetPos(kBar, 4);
        Controls().SetTextColour(kNote, RGB(255, 0, 0));
        // The start state is one the tests can see change: A is chosen and B is greyed until the
        // check box is ticked.
        CheckRadioButton(kModeA, kModeB, kModeA);
        EnableControl(kModeB, FALSE);
        return TRUE;
    }
    // Tests compare this count before and after a step to learn whether a focus loss reached the
    // logic.
    void OnKillFocus(UINT id) override {
        if (id == kValue) ++m_nChecks;
    }
    void OnClicked(UINT id) override {
        if (id == kEnable) EnableControl(kModeB, IsDlgButtonChecked(kEnable) == BST_CHECKED);
    }
    void OnSelChange(UINT id) override {
        // The note takes the text of the tab now chosen, so choosing index 1 makes it "No.2".
        if (id == kTabs) SetDlgItemText(kNote, Controls().GetItemText(kTabs, Controls().GetCurSel(kTabs)));
    }
    CEditEx2 m_value;
    int m_nChecks = 0;
};

template <typename W>
W* bound(view::ControlPanel& panel, UINT id) {
    // The cast gives null both for an id without a widget and for a widget of another type. A
    // function that returns a value cannot use ASSERT, so the failure is recorded with the id and
    // the null goes back to the caller.
    W* w = dynamic_cast<W*>(panel.widget(id));
    EXPECT_NE(w, nullptr) << id;
    return w;
}

TEST(DialogViewSmoke, WidgetsShowTheStateAndFeedTheLogic) {
    app();
    KindsDialog dialog;
    ASSERT_TRUE(dialog.Create());
    view::ScopedQtUiKit kit;  // the system clipboard
    // Declared after the dialog it refers to, so the window is destroyed first when the test ends.
    view::DialogView window(dialog);
    window.show();
    // A widget gets the keyboard focus only in the active window, and the focus steps below depend
    // on that.
    QApplication::setActiveWindow(&window);
    view::ControlPanel& panel = window.panel();
    EXPECT_EQ(window.windowTitle(), "Kinds");

    auto* combo = bound<QComboBox>(panel, kChoice);
    EXPECT_EQ(combo->count(), 2);
    EXPECT_EQ(combo->currentText(), QString::fromUtf8("軸X"));
    EXPECT_EQ(bound<QProgressBar>(panel, kBar)->value(), 4);
    EXPECT_EQ(bound<QLabel>(panel, kNote)->palette().color(QPalette::WindowText), QColor(255, 0, 0));
    EXPECT_TRUE(bound<QRadioButton>(panel, kModeA)->isChecked());
    EXPECT_FALSE(bound<QRadioButton>(panel, kModeB)->isEnabled());

    // Typing goes through the number filter.
    auto* edit = bound<QLineEdit>(panel, kValue);
    edit->setFocus();
    // The letter is dropped and the rest is kept: the keys 1, a, 2, point, 5 leave "12.5" in the
    // logic and in the widget alike.
    QTest::keyClicks(edit, "1a2.5");
    EXPECT_EQ(dialog.Controls().GetText(kValue), "12.5");
    EXPECT_EQ(edit->text(), "12.5");
    QApplication::clipboard()->setText("3a");
    // A paste is taken or refused as a whole. "3a" is not cut down to its digit, so the text stays
    // "12.5" and does not become "12.53".
    QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);  // refused: a letter
    EXPECT_EQ(dialog.Controls().GetText(kValue), "12.5");
    QApplication::clipboard()->setText("-3");
    // Shift+Insert is the other paste key. The filter accepts "-3" after the existing text, giving
    // "12.5-3": it lets the characters pass even where the whole is no number.
    QTest::keyClick(edit, Qt::Key_Insert, Qt::ShiftModifier);
    EXPECT_EQ(dialog.Controls().GetText(kValue), "12.5-3");

    // A click: focus loss of the edit, then the check box and what it enables.
    bound<QCheckBox>(panel, kEnable)->click();
    EXPECT_EQ(dialog.IsDlgButtonChecked(kEnable), static_cast<UINT>(BST_CHECKED));
    EXPECT_TRUE(bound<QRadioButton>(panel, kModeB)->isEnabled());
    bound<QRadioButton>(panel, kModeB)->click();
    // Choosing B must also release A, in the logic's radio range as well as in the widgets.
    EXPECT_EQ(dialog.GetCheckedRadioButton(kModeA, kModeB), kModeB);
    EXPECT_FALSE(bound<QRadioButton>(panel, kModeA)->isChecked());

    bound<QTabBar>(panel, kTabs)->setCurrentIndex(1);
    EXPECT_EQ(bound<QLabel>(panel, kNote)->text(), "No.2");

    // The logic writes, the widgets follow.
    dialog.SetDlgItemText(kValue, "7");
    EXPECT_EQ(edit->text(), "7");
    dialog.ShowControl(kBar, FALSE);
    EXPECT_TRUE(bound<QProgressBar>(panel, kBar)->isHidden());

    bound<QPushButton>(panel, IDOK)->click();
    EXPECT_TRUE(dialog.IsEnded());
    // The click goes to the logic, which ends with IDOK; the window then closes with the same code
    // as its result.
    EXPECT_EQ(window.result(), IDOK);
    dialog.Destroy();
}

TEST(DialogViewSmoke, TheModalRunnerShowsTheDialogUntilItsLogicEnds) {
    app();
    view::ScopedQtUiKit kit;
    KindsDialog dialog;
    // DoModal does not return until the dialog ends, so the key press is queued beforehand. The
    // zero timer fires once the event loop of exec runs, when the dialog is already the active
    // modal widget.
    QTimer::singleShot(0, [&] {
        auto* window = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(window, nullptr);
        QTest::keyClick(window, Qt::Key_Escape);
    });
    // Escape is not handled by the test's dialog class, yet the logic ends with IDCANCEL. The
    // runner destroys the logic before it returns, so the dialog is closed here and needs no
    // Destroy.
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_FALSE(dialog.IsOpen());
}

constexpr UINT kPageA = 501;
constexpr UINT kPageB = 502;

// A wizard page with one edit and a title for the banner. Its template id decides which buttons
// the sheet offers while the page is active.
class NamedPage : public CPropertyPageLogic {
public:
    NamedPage(UINT id, const char* title) : CPropertyPageLogic(id) {
        m_strHeaderTitle = title;
        AddControls({{kValue, Kind::Edit}});
    }
    BOOL OnSetActive() override {
        // The choice is made again on activation: kPageA offers Next, another id offers Back and
        // Finish. With two pages this gives a first and a last step.
        GetParentSheet()->SetWizardButtons(GetTemplateID() == kPageA ? PSWIZB_NEXT
                                                                     : PSWIZB_BACK | PSWIZB_FINISH);
        return CPropertyPageLogic::OnSetActive();
    }
};

// A group box frames the rows below it that lie within its columns, or the
// rest of its own row; the dialog's OK and Cancel stay outside any frame.
TEST(DialogViewSmoke, GroupBoxesFrameTheirControls) {
    app();
    constexpr UINT kModes = 20, kKind = 21, kKindChoice = 22;
    CDialogLogic dialog(301);
    // kModes spans columns 0 and 1, so it frames both radio buttons in the row below. kKind has
    // the combo box beside it in row 2 and frames that instead.
    dialog.AddControls({
        {kModes, Kind::Group, "Mode", 0, 0, 2},
        {kModeA, Kind::Radio, "A", 1, 0, 1, kStyleGroup},
        {kModeB, Kind::Radio, "B", 1, 1},
        {kKind, Kind::Group, "Kind", 2, 0},
        {kKindChoice, Kind::Combo, "", 2, 1},
        {IDOK, Kind::Button, "OK", 3, 0},
        {IDCANCEL, Kind::Button, "Cancel", 3, 1},
    });
    ASSERT_TRUE(dialog.Create());
    view::DialogView window(dialog);
    window.show();
    view::ControlPanel& panel = window.panel();
    QWidget* modes = panel.widget(kModes);
    EXPECT_EQ(panel.widget(kModeA)->parentWidget(), modes);
    EXPECT_EQ(panel.widget(kModeB)->parentWidget(), modes);
    EXPECT_EQ(panel.widget(kKindChoice)->parentWidget(), panel.widget(kKind));
    EXPECT_EQ(panel.widget(IDOK)->parentWidget(), &panel);
    // geometry() is in the parent's coordinates, so the radio button's corner is mapped to the
    // panel before the two are compared.
    EXPECT_TRUE(modes->geometry().contains(panel.widget(kModeA)->mapTo(&panel, QPoint(0, 0))));
    // Greying a frame's title leaves what it frames as the logic has it.
    dialog.EnableControl(kModes, FALSE);
    // Qt disables the children of a disabled widget, and the radio buttons are children of the
    // frame. This holds only if the view greys the title without disabling the frame widget
    // itself.
    EXPECT_TRUE(panel.widget(kModeA)->isEnabled());
    dialog.Destroy();
}

TEST(SheetViewSmoke, PagesAndButtonsFollowTheSheet) {
    app();
    NamedPage first(kPageA, "First");
    NamedPage second(kPageB, "Second");
    CPropertySheetLogic sheet("Wizard");
    sheet.AddPage(&first);
    sheet.AddPage(&second);
    ASSERT_TRUE(sheet.Create());
    view::SheetView window(sheet);
    window.show();
    platform::window::pump_pending();  // the posted button state
    view::ControlPanel& buttons = window.buttons();
    EXPECT_EQ(window.header().text(), "First");
    // The first page asks for Next alone: Back stays visible but greyed, while Finish is hidden.
    EXPECT_FALSE(bound<QPushButton>(buttons, ID_WIZBACK)->isEnabled());
    EXPECT_TRUE(bound<QPushButton>(buttons, ID_WIZFINISH)->isHidden());

    bound<QPushButton>(buttons, ID_WIZNEXT)->click();
    platform::window::pump_pending();
    EXPECT_EQ(sheet.GetActiveIndex(), 1);
    EXPECT_EQ(window.header().text(), "Second");
    EXPECT_EQ(window.pages().currentWidget(), window.page_panel(1));
    EXPECT_FALSE(bound<QPushButton>(buttons, ID_WIZFINISH)->isHidden());
    // On the last page Finish takes the place of Next, so the two are not shown together.
    EXPECT_TRUE(bound<QPushButton>(buttons, ID_WIZNEXT)->isHidden());

    bound<QPushButton>(buttons, ID_WIZBACK)->click();
    EXPECT_EQ(window.pages().currentWidget(), window.page_panel(0));
    // This time the logic changes the page, without a click. The posted button state must run
    // before Finish can be clicked.
    sheet.SetActivePage(1);
    platform::window::pump_pending();
    bound<QPushButton>(buttons, ID_WIZFINISH)->click();
    EXPECT_EQ(window.result(), static_cast<int>(ID_WIZFINISH));
    sheet.Destroy();
}

// A grid of two rows and three columns: row 0 is a fixed header, cell (1, 1) can be edited, and
// cell (1, 2) is read-only on grey. The refusal of "bad" lets a test see an edit undone.
class GridDialog : public CDialogLogic {
public:
    GridDialog() : CDialogLogic(158) { AddControls({{kGrid, Kind::Grid}}); }
    BOOL OnInitDialog() override {
        CGridModel& grid = *Controls().Grid(kGrid);
        grid.SetRowCount(2);
        grid.SetColumnCount(3);
        grid.SetFixedRowCount(1);
        grid.SetItemText(0, 1, "head");
        grid.SetItemText(1, 1, "5");
        grid.SetItemReadOnly(1, 2, true);
        grid.SetItemBkColour(1, 2, RGB(210, 210, 210));
        return TRUE;
    }
    BOOL OnGridEndEdit(UINT id, int row, int column) override {
        // The new text is already in the model when the dialog is asked. Returning FALSE brings
        // the former text back, so a refused "bad" leaves the "7" that was there before.
        return Controls().Grid(id)->GetItemText(row, column) != "bad";
    }
};

TEST(GridViewSmoke, CellsFollowTheModelAndEditsGoToTheDialog) {
    app();
    GridDialog dialog;
    ASSERT_TRUE(dialog.Create());
    view::DialogView window(dialog);
    auto* grid = bound<view::GridView>(window.panel(), kGrid);
    ASSERT_EQ(grid->rowCount(), 2);
    ASSERT_EQ(grid->columnCount(), 3);
    EXPECT_EQ(grid->item(0, 1)->text(), "head");
    // Two different rules withhold the editable flag: the fixed row here and the read-only mark on
    // cell (1, 2) below. The plain cell (1, 1) shows that the flag is given otherwise.
    EXPECT_FALSE(grid->item(0, 1)->flags() & Qt::ItemIsEditable);
    EXPECT_FALSE(grid->item(1, 2)->flags() & Qt::ItemIsEditable);
    EXPECT_TRUE(grid->item(1, 1)->flags() & Qt::ItemIsEditable);
    EXPECT_EQ(grid->item(1, 2)->background().color(), QColor(210, 210, 210));

    grid->item(1, 1)->setText("7");  // what committing an editor does
    EXPECT_EQ(dialog.Controls().Grid(kGrid)->GetItemText(1, 1), "7");
    grid->item(1, 1)->setText("bad");
    EXPECT_EQ(dialog.Controls().Grid(kGrid)->GetItemText(1, 1), "7");
    // After a refusal the widget must go back too, or it would show a text that the model does not
    // hold.
    EXPECT_EQ(grid->item(1, 1)->text(), "7");

    // A change made by the logic reaches the cell without an explicit refresh. Column 0 had no
    // text until now, so the item must exist for an empty cell as well.
    dialog.Controls().Grid(kGrid)->SetItemText(1, 0, "row");
    EXPECT_EQ(grid->item(1, 0)->text(), "row");
    dialog.Destroy();
}

// A header of two lines ("axis\nbefore", as the parameter grids head their
// columns) gets a row with room for both lines; a row of one line keeps the
// view's own height.
TEST(GridViewSmoke, ARowOfTextsOnTwoLinesShowsBothLines) {
    app();
    GridDialog dialog;
    ASSERT_TRUE(dialog.Create());
    view::DialogView window(dialog);
    auto* grid = bound<view::GridView>(window.panel(), kGrid);
    // Measured before the header changes, so that row 1 serves both as the measure of one line and
    // as the row that must not move.
    const int oneLine = grid->rowHeight(1);
    dialog.Controls().Grid(kGrid)->SetItemText(0, 1, "head\nbefore");
    // The room a one-line row has, and one line more.
    EXPECT_GE(grid->rowHeight(0), oneLine + grid->fontMetrics().lineSpacing());
    EXPECT_EQ(grid->rowHeight(1), oneLine);
    dialog.Destroy();
}

constexpr UINT kPane = 19;

// A dialog made to live inside another. It counts focus losses whatever the control, since it has
// a single edit.
class InnerPage : public CDialogLogic {
public:
    explicit InnerPage(CDialogLogic* parent) : CDialogLogic(189, parent) {
        AddControls({{kValue, Kind::Edit}});
    }
    void OnKillFocus(UINT) override { ++m_nChecks; }
    int m_nChecks = 0;
};

class OuterDialog : public CDialogLogic {
public:
    OuterDialog() : CDialogLogic(187), m_page(this) {
        AddControls({{kNote, Kind::Edit}, {kPane, Kind::Pane, "", 1, 0}});
    }
    BOOL OnInitDialog() override {
        // The page is created before it is put in the pane, so the pane receives a dialog that is
        // already open.
        m_page.Create();
        SetChildDialog(kPane, &m_page);
        return TRUE;
    }
    InnerPage m_page;
};

TEST(DialogViewSmoke, AChildDialogShowsInItsPane) {
    app();
    OuterDialog dialog;
    ASSERT_TRUE(dialog.Create());
    view::DialogView window(dialog);
    window.show();
    QApplication::setActiveWindow(&window);
    auto* pane = window.panel().widget(kPane);
    ASSERT_NE(pane, nullptr);
    auto* inner = pane->findChild<view::ControlPanel*>();
    ASSERT_NE(inner, nullptr);
    auto* edit = bound<QLineEdit>(*inner, kValue);
    QTest::keyClicks(edit, "42");
    EXPECT_EQ(dialog.m_page.Controls().GetText(kValue), "42");
    // Earlier focus moves may have been counted already, so the check is on the difference: moving
    // to the outer edit must add exactly one.
    const int checks = dialog.m_page.m_nChecks;
    bound<QLineEdit>(window.panel(), kNote)->setFocus();
    EXPECT_EQ(dialog.m_page.m_nChecks, checks + 1);
    // The outer logic has to learn that the focus is now in a control of its own and no longer in
    // the pane.
    EXPECT_EQ(dialog.GetFocus(), kNote);
    // OuterDialog creates the page by hand in OnInitDialog, so the test destroys it by hand,
    // before its parent.
    dialog.m_page.Destroy();
    dialog.Destroy();
}

constexpr UINT kTree = 20;

// A tree with check boxes and two images, whose roots tick their children.
class TreeDialog : public CDialogLogic {
public:
    TreeDialog() : CDialogLogic(178) {
        AddControls({{kTree, Kind::Tree, "", 0, 0, 1, platform::uikit::kStyleCheckBoxes}, {kNote, Kind::Label}});
    }
    BOOL OnInitDialog() override {
        CDialogLogic::OnInitDialog();
        // White is the mask colour: white pixels of an added bitmap become transparent.
        m_images.Create(15, 15, RGB(255, 255, 255));
        // The order sets the image numbers: 0 is blue, 1 is red.
        for (COLORREF colour : {RGB(0, 0, 255), RGB(255, 0, 0)}) {
            CBitmap bitmap;
            bitmap.CreateCompatibleBitmap(nullptr, 15, 15);
            for (auto& pixel : bitmap.pixels()->data) pixel = platform::gdi::to_pixel(colour);
            // One white pixel after the fill gives the image a transparent corner, so the test can
            // check the mask and the colour on the same icon.
            bitmap.pixels()->row(0)[0] = platform::gdi::to_pixel(RGB(255, 255, 255));
            m_images.Add(&bitmap);
        }
        CTreeModel& tree = *Controls().Tree(kTree);
        // The tree is given the list's address, which is why the list is a member of the dialog
        // and not a local of this method.
        tree.SetImageList(&m_images);
        const HTREEITEM root = tree.InsertItem(platform::codec::to_cp932("時定数調整").c_str(), 1, 1);
        tree.InsertItem(platform::codec::to_cp932("X軸").c_str(), 1, 1, root);
        tree.InsertItem(platform::codec::to_cp932("Y軸").c_str(), 0, 0, root);
        return TRUE;
    }
    // The logic owns the tick: a click reports the item, and this handler turns it over and gives
    // its direct children the same state. Clicking the unticked root ticks root, X and Y; clicking
    // Y, which has no children, changes Y alone.
    void OnTreeCheckClick(UINT id, HTREEITEM item) override {
        CTreeModel& tree = *Controls().Tree(id);
        const BOOL tick = !tree.GetCheck(item);
        tree.SetCheck(item, tick);
        for (HTREEITEM child : tree.Children(item)) tree.SetCheck(child, tick);
    }
    void OnTreeSelChanged(UINT id, HTREEITEM, HTREEITEM now) override {
        SetDlgItemText(kNote, Controls().Tree(id)->GetItemText(now));
    }
    CImageList m_images;
};

TEST(TreeViewSmoke, ItemsFollowTheModelAndClicksGoToTheDialog) {
    app();
    TreeDialog dialog;
    ASSERT_TRUE(dialog.Create());
    view::DialogView window(dialog);
    window.show();
    QApplication::setActiveWindow(&window);
    auto* tree = bound<view::TreeView>(window.panel(), kTree);
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    QTreeWidgetItem* root = tree->topLevelItem(0);
    ASSERT_EQ(root->childCount(), 2);
    EXPECT_EQ(root->text(0), QString::fromUtf8("時定数調整"));
    EXPECT_EQ(root->child(1)->text(0), QString::fromUtf8("Y軸"));
    EXPECT_EQ(root->checkState(0), Qt::Unchecked);
    // Image 1 is red with a transparent corner.
    const QImage icon = root->icon(0).pixmap(15, 15).toImage();
    // The centre shows the red of image 1, which the root was inserted with, and the corner must
    // have lost its white to the mask.
    EXPECT_EQ(icon.pixelColor(7, 7), QColor(255, 0, 0));
    EXPECT_EQ(icon.pixelColor(0, 0).alpha(), 0);

    root->setCheckState(0, Qt::Checked);  // what a click on the box does
    const CTreeModel& model = *dialog.Controls().Tree(kTree);
    // The first child is X, and its next sibling is Y; the checks below reach both through this
    // handle.
    const HTREEITEM x = model.GetChildItem(model.GetRootItem());
    EXPECT_TRUE(model.GetCheck(x));
    // The widget changed only the root. X gets its tick from the dialog's handler through the
    // model and back to the widget.
    EXPECT_EQ(root->child(0)->checkState(0), Qt::Checked);

    tree->setFocus();
    tree->setCurrentItem(root->child(1));
    EXPECT_EQ(dialog.Controls().GetText(kNote), platform::codec::to_cp932("Y軸").c_str());
    EXPECT_EQ(model.GetSelectedItem(), model.GetNextSiblingItem(x));
    // Y was ticked along with the root, so one press of Space must untick it. The key goes to the
    // current item, hence the focus and the selection set just before.
    QTest::keyClick(tree, Qt::Key_Space);  // unticks Y
    EXPECT_FALSE(model.GetCheck(model.GetNextSiblingItem(x)));
    EXPECT_EQ(root->child(1)->checkState(0), Qt::Unchecked);

    dialog.Controls().Tree(kTree)->InsertItem("Z", 0, 0, model.GetRootItem());
    // The root is fetched again after the insert, so the check does not depend on the earlier item
    // pointer outliving the change.
    ASSERT_EQ(tree->topLevelItem(0)->childCount(), 3);
    // Grabbing renders the whole window, so the painting of the tree runs as well.
    EXPECT_FALSE(window.grab().isNull());
    dialog.Destroy();
}

// Destroying a panel while one of its widgets has the focus moves the focus
// off widgets that are being destroyed; the panel must hear nothing of it by
// then (the sanitizer presets see a handler run on a destroyed panel).
TEST(DialogViewSmoke, APanelDestroyedWithTheFocusIsQuiet) {
    app();
    KindsDialog dialog;
    ASSERT_TRUE(dialog.Create());
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    // The panel stands in a plain window instead of a DialogView, so it can be deleted alone while
    // the window and the second edit live on.
    auto* panel = new view::ControlPanel(dialog, &window);
    auto* other = new QLineEdit(&window);
    layout->addWidget(panel);
    layout->addWidget(other);
    window.show();
    QApplication::setActiveWindow(&window);
    bound<QLineEdit>(*panel, kValue)->setFocus();
    ASSERT_EQ(dialog.GetFocus(), kValue);
    // Taken while the edit holds the focus. A count that grew after the delete would mean that the
    // dying widget still reported its focus loss to the logic.
    const int checks = dialog.m_nChecks;
    delete panel;
    other->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(dialog.m_nChecks, checks);
    // A deleted panel must also have taken itself off the logic, which would otherwise keep the
    // address of a destroyed observer.
    EXPECT_EQ(dialog.GetObserver(), nullptr);
    dialog.Destroy();
}

// A page of many rows after a page of one.
class TallPage : public CPropertyPageLogic {
public:
    TallPage() : CPropertyPageLogic(kPageB) {
        // Twelve edits, one to a row, with the ids 10 to 21.
        for (int row = 0; row < 12; ++row) {
            AddControl({static_cast<UINT>(kValue + row), Kind::Edit, "", row, 0});
        }
    }
};

TEST(SheetViewSmoke, TheSheetHasRoomForItsLargestPageFromTheStart) {
    app();
    NamedPage first(kPageA, "First");
    TallPage tall;
    CPropertySheetLogic sheet("Wizard");
    sheet.AddPage(&first);
    sheet.AddPage(&tall);
    ASSERT_TRUE(sheet.Create());
    view::SheetView window(sheet);
    window.show();
    platform::window::pump_pending();
    // The size with the one-row page showing. The tall page has not been shown yet, so its room
    // must come from the measuring done when the window was built.
    const QSize before = window.size();
    ASSERT_TRUE(sheet.SetActivePage(1));
    platform::window::pump_pending();
    ASSERT_NE(window.page_panel(1), nullptr);
    EXPECT_GE(window.pages().minimumSize().height(), window.page_panel(1)->sizeHint().height());
    EXPECT_EQ(window.size(), before);  // no growing from page to page
    sheet.RemovePage(&first);
    // Removing the first page moves the tall one from index 1 to index 0. After the posted
    // messages have run, the stack must hold its panel alone.
    platform::window::pump_pending();
    EXPECT_EQ(window.pages().count(), 1);  // the removed page's panel went with it
    EXPECT_EQ(window.page_panel(0), window.pages().currentWidget());
    sheet.Destroy();
}

constexpr UINT kReadNc = 10004;

class MenuDialog : public CDialogLogic {
public:
    MenuDialog() : CDialogLogic(158) {
        // The caption is long on purpose: it is wider than the few controls need, so the window
        // has to make room for it.
        SetWindowText(platform::codec::to_cp932("ﾊﾟﾗﾒｰﾀ一覧 ｻｰﾎﾞﾊﾟﾗﾒｰﾀの読込みと書込み").c_str());
        AddControls({{kChoice, Kind::Combo}, {IDCANCEL, Kind::Button, "Cancel", 1, 0}});
        using platform::uikit::MenuItem;
        Menu().AddPopup(MenuItem("File", {MenuItem(ID_FILE_OPEN, "Open"), MenuItem(kReadNc, "Read")}));
        // An accelerator is a key, its modifiers and a command. 'O' with Control stands for
        // ID_FILE_OPEN and shows as "Ctrl+O" in the menu entry; F5 has no modifier and stands for
        // kReadNc.
        Menu().SetAccelerators({{'O', platform::uikit::kModControl, ID_FILE_OPEN}, {VK_F5, 0, kReadNc}});
    }
    BOOL OnInitDialog() override {
        CDialogLogic::OnInitDialog();
        Controls().AddString(kChoice, "1");
        Controls().AddString(kChoice, platform::codec::to_cp932("ﾏｼﾆﾝｸﾞｾﾝﾀ系").c_str());
        // The short entry is the chosen one, so a combo box sized by its current text would be too
        // narrow for the second entry.
        Controls().SetCurSel(kChoice, 0);
        return TRUE;
    }
    // Menu commands arrive here like button clicks. Keeping them in order lets the test see that
    // one trigger gives exactly one command.
    void OnClicked(UINT id) override { m_commands.push_back(id); }
    std::vector<UINT> m_commands;
};

TEST(DialogViewSmoke, MenuBarAcceleratorsCaptionAndComboWidth) {
    app();
    MenuDialog dialog;
    ASSERT_TRUE(dialog.Create());
    view::DialogView window(dialog);
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_NE(window.menu_bar(), nullptr);
    QMenu* file = window.menu_bar()->actions().at(0)->menu();
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(file->actions().size(), 2);
    EXPECT_EQ(file->actions().at(0)->text(), "Open\tCtrl+O");
    dialog.Menu().EnableItem(kReadNc, false);
    // The menu is never popped up in this test, so the signal is sent by hand. It stands for the
    // opening, which is when the entries take over the enabled state from the model.
    emit file->aboutToShow();
    EXPECT_FALSE(file->actions().at(1)->isEnabled());
    file->actions().at(0)->trigger();
    EXPECT_EQ(dialog.m_commands, (std::vector<UINT>{ID_FILE_OPEN}));
    EXPECT_EQ(view::key_sequence({'O', platform::uikit::kModControl, ID_FILE_OPEN}), QKeySequence("Ctrl+O"));
    EXPECT_EQ(view::key_sequence({VK_F5, 0, kReadNc}), QKeySequence(Qt::Key_F5));

    // The caption shows whole, and the combo box is wide enough for its longest entry.
    EXPECT_GE(window.width(), window.fontMetrics().horizontalAdvance(window.windowTitle()));
    auto* combo = bound<QComboBox>(window.panel(), kChoice);
    // Strictly wider than the text, because the combo box needs room for its frame and arrow as
    // well.
    EXPECT_GT(combo->width(), combo->fontMetrics().horizontalAdvance(QString::fromUtf8("ﾏｼﾆﾝｸﾞｾﾝﾀ系")));
    dialog.Destroy();
}

}  // namespace

namespace {

// The edit's context menu speaks the language Qt's own texts were loaded in.
TEST(DialogViewSmoke, TheEditMenuIsInTheSystemsLanguage) {
    app();
    ASSERT_TRUE(platform::qt::install_qt_translations());
    KindsDialog dialog;
    ASSERT_TRUE(dialog.Create());
    view::DialogView window(dialog);
    window.show();
    auto* edit = bound<QLineEdit>(window.panel(), kValue);
    QStringList shown;
    // The texts are compared right after sendEvent returns, so the menu has to be read while it is
    // still open. The timer is set first and fires in the menu's own event loop; closing the menu
    // ends that loop.
    QTimer::singleShot(0, [&shown] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        for (const QAction* action : menu->actions()) shown << action->text();
        menu->close();
    });
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(2, 2), edit->mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(edit, &event);
    const QStringList japanese = {QString::fromUtf8("切り取り(&T)"), QString::fromUtf8("コピー(&C)"),
                                  QString::fromUtf8("貼り付け(&P)"), QString::fromUtf8("すべてを選択")};
    // The lists are compared whole, so an entry that is added, missing, out of order or left in
    // English fails the test.
    EXPECT_EQ(shown, japanese);
    dialog.Destroy();
}

}  // namespace

namespace {

// The banner shows the sheet's header bitmap as it is, pixel for pixel, and
// no image when the sheet has none.
TEST(SheetViewSmoke, TheBannerShowsTheSheetsHeaderBitmap) {
    app();
    CBitmap header;
    ASSERT_TRUE(header.CreateCompatibleBitmap(nullptr, 49, 49));
    // One marked pixel at row 3, column 5. The two numbers differ, so an image with rows and
    // columns swapped would not pass.
    header.pixels()->row(3)[5] = 0xFF123456u;
    // The second round passes no bitmap. The cast gives both entries of the list the same pointer
    // type.
    for (CBitmap* bitmap : {&header, static_cast<CBitmap*>(nullptr)}) {
        NamedPage page(kPageA, "First");
        CPropertySheetLogic sheet("Wizard");
        sheet.SetHeaderBitmap(bitmap);
        sheet.AddPage(&page);
        ASSERT_TRUE(sheet.Create());
        {
            // The block ends the window's life before the sheet is destroyed.
            view::SheetView window(sheet);
            window.show();
            const QLabel& image = window.header_image();
            if (bitmap == nullptr) {
                EXPECT_FALSE(image.isVisible());
            } else {
                ASSERT_TRUE(image.isVisible());
                const QImage shown = image.pixmap().toImage();
                EXPECT_EQ(shown.size(), QSize(49, 49));
                // QImage takes x first, so row 3, column 5 is read as (5, 3).
                EXPECT_EQ(shown.pixel(5, 3), 0xFF123456u);
                // A pixel nobody set comes out as opaque black, the same as in the bitmap.
                EXPECT_EQ(shown.pixel(0, 0), 0xFF000000u);
                // Beside the header text, at the banner's right.
                EXPECT_GT(image.x(), window.header().x());
            }
        }
        sheet.Destroy();
    }
}

}  // namespace


namespace {

// A page wider than two thirds of the screen, the most a window takes by its
// own size hint.
class WidePage : public CPropertyPageLogic {
public:
    WidePage() : CPropertyPageLogic(kPageB) {
        // The label spans the three columns of the buttons below it, so a long text widens the
        // page as a whole and not just its first column.
        AddControls({{kNote, Kind::Label, "", 0, 0, 3},
                     {30, Kind::Button, "Add", 1, 0},
                     {31, Kind::Button, "Change", 1, 1},
                     {32, Kind::Button, "Delete", 1, 2}});
    }
    BOOL OnInitDialog() override {
        CPropertyPageLogic::OnInitDialog();
        SetDlgItemText(kNote, std::string(50, 'W').c_str());
        return TRUE;
    }
};

// Every page lies inside the window with the window's margin on both sides,
// however wide it is, and the caption still has its room.
TEST(SheetViewSmoke, AWidePageKeepsTheWindowsMarginOnBothSides) {
    app();
    NamedPage first(kPageA, "First");
    WidePage wide;
    CPropertySheetLogic sheet("Wizard");
    sheet.AddPage(&first);
    sheet.AddPage(&wide);
    ASSERT_TRUE(sheet.Create());
    view::SheetView window(sheet);
    window.show();
    platform::window::pump_pending();
    ASSERT_TRUE(sheet.SetActivePage(1));
    platform::window::pump_pending();
    // The stack's minimum width was raised when the page was shown; the layout has to run before
    // positions are read.
    QApplication::processEvents();
    const view::ControlPanel* page = window.page_panel(1);
    ASSERT_NE(page, nullptr);
    // Makes sure that the case is the one meant: a page that needs less than two thirds of the
    // screen would pass the checks below without testing anything.
    ASSERT_GT(page->minimumSizeHint().width(), window.screen()->availableSize().width() * 2 / 3);
    const QRect inWindow(page->mapTo(&window, QPoint(0, 0)), page->size());
    const int margin = inWindow.left();
    EXPECT_GT(margin, 0);
    // QRect's right() is the last pixel inside, so it is compared with the window's last pixel. In
    // a window 600 wide with a margin of 9, the page may reach pixel 590, because 590 + 9 = 599.
    EXPECT_LE(inWindow.right() + margin, window.width() - 1) << "page " << inWindow.right() << " window " << window.width();
    EXPECT_GE(page->width(), page->minimumSizeHint().width());  // nothing squeezed or cut
    EXPECT_GE(window.width(), view::caption_width(window, window.windowTitle()));
    sheet.Destroy();
}

}  // namespace

namespace {

// A grid of wide columns, as the axes' columns of a parameter table.
class WideGridDialog : public CDialogLogic {
public:
    WideGridDialog() : CDialogLogic(159) { AddControls({{kGrid, Kind::Grid, "", 0, 0}, {IDOK, Kind::Button, "OK", 1, 0}}); }
    BOOL OnInitDialog() override {
        CGridModel& grid = *Controls().Grid(kGrid);
        grid.SetRowCount(3);
        grid.SetColumnCount(4);
        // Four columns of 110 ask for 440 pixels, more than the OK button alone would give the
        // window.
        for (int c = 0; c < 4; ++c) grid.SetColumnWidth(c, 110);
        return TRUE;
    }
};

// The window opens wide enough for every column of its grid.
TEST(GridViewSmoke, TheWindowOpensWithEveryColumnInSight) {
    app();
    WideGridDialog dialog;
    ASSERT_TRUE(dialog.Create());
    view::DialogView window(dialog);
    window.show();
    QApplication::processEvents();
    auto* grid = bound<view::GridView>(window.panel(), kGrid);
    // The viewport is what is left inside the frame and beside a vertical scroll bar, so this
    // proves that the columns themselves have their 440 pixels.
    EXPECT_GE(grid->viewport()->width(), 4 * 110);
    EXPECT_FALSE(grid->horizontalScrollBar()->isVisible());
    dialog.Destroy();
}

}  // namespace

namespace {

// The banner sets the page's title in bold over its subtitle, each once.
TEST(SheetViewSmoke, TheBannerShowsTheTitleOverTheSubtitle) {
    app();
    NamedPage first(kPageA, "First");
    first.m_strHeaderSubTitle = "Details";
    CPropertySheetLogic sheet("Wizard");
    sheet.AddPage(&first);
    ASSERT_TRUE(sheet.Create());
    {
        view::SheetView window(sheet);
        window.show();
        EXPECT_EQ(window.header().text(), "First");
        EXPECT_TRUE(window.header().font().bold());
        EXPECT_EQ(window.sub_header().text(), "Details");
        // The bold font is set on the title label alone and must not spread to its neighbour.
        EXPECT_FALSE(window.sub_header().font().bold());
        // Both labels lie in the banner, so their y positions can be compared directly.
        EXPECT_GT(window.sub_header().y(), window.header().y());
    }
    sheet.Destroy();
}

}  // namespace

namespace {

// A result page whose table has two columns for each tuned axis, built
// again on each activation, after a run has chosen the axes.
class AxesTablePage : public CPropertyPageLogic {
public:
    static constexpr int kValueWidth = 110;
    explicit AxesTablePage(UINT id) : CPropertyPageLogic(id) {
        AddControls({{kGrid, Kind::Grid, "", 0, 0}, {kNote, Kind::Label, "VGN1", 1, 0}});
    }
    BOOL OnSetActive() override {
        // The table is built from m_nAxes at activation, so a number set while the page is not
        // shown takes effect when the page is reached.
        ShowAxes(m_nAxes);
        return CPropertyPageLogic::OnSetActive();
    }
    // Builds the table for a number of axes: one leading column and two for each axis. One axis
    // gives 3 columns and 330 pixels, two give 5 columns and 550 pixels. The number is kept, so
    // the next activation builds the same table.
    void ShowAxes(int axes) {
        m_nAxes = axes;
        CGridModel& grid = *Controls().Grid(kGrid);
        grid.SetRowCount(3);
        grid.SetColumnCount(1 + 2 * axes);
        for (int c = 0; c < grid.GetColumnCount(); ++c) grid.SetColumnWidth(c, kValueWidth);
    }
    int m_nAxes = 1;
};

// Every column in sight: the viewport holds the columns' widths and no
// horizontal scroll bar hides one of them.
void expect_every_column_in_sight(const view::GridView& grid) {
    int columns = 0;
    for (int c = 0; c < grid.columnCount(); ++c) columns += grid.columnWidth(c);
    // The widths are added up from the view and not from the model, so this holds for the columns
    // as they are really drawn.
    EXPECT_GE(grid.viewport()->width(), columns);
    EXPECT_FALSE(grid.horizontalScrollBar()->isVisible());
}

// A grid whose columns are set after its sheet opened, on the shown page or
// on the page that the next step activates, makes the window grow for them.
TEST(SheetViewSmoke, AGridGivenColumnsAfterTheSheetOpenedShowsThemAll) {
    app();
    enum class Then { MoreColumnsOnTheShownPage, NextPageFillsItsGrid };
    for (const Then then : {Then::MoreColumnsOnTheShownPage, Then::NextPageFillsItsGrid}) {
        SCOPED_TRACE(static_cast<int>(then));
        NamedPage first(kPageA, "First");
        AxesTablePage table(kPageB);
        CPropertySheetLogic sheet("Wizard");
        // In the first case the table is the only page and shows at once; in the second it waits
        // behind a page with a single edit.
        if (then == Then::NextPageFillsItsGrid) sheet.AddPage(&first);
        sheet.AddPage(&table);
        ASSERT_TRUE(sheet.Create());
        {
            view::SheetView window(sheet);
            window.show();
            platform::window::pump_pending();
            QApplication::processEvents();
            // The size before the table wants its two axes, against which the growth is measured.
            const QSize opened = window.size();
            if (then == Then::MoreColumnsOnTheShownPage) {
                // The page is open, so the columns can change straight away while the window shows
                // them.
                table.ShowAxes(2);
            } else {
                // The page has not been activated yet, so just the number is set here; its
                // OnSetActive builds the table on the next step.
                table.m_nAxes = 2;
                ASSERT_TRUE(sheet.SetActivePage(1));
                platform::window::pump_pending();
            }
            // Delivers the layout request that makes the sheet compare its content with its size
            // and grow.
            QApplication::processEvents();
            // The table is page 0 in the first case and page 1 in the second, so the active index
            // is asked for.
            view::ControlPanel* panel = window.page_panel(sheet.GetActiveIndex());
            ASSERT_NE(panel, nullptr);
            const auto* grid = bound<view::GridView>(*panel, kGrid);
            // One leading column and two for each of two axes: 1 + 2 * 2 = 5.
            ASSERT_EQ(grid->columnCount(), 5);
            expect_every_column_in_sight(*grid);
            EXPECT_GT(window.width(), opened.width());
            // The panel's right edge must lie within the window; a grid that has its width in a
            // panel cut off at the side would not be in sight.
            EXPECT_LE(panel->mapTo(&window, QPoint(panel->width(), 0)).x(), window.width());
        }
        sheet.Destroy();
    }
}

// The wide grid's dialog, shown.
struct ShownWideGrid {
    WideGridDialog dialog;
    // Held by pointer because the view can be built only after Create has run in the constructor's
    // body.
    std::unique_ptr<view::DialogView> window;
    ShownWideGrid() {
        // A constructor cannot use ASSERT, which returns from the function, so a failure is
        // recorded and the set-up goes on.
        EXPECT_TRUE(dialog.Create());
        window = std::make_unique<view::DialogView>(dialog);
        window->show();
        QApplication::processEvents();
    }
    ~ShownWideGrid() {
        // The logic is destroyed while its window still exists, the same order as in the tests
        // that keep both as locals.
        dialog.Destroy();
        window.reset();
    }
    CGridModel& model() { return *dialog.Controls().Grid(kGrid); }
    view::GridView& grid() const { return *bound<view::GridView>(window->panel(), kGrid); }
};

// Columns wider than the screen grow the window to the screen's edge and no
// further, and the window stays on the screen.
TEST(GridViewSmoke, ColumnsWiderThanTheScreenGrowTheWindowToTheScreenOnly) {
    app();
    ShownWideGrid shown;
    const QRect room = shown.window->screen()->availableGeometry();
    shown.model().SetColumnCount(5);
    // The fifth column alone is as wide as the screen. With the other four it asks for 440 pixels
    // more than there is, whatever the screen's size.
    shown.model().SetColumnWidth(4, room.width());
    QApplication::processEvents();
    // The frame counts too: the window with its borders fills the available width exactly, so its
    // content gets a little less.
    EXPECT_EQ(shown.window->frameGeometry().width(), room.width());
    EXPECT_TRUE(room.contains(shown.window->frameGeometry()));
    EXPECT_TRUE(shown.grid().horizontalScrollBar()->isVisible());  // the rest stays in reach
}

// A window the user made smaller keeps its size while its grid only changes
// texts, and grows again when the grid wants more room.
TEST(GridViewSmoke, AWindowMadeSmallerKeepsItsSizeUntilItsGridGrows) {
    app();
    ShownWideGrid shown;
    view::DialogView& window = *shown.window;
    const QSize opened = window.size();
    // Takes 120 pixels off the width but stays within the window's minimum, since a smaller
    // request would not be honoured as given.
    const QSize smaller = (opened - QSize(120, 0)).expandedTo(window.minimumSize());
    // If the minimum left no room to shrink, the rest of the test would prove nothing.
    ASSERT_LT(smaller.width(), opened.width());
    window.resize(smaller);
    QApplication::processEvents();
    // A short text in a column of fixed width asks for no more room, so the window must keep the
    // user's size although the grid was changed.
    shown.model().SetItemText(1, 1, "5");
    QApplication::processEvents();
    EXPECT_EQ(window.size(), smaller);
    shown.model().SetColumnCount(5);
    shown.model().SetColumnWidth(4, 110);
    QApplication::processEvents();
    // Compared with the first size and not with the smaller one: five columns need 550 pixels, so
    // going back to the room for four would not be enough.
    EXPECT_GT(window.width(), opened.width());
    expect_every_column_in_sight(shown.grid());
}

}  // namespace

namespace {

// A label of several lines whose lines come and go (a hint under buttons):
// the button below it stays where it is whether its lines are empty, Latin or
// Japanese.
TEST(DialogViewSmoke, AMultiLineLabelKeepsWhatIsBelowItInPlace) {
    app();
    constexpr UINT kHint = 30, kBelow = 31;
    CDialogLogic dialog(302);
    // The label starts with two line breaks, which makes three empty lines, so its full height is
    // wanted from the beginning.
    dialog.AddControls({
        {kHint, Kind::Label, "\n\n", 0, 0, 2, platform::uikit::kStyleMultiLine},
        {kBelow, Kind::Button, "OK", 1, 0},
    });
    ASSERT_TRUE(dialog.Create());
    view::DialogView window(dialog);
    window.show();
    view::ControlPanel& panel = window.panel();
    // Gives the button's position at once, without an event loop. The window's layout goes first
    // because it sizes the panel, inside which the panel's own layout then places the button.
    const auto below_at = [&] {
        window.layout()->activate();
        panel.layout()->activate();
        return panel.widget(kBelow)->geometry().top();
    };
    const int empty = below_at();
    // The texts have two line breaks apiece, so the number of lines stays at three. What differs
    // is the script, whose fonts may have other line heights, and whether a line is empty. The
    // last text returns to the start and shows that nothing was left behind.
    for (const char* text :
         {"作成: 軸1を選択してください｡\nﾃｽﾄ: 加工ﾌﾟﾛｸﾞﾗﾑがありません｡\n測定: NCと接続されていません｡", "ﾃｽﾄ: x\n\n",
          "\n\n"}) {
        dialog.SetDlgItemText(kHint, platform::codec::to_cp932(text).c_str());
        EXPECT_EQ(below_at(), empty) << text;
    }
    dialog.Destroy();
}

}  // namespace
