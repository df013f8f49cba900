// plugins/valueboard/strings.h
#pragma once
#include <span>

#include "platform/string_table.h"
#include "platform/types.h"
#include "plugin_framework/string_ids.h"
#include "plugin_libs/servo_info/strings.h"

namespace valueboard {

// Numbers the plug-in's texts and declares the function that returns them, so that code asks for a
// text by id and the wording stays in one table.
constexpr UINT IDS_AXIS_COLUMN = 104;  // "%s軸"
constexpr UINT IDS_CSV_PATTERN = 111;
constexpr UINT IDS_CSV_EXTENSION = 112;
constexpr UINT IDS_CSV_FILTER = 113;
constexpr UINT IDS_ASK_READ = 120;
constexpr UINT IDS_ASK_WRITE = 121;
constexpr UINT IDS_CSV_TITLE = 122;
constexpr UINT IDS_CSV_ABBREVIATION = 123;
constexpr UINT IDS_ASK_TAKE_AXES = 124;
// Why a file was not read, and which cell a write refuses.
constexpr UINT IDS_CSV_CUT = 125;
constexpr UINT IDS_CSV_BAD_CELL = 126;
constexpr UINT IDS_REFUSED_CELL = 127;
constexpr UINT IDS_NOTE = 5101;
constexpr UINT IDS_FILE_LABEL = 5102;

std::span<const platform::strings::Entry> ValueBoardStrings();

}  // namespace valueboard
