// plugins/ramptune/strings.h
#pragma once
#include <span>

#include "platform/string_table.h"
#include "platform/types.h"
#include "plugin_framework/string_ids.h"

namespace ramptune {

// String ids of the acceleration tuning's texts.
constexpr UINT IDS_ADD = 113;
constexpr UINT IDS_CHANGE = 114;
constexpr UINT IDS_CURRENT_RANGE = 146;
constexpr UINT IDS_SCURVE_RANGE = 147;
constexpr UINT IDS_MODES_HEADER = 148;
constexpr UINT IDS_NO_MODE = 156;
constexpr UINT IDS_ACCEL_MODE_HEADER = 171;

// The texts above; the plug-in and its tests list them in their string table.
std::span<const platform::strings::Entry> RampTuneStrings();

}  // namespace ramptune
