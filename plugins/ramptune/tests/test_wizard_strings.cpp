// The wizard tests' string table: the plug-in's texts, the generator's, then the framework's.
#include "platform/string_table.h"
#include "plugin_framework/strings.h"
#include "plugin_libs/test_program_model/strings.h"
#include "plugins/ramptune/strings.h"

AXIOTUNE_STRING_TABLE("RampTuneWizardTest", ramptune::RampTuneStrings(), pathwriter::PathWriterStrings(),
                      framework::Strings())
