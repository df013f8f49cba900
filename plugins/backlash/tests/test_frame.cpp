// The plug-in frame the wizard tests run in: the plug-in's own.
#include <memory>

#include "plugin_framework/plugin_frame.h"
#include "plugins/backlash/lostmotion_sheet.h"

std::unique_ptr<framework::CPluginFrame> framework::CreatePluginFrame() {
    return std::make_unique<framework::CWizardPluginFrame<backlash::CLostMotionSheet>>(framework::kPinBacklash);
}
