// graph/strings.cpp
// The texts Graph shows to the user.
#include "platform/string_table.h"

namespace {

constexpr platform::strings::Entry kStrings[] = {
    {3, "There are no appointed data"},
    {8, "um/div"},
    {9, "F"},
    {10, "R"},
};

}  // namespace

AXIOTUNE_STRING_TABLE("Graph", kStrings)
