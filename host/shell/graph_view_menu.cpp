// host/shell/graph_view_menu.cpp
// The context menu of the graph view, its items as the tool modes allow them.
#include "host/shell/graph_view.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <span>

#include "graph/global_info.h"
#include "host/model/common_data.h"
#include "host/model/host_hooks.h"
#include "host/shell/document_link.h"
#include "host/shell/kvt_app.h"
#include "host/shell/main_frame.h"

namespace {

// Menu 160 (over a graph with a plot) and menu 161 (elsewhere).
constexpr UINT kGraphMenu[] = {57601, 35117, 57604, 57603, 0, 35145, 35084, 35000, 35003, 35110, 35127, 0,
                               35085, 35086, 35126, 35105, 0, 35142, 35133, 35134, 35137};
constexpr UINT kEmptyMenu[] = {57601, 35117, 57604, 57603, 0, 35003};

// A tool mode that is on checks its own item and disables the ones listed.
struct ToolRule {
    // The mode bit, the item it checks and the items it disables.
    DWORD bit;
    UINT checked;
    std::initializer_list<UINT> disabled;
};

// Modes combine: several bits may be set at once, and their lists of disabled items add up.
const ToolRule kToolRules[] = {
    {model::kToolZoom, 35085, {35105, 35084, 35003, 57601, 35117, 57604, 57603, 35127}},
    {model::kToolSearch, 35086, {35110, 35105, 35084, 35003, 57601, 35117, 57604, 57603, 35127, 35126}},
    {model::kToolMultiSearch, 35126, {35110, 35105, 35084, 35003, 57601, 35117, 57604, 35127, 35086}},
    {model::kToolDrag, 35105, {57601, 35117, 57604, 57603}},
    {model::kToolCursorShown, 35133, {}},
    {model::kToolCursorLinked, 35134, {}},
};

const char8_t* caption_of(UINT id) {
    switch (id) {
    case 57601: return u8"開く(&O)...";
    case 35117: return u8"ﾃﾞｰﾀ読み込み(&D)...";
    case 57604: return u8"名前を付けて保存(&A)";
    case 57603: return u8"上書き保存(&S)...";
    case 35145: return u8"描画設定(&W)";
    case 35084: return u8"軸設定(&A)";
    case 35000: return u8"ｸﾞﾗﾌ設定(&G)";
    case 35003: return u8"ｸﾞﾗﾌ配置設定(&O)";
    case 35110: return u8"ｸﾞﾗﾌ削除(&R)";
    case 35127: return u8"ﾌﾟﾛｯﾄ削除(&P)";
    case 35085: return u8"ｽﾞｰﾑ(&Z)";
    case 35086: return u8"ｻｰﾁ(&S)";
    case 35126: return u8"複数ｻｰﾁ(&L)";
    case 35105: return u8"ﾄﾞﾗｯｸﾞ(&D)";
    case 35142: return u8"ｵｰﾄｽｹｰﾙ実行(&U)";
    case 35133: return u8"ｶｰｿﾙ表示(&C)";
    case 35134: return u8"ｶｰｿﾙ連動(&Y)";
    case 35137: return u8"ｶｰｿﾙ間表示(&B)";
    default: return u8"";
    }
}

// Counts the rows of the view pattern whose first cell holds a graph with a plot. The cell's
// region number serves as the plug-in's graph number.
int first_column_graphs_with_plots() {
    const CGlobalInfo& info = graph::global_info();
    int count = 0;
    for (int row = 0; row < info.m_ViewPattern.GetRows(); ++row) {
        const CGraphInfo* g = model::host_hooks().GetPluginGraph(info.m_ViewPattern.CnvRgnNo(row, 0));
        if (g != nullptr && g->m_GraphData.IsPlot() != 0) ++count;
    }
    return count;
}

}  // namespace

// Works out the states without building a menu. An item starts enabled and the later checks can
// only take that away, so their order does not matter once the common data has answered.
std::vector<CGraphView::MenuItemState> CGraphView::ContextMenuItems(const CPoint& point) {
    const bool plotted = HasPlot(HitTestRegion(point));
    const DWORD mode = model::host_hooks().GetToolMode();
    std::vector<MenuItemState> items;
    const std::span<const UINT> ids = plotted ? std::span<const UINT>(kGraphMenu) : std::span<const UINT>(kEmptyMenu);
    for (UINT id : ids) {
        MenuItemState item{id, id != 0, false};
        if (id == 0) {
            items.push_back(item);
            continue;
        }
        // Over a graph with a plot the common data has the first word; elsewhere the items start
        // enabled, apart from the two save commands.
        if (plotted) item.enabled = CKVTCommonData::m_lpcKvtCommData.CheckEnableMenu(id);
        if (!plotted && (id == 57603 || id == 57604)) item.enabled = false;
        for (const ToolRule& rule : kToolRules) {
            if ((mode & rule.bit) == 0) continue;
            if (rule.checked == id) item.checked = true;
            // With zoom on, for example, 35085 gets its check mark while 35084 and 35105 turn
            // grey.
            for (UINT off : rule.disabled) item.enabled = item.enabled && off != id;
        }
        if (id == 35117 && model::host_hooks().GetDocGraphCount() == 0) item.enabled = false;
        // Multiple search needs two plotted graphs in the first column: with three rows of which
        // one is plotted, the count is 1 and the item is disabled.
        if (id == 35126 && first_column_graphs_with_plots() < 2) item.enabled = false;
        items.push_back(item);
    }
    return items;
}

void CGraphView::contextMenuEvent(QContextMenuEvent* event) {
    // The right press that cancels a prompt has already ended it when its context menu event
    // arrives, so the flag is what swallows that event. It is cleared here so that the next right
    // click opens the menu.
    if (m_bPromptRightClick || shell::document_link().IsGraphPickPromptRunning()) {
        m_bPromptRightClick = false;
        return;
    }
    const CPoint at(event->pos().x(), event->pos().y());
    const int graph = HitTestRegion(at);
    // Set before the menu runs, because the chosen command is carried out from within exec. A
    // graph without a plot counts as none.
    shell::document_link().SetPreselectedGraph(HasPlot(graph) ? graph : -1);
    QMenu menu(this);
    for (const MenuItemState& item : ContextMenuItems(at)) {
        if (item.id == 0) {
            menu.addSeparator();
            continue;
        }
        QAction* action = menu.addAction(QString::fromUtf8(caption_of(item.id)));
        action->setEnabled(item.enabled);
        // Checkable only when checked, so the other items show no empty box.
        action->setCheckable(item.checked);
        action->setChecked(item.checked);
        // The id is copied for the lambda, which runs after this loop's item is gone.
        const UINT id = item.id;
        connect(action, &QAction::triggered, this, [id] {
            if (CKVTApp* app = CKVTApp::Get(); app != nullptr && app->GetMainFrame() != nullptr) {
                app->GetMainFrame()->OnCommand(id);
            }
        });
    }
    menu.exec(event->globalPos());
}
