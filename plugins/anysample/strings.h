// plugins/anysample/strings.h
#pragma once
#include <span>

#include "platform/string_table.h"
#include "platform/types.h"

namespace anysample {

constexpr UINT IDS_SAME_AXIS = 216;

// The plug-in's own texts; its string table lists the measurements' and the
// framework's after them.
std::span<const platform::strings::Entry> AnySampleStrings();

}  // namespace anysample
