// platform/qt/uikit/grid_view.cpp
#include "platform/qt/uikit/grid_view.h"

#include <algorithm>

#include <QCoreApplication>
#include <QEvent>
#include <QHeaderView>
#include <QScrollBar>
#include <QStyledItemDelegate>

#include "platform/qt/uikit/text.h"
#include "platform/uikit/dialog_logic.h"

namespace platform::qt::uikit {

namespace {

QColor to_colour(COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }

Qt::Alignment to_alignment(UINT format) {
    Qt::Alignment alignment = Qt::AlignVCenter;
    if ((format & DT_CENTER) != 0) {
        alignment |= Qt::AlignHCenter;
    } else if ((format & DT_RIGHT) != 0) {
        alignment |= Qt::AlignRight;
    } else {
        alignment |= Qt::AlignLeft;
    }
    return alignment;
}

// Asks the dialog before an editor opens.
class CellDelegate final : public QStyledItemDelegate {
public:
    CellDelegate(CDialogLogic& dialog, UINT id, QObject* parent)
        : QStyledItemDelegate(parent), m_dialog(dialog), m_id(id) {}
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override {
        if (!m_dialog.StartCellEdit(m_id, index.row(), index.column())) return nullptr;
        return QStyledItemDelegate::createEditor(parent, option, index);
    }

private:
    CDialogLogic& m_dialog;
    UINT m_id;
};

}  // namespace

GridView::GridView(CDialogLogic& dialog, UINT id, QWidget* parent)
    : QTableWidget(parent), m_dialog(dialog), m_id(id) {
    horizontalHeader()->hide();
    verticalHeader()->hide();
    setItemDelegate(new CellDelegate(dialog, id, this));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::AnyKeyPressed);
    connect(this, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (m_bRefreshing) return;
        m_dialog.EndCellEdit(m_id, item->row(), item->column(), from_qt(item->text()).c_str());
        refresh();  // a refused edit shows the old text again
    });
    connect(this, &QTableWidget::currentCellChanged, this, [this](int row, int column, int, int) {
        if (m_bRefreshing || row < 0) return;
        m_dialog.SelectCell(m_id, row, column);
    });
    refresh();
}

void GridView::refresh() {
    const CGridModel* model = m_dialog.Controls().Grid(m_id);
    if (model == nullptr) return;
    m_bRefreshing = true;
    setRowCount(model->GetRowCount());
    setColumnCount(model->GetColumnCount());
    const QColor header = palette().color(QPalette::Button);
    for (int r = 0; r < model->GetRowCount(); ++r) {
        if (model->GetRowHeight(r) > 0) setRowHeight(r, model->GetRowHeight(r));
        for (int c = 0; c < model->GetColumnCount(); ++c) {
            QTableWidgetItem* cell = item(r, c);
            if (cell == nullptr) {
                cell = new QTableWidgetItem;
                setItem(r, c, cell);
            }
            cell->setText(to_qt(model->GetItemText(r, c).view()));
            cell->setTextAlignment(to_alignment(model->GetItemFormat(r, c)));
            Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
            if (model->IsCellEditable(r, c)) flags |= Qt::ItemIsEditable;
            cell->setFlags(flags);
            const COLORREF back = model->GetItemBkColour(r, c);
            if (back != CLR_DEFAULT) {
                cell->setBackground(to_colour(back));
            } else if (model->IsFixed(r, c)) {
                cell->setBackground(header);
            } else {
                cell->setBackground(QBrush());
            }
            const COLORREF fore = model->GetItemFgColour(r, c);
            cell->setForeground(fore != CLR_DEFAULT ? QBrush(to_colour(fore)) : QBrush());
        }
        if (model->GetRowHeight(r) <= 0) fitRow(r);
    }
    for (int c = 0; c < model->GetColumnCount(); ++c) {
        setColumnHidden(c, model->IsColumnHidden(c));
        if (model->GetColumnWidth(c) > 0) setColumnWidth(c, model->GetColumnWidth(c));
    }
    if (model->GetFocusRow() >= 0) setCurrentCell(model->GetFocusRow(), model->GetFocusColumn());
    m_bRefreshing = false;
    updateGeometry();  // the columns may want another width
    // The layouts above pass a changed hint on only while they are settled;
    // a grid refilled in the middle of their work would go unseen, so its
    // window is asked to lay itself out again.
    const QSize wanted = sizeHint();
    if (wanted != m_shownHint) {
        m_shownHint = wanted;
        if (isVisible()) QCoreApplication::postEvent(window(), new QEvent(QEvent::LayoutRequest));
    }
}

QSize GridView::sizeHint() const {
    QSize hint = QTableWidget::sizeHint();
    int columns = 0;
    for (int c = 0; c < columnCount(); ++c) {
        if (!isColumnHidden(c)) columns += columnWidth(c);
    }
    int rows = 0;
    for (int r = 0; r < rowCount(); ++r) {
        if (!isRowHidden(r)) rows += rowHeight(r);
    }
    const int frame = 2 * frameWidth();
    int width = columns + frame;
    if (rows + frame > hint.height()) width += verticalScrollBar()->sizeHint().width();
    hint.setWidth(std::max(hint.width(), width));
    return hint;
}

void GridView::fitRow(int row) {
    qsizetype lines = 1;
    for (int c = 0; c < columnCount(); ++c) {
        const QTableWidgetItem* cell = item(row, c);
        if (cell != nullptr) lines = std::max(lines, cell->text().count(QLatin1Char('\n')) + 1);
    }
    // The view's own height holds one line and the cell's margins; each further line adds its spacing.
    const int extraLines = static_cast<int>(lines - 1);
    setRowHeight(row, verticalHeader()->defaultSectionSize() + extraLines * fontMetrics().lineSpacing());
}

}  // namespace platform::qt::uikit
