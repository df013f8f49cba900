// plugins/rigidthread/strings.h
#pragma once
#include <span>

#include "platform/string_table.h"
#include "platform/types.h"

namespace rigidthread {

constexpr UINT IDS_DEGREES = 300;
constexpr UINT IDS_NO_SPINDLE = 1018;

// The plug-in's own texts; its string table lists the measurements' and the
// framework's after them.
std::span<const platform::strings::Entry> RigidThreadStrings();

}  // namespace rigidthread
