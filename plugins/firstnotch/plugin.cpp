// plugins/firstnotch/plugin.cpp
// The plug-in's module: its texts and its frame, which shows the notch dialog.
#include <memory>

#include "platform/string_table.h"
#include "plugin_framework/plugin_frame.h"
#include "plugin_framework/strings.h"
#include "plugin_libs/servo_info/strings.h"
#include "plugins/firstnotch/param_set_dlg.h"
#include "plugins/firstnotch/strings.h"

// Joins the plug-in's own texts with those of the servo dialogs and the framework under one name.
AXIOTUNE_STRING_TABLE("FirstNotch", firstnotch::FirstNotchStrings(), servoinfo::ServoDialogStrings(), framework::Strings())

namespace firstnotch {
namespace {

class CFirstNotchFrame : public framework::CPluginFrame {
public:
    CFirstNotchFrame() : CPluginFrame(framework::kPinFirstNotch, framework::PluginBody::Dialog) {}

protected:
    void RunDialog() override {
        // A local dialog, so its before and after sets last for a single run.
        CParamSetDlg dialog;
        // The result is dropped: a refusal (-1) ends the run just as closing does.
        dialog.DoModalChecked();
    }
};

}  // namespace
}  // namespace firstnotch

// The caller owns the returned frame.
std::unique_ptr<framework::CPluginFrame> framework::CreatePluginFrame() {
    return std::make_unique<firstnotch::CFirstNotchFrame>();
}
