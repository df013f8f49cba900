// plugins/framebode/strings.h
#pragma once
#include <span>

#include "platform/string_table.h"
#include "platform/types.h"
#include "plugin_framework/string_ids.h"

namespace framebode {

// String ids of the machine-response measurement's own texts; the framework's
// table supplies the shared ones (800, 833, 3101 ...).
constexpr UINT IDS_BAD_AMOUNT = 15;
constexpr UINT IDS_END_TITLE = 133;
constexpr UINT IDS_STORED_AMOUNT_OUT_OF_RANGE = 135;
constexpr UINT IDS_TOO_HIGH = 141;
constexpr UINT IDS_TOO_LOW = 142;
constexpr UINT IDS_STOPPED = 143;
constexpr UINT IDS_BAD_DATA = 147;
constexpr UINT IDS_OUTPUT_TOO_SMALL = 148;
constexpr UINT IDS_INPUT_TOO_SMALL = 149;
constexpr UINT IDS_NOTCH_NO_EFFECT = 150;
constexpr UINT IDS_NO_DLL = 832;
constexpr UINT IDS_EMERGENCY_OR_RESET = 841;
constexpr UINT IDS_MEASUREMENT_FAULT = 842;
constexpr UINT IDS_PROGRAM_NOT_RUN = 843;
constexpr UINT IDS_BAD_MEASUREMENT_SETTING = 844;
constexpr UINT IDS_QUIT_MEASUREMENT = 3003;
constexpr UINT IDS_SELECT_TITLE = 5503;

// The texts above that the framework does not carry; the plug-in and its
// tests list them in their string table.
std::span<const platform::strings::Entry> FrameBodeStrings();

}  // namespace framebode
