// platform/qt/uikit/tree_view.cpp
#include "platform/qt/uikit/tree_view.h"

#include <QHeaderView>
#include <QIcon>
#include <QImage>
#include <QPixmap>

#include "platform/qt/uikit/text.h"
#include "platform/uikit/dialog_logic.h"
#include "platform/uikit/image_list.h"

namespace platform::qt::uikit {

namespace {

// Mirrors a tree model, looked up through the dialog, into Qt tree items that each carry their
// model handle as a number under this role. User actions arrive as Qt signals and go to the dialog
// by handle; after a check or a selection, refresh() writes the model back into the view. It first
// tries to update the existing items in place and rebuilds them only when the structure differs.
// m_bRefreshing is set during that work, so that signals raised by the view's own writes are not
// taken for user actions.
constexpr int kHandleRole = Qt::UserRole;

QIcon icon_of(const CImageList* images, int index) {
    const platform::gdi::Pixels* pixels = images != nullptr ? images->Image(index) : nullptr;
    if (pixels == nullptr) return {};
    // The image only borrows the pixel data, with rows packed at four bytes a pixel: 16 pixels
    // wide gives 64 bytes a row. The copy() below gives the icon memory of its own, independent of
    // the image list.
    const QImage image(reinterpret_cast<const uchar*>(pixels->data.data()), pixels->width, pixels->height,
                       pixels->width * static_cast<int>(sizeof(std::uint32_t)), QImage::Format_ARGB32);
    return QIcon(QPixmap::fromImage(image.copy()));
}

}  // namespace

TreeView::TreeView(CDialogLogic& dialog, UINT id, QWidget* parent)
    : QTreeWidget(parent), m_dialog(dialog), m_id(id) {
    setHeaderHidden(true);
    setColumnCount(1);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // Qt toggles a check box itself on a click or Space; the dialog decides
    // the tick, and the view shows the model again.
    connect(this, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int) {
        // itemChanged comes for text, icon and handle writes as well as for ticks, so without this
        // test refresh() would call itself through show_item.
        if (m_bRefreshing) return;
        m_dialog.ClickTreeCheck(m_id, handle_of(item));
        refresh();
    });
    connect(this, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* now, QTreeWidgetItem*) {
        // There is no current item once the tree is emptied, hence the null test.
        if (m_bRefreshing || now == nullptr) return;
        m_dialog.SelectTreeItem(m_id, handle_of(now));
        refresh();
    });
    connect(this, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* item) {
        if (!m_bRefreshing) m_dialog.ExpandTreeItem(m_id, handle_of(item), true);
    });
    connect(this, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem* item) {
        if (!m_bRefreshing) m_dialog.ExpandTreeItem(m_id, handle_of(item), false);
    });
}

const CTreeModel* TreeView::model() const { return m_dialog.Controls().Tree(m_id); }

HTREEITEM TreeView::handle_of(const QTreeWidgetItem* item) const {
    if (item == nullptr) return nullptr;
    return reinterpret_cast<HTREEITEM>(item->data(0, kHandleRole).value<quintptr>());
}

QTreeWidgetItem* TreeView::item_of(HTREEITEM handle) const {
    // A walk over all the items, so the cost grows with the tree. The iterator wants a non-const
    // widget, but nothing is changed here.
    for (QTreeWidgetItemIterator it(const_cast<TreeView*>(this)); *it != nullptr; ++it) {
        if (handle_of(*it) == handle) return *it;
    }
    return nullptr;
}

void TreeView::show_item(const CTreeModel& tree, HTREEITEM handle, QTreeWidgetItem* item) {
    const QString text = to_qt(tree.GetItemText(handle).view());
    if (item->text(0) != text) item->setText(0, text);
    int image = 0;
    int selectedImage = 0;
    tree.GetItemImage(handle, image, selectedImage);
    // The icon depends on the selection: an item with images 0 and 1 shows 1 only while selected.
    // A new selection therefore changes two items, the old and the new.
    item->setIcon(0, icon_of(tree.GetImageList(), handle == tree.GetSelectedItem() ? selectedImage : image));
    if (tree.HasCheckBoxes()) {
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        const Qt::CheckState state = tree.GetCheck(handle) ? Qt::Checked : Qt::Unchecked;
        if (item->data(0, Qt::CheckStateRole) != QVariant(state)) item->setCheckState(0, state);
    }
    if (item->isExpanded() != tree.IsExpanded(handle)) item->setExpanded(tree.IsExpanded(handle));
}

void TreeView::add_children(const CTreeModel& tree, HTREEITEM parent, QTreeWidgetItem* into) {
    for (HTREEITEM child : tree.Children(parent)) {
        // The constructor attaches the item to its parent, which then owns it, so setData below
        // already raises itemChanged. Call this only while m_bRefreshing is set.
        auto* item = into != nullptr ? new QTreeWidgetItem(into) : new QTreeWidgetItem(this);
        item->setData(0, kHandleRole, QVariant::fromValue(reinterpret_cast<quintptr>(child)));
        // Children go in first, so the item has them when show_item expands it.
        add_children(tree, child, item);
        show_item(tree, child, item);
    }
}

// Compares counts and handles depth first and writes as it goes. With A, B in the view and A, C in
// the model, A is already updated when B gives false; refresh() then discards every item, so the
// partial work does not matter.
bool TreeView::update_children(const CTreeModel& tree, HTREEITEM parent, QTreeWidgetItem* from) {
    const std::vector<HTREEITEM> children = tree.Children(parent);
    const int count = from != nullptr ? from->childCount() : topLevelItemCount();
    if (count != static_cast<int>(children.size())) return false;
    for (int i = 0; i < count; ++i) {
        QTreeWidgetItem* item = from != nullptr ? from->child(i) : topLevelItem(i);
        if (handle_of(item) != children[static_cast<std::size_t>(i)]) return false;
        if (!update_children(tree, children[static_cast<std::size_t>(i)], item)) return false;
        show_item(tree, children[static_cast<std::size_t>(i)], item);
    }
    return true;
}

void TreeView::refresh() {
    const CTreeModel* tree = model();
    if (tree == nullptr) return;
    m_bRefreshing = true;
    if (const CImageList* images = tree->GetImageList()) {
        const CSize size = images->GetImageSize();
        setIconSize(QSize(size.cx, size.cy));
    }
    // Items stay in place while only their state changed: the view may be in
    // the middle of handling a click on one of them.
    if (!update_children(*tree, TVI_ROOT, nullptr)) {
        clear();
        add_children(*tree, TVI_ROOT, nullptr);
    }
    // Items are looked up by handle here because clear() may have deleted the earlier ones.
    // Scrolling comes last, since making an item current can scroll the view too.
    if (QTreeWidgetItem* selected = item_of(tree->GetSelectedItem())) setCurrentItem(selected);
    if (QTreeWidgetItem* shown = item_of(tree->GetVisibleItem())) scrollToItem(shown);
    // Reset only now: setCurrentItem raises its signal before it returns.
    m_bRefreshing = false;
}

}  // namespace platform::qt::uikit
