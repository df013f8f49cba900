// plugins/roundness/plugin.cpp
// The plug-in's module: its texts and its frame (its sheet and type code).
#include <memory>

#include "platform/string_table.h"
#include "plugin_framework/plugin_frame.h"
#include "plugin_framework/strings.h"
#include "plugin_libs/measurement/strings.h"
#include "plugins/roundness/roundness_sheet.h"
#include "plugins/roundness/strings.h"

AXIOTUNE_STRING_TABLE("Roundness", roundness::RoundnessStrings(), measure::Strings(), framework::Strings())

std::unique_ptr<framework::CPluginFrame> framework::CreatePluginFrame() {
    return std::make_unique<framework::CWizardPluginFrame<roundness::CRoundnessSheet>>(framework::kPinRoundness);
}
