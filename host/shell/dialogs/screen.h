// host/shell/dialogs/screen.h
#pragma once
#include <functional>

#include "platform/types.h"
#include "platform/uikit/dialog_logic.h"

class QWidget;
namespace platform::qt::uikit {
class ControlPanel;
}

// The dialogs that look different on screen than their logic's plain
// panel: the common file and colour dialogs and the colour buttons. Under
// the headless driver they run as any dialog, from its scripts.
namespace dialogs {

// True while dialogs are shown on screen (the Qt runner is installed).
bool on_screen();
// The window a dialog shown now goes over.
QWidget* screen_owner();
// Runs a dialog on screen as the Qt runner does, letting decorate adjust
// its panel's widgets first.
INT_PTR run_on_screen(CDialogLogic& dialog,
                      const std::function<void(platform::qt::uikit::ControlPanel&)>& decorate);

}  // namespace dialogs
