// The plug-in's module: its texts and its frame (its sheet and type code).
#include <memory>

#include "platform/string_table.h"
#include "plugin_framework/plugin_frame.h"
#include "plugin_framework/strings.h"
#include "plugins/framebode/frame_bode_sheet.h"
#include "plugins/framebode/strings.h"

AXIOTUNE_STRING_TABLE("FrameBode", framebode::FrameBodeStrings(), framework::Strings())

std::unique_ptr<framework::CPluginFrame> framework::CreatePluginFrame() {
    return std::make_unique<framework::CWizardPluginFrame<framebode::CFrameBodeSheet>>(framework::kPinFrameBode);
}
