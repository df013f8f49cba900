// The string table of the test programs: the plug-in's texts, then the framework's.
#include "plugin_framework/strings.h"
#include "plugin_libs/servo_info/strings.h"
#include "plugins/firstnotch/strings.h"

AXIOTUNE_STRING_TABLE("FirstNotch", firstnotch::FirstNotchStrings(), servoinfo::ServoDialogStrings(), framework::Strings())
