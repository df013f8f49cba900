// plugin_libs/lost_motion_pages/strings.h
#pragma once
#include <span>

#include "platform/string_table.h"
#include "platform/types.h"

namespace backlash {

// String ids of the texts the lost-motion pages show.
constexpr UINT IDS_ITEMS_COLUMN = 21;
constexpr UINT IDS_ITEMS_BOTH = 24;           // "ﾛｽﾄ/ﾄﾙｸ/－－"
constexpr UINT IDS_ITEMS_LOST_MOTION = 25;    // "ﾛｽﾄ/－－/－－"
constexpr UINT IDS_ITEMS_TORQUE_OFFSET = 26;  // "－－/ﾄﾙｸ/－－"
constexpr UINT IDS_TARGET_CAPTION = 27;       // "%s軸" on the execution page
constexpr UINT IDS_ADD_TARGET = 113;
constexpr UINT IDS_CHANGE_TARGET = 114;
constexpr UINT IDS_NO_LOSTMOTION_PROGRAMS = 810;

// The Backlash plug-in's own texts; the plug-in and its tests list them in
// their string table before the framework's.
std::span<const platform::strings::Entry> BacklashStrings();

}  // namespace backlash
