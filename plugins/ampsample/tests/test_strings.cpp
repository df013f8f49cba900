// The string table of the AmpSample tests: the plug-in's, the measurements'
// and the framework's texts, as the plug-in lists them.
#include "platform/string_table.h"
#include "plugin_framework/strings.h"
#include "plugins/ampsample/strings.h"
#include "plugin_libs/measurement/strings.h"

AXIOTUNE_STRING_TABLE("AmpSampleTest", ampsample::AmpSampleStrings(), measure::Strings(), framework::Strings())
