// The wizard tests' string table: the plug-in's texts, then the framework's.
#include "platform/string_table.h"
#include "plugin_framework/strings.h"
#include "plugin_libs/lost_motion_pages/strings.h"
#include "plugin_libs/test_program_model/strings.h"

AXIOTUNE_STRING_TABLE("BacklashWizardTest", backlash::BacklashStrings(), pathwriter::PathWriterStrings(),
                      framework::Strings())
