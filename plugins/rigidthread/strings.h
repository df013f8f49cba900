// plugins/rigidthread/strings.h
#pragma once
#include <span>

#include "platform/string_table.h"

namespace rigidthread {

// The plug-in's own texts; its string table lists the measurements' and the
// framework's after them.
std::span<const platform::strings::Entry> RigidThreadStrings();

}  // namespace rigidthread
