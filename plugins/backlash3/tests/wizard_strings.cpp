// The wizard tests' string table: the plug-in's texts, the shared lost-motion
// texts, the generator's (for the test project) and the framework's.
#include "platform/string_table.h"
#include "plugin_framework/strings.h"
#include "plugin_libs/lost_motion_pages/strings.h"
#include "plugins/backlash3/strings.h"
#include "plugin_libs/test_program_model/strings.h"

AXIOTUNE_STRING_TABLE("Backlash3WizardTest", backlash3::Backlash3Strings(), backlash::BacklashStrings(),
                      pathwriter::PathWriterStrings(), framework::Strings())
