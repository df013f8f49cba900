// plugins/pathwriter/strings.h
#pragma once
#include <span>

#include "platform/string_table.h"
#include "platform/types.h"

namespace pathwriter {

// String ids of the texts the program model shows or stores.
constexpr UINT IDS_MACHINE_LATHE = 41;
constexpr UINT IDS_MACHINE_CENTRE = 42;
// The title ids have gaps (8 to 10, 60, 63, 74, 75), so a title cannot be computed from a tuning
// kind and has to be looked up.
constexpr UINT IDS_TITLE_POSITION = 8;
constexpr UINT IDS_TITLE_TIME_CONSTANT = 9;
constexpr UINT IDS_TITLE_LOST_MOTION = 10;
constexpr UINT IDS_TITLE_FEED_FORWARD = 60;
constexpr UINT IDS_TITLE_LOST_MOTION3 = 63;
constexpr UINT IDS_TITLE_INERTIA_RATIO = 74;
constexpr UINT IDS_TITLE_LOST_MOTION2 = 75;
constexpr UINT IDS_SUBTITLE_RAPID = 15;
constexpr UINT IDS_SUBTITLE_CUTTING = 16;
// These two tell the first and second circle apart where the program's own title is the same for
// both.
constexpr UINT IDS_SUBTITLE_FIRST = 68;
constexpr UINT IDS_SUBTITLE_SECOND = 69;

// The program titles run without a gap from 5000 to 5009, apart from the page titles above.
constexpr UINT IDS_PROGRAM_REFERENCE_MOVE = 5000;
constexpr UINT IDS_PROGRAM_AFTER_INTERP = 5001;
constexpr UINT IDS_PROGRAM_BEFORE_INTERP = 5002;
constexpr UINT IDS_PROGRAM_AFTER_INTERP_DWELL = 5003;
constexpr UINT IDS_PROGRAM_AFTER_INTERP_NO_DWELL = 5004;
constexpr UINT IDS_PROGRAM_PLUS = 5005;
constexpr UINT IDS_PROGRAM_MINUS = 5006;
constexpr UINT IDS_PROGRAM_NO_DWELL = 5007;
constexpr UINT IDS_PROGRAM_DWELL = 5008;
constexpr UINT IDS_PROGRAM_CIRCLE = 5009;

// Ids 821 to 825 run in step with E016 to E020, but 817 stands for E014, so no fixed offset leads
// from id to E number.
constexpr UINT IDS_ERR_WRITE_FILE = 817;
constexpr UINT IDS_ERR_POSITION = 821;
constexpr UINT IDS_ERR_FEED = 822;
constexpr UINT IDS_ERR_DWELL = 823;
constexpr UINT IDS_ERR_STROKE = 824;
constexpr UINT IDS_ERR_RADIUS = 825;

// The texts above; the plug-in lists them in its string table.
std::span<const platform::strings::Entry> PathWriterStrings();

}  // namespace pathwriter
