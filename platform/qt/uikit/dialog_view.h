// platform/qt/uikit/dialog_view.h
#pragma once
#include <QDialog>
#include <QKeySequence>

class QMenuBar;

#include "platform/qt/uikit/control_panel.h"
#include "platform/qt/uikit/export.h"

namespace platform::qt::uikit {

// The window of a dialog: its control panel in a QDialog that closes when
// the dialog's logic ends. Enter, Escape and the close box go to the logic,
// which decides what they do.
class UIKITQT_API DialogView final : public QDialog {
public:
    DialogView(CDialogLogic& dialog, QWidget* parent = nullptr);
    ControlPanel& panel() const { return *m_panel; }

    // The menu bar (nullptr when the dialog declares no menu).
    QMenuBar* menu_bar() const { return m_menuBar; }

    void reject() override;

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    CDialogLogic& m_dialog;
    ControlPanel* m_panel;
    QMenuBar* m_menuBar = nullptr;
    QSize m_grownFor;  // see grow_to_content
};

// The width a window needs for its caption to show whole beside the title
// bar's buttons.
UIKITQT_API int caption_width(const QWidget& window, const QString& caption);
// Keeps the window at least as wide as its caption needs, through the
// content widget of its layout.
UIKITQT_API void keep_caption_room(QWidget& window, QWidget& content);

// Grows a shown window to the size its content would like, as far as its
// screen has room, and keeps it on that screen; never shrinks it. Content
// filled after the window opened (a grid's columns) shows whole this way.
// grownFor holds the content's size hint the window last took; the window
// grows only when the hint exceeds it.
UIKITQT_API void grow_to_content(QWidget& window, QSize& grownFor);

// The Qt key sequence of an accelerator (empty for a key Qt cannot name).
UIKITQT_API QKeySequence key_sequence(const platform::uikit::Accelerator& accelerator);

// The key of a key event as the logic knows it (0 for keys it leaves alone).
UIKITQT_API UINT dialog_key(int qtKey);

}  // namespace platform::qt::uikit
