// plugins/speedgain/strings.h
#pragma once
#include <span>

#include "platform/string_table.h"
#include "platform/types.h"

namespace speedgain {

// The name an M-signal level has when KVT.ini gives it none.
constexpr UINT kStandardLevelName = 5023;

constexpr UINT IDS_CAPTION = 1;
constexpr UINT IDS_TITLE_START = 2;
constexpr UINT IDS_TITLE_AXES = 3;
constexpr UINT IDS_TITLE_STANDARD = 4;
constexpr UINT IDS_TITLE_PROGRESS = 5;
constexpr UINT IDS_TITLE_RESULT = 7;
constexpr UINT IDS_AXIS_CAPTION = 20;
constexpr UINT IDS_BEFORE_HEADER = 27;
constexpr UINT IDS_AFTER_HEADER = 28;
constexpr UINT IDS_SV_NUMBER = 29;
constexpr UINT IDS_RESTORED_AND_ENDED = 30;
constexpr UINT IDS_FEEDBACK_ERROR = 99;
constexpr UINT IDS_CHANGE_LEVEL_HINT = 114;
constexpr UINT IDS_TUNING_LEVEL_FIRST = 117;  // 117 to 124, one per tuning level
constexpr UINT IDS_ADD_CAPTION = 125;
constexpr UINT IDS_CHANGE_CAPTION = 126;
constexpr UINT IDS_NOTHING_TO_ADD = 127;
constexpr UINT IDS_AXIS_HEADER = 129;  // 129 to 131 the headers, 132 to 134 their widths
constexpr UINT IDS_NC_LINK_FAILED = 800;
constexpr UINT IDS_BAD_INPUT = 804;
constexpr UINT IDS_TUNING_ERROR = 812;
constexpr UINT IDS_TANDEM_PARTNER = 826;
constexpr UINT IDS_MEMORY_MODE = 833;
constexpr UINT IDS_DRIVE_UNSUPPORTED = 834;
constexpr UINT IDS_SERVO_OFF = 835;
constexpr UINT IDS_RESONANCE = 846;
constexpr UINT IDS_TOO_MANY_TRIALS = 847;
constexpr UINT IDS_FEEDBACK_TOO_SMALL = 848;
constexpr UINT IDS_NO_LEVELS = 849;
constexpr UINT IDS_ENABLE_TUNING = 850;
constexpr UINT IDS_ENABLE_SAMPLING = 851;
constexpr UINT IDS_TARGET_NOT_PREPARED = 861;
constexpr UINT IDS_NOT_RESTORED = 862;
constexpr UINT IDS_NOT_APPLIED = 863;
constexpr UINT IDS_END_WITHOUT_APPLY = 3004;
constexpr UINT IDS_PREPARING = 3100;
constexpr UINT IDS_WAIT_CYCLE = 3102;
constexpr UINT IDS_SAMPLING = 3104;
constexpr UINT IDS_ANALYSIS = 3106;
constexpr UINT IDS_TUNING_DONE = 3108;
constexpr UINT IDS_TUNING_FAILED = 3111;
constexpr UINT IDS_CONFIRM_RESTORE = 3114;
constexpr UINT IDS_CONFIRM_APPLY = 3116;
constexpr UINT IDS_NUMBER_HEADER = 5020;
constexpr UINT IDS_NAME_HEADER = 5021;

// SpeedGain's texts that its frame and working file use; the module lists
// them in its string table.
std::span<const platform::strings::Entry> SpeedGainStrings();

}  // namespace speedgain
