// The string table of the result drawing's test program: the framework's texts.
#include "platform/string_table.h"
#include "plugin_framework/strings.h"

AXIOTUNE_STRING_TABLE("PlaceGainResultTest", framework::Strings())
