// platform/qt/uikit/tree_view.h
#pragma once
#include <QTreeWidget>

#include "platform/qt/uikit/export.h"
#include "platform/types.h"
#include "platform/uikit/tree_model.h"

class CDialogLogic;

namespace platform::qt::uikit {

// A QTreeWidget showing a tree control's model: texts, images from the
// model's image list, check boxes, expanded items and the selection. A click
// on a check box, the space key, a selection and the expand buttons go to the
// dialog, which decides; the view then shows the model again.
class UIKITQT_API TreeView final : public QTreeWidget {
public:
    TreeView(CDialogLogic& dialog, UINT id, QWidget* parent = nullptr);
    // Shows the model again.
    void refresh();
    // The view's item of a model item (nullptr for none).
    QTreeWidgetItem* item_of(HTREEITEM item) const;

private:
    const CTreeModel* model() const;
    HTREEITEM handle_of(const QTreeWidgetItem* item) const;
    void add_children(const CTreeModel& model, HTREEITEM parent, QTreeWidgetItem* into);
    // Writes the state of the model's items into the view's items in place;
    // false when the two differ in their structure.
    bool update_children(const CTreeModel& model, HTREEITEM parent, QTreeWidgetItem* from);
    void show_item(const CTreeModel& model, HTREEITEM handle, QTreeWidgetItem* item);

    CDialogLogic& m_dialog;
    UINT m_id;
    bool m_bRefreshing = false;
};

}  // namespace platform::qt::uikit
