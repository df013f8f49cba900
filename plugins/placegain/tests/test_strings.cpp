// The test programs' string table: the plug-in's texts, then the framework's.
#include "platform/string_table.h"
#include "plugin_framework/strings.h"
#include "plugin_libs/test_program_model/strings.h"
#include "plugins/placegain/strings.h"

AXIOTUNE_STRING_TABLE("PlaceGainTest", placegain::PlaceGainStrings(), pathwriter::PathWriterStrings(), framework::Strings())
