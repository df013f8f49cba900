// plugins/anysample/plugin.cpp
// The plug-in's module: its texts and its frame (its sheet and type code).
#include <memory>

#include "platform/string_table.h"
#include "plugin_framework/plugin_frame.h"
#include "plugin_framework/strings.h"
#include "plugins/anysample/any_sample_sheet.h"
#include "plugins/anysample/strings.h"
#include "plugin_libs/measurement/strings.h"

AXIOTUNE_STRING_TABLE("AnySample", anysample::AnySampleStrings(), measure::Strings(), framework::Strings())

std::unique_ptr<framework::CPluginFrame> framework::CreatePluginFrame() {
    return std::make_unique<framework::CWizardPluginFrame<anysample::CAnySampleSheet>>(framework::kPinAnySample);
}
