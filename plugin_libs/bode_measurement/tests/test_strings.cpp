// The string table of the procedures' test programs: the framework's texts.
#include "platform/string_table.h"
#include "plugin_framework/strings.h"

AXIOTUNE_STRING_TABLE("BodeScanTest", framework::Strings())
