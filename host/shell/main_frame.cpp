// host/shell/main_frame.cpp
#include "host/shell/main_frame.h"

#include <QAction>
#include <QApplication>
#include <QDockWidget>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QShortcut>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <filesystem>
#include <span>

#include "host/shell/version_dialog.h"
#include "commfunc/file_ctrl.h"
#include "host/model/common_data.h"
#include "host/model/host_hooks.h"
#include "host/shell/document_link.h"
#include "host/shell/graph_view.h"
#include "host/shell/kvt_app.h"
#include "host/shell/memo_view.h"
#include "host/shell/plugin.h"
#include "host/shell/shell_strings.h"
#include "host/shell/splitter_wnd.h"
#include "host/shell/text_view.h"
#include "host/shell/tool_icons.h"
#include "graph/global_info.h"
#include "graph/graph_info.h"
#include "platform/codec.h"
#include "platform/dynamic_library.h"
#include "platform/paths.h"
#include "platform/profile.h"

namespace {

// The main window: it builds the menus, tool bar, status bar, function bar, shortcuts and split
// views, and turns user actions into numbered commands. Menu items, tool buttons and shortcuts
// call OnCommand directly, while function-bar items post WM_COMMAND to m_hWnd, whose WindowProc
// leads to the same method. OnCommand handles what belongs to the window, then offers the id to
// the focused memo and the graph view, and passes the rest to the document link. m_Menu is the
// model from which the Qt menus are rebuilt, and a timer keeps the buttons in step with the
// program's state.
QString to_qt(std::string_view cp932) { return QString::fromStdString(platform::codec::to_utf8(cp932)); }

// One row of the tables below. The menus use the text as the caption, the tool bar uses it as both
// action text and tip.
struct MenuEntry {
    UINT id;  // 0 = separator
    const char8_t* text;
};

// The part of a text after the tab is for display only; accelerators() decides which key sends
// which id.
constexpr MenuEntry kFileMenu[] = {
    {57601, u8"開く(&O)...\tCtrl+O"}, {35117, u8"ﾃﾞｰﾀ読み込み(&D)...\tCtrl+D"}, {0, nullptr},
    {57603, u8"上書き保存(&S)...\tCtrl+S"}, {57604, u8"名前を付けて保存(&A)"},
    {35136, u8"ｶｰｿﾙ間保存(&C)...\tCtrl+Shift+S"}, {0, nullptr}, {35083, u8"画像の保存(&B)"}, {0, nullptr},
    {57607, u8"印刷(&P)...\tCtrl+P"}, {57609, u8"印刷ﾌﾟﾚﾋﾞｭｰ(&V)"}, {57606, u8"ﾌﾟﾘﾝﾀの設定(&R)..."}, {0, nullptr},
    {57665, u8"ｱﾌﾟﾘｹｰｼｮﾝの終了(&X)"},
};
constexpr MenuEntry kEditMenu[] = {
    {35158, u8"ｸﾘｯﾌﾟﾎﾞｰﾄﾞに画像をｺﾋﾟｰ(&C)"}, {35157, u8"ｸﾘｯﾌﾟﾎﾞｰﾄﾞにﾃｷｽﾄをｺﾋﾟｰ(&T)"},
};
constexpr MenuEntry kViewMenu[] = {
    {59392, u8"ﾂｰﾙ ﾊﾞｰ(&T)"}, {59393, u8"ｽﾃｰﾀｽ ﾊﾞｰ(&S)"}, {35002, u8"ﾌﾛｰﾃｨﾝｸﾞ ﾊﾞｰ(&F)"},
    {35130, u8"位置ﾄﾞﾙｰﾌﾟ表示設定(&D)"},
};
constexpr MenuEntry kGraphMenu[] = {
    {35145, u8"描画設定(&W)"}, {35084, u8"軸設定(&A)"}, {35000, u8"ｸﾞﾗﾌ設定(&G)"}, {35003, u8"ｸﾞﾗﾌ配置設定(&O)"},
    {0, nullptr}, {35110, u8"ｸﾞﾗﾌ削除(&R)"}, {35127, u8"ﾌﾟﾛｯﾄ削除(&P)"}, {0, nullptr}, {35085, u8"ｽﾞｰﾑ(&Z)"},
    {35086, u8"ｻｰﾁ(&S)"}, {35126, u8"複数ｻｰﾁ(&L)"}, {35105, u8"ﾄﾞﾗｯｸﾞ(&D)"}, {0, nullptr},
    {35142, u8"ｵｰﾄｽｹｰﾙ実行(&U)"}, {35133, u8"ｶｰｿﾙ表示(&C)"}, {35134, u8"ｶｰｿﾙ連動(&Y)"}, {35137, u8"ｶｰｿﾙ間表示(&B)"},
    {0, nullptr}, {35144, u8"再度測定(&E)"},
};
constexpr MenuEntry kHelpMenu[] = {{57664, u8"Axiotune のﾊﾞｰｼﾞｮﾝ情報(&A)..."}};

// The tool bar's buttons (0 = separator) with their tips.
constexpr MenuEntry kToolBar[] = {
    {57601, u8"開く"}, {57603, u8"上書き保存"}, {35136, u8"ｶｰｿﾙ間保存"}, {0, nullptr}, {57607, u8"印刷"},
    {57609, u8"印刷ﾌﾟﾚﾋﾞｭｰ"}, {0, nullptr}, {35145, u8"描画設定"}, {35084, u8"軸設定"}, {35000, u8"ｸﾞﾗﾌ設定"},
    {0, nullptr}, {35085, u8"ｽﾞｰﾑ"}, {35086, u8"ｻｰﾁ"}, {35126, u8"複数ｻｰﾁ"}, {35105, u8"ﾄﾞﾗｯｸﾞ"}, {0, nullptr},
    {35142, u8"ｵｰﾄｽｹｰﾙ"}, {35133, u8"ｶｰｿﾙ表示"}, {35134, u8"ｶｰｿﾙ連動"}, {0, nullptr}, {35137, u8"ｶｰｿﾙ間表示"},
    {35155, u8"縦拡大"}, {35148, u8"縦縮小"}, {35131, u8"時間軸拡大"}, {35132, u8"時間軸縮小"}, {0, nullptr},
    {35153, u8"基準線上移動"}, {35154, u8"基準線下移動"}, {0, nullptr}, {35147, u8"表示No.前頁切換"},
    {35146, u8"表示No.次頁切換"}, {0, nullptr}, {35144, u8"再度測定"}, {0, nullptr}, {57664, u8"ﾊﾞｰｼﾞｮﾝ情報"},
};

// Separators take no image cell, so they are not counted. The sum is known at compile time, so a
// button added without its image stops the build at the assertion below.
constexpr int toolbar_buttons() {
    int count = 0;
    for (const auto& entry : kToolBar) count += entry.id != 0 ? 1 : 0;
    return count;
}
static_assert(toolbar_buttons() == shell::icons::kToolBarCells, "one image cell per tool-bar button");

struct Accelerator {
    QKeyCombination keys;
    UINT id;
};

// Lists the fixed keys first, then two runs of consecutive ids. Several keys may share an id, as
// Ctrl+C and Ctrl+Insert do, but one key must not be listed twice: Qt treats equal shortcuts as
// ambiguous and does not emit activated for them.
std::vector<Accelerator> accelerators() {
    std::vector<Accelerator> table = {
        {Qt::CTRL | Qt::Key_A, 57642},         {Qt::CTRL | Qt::Key_C, 57634},
        {Qt::CTRL | Qt::Key_Insert, 57634},    {Qt::CTRL | Qt::Key_N, 57600},
        {Qt::CTRL | Qt::Key_O, 57601},         {Qt::CTRL | Qt::Key_P, 57607},
        {Qt::CTRL | Qt::Key_S, 57603},         {Qt::CTRL | Qt::Key_V, 57637},
        {Qt::SHIFT | Qt::Key_Insert, 57637},   {Qt::CTRL | Qt::Key_X, 57635},
        {Qt::SHIFT | Qt::Key_Delete, 57635},   {Qt::CTRL | Qt::Key_Z, 57643},
        {Qt::ALT | Qt::Key_Backspace, 57643},  {QKeyCombination(Qt::Key_Left), 35088},
        {Qt::SHIFT | Qt::Key_Left, 35097},     {QKeyCombination(Qt::Key_Right), 35087},
        {Qt::SHIFT | Qt::Key_Right, 35098},    {QKeyCombination(Qt::Key_Up), 35122},
        {QKeyCombination(Qt::Key_Down), 35120},
    };
    for (int i = 0; i < 26; ++i) {
        // Ctrl+Shift+A gives 35009 and Ctrl+Shift+Z gives 35034, so these ids must stay
        // consecutive and in letter order.
        table.push_back({Qt::CTRL | Qt::SHIFT | static_cast<Qt::Key>(Qt::Key_A + i), static_cast<UINT>(35009 + i)});
    }
    for (int i = 0; i < 12; ++i) {
        // F1 to F12 carry their own ids rather than a command; OnCommand subtracts the base again
        // and looks up what the user assigned to the key.
        table.push_back({QKeyCombination(static_cast<Qt::Key>(Qt::Key_F1 + i)), kIdFunctionKeyFirst + static_cast<UINT>(i)});
    }
    return table;
}

void add_entries(shell::Menu& menu, std::span<const MenuEntry> entries) {
    for (const auto& entry : entries) {
        if (entry.id == 0) {
            menu.AppendSeparator();
        } else {
            // FillMenu later recognises a separator by its empty text, so an entry with an id must
            // have a caption.
            menu.AppendItem(CString(entry.text), entry.id);
        }
    }
}

// Edit commands the memo view handles itself while it has the focus.
constexpr UINT kIdEditClear = 57632, kIdEditClearAll = 57633, kIdEditCopy = 57634, kIdEditCut = 57635,
               kIdEditPaste = 57637, kIdEditSelectAll = 57642, kIdEditUndo = 57643;

constexpr UINT kIdSaveImage = 35083, kIdCopyImage = 35158;
constexpr UINT kIdPrint = 57607, kIdPrintDirect = 57608, kIdPrintPreview = 57609, kIdPrintSetup = 57606;

// Returns whether the memo took the command; false lets OnCommand offer the id to the next
// receiver. Ids not listed here are left to OnArrowCommand to accept or refuse.
bool memo_command(CMemoView& memo, UINT id) {
    switch (id) {
    // textCursor() returns a copy, but removing text through it changes the memo's document
    // itself, so the cursor need not be set back. Without a selection nothing is removed.
    case kIdEditClear: memo.textCursor().removeSelectedText(); return true;
    case kIdEditClearAll: memo.ClearMemo(); return true;
    case kIdEditCopy: memo.copy(); return true;
    case kIdEditCut: memo.cut(); return true;
    case kIdEditPaste: memo.paste(); return true;
    case kIdEditSelectAll: memo.selectAll(); return true;
    case kIdEditUndo: memo.undo(); return true;
    default: return memo.OnArrowCommand(id);
    }
}

// The arrow key behind an arrow-key command; 0 for any other command.
UINT arrow_of_command(UINT id) {
    // These are the ids that the plain arrow keys send. The Shift variants 35097 and 35098 give 0,
    // so they do not move a prompt's selection.
    switch (id) {
    case 35087: return VK_RIGHT;
    case 35088: return VK_LEFT;
    case 35122: return VK_UP;
    case 35120: return VK_DOWN;
    default: return 0;
    }
}

}  // namespace

// The order of the steps matters. The handle comes first because CreateClient sets a timer on it.
// The menu must be built before the function bar that shows it, and the tool bar too, since the
// function bar's listener leads to UpdateFunctionButtons, which walks the tool bar's actions.
CMainFrame::CMainFrame(CKVTApp& app) : m_App(app) {
    m_App.m_pMainFrame = this;
    // The handle keeps the program's name as its title while the window shows
    // a running plug-in's name, so a plug-in finds the main window by that
    // name (FindWindow) during its StartIF.
    m_hWnd = platform::window::create_window(
        [this](UINT message, WPARAM wParam, LPARAM lParam) { return WindowProc(message, wParam, lParam); },
        shell::load_text(128).view());
    // A registered name gives the same id to whoever registers it, so a sender needs to know just
    // the name. The ids exist only at run time, which is why WindowProc compares them with if
    // instead of using case labels.
    m_uMesStartReq = RegisterWindowMessage("WM_MESSTART_REQ");
    m_uMesCanceledRep = RegisterWindowMessage("WM_MESCANCELED_REP");
    m_uFreqRspsCancel = RegisterWindowMessage("FREQRSPS_CANCEL");

    SetWindowTitle(shell::load_text(128));
    BuildMenu();
    CreateToolBar();
    CreateStatusBar();
    CreateFunctionBar();
    CreateAccelerators();
    CreateClient();

    // The enabling of buttons follows the program's state, as idle updates do.
    auto* idle = new QTimer(this);
    // The frame is the timer's parent, so the timer ends with it and cannot call into a destroyed
    // window.
    connect(idle, &QTimer::timeout, this, [this] { UpdateFunctionButtons(); });
    idle->start(250);
}

CMainFrame::~CMainFrame() {
    // The view states that handed the status bar on must not keep it.
    m_StatusBar.SetListener(nullptr);
    // Both the graph module's info and the document's may point at this status bar. Each is
    // cleared only if it does, so another bar's pointer survives. The document must still exist
    // here; CKVTApp declares the frame after the document, so member destruction takes the frame
    // first.
    for (CGlobalInfo* info : {&graph::global_info(), shell::document_link().GetGlobalInfo()}) {
        if (info != nullptr && info->m_pStatusBar == &m_StatusBar) info->m_pStatusBar = nullptr;
    }
    // The handle's callback captures this, so the handle must not outlive the frame.
    DestroyWindow(m_hWnd);
    if (m_App.m_pMainFrame == this) m_App.m_pMainFrame = nullptr;
}

// Qt holds the title as Unicode, while CString texts here are CP932, so each direction needs its
// conversion.
CString CMainFrame::GetWindowTitle() const { return CString(platform::codec::to_cp932(windowTitle().toStdString())); }

void CMainFrame::SetWindowTitle(const CString& title) { setWindowTitle(to_qt(title.view())); }

void CMainFrame::BuildMenu() {
    add_entries(m_Menu.AppendPopup(CString(u8"ﾌｧｲﾙ(&F)")), kFileMenu);
    add_entries(m_Menu.AppendPopup(CString(u8"編集(&E)")), kEditMenu);
    add_entries(m_Menu.AppendPopup(CString(u8"表示(&V)")), kViewMenu);
    add_entries(m_Menu.AppendPopup(CString(u8"ｸﾞﾗﾌ(&G)")), kGraphMenu);
    // Tools must stay the fifth popup, because BuildToolsMenu fetches it by position 4. It starts
    // with a single placeholder item.
    m_Menu.AppendPopup(CString(u8"ﾂｰﾙ(&T)")).AppendItem(CString(u8"なし"), kIdToolsNone);
    add_entries(m_Menu.AppendPopup(CString(u8"ﾍﾙﾌﾟ(&H)")), kHelpMenu);
    RebuildMenuBar();
}

void CMainFrame::BuildToolsMenu(const CPlugin& plugin, int userLevel) {
    if (shell::Menu* tools = m_Menu.GetSubMenu(4)) {
        plugin.BuildToolsMenu(*tools, userLevel);
        RebuildPopup(*tools);
    }
    // The function bar walks the same m_Menu. It goes back to the top level because the level it
    // was showing may belong to the popup that has just been changed.
    m_FunctionBar.ResetToTopMenu();
    m_FunctionBar.RefreshButtons();
}

// Copies a model menu into a Qt menu, calling itself for nested popups. The tests run in a fixed
// order: popup, then empty text as a separator, then command. m_Actions keeps one action per id,
// so if an id occurs twice the later item replaces the earlier one there.
void CMainFrame::FillMenu(QMenu* target, const shell::Menu& source) {
    for (const auto& item : source.items()) {
        if (item.popup) {
            FillMenu(target->addMenu(to_qt(item.text.view())), *item.popup);
        } else if (item.text.IsEmpty()) {
            target->addSeparator();
        } else {
            QAction* action = target->addAction(to_qt(item.text.view()));
            // The id is copied into the handler, so a click does not depend on the model item,
            // which may have been replaced by then.
            const UINT id = item.id;
            connect(action, &QAction::triggered, this, [this, id] { OnCommand(id); });
            m_Actions[id] = action;
        }
    }
}

// Refills one top-level popup in place, so its QMenu and the aboutToShow connection made in
// RebuildMenuBar stay valid. A menu that is not in m_TopMenus makes the whole bar be rebuilt
// instead.
void CMainFrame::RebuildPopup(const shell::Menu& source) {
    const auto found = m_TopMenus.find(&source);
    if (found == m_TopMenus.end()) {
        RebuildMenuBar();
        return;
    }
    QMenu* menu = found->second;
    // The popup's commands leave the command table with its items.
    std::vector<QAction*> leaving;
    // A std::function, because the lambda has to call itself to reach the actions of nested
    // popups.
    const std::function<void(const QMenu*)> collect = [&](const QMenu* from) {
        for (QAction* action : from->actions()) {
            leaving.push_back(action);
            if (const QMenu* sub = action->menu()) collect(sub);
        }
    };
    collect(menu);
    // This must happen before clear(), which deletes the actions the menu owns; m_Actions would
    // otherwise keep pointers to deleted objects.
    std::erase_if(m_Actions, [&](const auto& entry) {
        return std::find(leaving.begin(), leaving.end(), entry.second) != leaving.end();
    });
    // clear() removes the actions but not the submenu objects, which are children of this menu.
    // They are listed before FillMenu runs, so that the new submenus are not deleted with the old
    // ones.
    const QList<QMenu*> old = menu->findChildren<QMenu*>(Qt::FindDirectChildrenOnly);
    menu->clear();
    qDeleteAll(old);
    FillMenu(menu, source);
}

void CMainFrame::RebuildMenuBar() {
    // The popups of the previous build go with it (their own popups with them).
    const QList<QMenu*> old = menuBar()->findChildren<QMenu*>(Qt::FindDirectChildrenOnly);
    menuBar()->clear();
    qDeleteAll(old);
    // Both maps point to objects that have just been deleted, so they are emptied before the loop
    // fills them again.
    m_Actions.clear();
    m_TopMenus.clear();
    for (const auto& top : m_Menu.items()) {
        if (!top.popup) continue;
        QMenu* menu = menuBar()->addMenu(to_qt(top.text.view()));
        // The key is the address of the model's popup, which is how RebuildPopup finds the Qt menu
        // that belongs to it.
        m_TopMenus[top.popup.get()] = menu;
        FillMenu(menu, *top.popup);
        // Brings the popup up to date just before it opens. OnInitMenu runs first because it can
        // cancel a running prompt, and the enabling must reflect the state after that. Separators
        // and submenu titles are not in m_Actions and are left as they are.
        connect(menu, &QMenu::aboutToShow, this, [this, menu] {
            OnInitMenu();
            for (QAction* action : menu->actions()) {
                for (const auto& [id, known] : m_Actions) {
                    if (known != action) continue;
                    action->setEnabled(IsCommandEnabled(id));
                    ShowCheckMark(action, IsCommandChecked(id));
                }
            }
        });
    }
}

void CMainFrame::CreateToolBar() {
    m_pToolBar = addToolBar(QStringLiteral("toolbar"));
    m_pToolBar->setObjectName(QStringLiteral("toolbar"));
    m_pToolBar->setIconSize(QSize(shell::icons::kCellWidth, shell::icons::kCellHeight));
    m_pToolBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    // The images are cells of one strip, one per button in the bar's order.
    const std::vector<QIcon> icons = shell::icons::toolbar_icons();
    // Counts buttons, not table rows. The print button, for example, is row 4 but uses cell 3,
    // because the separator before it has no image.
    size_t cell = 0;
    for (const auto& entry : kToolBar) {
        if (entry.id == 0) {
            m_pToolBar->addSeparator();
            continue;
        }
        // If there are fewer icons than buttons, the remaining buttons get an empty icon instead
        // of an index past the end.
        QAction* action = m_pToolBar->addAction(cell < icons.size() ? icons[cell] : QIcon(),
                                                QString::fromUtf8(entry.text));
        ++cell;
        action->setToolTip(QString::fromUtf8(entry.text));
        const UINT id = entry.id;
        // UpdateFunctionButtons reads the command back from here; separators carry no data, which
        // is how it skips them. Tool-bar actions are not entered in m_Actions, so rebuilding the
        // menus does not affect them.
        action->setData(id);
        connect(action, &QAction::triggered, this, [this, id] { OnCommand(id); });
    }
}

void CMainFrame::CreateStatusBar() {
    // Id 0 stands for the text pane, which ShowStatusPane lets stretch; the other ids are the
    // indicators kept at the right-hand end.
    static constexpr UINT kIndicators[] = {0, shell::kIndicatorKana, shell::kIndicatorCaps, shell::kIndicatorNum,
                                           shell::kIndicatorScroll};
    m_StatusBar.SetListener([this](int index) {
        // Texts may come from a plug-in's worker; the window changes on its own thread.
        QMetaObject::invokeMethod(this, [this, index] { ShowStatusPane(index); }, Qt::AutoConnection);
    });
    // Set after the listener, so that a notice sent during this call can already build the labels.
    m_StatusBar.SetIndicators(kIndicators, static_cast<int>(std::size(kIndicators)));
}

// A negative index rebuilds every label from m_StatusBar, any other index refreshes one text. The
// text is fetched here rather than sent along, so a queued notice shows the current text. An index
// beyond the labels is ignored.
void CMainFrame::ShowStatusPane(int index) {
    if (index < 0) {
        for (QLabel* pane : m_StatusPanes) {
            // removeWidget only takes the label out of the bar and hides it, so it has to be
            // deleted separately.
            statusBar()->removeWidget(pane);
            delete pane;
        }
        m_StatusPanes.clear();
        for (int i = 0; i < m_StatusBar.GetCount(); ++i) {
            auto* pane = new QLabel(to_qt(m_StatusBar.GetPaneText(i).view()), this);
            if (m_StatusBar.GetItemID(i) == 0) {
                statusBar()->addWidget(pane, 1);
            } else {
                // The lock states are not known here: the indicators stay grey.
                pane->setEnabled(false);
                statusBar()->addPermanentWidget(pane);
            }
            m_StatusPanes.push_back(pane);
        }
        return;
    }
    if (static_cast<size_t>(index) < m_StatusPanes.size()) {
        m_StatusPanes[static_cast<size_t>(index)]->setText(to_qt(m_StatusBar.GetPaneText(index).view()));
    }
}

void CMainFrame::CreateFunctionBar() {
    m_pFunctionDock = new QDockWidget(this);
    m_pFunctionDock->setObjectName(QStringLiteral("functionbar"));
    m_pFunctionDock->setAllowedAreas(Qt::TopDockWidgetArea | Qt::BottomDockWidgetArea);
    m_pFunctionDock->setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
    m_pFunctionWidget = new QWidget(m_pFunctionDock);
    m_pFunctionWidget->setFixedHeight(CFunctionBar::kBarHeight);
    for (int i = 0; i < 12; ++i) {
        auto* button = new QPushButton(QString::number(i + 1), m_pFunctionWidget);
        // Position and id run in step: button 0 has kIdFunctionFirst and scrolls back, button 11
        // scrolls forward, and those between run the items shown.
        const int id = kIdFunctionFirst + i;
        connect(button, &QPushButton::clicked, this, [this, id] { OnFunctionButton(id); });
        m_FunctionButtons[static_cast<size_t>(i)] = button;
    }
    // The scroll buttons show their icons instead of their captions.
    for (auto [index, icon] : {std::pair{0, shell::icons::kScrollBack}, std::pair{11, shell::icons::kScrollForward}}) {
        QPushButton* button = m_FunctionButtons[static_cast<size_t>(index)];
        button->setText(QString());
        button->setIcon(shell::icons::function_bar_icon(icon));
    }
    m_pFunctionDock->setWidget(m_pFunctionWidget);
    addDockWidget(Qt::BottomDockWidgetArea, m_pFunctionDock);
    // Docked and floating bars use different widths and button positions, so each change between
    // the two needs a new layout.
    connect(m_pFunctionDock, &QDockWidget::topLevelChanged, this, [this] { LayoutFunctionBar(); });

    m_FunctionBar.SetMenu(&m_Menu);
    // The buttons must exist by now, because the listener writes captions and states into them.
    // The two calls below then show the top menu level.
    m_FunctionBar.SetListener([this] { UpdateFunctionButtons(); });
    m_FunctionBar.ResetToTopMenu();
    m_FunctionBar.RefreshButtons();
}

void CMainFrame::CreateAccelerators() {
    for (const auto& accelerator : accelerators()) {
        auto* shortcut = new QShortcut(QKeySequence(accelerator.keys), this);
        // The frame translates its keys wherever the focus is, the memo included.
        shortcut->setContext(Qt::ApplicationShortcut);
        const UINT id = accelerator.id;
        connect(shortcut, &QShortcut::activated, this, [this, id] { OnCommand(id); });
    }
}

void CMainFrame::CreateClient() {
    // The main splitter holds the graph view and the right splitter, which in turn holds the text
    // and memo views. The shares are passed as pointers to the application's members.
    m_pMainSplitter = new CQVMaintSplitterWnd(&m_App.m_dGraphRate, this);
    m_pGraphView = new CGraphView(m_pMainSplitter);
    m_pMainSplitter->addWidget(m_pGraphView);
    m_pRightSplitter = new CQVRightSplitterWnd(&m_App.m_dTextRate, m_pMainSplitter);
    m_pMainSplitter->addWidget(m_pRightSplitter);
    m_pTextView = new CTextView(m_pRightSplitter);
    m_pMemoView = new CMemoView(m_pRightSplitter);
    m_pRightSplitter->addWidget(m_pTextView);
    m_pRightSplitter->addWidget(m_pMemoView);
    setCentralWidget(m_pMainSplitter);
    m_bClientCreated = true;
    // Works as a single 500 ms delay, since OnTimer stops the timer at its first tick and then
    // looks for the start-up library.
    SetTimer(m_hWnd, 1, 500);
}

// isHidden() tells whether the bar itself was hidden, so a docked bar still counts as shown while
// the main window is not on screen. The toggle in OnCommand tests the same state, which keeps
// check mark and toggle in agreement.
bool CMainFrame::IsFunctionBarVisible() const { return m_pFunctionDock != nullptr && !m_pFunctionDock->isHidden(); }

void CMainFrame::SetStatusText(const CString& text) { m_StatusBar.SetPaneText(0, text); }

CString CMainFrame::GetStatusText() const { return m_StatusBar.GetPaneText(0); }

void CMainFrame::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    LayoutFunctionBar();
}

void CMainFrame::LayoutFunctionBar() {
    if (m_pFunctionWidget == nullptr) return;
    const bool floating = m_pFunctionDock->isFloating();
    if (floating) {
        // The floating bar takes the width its shown buttons need.
        const int width = CFunctionBar::FloatingWidth(m_FunctionBar.GetShownCount());
        // This method runs at every button refresh, so the size is touched only when the number of
        // shown buttons has changed it.
        if (m_pFunctionWidget->width() != width) {
            m_pFunctionWidget->setFixedWidth(width);
            m_pFunctionDock->adjustSize();
        }
    } else if (m_pFunctionWidget->minimumWidth() == m_pFunctionWidget->maximumWidth()) {
        m_pFunctionWidget->setMinimumWidth(0);
        m_pFunctionWidget->setMaximumWidth(QWIDGETSIZE_MAX);
    }
    const auto rects = floating ? CFunctionBar::FloatingLayout(m_FunctionBar.GetShownCount())
                                : CFunctionBar::DockedLayout(m_pFunctionWidget->width());
    for (size_t i = 0; i < rects.size() && i < m_FunctionButtons.size(); ++i) {
        const CRect& r = rects[i];
        m_FunctionButtons[i]->setGeometry(r.left, r.top, r.Width(), r.Height());
    }
}

void CMainFrame::UpdateFunctionButtons() {
    // Nothing can be refreshed until CreateFunctionBar has made the buttons.
    if (m_FunctionButtons[0] == nullptr) return;
    LayoutFunctionBar();
    for (int k = 0; k < kFunctionItemButtons; ++k) {
        // k counts items from 0, but button 0 is the scroll button, so item 0 is on button 1.
        // IsFunctionItemEnabled takes the button number, hence k + 1 there too.
        QPushButton* button = m_FunctionButtons[static_cast<size_t>(k + 1)];
        const CString& caption = m_FunctionBar.GetButtonCaption(k);
        button->setVisible(k < m_FunctionBar.GetShownCount());
        button->setText(to_qt(caption.view()));
        button->setEnabled(IsFunctionItemEnabled(k + 1) != FALSE);
    }
    m_FunctionButtons[0]->setEnabled(m_FunctionBar.CanScrollBack());
    m_FunctionButtons[11]->setEnabled(m_FunctionBar.CanScrollForward());
    for (QAction* action : m_pToolBar->actions()) {
        if (!action->data().isValid()) continue;
        const UINT id = action->data().toUInt();
        action->setEnabled(IsCommandEnabled(id));
        ShowCheckMark(action, IsCommandChecked(id));
    }
}

// Decides for menus and the tool bar; function-bar items are judged by IsFunctionItemEnabled
// instead. The commands listed here are carried out by the frame itself and do not depend on the
// document.
bool CMainFrame::IsCommandEnabled(UINT id) {
    switch (id) {
    case kIdFunctionBarToggle:
    case kIdToolBarToggle:
    case kIdStatusBarToggle:
    case kIdAppExit:
    case kIdAppAbout:
        return true;
    default:
        return shell::document_link().IsCommandEnabled(id);
    }
}

bool CMainFrame::IsCommandChecked(UINT id) {
    switch (id) {
    case kIdFunctionBarToggle: return IsFunctionBarVisible();
    case kIdToolBarToggle: return m_pToolBar != nullptr && !m_pToolBar->isHidden();
    case kIdStatusBarToggle: return !statusBar()->isHidden();
    default: return shell::document_link().IsCommandChecked(id);
    }
}

void CMainFrame::ShowCheckMark(QAction* action, bool checked) {
    // Only a checked item is checkable: a click on any item runs its command,
    // and the command decides the next state.
    action->setCheckable(checked);
    action->setChecked(checked);
}

// Each step either takes the command and returns or lets it fall through, so the order decides who
// gets an id with several takers. 57634, for example, copies memo text while the memo has the
// focus, and otherwise copies the graph image.
void CMainFrame::OnCommand(UINT id) {
    if (id >= kIdFunctionKeyFirst && id < kIdFunctionKeyFirst + 12) {
        // The setting holds the number of a function-bar button, 1 to 12, and any other value
        // leaves the key without effect. If F3 is set to 5, index 2 yields 5 and
        // ExecuteFunctionItem(4) runs, the same call that a click on the button with id
        // kIdFunctionFirst + 4 makes.
        const int action = m_App.m_iFunctionKey[id - kIdFunctionKeyFirst];
        if (action == 1) {
            OnFunctionButton(kIdFunctionFirst);
        } else if (action >= 2 && action <= 11) {
            ExecuteFunctionItem(action - 1);
        } else if (action == 12) {
            OnFunctionButton(kIdFunctionLast);
        }
        return;
    }
    if (id >= static_cast<UINT>(kIdFunctionFirst) && id <= static_cast<UINT>(kIdFunctionLast)) {
        OnFunctionButton(static_cast<int>(id));
        return;
    }
    switch (id) {
    case kIdFunctionBarToggle: m_pFunctionDock->setVisible(m_pFunctionDock->isHidden()); return;
    case kIdToolBarToggle: m_pToolBar->setVisible(m_pToolBar->isHidden()); return;
    case kIdStatusBarToggle: statusBar()->setVisible(statusBar()->isHidden()); return;
    case kIdAppExit: close(); return;
    case kIdAppAbout: shell::show_version_dialog(); return;
    default: break;
    }
    // While a graph-pick prompt runs, the arrow keys move its selection.
    if (const UINT arrow = arrow_of_command(id);
        arrow != 0 && m_pGraphView != nullptr && shell::document_link().IsGraphPickPromptRunning()) {
        m_pGraphView->MovePromptSelection(arrow);
        return;
    }
    // The view with the focus has the first say, as in command routing.
    if (m_pMemoView != nullptr && m_pMemoView->hasFocus() && memo_command(*m_pMemoView, id)) return;
    // Image commands reach the graph view from every view.
    if (id == kIdSaveImage && m_pGraphView != nullptr) {
        m_pGraphView->OnSaveImage();
        return;
    }
    if ((id == kIdPrint || id == kIdPrintDirect) && m_pGraphView != nullptr) {
        m_pGraphView->OnFilePrint();
        return;
    }
    if (id == kIdPrintPreview && m_pGraphView != nullptr) {
        m_pGraphView->OnFilePrintPreview();
        return;
    }
    if (id == kIdPrintSetup && m_pGraphView != nullptr) {
        m_pGraphView->OnFilePrintSetup();
        return;
    }
    if ((id == kIdCopyImage || id == kIdEditCopy) && m_pGraphView != nullptr) {
        m_pGraphView->CopyImageToClipboard();
        return;
    }
    shell::document_link().OnCommand(id);
}

// Ids between the two scroll buttons become item numbers from 1: kIdFunctionFirst + 4 runs item 4.
// An id outside the range does nothing.
void CMainFrame::OnFunctionButton(int id) {
    if (id == kIdFunctionFirst) {
        m_FunctionBar.ScrollItems(-1);
    } else if (id == kIdFunctionLast) {
        m_FunctionBar.ScrollItems(1);
    } else if (id > kIdFunctionFirst && id < kIdFunctionLast) {
        ExecuteFunctionItem(id - kIdFunctionFirst);
    }
}

// Treats a screen position as a click on one of the first two item buttons while a prompt runs:
// the first decides, the second cancels, and other places have no effect. The point is mapped into
// each button's own coordinates because rect() starts at 0, 0.
void CMainFrame::OnPromptClickAt(const QPoint& global) {
    shell::DocumentLink& doc = shell::document_link();
    if (!doc.IsGraphPickPromptRunning()) return;
    for (int k = 1; k <= 2; ++k) {
        QPushButton* button = m_FunctionButtons[static_cast<size_t>(k)];
        if (!button->isVisible() || !button->rect().contains(button->mapFromGlobal(global))) continue;
        if (k == 1) {
            doc.DecideGraphPickPrompt();
        } else {
            doc.CancelGraphPickPrompt();
        }
        return;
    }
}

void CMainFrame::ExecuteFunctionItem(int k) {
    // Turns the button number, which starts at 1, into an index in the item list. With the menu
    // scrolled so that item 3 is first, button 2 gives 1 + 3 = 4; a custom list adds no offset.
    // IsFunctionItemEnabled repeats this calculation, and the two must stay alike.
    int a = k - 1;
    if (m_FunctionBar.IsCustomList() == 0) a += m_FunctionBar.GetFirstShown();
    shell::DocumentLink& doc = shell::document_link();
    // A running prompt takes over the item buttons: index 0 decides, any other index cancels, and
    // no menu item is run.
    if (doc.IsGraphPickPromptRunning()) {
        if (a == 0) {
            doc.DecideGraphPickPrompt();
        } else {
            doc.CancelGraphPickPrompt();
        }
        return;
    }
    if (m_FunctionBar.IsBackItem(a)) {
        if (m_FunctionBar.GoUpMenuLevel()) m_FunctionBar.RefreshButtons();
        return;
    }
    if (m_FunctionBar.IsPopupItem(a) != 0) {
        int position = -1;
        // The buttons are refreshed only when the deeper level was really loaded; otherwise the
        // bar keeps showing the present one.
        if (m_FunctionBar.GetItemPosition(a, position) && m_FunctionBar.LoadMenuLevel(position)) {
            m_FunctionBar.RefreshButtons();
        }
        return;
    }
    int id = 0;
    // Posted rather than called, so the command runs through WindowProc after the click handler
    // has returned.
    if (m_FunctionBar.GetItemCommandId(a, id)) PostMessage(m_hWnd, WM_COMMAND, static_cast<WPARAM>(id), 0);
}

BOOL CMainFrame::IsFunctionItemEnabled(int k) {
    int a = k - 1;
    if (m_FunctionBar.IsCustomList() == 0) a += m_FunctionBar.GetFirstShown();
    int id = 0;
    // An index past the end or an item without a command id is disabled.
    if (a >= m_FunctionBar.GetItemCount() || !m_FunctionBar.GetItemCommandId(a, id)) return FALSE;
    // Popups and negative ids are not checked as commands, so they stay enabled in whatever mode
    // the program is.
    if (id < 0 || m_FunctionBar.IsPopupItem(a) != 0) return TRUE;
    const UINT command = static_cast<UINT>(id);
    // The cases below combine three conditions with the tool mode: m, the general permission for
    // this command; l, a loaded plug-in; and p, plot data in it. Most need all three, which mlp
    // sums up.
    const bool m = CKVTCommonData::m_lpcKvtCommData.CheckEnableMenu(command);
    const bool l = m_App.GetPlugin().IsPluginLoaded() != FALSE;
    const bool p = model::host_hooks().PluginHasPlotData();
    const DWORD mode = model::host_hooks().GetToolMode();
    // True when none of the given bits is set. Its negation therefore means at least one:
    // !off(cursor) holds when cursors are shown, linked or both.
    auto off = [mode](DWORD bits) { return (mode & bits) == 0; };
    const DWORD cursor = model::kToolCursorShown | model::kToolCursorLinked;
    const bool mlp = m && l && p;
    switch (command) {
    case 35000: case 35145: case 35157: case 35158: case 57607: case 57609:
        return mlp;
    case 35003: case 35084: case 35127: case 35133: case 35142: case 35144:
        return mlp && off(kToolZoom | kToolSearch | kToolMultiSearch);
    case 35083:
        return mlp && off(kToolSearch | kToolMultiSearch);
    // This and the next two cases do not test the bit of their own tool, so a tool's command stays
    // enabled while that tool is active.
    case 35085:
        return mlp && off(cursor);
    case 35086:
        return mlp && off(kToolMultiSearch | cursor);
    case 35105:
        return mlp && off(kToolZoom | kToolSearch | kToolMultiSearch | cursor);
    case 35110:
        return mlp && off(kToolSearch | kToolMultiSearch) && !CKVTCommonData::m_lpcKvtCommData.IsTimeMode();
    case 35117: case 57603: case 57604:
        return mlp && off(kToolZoom | kToolSearch | kToolDrag | kToolMultiSearch);
    // Enabled only if at least two rows of the view pattern have a plotted graph in their first
    // column. With plots in rows 0 and 2 of three the count is 2 and the result TRUE; a region
    // without a graph is skipped.
    case 35126: {
        if (!m || !l || !off(kToolSearch)) return FALSE;
        const CGlobalInfo& info = graph::global_info();
        const int rows = info.m_ViewPattern.GetRows();
        int withPlots = 0;
        for (int row = 0; row < rows; ++row) {
            const CGraphInfo* graph = model::host_hooks().GetPluginGraph(info.m_ViewPattern.CnvRgnNo(row, 0));
            if (graph != nullptr && graph->m_GraphData.GetPlotCount() > 0) ++withPlots;
        }
        return withPlots >= 2;
    }
    case 35134:
        return mlp && off(kToolZoom | kToolSearch | kToolMultiSearch) && !off(cursor);
    case 35137:
        return mlp && !off(cursor);
    case 35136:
        return l && p && !off(cursor);
    // Needs neither a loaded plug-in nor plot data, only that no zoom, search or drag mode is
    // active.
    case 57601:
        return m && off(kToolZoom | kToolSearch | kToolDrag | kToolMultiSearch);
    // A command without a case is enabled, so one that depends on plots or on the tool mode needs
    // its own case above.
    default:
        return TRUE;
    }
}

void CMainFrame::OnInitMenu() {
    shell::DocumentLink& doc = shell::document_link();
    // A menu opened while the launcher is about to come back after a
    // cancelled measurement: the user goes another way, and the launcher
    // would open over the menu and take the choice made in it.
    doc.DropMeasurementRestart();
    doc.ClearPreselectedGraph();
    // Ending the prompt before the menu shows means that its items are enabled, and later run,
    // without a prompt in progress.
    if (doc.IsGraphPickPromptRunning()) doc.CancelGraphPickPrompt();
}

void CMainFrame::OnTimer(UINT_PTR id) {
    // Stopped before anything else, so each timer acts once per setting and cannot fire again
    // while its handler is still running.
    KillTimer(m_hWnd, id);
    switch (id) {
    case 1: {
        // The library is optional: if the file, the load or the StartIF symbol is missing, nothing
        // is reported and the start continues. The module is closed as soon as StartIF returns.
        const std::filesystem::path library = platform::fs::program_dir() / "libBackStep.so";
        if (!std::filesystem::exists(library)) return;
        void* module = platform::dl::open(library);
        if (module == nullptr) return;
        if (auto start = reinterpret_cast<int (*)()>(platform::dl::symbol(module, "StartIF"))) start();
        platform::dl::close(module);
        return;
    }
    case 2:
        PostMessage(m_hWnd, m_uMesStartReq, 0, 0);
        return;
    case 3:
        // Runs the last tool command again. SendMessage waits until the command has been handled,
        // unlike the posted request of timer 2.
        SendMessage(m_hWnd, WM_COMMAND, shell::document_link().GetLastToolCommandId(), 0);
        return;
    default:
        return;
    }
}

// Takes the plug-in path from ProbeHub.ini in the local folder and starts a measurement with it.
// Without the key nothing starts, yet the result is 1 as well, so it does not tell the sender
// whether a measurement began.
LRESULT CMainFrame::OnMeasurementStartRequest() {
    const CString file = CommFunc::CFileCtrl::GetLocalDirPath() + "ProbeHub.ini";
    char buffer[1024] = {};
    GetPrivateProfileString("ProbeHub_Pre", "PluginPath", "NotFound", buffer, sizeof buffer, file);
    const CString path(buffer);
    if (path.Compare("NotFound") != 0) shell::document_link().StartMeasurement(path);
    return 1;
}

LRESULT CMainFrame::OnMeasurementCancelled() {
    shell::document_link().SetMeasurementCancelled();
    return 1;
}

LRESULT CMainFrame::OnFreqRspsCancel() {
    shell::document_link().SetCursorHide();
    return 0;
}

LRESULT CMainFrame::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    (void)lParam;
    if (message == WM_COMMAND) {
        // The low 16 bits of wParam hold the command id; by Windows convention the high word is a
        // notification code, which is not used here.
        OnCommand(LOWORD(static_cast<DWORD>(wParam)));
        return 0;
    }
    if (message == WM_TIMER) {
        OnTimer(static_cast<UINT_PTR>(wParam));
        return 0;
    }
    if (message == m_uMesStartReq) return OnMeasurementStartRequest();
    if (message == m_uMesCanceledRep) return OnMeasurementCancelled();
    if (message == m_uFreqRspsCancel) return OnFreqRspsCancel();
    // Messages not handled above are answered with 0.
    return 0;
}
