// plugins/bodescan/strings.h
#pragma once
#include <span>

#include "platform/string_table.h"
#include "platform/types.h"
#include "plugin_framework/string_ids.h"

namespace bodescan {

// Numbers the texts that belong to this plug-in, which its pages and dialogs load by id; texts
// shared with other plug-ins have their ids in the framework.
constexpr UINT IDS_TITLE_START = 2;
constexpr UINT IDS_TITLE_SETTINGS = 3;
constexpr UINT IDS_TITLE_PROGRESS = 4;
constexpr UINT IDS_TITLE_RESULT = 5;
constexpr UINT IDS_BAD_AMOUNT = 15;
constexpr UINT IDS_LEVEL_NOT_SET = 38;
constexpr UINT IDS_ABOVE_RANGE = 39;
constexpr UINT IDS_BELOW_RANGE = 40;
constexpr UINT IDS_STOPPED = 41;
// Shown with the result code after it, in eight hex digits.
constexpr UINT IDS_BAD_RESPONSE = 45;
constexpr UINT IDS_OUTPUT_TOO_SMALL = 46;
constexpr UINT IDS_INPUT_TOO_SMALL = 47;
constexpr UINT IDS_PEAK_NOT_LOWERED = 48;
constexpr UINT IDS_NO_DLL = 832;
// A format text whose one argument is the axis name.
constexpr UINT IDS_SERVO_OFF = 835;
constexpr UINT IDS_EMERGENCY_OR_RESET = 841;
constexpr UINT IDS_RUN_FAULT = 842;
constexpr UINT IDS_PROGRAM_NOT_RUN = 843;
constexpr UINT IDS_BAD_MEASURE_SETTING = 844;
constexpr UINT IDS_RESONANCE = 846;
constexpr UINT IDS_TOO_MANY_TRIALS = 847;
constexpr UINT IDS_FEEDBACK_TOO_SMALL = 848;
constexpr UINT IDS_NO_LEVELS = 849;
// A format text whose one argument is the list of values still to be put back.
constexpr UINT IDS_NOT_RESTORED = 862;

// BodeScan's own texts; its module lists them before the framework's.
std::span<const platform::strings::Entry> BodeScanStrings();

}  // namespace bodescan
