// plugins/firstnotch/strings.h
#pragma once
#include <span>

#include "platform/string_table.h"
#include "platform/types.h"
#include "plugin_framework/string_ids.h"
#include "plugin_libs/servo_info/strings.h"

namespace firstnotch {

constexpr UINT IDS_FREQUENCY_RANGE = 159;    // "\n0又は%d～%dの値を設定してください。"
constexpr UINT IDS_FILTERS_IN_USE = 160;     // "%s軸: ..."
constexpr UINT IDS_REFUSED_FREQUENCY = 161;  // "%s軸: %s": the axis and the text refused
constexpr UINT IDS_UNWRITTEN_CELL = 162;     // "%s %s  %s軸: %s": number, name, axis, value
constexpr UINT IDS_AXIS_INFO_FAILED = 310;
constexpr UINT IDS_PARAMS_FAILED = 313;
constexpr UINT IDS_BEFORE_COLUMN = 314;
constexpr UINT IDS_AFTER_COLUMN = 315;
constexpr UINT IDS_AXIS_COLUMN = 316;
constexpr UINT IDS_FREQUENCY_ROW = 317;
constexpr UINT IDS_AXIS_NAME = 318;
constexpr UINT IDS_NOTE = 5101;
constexpr UINT IDS_GET = 5102;
constexpr UINT IDS_SET = 5103;
constexpr UINT IDS_RESTORE = 5104;
constexpr UINT IDS_APPLY = 5105;
constexpr UINT IDS_CLOSE = 5106;
constexpr UINT IDS_AXIS_GROUP = 5107;
constexpr UINT IDS_PARAM_GROUP = 5108;

std::span<const platform::strings::Entry> FirstNotchStrings();

}  // namespace firstnotch
