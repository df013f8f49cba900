// The string table of the test programs: the plug-in's texts, then the framework's.
#include "plugin_framework/strings.h"
#include "plugin_libs/test_program_model/strings.h"

AXIOTUNE_STRING_TABLE("PathWriter", pathwriter::PathWriterStrings(), framework::Strings())
