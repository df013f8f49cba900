// plugins/backlash3/plugin.cpp
// The plug-in's module: its texts and its frame (its sheet and type code).
#include <memory>

#include "platform/string_table.h"
#include "plugin_framework/plugin_frame.h"
#include "plugin_framework/strings.h"
#include "plugin_libs/lost_motion_pages/strings.h"
#include "plugins/backlash3/lostmotion3_sheet.h"
#include "plugins/backlash3/strings.h"

AXIOTUNE_STRING_TABLE("Backlash3", backlash3::Backlash3Strings(), backlash::BacklashStrings(), framework::Strings())

std::unique_ptr<framework::CPluginFrame> framework::CreatePluginFrame() {
    return std::make_unique<framework::CWizardPluginFrame<backlash3::CLostMotion3Sheet>>(framework::kPinBacklash3);
}
