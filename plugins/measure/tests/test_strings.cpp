// The string table of the measurement tests: the framework's texts.
#include "platform/string_table.h"
#include "plugin_framework/strings.h"

AXIOTUNE_STRING_TABLE("MeasureTest", framework::Strings())
