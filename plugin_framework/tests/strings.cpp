// The string table of the test programs: the framework's texts are replaced
// by plain ones the tests can compare.
#include "platform/string_table.h"
#include "plugin_framework/strings.h"

namespace {
constexpr platform::strings::Entry kStrings[] = {
    {1, "Sheet caption"}, {5014, "back"}, {5015, "next"}, {5016, "close"}, {5019, "cancel"}, {5500, "Header"},
};
}  // namespace

AXIOTUNE_STRING_TABLE("PluginFrameworkTest", kStrings, framework::Strings())
