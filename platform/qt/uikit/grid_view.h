// platform/qt/uikit/grid_view.h
#pragma once
#include <QTableWidget>

#include "platform/qt/uikit/export.h"
#include "platform/types.h"

class CDialogLogic;

namespace platform::qt::uikit {

// A QTableWidget showing a grid control's model. Fixed cells look like
// headers; an edit starts only where the model and the dialog allow it, and
// the edited text goes to the dialog, which accepts, rewrites or refuses it.
class UIKITQT_API GridView final : public QTableWidget {
public:
    GridView(CDialogLogic& dialog, UINT id, QWidget* parent = nullptr);
    // Shows the model again.
    void refresh();
    // Wide enough for every shown column (with the vertical scroll bar when
    // the rows need it), never narrower than a plain table's hint.
    QSize sizeHint() const override;

private:
    // A row that the model gives no height: the view's own height, with
    // room for each further line of its tallest text.
    void fitRow(int row);

    CDialogLogic& m_dialog;
    UINT m_id;
    bool m_bRefreshing = false;
    QSize m_shownHint;  // the size hint when the grid was last refreshed
};

}  // namespace platform::qt::uikit
