// The string table of the test programs: the plug-in's texts, then the framework's.
#include "plugin_framework/servo_param_names.h"
#include "plugin_framework/strings.h"
#include "plugins/servoinfo/strings.h"
#include "plugins/valueboard/strings.h"

AXIOTUNE_STRING_TABLE("ValueBoard", valueboard::ValueBoardStrings(), servoinfo::ServoDialogStrings(),
                      framework::ServoParamStrings(), framework::Strings())
