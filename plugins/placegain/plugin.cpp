// plugins/placegain/plugin.cpp
// The plug-in's module: its texts and its frame (its sheet and type code).
#include <memory>

#include "platform/string_table.h"
#include "plugin_framework/plugin_frame.h"
#include "plugin_framework/strings.h"
#include "plugins/placegain/position_sheet.h"
#include "plugins/placegain/strings.h"

AXIOTUNE_STRING_TABLE("PlaceGain", placegain::PlaceGainStrings(), framework::Strings())

std::unique_ptr<framework::CPluginFrame> framework::CreatePluginFrame() {
    return std::make_unique<framework::CWizardPluginFrame<placegain::CPositionSheet>>(framework::kPinPlaceGain);
}
