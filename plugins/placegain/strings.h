// plugins/placegain/strings.h
#pragma once
#include <span>

#include "platform/string_table.h"
#include "platform/types.h"
#include "plugin_framework/string_ids.h"

namespace placegain {

// String ids of the position-loop tuning's texts.
constexpr UINT IDS_AXIS_NAME = 106;
constexpr UINT IDS_DEC_G0 = 107;
constexpr UINT IDS_DEC_G1 = 108;
constexpr UINT IDS_ADD = 113;
constexpr UINT IDS_CHANGE = 114;
constexpr UINT IDS_ACC_G0 = 133;
constexpr UINT IDS_ACC_G1 = 134;
constexpr UINT IDS_RANGE_AFTER_FAST = 138;
constexpr UINT IDS_RANGE_AFTER_CUT = 139;
constexpr UINT IDS_RANGE_BEFORE_FAST = 140;
constexpr UINT IDS_RANGE_BEFORE_CUT = 141;
constexpr UINT IDS_CURRENT_PEAK = 145;
constexpr UINT IDS_PGN1_TOO_LOW = 156;
constexpr UINT IDS_PGN1_OUT_OF_RANGE = 158;
constexpr UINT IDS_NO_FEED_MODE = 166;
constexpr UINT IDS_LOWER_LIMIT = 169;

// The texts above; the plug-in and its tests list them in their string table.
std::span<const platform::strings::Entry> PlaceGainStrings();

}  // namespace placegain
