// plugin_framework/strings.h
#pragma once
#include <span>

#include "platform/string_table.h"

namespace framework {

// The framework's own texts; every plug-in lists them in its string table
// after its own (AXIOTUNE_STRING_TABLE("Name", kStrings, framework::Strings())).
std::span<const platform::strings::Entry> Strings();

}  // namespace framework
