// The plug-in frame the wizard tests run in: the plug-in's own.
#include <memory>

#include "plugin_framework/plugin_frame.h"
#include "plugins/ramptune/accele_sheet.h"

std::unique_ptr<framework::CPluginFrame> framework::CreatePluginFrame() {
    return std::make_unique<framework::CWizardPluginFrame<ramptune::CGAcceleSheet>>(framework::kPinRampTune);
}
