// plugins/ramptune/plugin.cpp
// The plug-in's module: its texts and its frame (its sheet and type code).
#include <memory>

#include "platform/string_table.h"
#include "plugin_framework/plugin_frame.h"
#include "plugin_framework/strings.h"
#include "plugins/ramptune/accele_sheet.h"
#include "plugins/ramptune/strings.h"

AXIOTUNE_STRING_TABLE("RampTune", ramptune::RampTuneStrings(), framework::Strings())

std::unique_ptr<framework::CPluginFrame> framework::CreatePluginFrame() {
    return std::make_unique<framework::CWizardPluginFrame<ramptune::CGAcceleSheet>>(framework::kPinRampTune);
}
