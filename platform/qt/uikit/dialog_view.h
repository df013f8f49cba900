// platform/qt/uikit/dialog_view.h
#pragma once
#include <QDialog>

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

    void reject() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    CDialogLogic& m_dialog;
    ControlPanel* m_panel;
};

// The key of a key event as the logic knows it (0 for keys it leaves alone).
UIKITQT_API UINT dialog_key(int qtKey);

}  // namespace platform::qt::uikit
