// The frame test program's module: SpeedGain's texts and the framework's,
// and its frame as the plug-in makes it.
#include <memory>

#include "platform/string_table.h"
#include "plugin_framework/strings.h"
#include "plugins/speedgain/frame.h"
#include "plugins/speedgain/strings.h"

AXIOTUNE_STRING_TABLE("SpeedGainFrameTest", speedgain::SpeedGainStrings(), framework::Strings())

std::unique_ptr<framework::CPluginFrame> framework::CreatePluginFrame() {
    return std::make_unique<speedgain::CPluginFrame>();
}
