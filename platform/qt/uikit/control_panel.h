// platform/qt/uikit/control_panel.h
#pragma once
#include <QWidget>

class QGridLayout;
#include <functional>
#include <map>
#include <set>

#include "platform/qt/uikit/export.h"
#include "platform/types.h"
#include "platform/uikit/dialog_logic.h"

namespace platform::qt::uikit {

// The widgets of one dialog or page, built from its control declaration and
// bound to its control state both ways: user input goes to the dialog's
// input functions, and every change of the state shows in the widget. Layout
// is a grid of the declared rows and columns.
class UIKITQT_API ControlPanel final : public QWidget, public platform::uikit::DialogObserver {
public:
    ControlPanel(CDialogLogic& dialog, QWidget* parent = nullptr);
    ~ControlPanel() override;

    CDialogLogic& dialog() const { return m_dialog; }
    // The widget bound to a control id (nullptr for none).
    QWidget* widget(UINT id) const;
    // Shows every control's state again.
    void refresh_all();

    // What the window around the panel does when the dialog ends, changes its
    // caption or enabled state, or (a sheet) its page.
    std::function<void(INT_PTR)> on_ended;
    std::function<void()> on_window_changed;
    std::function<void()> on_page_changed;

    void control_changed(UINT id) override;
    void focus_changed(UINT id) override;
    void window_changed() override;
    void dialog_ended(INT_PTR result) override;
    void page_changed() override;

private:
    QWidget* make_widget(const CControlState::Control& control);
    void refresh(UINT id);
    UINT id_of(const QWidget* widget) const;
    void show_child(UINT id, const CControlState::Control& control, QWidget* pane);

    CDialogLogic& m_dialog;
    std::map<UINT, QWidget*> m_widgets;
    // Group boxes that frame controls, the grid inside each, its size in the
    // panel's grid, and the group box of each framed control.
    std::set<UINT> m_frames;
    std::map<UINT, QGridLayout*> m_frameLayouts;
    std::map<UINT, UINT> m_frameOf;
    std::map<UINT, ControlPanel*> m_children;  // panels of the child dialogs in panes
    QMetaObject::Connection m_focusWatch;
    int m_nApplying = 0;  // > 0 while the panel itself writes into widgets
};

}  // namespace platform::qt::uikit
