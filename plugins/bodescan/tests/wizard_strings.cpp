// The wizard test program's module: BodeScan's texts and the framework's,
// and its frame as the plug-in makes it.
#include <memory>

#include "platform/string_table.h"
#include "plugin_framework/strings.h"
#include "plugins/bodescan/frame.h"
#include "plugins/bodescan/strings.h"

AXIOTUNE_STRING_TABLE("BodeScanWizardTest", bodescan::BodeScanStrings(), framework::Strings())

std::unique_ptr<framework::CPluginFrame> framework::CreatePluginFrame() {
    return std::make_unique<bodescan::CPluginFrame>();
}
