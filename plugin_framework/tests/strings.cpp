// The string table of the test programs: the framework's texts are replaced
// by plain ones the tests can compare.
#include "platform/string_table.h"
#include "plugin_framework/strings.h"

namespace {
constexpr platform::strings::Entry kStrings[] = {
    {1, u8"Sheet caption"}, {5014, u8"back"}, {5015, u8"next"}, {5016, u8"close"}, {5019, u8"cancel"}, {5500, u8"Header"},
};
}  // namespace

AXIOTUNE_STRING_TABLE("PluginFrameworkTest", kStrings, framework::Strings())
