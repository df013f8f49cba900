// plugins/backlash3/strings.h
#pragma once
#include <span>

#include "platform/string_table.h"

namespace backlash3 {

// The Backlash3 plug-in's own texts; the plug-in and its tests list them in
// their string table before the shared lost-motion and framework texts.
std::span<const platform::strings::Entry> Backlash3Strings();

}  // namespace backlash3
