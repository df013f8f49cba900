// plugins/rigidthread/plugin.cpp
// The plug-in's module: its texts and its frame (its sheet and type code).
#include <memory>

#include "platform/string_table.h"
#include "plugin_framework/plugin_frame.h"
#include "plugin_framework/strings.h"
#include "plugin_libs/measurement/strings.h"
#include "plugins/rigidthread/rigid_thread_sheet.h"
#include "plugins/rigidthread/strings.h"

AXIOTUNE_STRING_TABLE("RigidThread", rigidthread::RigidThreadStrings(), measure::Strings(), framework::Strings())

std::unique_ptr<framework::CPluginFrame> framework::CreatePluginFrame() {
    return std::make_unique<framework::CWizardPluginFrame<rigidthread::CRigidThreadSheet>>(framework::kPinRigidThread);
}
