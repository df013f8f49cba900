// The string table of the launcher's tests: its own texts and the framework's.
#include "plugin_framework/strings.h"
#include "plugins/probehub/strings.h"

AXIOTUNE_STRING_TABLE("ProbeHub", probehub::ProbeHubStrings(), framework::Strings())
