// plugins/bodescan/plugin.cpp
// The plug-in's module: its texts and its frame, whose body is the wizard.
#include <memory>

#include "platform/string_table.h"
#include "plugin_framework/strings.h"
#include "plugins/bodescan/frame.h"
#include "plugins/bodescan/strings.h"

namespace bodescan {

CPluginFrame& Frame() { return static_cast<CPluginFrame&>(framework::PluginFrame()); }

}  // namespace bodescan

AXIOTUNE_STRING_TABLE("BodeScan", bodescan::BodeScanStrings(), framework::Strings())

std::unique_ptr<framework::CPluginFrame> framework::CreatePluginFrame() {
    return std::make_unique<bodescan::CPluginFrame>();
}
