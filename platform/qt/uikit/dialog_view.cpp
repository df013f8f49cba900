// platform/qt/uikit/dialog_view.cpp
#include "platform/qt/uikit/dialog_view.h"

#include <algorithm>

#include <QKeyEvent>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QShortcut>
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

namespace {

// Room the title bar's icon and buttons take beside the caption.
constexpr int kTitleBarRoom = 120;

using platform::uikit::MenuItem;

void add_items(QMenu& menu, const std::vector<MenuItem>& items, CDialogLogic& dialog) {
    for (const MenuItem& item : items) {
        if (item.isSeparator) {
            menu.addSeparator();
        } else if (!item.items.empty()) {
            add_items(*menu.addMenu(to_qt(item.text)), item.items, dialog);
        } else {
            QString text = to_qt(item.text);
            if (const auto* accelerator = dialog.Menu().AcceleratorOf(item.id)) {
                text += "\t" + QString::fromStdString(platform::uikit::accelerator_text(*accelerator));
            }
            QAction* action = menu.addAction(text);
            const UINT id = item.id;
            action->setData(id);
            QObject::connect(action, &QAction::triggered, &menu, [&dialog, id] { dialog.MenuCommand(id); });
        }
    }
}

// Each item shows the state the logic holds when its menu opens.
void show_states(QMenu& menu, CDialogLogic& dialog, int popup) {
    dialog.OnInitMenuPopup(popup);
    for (QAction* action : menu.actions()) {
        if (action->isSeparator() || action->menu() != nullptr) continue;
        const UINT id = action->data().toUInt();
        action->setEnabled(dialog.Menu().IsItemEnabled(id));
        action->setCheckable(dialog.Menu().IsItemChecked(id));
        action->setChecked(dialog.Menu().IsItemChecked(id));
    }
}

}  // namespace

int caption_width(const QWidget& window, const QString& caption) {
    return window.fontMetrics().horizontalAdvance(caption) + kTitleBarRoom;
}

void keep_caption_room(QWidget& window, QWidget& content) {
    // The room goes to the content, not to the window: a window's own
    // minimum width would keep its layout from raising the window to the
    // width its content needs.
    const QMargins margins = window.layout() != nullptr ? window.layout()->contentsMargins() : QMargins();
    content.setMinimumWidth(std::max(0, caption_width(window, window.windowTitle()) - margins.left() - margins.right()));
}

void grow_to_content(QWidget& window, QSize& grownFor) {
    if (!window.isVisible()) return;
    // Only a content that wants more than before moves the window: a window
    // the user made smaller keeps its size while nothing in it grows.
    const QSize hint = window.sizeHint();
    const bool grew = !grownFor.isValid() || hint.width() > grownFor.width() || hint.height() > grownFor.height();
    grownFor = hint;
    const QScreen* screen = window.screen();
    if (!grew || screen == nullptr) return;
    const QRect room = screen->availableGeometry();
    const QSize frame = window.frameGeometry().size() - window.size();
    const QSize wanted = hint.boundedTo(room.size() - frame).boundedTo(window.maximumSize()).expandedTo(window.size());
    if (wanted == window.size()) return;
    window.resize(wanted);
    // A window grown past the screen's edge moves back onto it.
    QRect outer(window.frameGeometry().topLeft(), wanted + frame);
    if (outer.right() > room.right()) outer.moveRight(room.right());
    if (outer.bottom() > room.bottom()) outer.moveBottom(room.bottom());
    if (outer.left() < room.left()) outer.moveLeft(room.left());
    if (outer.top() < room.top()) outer.moveTop(room.top());
    if (outer.topLeft() != window.frameGeometry().topLeft()) window.move(outer.topLeft());
}

QKeySequence key_sequence(const platform::uikit::Accelerator& accelerator) {
    const UINT vk = accelerator.vk;
    int key = 0;
    if ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9')) {
        key = static_cast<int>(vk);  // Qt's letter and digit keys are their ASCII codes
    } else if (vk >= VK_F1 && vk <= VK_F12) {
        key = Qt::Key_F1 + static_cast<int>(vk - VK_F1);
    } else if (vk == VK_DELETE) {
        key = Qt::Key_Delete;
    } else if (vk == VK_INSERT) {
        key = Qt::Key_Insert;
    } else {
        return {};
    }
    Qt::KeyboardModifiers modifiers;
    if ((accelerator.modifiers & platform::uikit::kModControl) != 0) modifiers |= Qt::ControlModifier;
    if ((accelerator.modifiers & platform::uikit::kModShift) != 0) modifiers |= Qt::ShiftModifier;
    if ((accelerator.modifiers & platform::uikit::kModAlt) != 0) modifiers |= Qt::AltModifier;
    return QKeySequence(QKeyCombination(modifiers, static_cast<Qt::Key>(key)));
}

DialogView::DialogView(CDialogLogic& dialog, QWidget* parent)
    : QDialog(parent), m_dialog(dialog), m_panel(new ControlPanel(dialog, this)) {
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_panel);
    if (!dialog.Menu().IsEmpty()) {
        m_menuBar = new QMenuBar(this);
        int index = 0;
        for (const MenuItem& popup : dialog.Menu().Popups()) {
            QMenu* menu = m_menuBar->addMenu(to_qt(popup.text));
            add_items(*menu, popup.items, dialog);
            connect(menu, &QMenu::aboutToShow, menu,
                    [menu, &dialog, index] { show_states(*menu, dialog, index); });
            ++index;
        }
        layout->setMenuBar(m_menuBar);
    }
    // Accelerators go to the logic, which runs their commands as the table says.
    for (const auto& accelerator : dialog.Menu().Accelerators()) {
        const QKeySequence keys = key_sequence(accelerator);
        if (keys.isEmpty()) continue;
        auto* shortcut = new QShortcut(keys, this);
        const UINT vk = accelerator.vk;
        const UINT modifiers = accelerator.modifiers;
        connect(shortcut, &QShortcut::activated, this, [this, vk, modifiers] { m_dialog.PressShortcut(vk, modifiers); });
    }
    auto show_window = [this] {
        setWindowTitle(to_qt(m_dialog.GetWindowText().view()));
        keep_caption_room(*this, *m_panel);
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

bool DialogView::event(QEvent* event) {
    const bool handled = QDialog::event(event);
    // The layout has taken its new sizes by now; content that wants more
    // room than the window has gets it.
    if (event->type() == QEvent::LayoutRequest) grow_to_content(*this, m_grownFor);
    return handled;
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
