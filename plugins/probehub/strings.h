// plugins/probehub/strings.h
#pragma once
#include <span>

#include "platform/string_table.h"
#include "platform/types.h"

namespace probehub {

// String ids of the launcher's own texts (the NC and file errors 800, 817,
// 830, 837, 838 are the framework's).
constexpr UINT IDS_PLUGIN_NAME = 1;
constexpr UINT IDS_ERR_WRITE_FILE = 817;
constexpr UINT IDS_NO_PROGRAM = 859;
constexpr UINT IDS_ASK_TRANSFER = 3000;

constexpr UINT IDS_ASK_BUILD = 61000;
constexpr UINT IDS_NO_AUTO_SCALE_MEMORY = 61002;
constexpr UINT IDS_PROGRAM_INCONSISTENT = 61004;
constexpr UINT IDS_NO_BASE_AXES = 61007;

// Why a button is grey, shown below the buttons: "%s" the button, "%s" the reason.
constexpr UINT IDS_HINT_LINE = 900;
constexpr UINT IDS_HINT_CHOOSE_AXIS1 = 901;
constexpr UINT IDS_HINT_CHOOSE_AXIS2 = 902;
constexpr UINT IDS_HINT_SPECIAL_AXIS = 903;
constexpr UINT IDS_HINT_NOT_CONNECTED = 904;
constexpr UINT IDS_HINT_NOT_SENT = 905;
constexpr UINT IDS_HINT_MAKE_PROGRAM = 906;
// Why an axis list the dialog filled is empty: "%d" the list (1 or 2), "%s"
// the axis it did not take.
constexpr UINT IDS_HINT_AXIS_NOT_ON_NC = 930;
constexpr UINT IDS_HINT_AXIS_NOT_FOR_TAP = 931;
constexpr UINT IDS_HINT_AXIS_NOT_IN_PLANE = 932;
constexpr UINT IDS_HINT_AXIS2_OTHER_SYSTEM = 933;
// No axis of the list fits the item: "%d" the list.
constexpr UINT IDS_HINT_NO_TAP_AXIS = 934;
constexpr UINT IDS_HINT_NO_PLANE_AXIS = 935;
// The program shown was made for other axes ("%s" them) or on another NC.
constexpr UINT IDS_HINT_PROGRAM_OTHER_AXES = 936;
constexpr UINT IDS_HINT_PROGRAM_OTHER_NC = 937;

// The checks on the chosen axes.
constexpr UINT IDS_AXES_OTHER_SYSTEM = 61003;
constexpr UINT IDS_TAP_AXIS_NOT_XZ = 61006;
constexpr UINT IDS_AXES_SAME = 61009;
constexpr UINT IDS_AXES_NOT_XYZ = 61013;

// Field checks of the program generator: "%s" the lower, "%s" the upper bound.
constexpr UINT IDS_RANGE_DWELL = 50002;
constexpr UINT IDS_RANGE_STROKE = 50003;
constexpr UINT IDS_RANGE_VELOCITY = 50004;
constexpr UINT IDS_RANGE_RADIUS = 50005;
constexpr UINT IDS_RANGE_REPEAT = 50006;
constexpr UINT IDS_RANGE_SCREW = 50007;
constexpr UINT IDS_RANGE_SPIN = 50011;
constexpr UINT IDS_RANGE_RPOINT = 50012;
constexpr UINT IDS_RANGE_SQUARE = 50013;
constexpr UINT IDS_RANGE_DEPTH = 50014;
constexpr UINT IDS_RANGE_MCODE = 50015;
constexpr UINT IDS_SQUARE_CORNER_TOO_LARGE = 50016;

// The launcher's texts, listed in the module's string table before the
// framework's.
std::span<const platform::strings::Entry> ProbeHubStrings();

}  // namespace probehub
