// plugins/roundness/strings.h
#pragma once
#include <span>

#include "platform/string_table.h"
#include "platform/types.h"

namespace roundness {

constexpr UINT IDS_SAME_AXIS = 1015;
constexpr UINT IDS_NO_CIRCLE = 1016;
constexpr UINT IDS_AXIS_LABEL = 1018;

// The plug-in's own texts; its string table lists the measurements' and the
// framework's after them.
std::span<const platform::strings::Entry> RoundnessStrings();

}  // namespace roundness
