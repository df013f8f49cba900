// plugins/backlash/plugin.cpp
// The plug-in's module: its texts and its frame (its sheet and type code).
#include <memory>

#include "platform/string_table.h"
#include "plugin_framework/plugin_frame.h"
#include "plugin_framework/strings.h"
#include "plugins/backlash/lostmotion_sheet.h"
#include "plugin_libs/lost_motion_pages/strings.h"

AXIOTUNE_STRING_TABLE("Backlash", backlash::BacklashStrings(), framework::Strings())

std::unique_ptr<framework::CPluginFrame> framework::CreatePluginFrame() {
    return std::make_unique<framework::CWizardPluginFrame<backlash::CLostMotionSheet>>(framework::kPinBacklash);
}
