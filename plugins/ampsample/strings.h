// plugins/ampsample/strings.h
#pragma once
#include <span>

#include "platform/string_table.h"

namespace ampsample {

// AmpSample's own texts; its string table lists them before the shared
// measurement texts and the framework's.
std::span<const platform::strings::Entry> AmpSampleStrings();

}  // namespace ampsample
