// plugin_libs/lost_motion_pages/strings.h
#pragma once
#include <span>

#include "platform/string_table.h"

namespace backlash {

// The Backlash plug-in's own texts; the plug-in and its tests list them in
// their string table before the framework's.
std::span<const platform::strings::Entry> BacklashStrings();

}  // namespace backlash
