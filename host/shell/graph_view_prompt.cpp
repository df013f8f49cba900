// host/shell/graph_view_prompt.cpp
// The graph-pick prompt: the view pattern's cells, their frames, and the
// clicks and keys that choose a cell.
#include "host/shell/graph_view.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <algorithm>

#include "graph/calc_func.h"
#include "graph/global_info.h"
#include "host/shell/document_link.h"
#include "host/shell/kvt_app.h"
#include "host/shell/main_frame.h"

namespace {

// The virtual key of an arrow key; 0 for any other key.
UINT arrow_key(int key) {
    switch (key) {
    case Qt::Key_Left: return VK_LEFT;
    case Qt::Key_Up: return VK_UP;
    case Qt::Key_Right: return VK_RIGHT;
    case Qt::Key_Down: return VK_DOWN;
    default: return 0;
    }
}
}  // namespace

// Works on a copy of the shared pattern, since SetPos moves its current cell. An empty pattern or
// a region outside it gives an empty rectangle, which PickRegion cannot hit and AddFrame drops.
CRect CGraphView::CellRect(int region) const {
    CViewPattern pattern = graph::global_info().m_ViewPattern;
    if (pattern.GetRows() <= 0 || pattern.GetColumns() <= 0 || region < 0 || region >= pattern.GetRgnNum()) {
        return CRect();
    }
    pattern.SetPos(region);
    CRect cell = graph::calc_func().GetSplitRect(pattern);
    const CPoint shift = graph::calc_func().GetShiftPoint(pattern);
    cell.OffsetRect(shift.x, shift.y);
    return cell;
}

int CGraphView::PickRegion(const CPoint& point) const {
    const CViewPattern& pattern = graph::global_info().m_ViewPattern;
    for (int region = 0; region < pattern.GetRgnNum(); ++region) {
        const CRect cell = CellRect(region);
        // Right and bottom edges are left out, so cells that share an edge do not both match: with
        // cells 0-400 and 400-800, x = 400 belongs to the second.
        if (point.x >= cell.left && point.x < cell.right && point.y >= cell.top && point.y < cell.bottom) return region;
    }
    return -1;
}

void CGraphView::AddFrame(const CRect& rect, COLORREF colour) {
    if (rect.Width() <= 0 || rect.Height() <= 0) return;
    // A frame drawn again on the same cell replaces the one there.
    std::erase_if(m_Frames, [&](const Frame& f) { return f.rect == rect; });
    // A white frame is not stored: the erase above has removed the old one, and the repaint shows
    // the graphs without it.
    if (colour != RGB(255, 255, 255)) m_Frames.push_back({rect, colour});
    update();
}

void CGraphView::DrawRegionFrame(int region, COLORREF colour) { AddFrame(CellRect(region), colour); }

void CGraphView::DrawRegionInnerFrame(int region, COLORREF colour) {
    CRect inner = CellRect(region);
    // One pixel smaller, the inner frame is a different rectangle, so it can stand beside the
    // outer frame of the same cell and be erased on its own.
    inner.DeflateRect(1, 1);
    AddFrame(inner, colour);
}

// Returns true when the prompt has used the click; the mouse tools must then leave it alone.
bool CGraphView::OnPromptClick(QMouseEvent* event) {
    shell::DocumentLink& doc = shell::document_link();
    if (!doc.IsGraphPickPromptRunning()) return false;
    if (event->button() == Qt::RightButton) {
        doc.CancelGraphPickPrompt();
        // Tells contextMenuEvent to drop the menu that this same right click would open.
        m_bPromptRightClick = true;
        return true;
    }
    const CPoint at(event->position().toPoint().x(), event->position().toPoint().y());
    const int region = PickRegion(at);
    if (region >= 0) {
        doc.SelectPromptGraph(region);
        return true;
    }
    // Outside every cell: the function bar's decide and cancel buttons.
    if (CKVTApp* app = CKVTApp::Get(); app != nullptr && app->GetMainFrame() != nullptr) {
        app->GetMainFrame()->OnPromptClickAt(event->globalPosition().toPoint());
    }
    return true;
}

void CGraphView::MovePromptSelection(UINT key) {
    shell::DocumentLink& doc = shell::document_link();
    if (!doc.IsGraphPickPromptRunning()) return;
    CViewPattern pattern = graph::global_info().m_ViewPattern;
    if (pattern.GetRgnNum() <= 0) return;
    const int current = doc.GetPromptGraph();
    // Without a valid selection the move starts from cell 0.
    pattern.SetPos(current >= 0 && current < pattern.GetRgnNum() ? current : 0);
    pattern.MovePos(key);
    // The move was made on a copy of the pattern; the new cell takes effect through the document
    // link.
    doc.SelectPromptGraph(pattern.CnvRgnNo());
}

// False hands the key back to keyPressEvent, which may still use it for the zoom tool.
bool CGraphView::OnPromptKey(QKeyEvent* event) {
    shell::DocumentLink& doc = shell::document_link();
    if (!doc.IsGraphPickPromptRunning()) return false;
    const int key = event->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        doc.DecideGraphPickPrompt();
    } else if (key == Qt::Key_Escape) {
        doc.CancelGraphPickPrompt();
    } else if (const UINT arrow = arrow_key(key); arrow != 0) {
        MovePromptSelection(arrow);
    } else if (key >= Qt::Key_F1 && key <= Qt::Key_F12) {
        // A function key acts by its action number, as the frame maps it.
        CKVTApp* app = CKVTApp::Get();
        if (app == nullptr || app->GetMainFrame() == nullptr) return false;
        // Qt numbers the function keys in sequence, so F3 gives the first id plus 2.
        app->GetMainFrame()->OnCommand(kIdFunctionKeyFirst + static_cast<UINT>(key - Qt::Key_F1));
    } else {
        return false;
    }
    return true;
}

