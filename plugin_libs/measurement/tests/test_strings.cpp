// The string table of the measurement tests: the target line of a two-axis
// measurement as a plug-in gives it, the measurements' and the framework's texts.
#include "platform/string_table.h"
#include "plugin_framework/strings.h"
#include "plugin_libs/measurement/strings.h"

namespace {

constexpr platform::strings::Entry kStrings[] = {
    {25, u8"%s,%s軸"},
};

}  // namespace

AXIOTUNE_STRING_TABLE("MeasureTest", kStrings, measure::Strings(), framework::Strings())
