// graph/strings.cpp
// The texts Graph shows to the user.
#include "platform/string_table.h"

namespace {

constexpr platform::strings::Entry kStrings[] = {
    {3, u8"There are no appointed data"},
    {8, u8"um/div"},
    {9, u8"F"},
    {10, u8"R"},
};

}  // namespace

AXIOTUNE_STRING_TABLE("Graph", kStrings)
