// plugins/speedgain/strings.h
#pragma once
#include <span>

#include "platform/string_table.h"
#include "platform/types.h"

namespace speedgain {

// The name an M-signal level has when KVT.ini gives it none.
constexpr UINT kStandardLevelName = 5023;

// SpeedGain's texts that its frame and working file use; the module lists
// them in its string table.
std::span<const platform::strings::Entry> SpeedGainStrings();

}  // namespace speedgain
