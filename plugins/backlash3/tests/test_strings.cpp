// The test programs' string table: the generator's texts, then the framework's.
#include "platform/string_table.h"
#include "plugin_framework/strings.h"
#include "plugin_libs/test_program_model/strings.h"

AXIOTUNE_STRING_TABLE("Backlash3Test", pathwriter::PathWriterStrings(), framework::Strings())
