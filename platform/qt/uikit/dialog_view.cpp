// platform/qt/uikit/dialog_view.cpp
#include "platform/qt/uikit/dialog_view.h"

#include <QKeyEvent>
#include <QVBoxLayout>

#include "platform/qt/uikit/text.h"

namespace platform::qt::uikit {

UINT dialog_key(int qtKey) {
    switch (qtKey) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return VK_RETURN;
    case Qt::Key_Escape:
        return VK_ESCAPE;
    default:
        return 0;
    }
}

DialogView::DialogView(CDialogLogic& dialog, QWidget* parent)
    : QDialog(parent), m_dialog(dialog), m_panel(new ControlPanel(dialog, this)) {
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_panel);
    auto show_window = [this] {
        setWindowTitle(to_qt(m_dialog.GetWindowText().view()));
        setEnabled(m_dialog.IsWindowEnabled() != FALSE);
        const bool minimise = m_dialog.HasMinimizeBox() != FALSE;
        if (windowFlags().testFlag(Qt::WindowMinimizeButtonHint) != minimise) {
            const bool shown = isVisible();
            setWindowFlag(Qt::WindowMinimizeButtonHint, minimise);
            if (shown) show();  // changing the flags hides the window
        }
    };
    m_panel->on_window_changed = show_window;
    m_panel->on_ended = [this](INT_PTR result) { done(static_cast<int>(result)); };
    show_window();
}

void DialogView::reject() {
    // The close box: the logic cancels, or refuses while Cancel is disabled.
    if (m_dialog.IsEnded()) {
        QDialog::reject();
        return;
    }
    m_dialog.Close();
}

void DialogView::keyPressEvent(QKeyEvent* event) {
    const UINT vk = dialog_key(event->key());
    if (vk == 0) {
        QDialog::keyPressEvent(event);
        return;
    }
    m_dialog.PressKey(vk);
}

}  // namespace platform::qt::uikit
