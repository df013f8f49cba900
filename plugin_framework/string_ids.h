// plugin_framework/string_ids.h
#pragma once
#include "platform/types.h"

// The ids of the framework's texts (framework::Strings()), one name each. A plug-in
// whose own table holds one of these ids shows its own text there instead.
namespace framework {

// Each plug-in's own table holds this one: its display name, also the wizard's caption.
constexpr UINT IDS_PLUGIN_NAME = 1;

// Captions and column headers of the tuning pages.
constexpr UINT IDS_SPEED_GAIN_COLUMN = 19;
constexpr UINT IDS_TIME_CONSTANT_COLUMN = 22;
constexpr UINT IDS_INTERPOLATION_COLUMN = 23;
constexpr UINT IDS_RUN = 24;
constexpr UINT IDS_AXIS_CAPTION = 25;
constexpr UINT IDS_BEFORE_HEADER = 32;
constexpr UINT IDS_AFTER_HEADER = 33;
constexpr UINT IDS_SV_NUMBER = 34;
constexpr UINT IDS_INTERPOLATED = 103;
constexpr UINT IDS_PROGRAM_CAPTION = 109;

// A tuning whose response was too small to analyse.
constexpr UINT IDS_AMPLITUDE_TOO_SMALL = 137;

// Column headers and marks of the axis selection list.
constexpr UINT IDS_ACCEL_MODE_COLUMN = 146;
constexpr UINT IDS_TIME_CONSTANT_MODES_COLUMN = 149;
constexpr UINT IDS_FLAG_OFF = 150;
constexpr UINT IDS_FLAG_ON = 151;
constexpr UINT IDS_FLAG_SEPARATOR = 152;
constexpr UINT IDS_POSITION_GAIN_COLUMN = 153;
constexpr UINT IDS_POSITION_GAIN_MODES_COLUMN = 154;

// Errors and refusals.
constexpr UINT IDS_NC_LINK_FAILED = 800;
// Said under E001 when the route's NC is on this computer and another user's
// program holds its address.
constexpr UINT IDS_NC_ROUTE_HELD_BY_OTHER = 913;
constexpr UINT IDS_LINK_FAILED = 801;
constexpr UINT IDS_FILE_READ_FAILED = 802;
constexpr UINT IDS_FILE_SAVE_FAILED = 803;
constexpr UINT IDS_INVALID_INPUT = 804;
constexpr UINT IDS_NC_READ_FAILED = 805;
constexpr UINT IDS_NC_WRITE_FAILED = 806;
constexpr UINT IDS_NO_POSITION_GAIN_PROGRAMS = 807;
constexpr UINT IDS_NO_TIME_CONSTANT_PROGRAMS = 808;
constexpr UINT IDS_TUNING_ERROR = 812;
constexpr UINT IDS_TUNING_ERROR_NC_GONE = 912;  // E011 while the NC does not answer
constexpr UINT IDS_NO_AXIS_PROGRAMS = 814;
constexpr UINT IDS_NO_TUNING_PROGRAM = 816;
constexpr UINT IDS_NOTHING_TO_SAVE = 820;
// A value typed into a table's cell that is refused: the cell by its axis,
// its column and the text typed; the values the cell takes, lowest and highest.
constexpr UINT IDS_REFUSED_CELL = 910;
constexpr UINT IDS_CELL_RANGE = 911;
constexpr UINT IDS_SYNCHRONOUS_AXIS = 826;
constexpr UINT IDS_NO_AMPLIFIER = 829;
constexpr UINT IDS_NO_PROGRAM_AREA = 830;
constexpr UINT IDS_LIBRARY_INIT_FAILED = 831;
constexpr UINT IDS_SET_MEMORY_MODE = 833;
constexpr UINT IDS_SET_MDI_MODE = 837;
constexpr UINT IDS_TEST_STOPPED = 838;
constexpr UINT IDS_PROJECT_MISMATCH = 839;
constexpr UINT IDS_TARGET_AXES_RESET = 845;
constexpr UINT IDS_ENABLE_TUNING = 850;
constexpr UINT IDS_ENABLE_SAMPLED_OUTPUT = 851;
constexpr UINT IDS_DISABLE_TUNING = 855;
constexpr UINT IDS_NC_COMMUNICATION_ERROR = 856;
constexpr UINT IDS_RELEASE_FAILED = 858;
// What a program that does not end as a program lacks, each with the line it
// names. The plug-ins' own tables come first in their lookup, so these ids
// are ones no plug-in uses (859 is the launcher's "加工プログラムがありません",
// 890 AmpSample's).
constexpr UINT IDS_PROGRAM_NOT_ENDED = 896;
constexpr UINT IDS_PROGRAM_NO_M_CODE = 860;
constexpr UINT IDS_PROGRAM_NO_CODE = 898;
// No M code in the last block before a "%" line (not the last) where the NC stops reading.
constexpr UINT IDS_PROGRAM_TAPE_ENDS_EARLY = 899;
// A block before the program's end that the NC cannot read, with why.
constexpr UINT IDS_PROGRAM_UNREADABLE_BLOCK = 897;
constexpr UINT IDS_PROGRAM_OPEN_COMMENT = 864;
constexpr UINT IDS_PROGRAM_NOT_A_WORD = 865;
constexpr UINT IDS_PROGRAM_NO_NUMBER = 866;
constexpr UINT IDS_PROGRAM_VALUE_OUT_OF_RANGE = 867;
constexpr UINT IDS_PROGRAM_M_CODE_NOT_WHOLE = 868;
constexpr UINT IDS_PROGRAM_COMMA_WORD = 869;

// Putting parameters back, and writing them, with the NC gone.
constexpr UINT IDS_WAITING_FOR_NC = 870;
constexpr UINT IDS_NC_NOT_BACK = 871;
constexpr UINT IDS_NOT_RESTORED = 872;
constexpr UINT IDS_NOT_WRITTEN = 873;
constexpr UINT IDS_LEFT_OVER_LINE = 874;
constexpr UINT IDS_VALUE_UNKNOWN = 875;
constexpr UINT IDS_UNCONFIRMED = 876;
// The machine compensation, as that box names it.
constexpr UINT IDS_MACHINE_COMPENSATION = 877;
constexpr UINT IDS_RESTORED_AFTER_NC_BACK = 878;
constexpr UINT IDS_RESULTS_NOT_APPLIED = 879;
constexpr UINT IDS_RESULTS_PARTLY_RESTORED = 881;

// A test program's run that an NC alarm stopped, with the alarm's text.
constexpr UINT IDS_TEST_RUN_ALARM = 880;
// Why a tuning's program run failed, said under its error: the NC alarm that
// stopped it (with the alarm's text), or the cycle start that never came.
constexpr UINT IDS_RUN_ALARM = 883;
constexpr UINT IDS_CYCLE_START_TIMED_OUT = 884;

// Questions before a step is taken.
constexpr UINT IDS_TRANSFER_PROGRAM = 3000;
constexpr UINT IDS_END_TUNING = 3002;
constexpr UINT IDS_END_WITHOUT_APPLY = 3004;
constexpr UINT IDS_SAVE_CHANGES = 3007;
constexpr UINT IDS_CONFIRM_RESTORE = 3114;
constexpr UINT IDS_CONFIRM_APPLY = 3116;

// The progress page's states, a tuning's and a measurement's.
constexpr UINT IDS_TUNING_PREPARING = 3100;
constexpr UINT IDS_MEASUREMENT_PREPARING = 3101;
constexpr UINT IDS_TUNING_WAIT_CYCLE = 3102;
constexpr UINT IDS_MEASUREMENT_WAIT_START = 3103;
constexpr UINT IDS_TUNING_SAMPLING = 3104;
constexpr UINT IDS_MEASURING = 3105;
constexpr UINT IDS_TUNING_ANALYSIS = 3106;
constexpr UINT IDS_TUNING_DONE = 3108;
constexpr UINT IDS_MEASUREMENT_DONE = 3109;
constexpr UINT IDS_TUNING_FAILED = 3111;
constexpr UINT IDS_MEASUREMENT_ERROR = 3113;
constexpr UINT IDS_NC_COULD_NOT_SAVE = 920;
constexpr UINT IDS_HOST_DISK_FULL = 921;

// Titles of the test programs.
constexpr UINT IDS_PROGRAM_REFERENCE_MOVE = 5000;
constexpr UINT IDS_PROGRAM_AFTER_INTERP = 5001;
constexpr UINT IDS_PROGRAM_BEFORE_INTERP = 5002;
constexpr UINT IDS_PROGRAM_AFTER_INTERP_DWELL = 5003;
constexpr UINT IDS_PROGRAM_AFTER_INTERP_NO_DWELL = 5004;
constexpr UINT IDS_PROGRAM_PLUS = 5005;
constexpr UINT IDS_PROGRAM_MINUS = 5006;
constexpr UINT IDS_PROGRAM_NO_DWELL = 5007;
constexpr UINT IDS_PROGRAM_DWELL = 5008;
constexpr UINT IDS_PROGRAM_FIRST_REFERENCE_MOVE = 5010;
constexpr UINT IDS_PROGRAM_FIRST_CIRCLE = 5011;
constexpr UINT IDS_PROGRAM_SECOND_REFERENCE_MOVE = 5012;
constexpr UINT IDS_PROGRAM_SECOND_CIRCLE = 5013;

// The wizard's buttons.
constexpr UINT IDS_WIZARD_BACK = 5014;
constexpr UINT IDS_WIZARD_NEXT = 5015;
constexpr UINT IDS_WIZARD_CLOSE = 5016;
constexpr UINT IDS_WIZARD_MINIMIZE = 5017;
constexpr UINT IDS_WIZARD_RESTORE = 5018;
constexpr UINT IDS_WIZARD_CANCEL = 5019;

// Column headers of the parameter and axis lists.
constexpr UINT IDS_NUMBER_COLUMN = 5020;
constexpr UINT IDS_ABBREVIATION_COLUMN = 5021;
constexpr UINT IDS_AXIS_COLUMN = 5022;

// Page titles.
constexpr UINT IDS_PROJECT_TITLE = 5500;
constexpr UINT IDS_SETTINGS_TITLE = 5501;
constexpr UINT IDS_SELECT_TITLE = 5502;
constexpr UINT IDS_PROGRAM_TITLE = 5504;
constexpr UINT IDS_PROGRESS_TITLE = 5505;
constexpr UINT IDS_RESULT_TITLE = 5506;

}  // namespace framework
