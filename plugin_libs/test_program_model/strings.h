// plugin_libs/test_program_model/strings.h
#pragma once
#include <span>

#include "platform/string_table.h"
#include "platform/types.h"
#include "plugin_framework/string_ids.h"

namespace pathwriter {

// String ids of the texts the program model and the wizard show or store.
constexpr UINT IDS_PLUGIN_CAPTION = 1;
constexpr UINT IDS_MACHINE_CAPTION = 2;
constexpr UINT IDS_MACHINE_SUBTITLE = 3;
constexpr UINT IDS_PROJECT_CAPTION = 4;
constexpr UINT IDS_PROJECT_SUBTITLE = 5;
constexpr UINT IDS_SELECT_TITLE = 6;
constexpr UINT IDS_SELECT_SUBTITLE = 7;
constexpr UINT IDS_AXIS_ITEM = 12;   // "%s軸"
constexpr UINT IDS_PLANE_ITEM = 64;  // "%s平面"
constexpr UINT IDS_GRID_POSITION = 13;
constexpr UINT IDS_GRID_ORDER = 14;
constexpr UINT IDS_CONFIRM_TITLE = 29;
constexpr UINT IDS_CONFIRM_SUBTITLE = 30;

// Hints of the program page's controls.
constexpr UINT IDS_HINT_STROKE = 21;
constexpr UINT IDS_HINT_FEED = 22;
constexpr UINT IDS_HINT_DWELL_BOX = 23;
constexpr UINT IDS_HINT_DWELL = 24;
constexpr UINT IDS_HINT_START_POSITION = 25;
constexpr UINT IDS_HINT_MOVE_ORDER = 26;
constexpr UINT IDS_HINT_PROGRAMS = 27;
constexpr UINT IDS_HINT_SAMPLING_TIME = 59;
constexpr UINT IDS_HINT_RADIUS = 70;
constexpr UINT IDS_HINT_DIRECTION = 72;

// Questions and notes of the pages.
constexpr UINT IDS_ASK_REPLACE_PROGRAMS = 46;
constexpr UINT IDS_ASK_DISCARD_EDITS = 47;
constexpr UINT IDS_ASK_CANCEL = 48;
constexpr UINT IDS_PROGRAMS_EXIST = 49;

constexpr UINT IDS_MACHINE_LATHE = 41;
constexpr UINT IDS_MACHINE_CENTRE = 42;
constexpr UINT IDS_TITLE_POSITION = 8;
constexpr UINT IDS_TITLE_TIME_CONSTANT = 9;
constexpr UINT IDS_TITLE_LOST_MOTION = 10;
constexpr UINT IDS_TITLE_FEED_FORWARD = 60;
constexpr UINT IDS_TITLE_LOST_MOTION3 = 63;
constexpr UINT IDS_TITLE_INERTIA_RATIO = 74;
constexpr UINT IDS_TITLE_LOST_MOTION2 = 75;
constexpr UINT IDS_SUBTITLE_RAPID = 15;
constexpr UINT IDS_SUBTITLE_CUTTING = 16;
constexpr UINT IDS_SUBTITLE_FIRST = 68;
constexpr UINT IDS_SUBTITLE_SECOND = 69;

constexpr UINT IDS_PROGRAM_CIRCLE = 5009;

constexpr UINT IDS_ERR_WRITE_FILE = 817;
constexpr UINT IDS_ERR_POSITION = 821;
constexpr UINT IDS_ERR_FEED = 822;
constexpr UINT IDS_ERR_DWELL = 823;
constexpr UINT IDS_ERR_STROKE = 824;
constexpr UINT IDS_ERR_RADIUS = 825;
constexpr UINT IDS_NO_PART_SYSTEM = 1049;

// The texts above that are PathWriter's own (800, 805, 826, 830, 837, 838,
// 850, 3000 and 5022 are the framework's); the plug-in lists them in its string table
// before the framework's.
std::span<const platform::strings::Entry> PathWriterStrings();

}  // namespace pathwriter
