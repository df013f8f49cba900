// graph/strings.cpp
// The texts Graph shows to the user.
#include "platform/string_table.h"

namespace {

constexpr platform::strings::Entry kStrings[] = {
    {3, "There are no appointed data"},
};

}  // namespace

AXIOTUNE_STRING_TABLE("Graph", kStrings)
