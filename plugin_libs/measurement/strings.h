// plugin_libs/measurement/strings.h
#pragma once
#include <span>

#include "platform/string_table.h"

namespace measure {

// The texts the measurement plug-ins share; each lists them in its string
// table after its own and before the framework's.
std::span<const platform::strings::Entry> Strings();

}  // namespace measure
