// plugins/pathwriter/plugin.cpp
// The plug-in's module: its texts and its frame (its sheet and type code).
#include <memory>

#include "platform/string_table.h"
#include "plugin_framework/plugin_frame.h"
#include "plugin_framework/strings.h"
#include "plugins/pathwriter/program_sheet.h"
#include "plugin_libs/test_program_model/strings.h"

AXIOTUNE_STRING_TABLE("PathWriter", pathwriter::PathWriterStrings(), framework::Strings())

std::unique_ptr<framework::CPluginFrame> framework::CreatePluginFrame() {
    return std::make_unique<framework::CWizardPluginFrame<pathwriter::CProgramSheet>>(framework::kPinPathWriter);
}
