// plugins/speedgain/strings.h
#pragma once
#include <span>

#include "platform/string_table.h"
#include "platform/types.h"
#include "plugin_framework/string_ids.h"

namespace speedgain {

// The name an M-signal level has when KVT.ini gives it none.
constexpr UINT kStandardLevelName = 5023;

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
// The MSG texts of the working file: written, run started, run ended well.
constexpr UINT IDS_SAVE_NOT_RUN = 111;
constexpr UINT IDS_SAVE_INTERRUPTED = 112;
constexpr UINT IDS_SAVE_COMPLETED = 113;
constexpr UINT IDS_CHANGE_LEVEL_HINT = 114;
constexpr UINT IDS_TUNING_LEVEL_FIRST = 117;  // 117 to 124, one per tuning level
constexpr UINT IDS_ADD_CAPTION = 125;
constexpr UINT IDS_CHANGE_CAPTION = 126;
constexpr UINT IDS_NOTHING_TO_ADD = 127;
constexpr UINT IDS_AXIS_HEADER = 129;  // 129 to 131 the headers, 132 to 134 their widths
constexpr UINT IDS_DRIVE_UNSUPPORTED = 834;
constexpr UINT IDS_SERVO_OFF = 835;
constexpr UINT IDS_RESONANCE = 846;
constexpr UINT IDS_TOO_MANY_TRIALS = 847;
constexpr UINT IDS_FEEDBACK_TOO_SMALL = 848;
constexpr UINT IDS_NO_LEVELS = 849;
constexpr UINT IDS_TARGET_NOT_PREPARED = 861;
constexpr UINT IDS_NOT_RESTORED = 862;
constexpr UINT IDS_NOT_APPLIED = 863;

// SpeedGain's texts that its frame and working file use; the module lists
// them in its string table.
std::span<const platform::strings::Entry> SpeedGainStrings();

}  // namespace speedgain
