// plugins/ampsample/strings.h
#pragma once
#include <span>

#include "platform/string_table.h"
#include "platform/types.h"

namespace ampsample {

constexpr UINT IDS_SAME_AXIS_LINEAR = 155;
constexpr UINT IDS_SAME_AXIS_SPINDLE = 156;
constexpr UINT IDS_DROOP = 202;
constexpr UINT IDS_SPEED_COMMAND_MM = 203;
constexpr UINT IDS_SPEED_FEEDBACK_MM = 204;
constexpr UINT IDS_CURRENT_COMMAND = 206;
constexpr UINT IDS_CURRENT_FEEDBACK = 207;
constexpr UINT IDS_SPEED_COMMAND_RPM = 219;
constexpr UINT IDS_SPEED_FEEDBACK_RPM = 220;
constexpr UINT IDS_SPEED_COMMAND_INCH = 222;
constexpr UINT IDS_SPEED_FEEDBACK_INCH = 223;
constexpr UINT IDS_CONTROL_FIRST = 226;
constexpr UINT IDS_CONTROL_LAST = 237;
constexpr UINT IDS_CLEAR_ALL = 624;
constexpr UINT IDS_BAD_CHANNEL = 625;
constexpr UINT IDS_BAD_COMMON_NO = 626;
constexpr UINT IDS_BAD_DEVICE = 627;
constexpr UINT IDS_CYCLE_START = 628;
constexpr UINT IDS_CYCLE_END = 629;
constexpr UINT IDS_MANUAL = 630;
constexpr UINT IDS_COMMON_VARIABLE = 631;
constexpr UINT IDS_DEVICE = 632;
constexpr UINT IDS_SPEED_COMMAND_DEG = 633;
constexpr UINT IDS_SPEED_FEEDBACK_DEG = 634;
constexpr UINT IDS_NONE = 635;
constexpr UINT IDS_NO_SPINDLE = 636;
constexpr UINT IDS_NO_PLC = 637;
constexpr UINT IDS_NO_CONTROL = 638;
constexpr UINT IDS_CONTROL_SIGNAL = 857;
// A run that sampled nothing, or could not: the first line, then why.
constexpr UINT IDS_NOTHING_SAMPLED = 890;
constexpr UINT IDS_CHANNELS_ON_OTHER_SYSTEM = 891;
constexpr UINT IDS_RUN_START_NOT_SEEN = 892;
constexpr UINT IDS_NO_START_TRIGGER = 893;
constexpr UINT IDS_SAMPLING_NOT_STARTED = 894;
// Kept channels whose axis the NC lacks (one "CH<n>: <axis>" line each).
constexpr UINT IDS_KEPT_CHANNELS_EMPTIED = 930;
constexpr UINT IDS_PREPARING = 3120;
constexpr UINT IDS_CONNECT_ERROR = 3121;
constexpr UINT IDS_PRESS_START = 3122;
constexpr UINT IDS_WAIT_TRIGGER = 3123;
constexpr UINT IDS_SAMPLING = 3124;
constexpr UINT IDS_SAMPLING_ENDED = 3125;
constexpr UINT IDS_DRAWING = 3126;
constexpr UINT IDS_NC_RUNNING = 50000;

// AmpSample's own texts; its string table lists them before the shared
// measurement texts and the framework's.
std::span<const platform::strings::Entry> AmpSampleStrings();

}  // namespace ampsample
