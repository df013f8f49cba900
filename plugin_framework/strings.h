// plugin_framework/strings.h
#pragma once
#include <span>

#include "platform/string.h"
#include "platform/string_table.h"
#include "platform/types.h"

namespace framework {

// The framework's own texts; every plug-in lists them in its string table
// after its own (AXIOTUNE_STRING_TABLE("Name", kStrings, framework::Strings())).
std::span<const platform::strings::Entry> Strings();

// A text of the plug-in's string table (empty for id 0 or an unknown id).
CString LoadText(UINT id);

}  // namespace framework
