// The string table of the test programs: the plug-in's texts, then the framework's.
#include "plugin_framework/strings.h"
#include "plugins/linkconfig/strings.h"

AXIOTUNE_STRING_TABLE("LinkConfig", linkconfig::LinkConfigStrings(), framework::Strings())
