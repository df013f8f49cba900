// A module of its own, loaded and unloaded by string_table_test.cpp, with a
// string table that reuses an id of the test program's table.
#include "platform/string.h"
#include "platform/string_table.h"

#include <cstring>

namespace {
constexpr platform::strings::Entry kStrings[] = {
    {1, u8"ﾓｼﾞｭｰﾙ"},
};
}  // namespace

AXIOTUNE_STRING_TABLE("platform_text_test_module", kStrings)

// Copies this module's text of id into buffer; returns its length, or -1.
extern "C" __attribute__((visibility("default"))) int LoadModuleText(UINT id, char* buffer,
                                                                     int size) {
    CString text;
    if (!text.LoadString(id) || text.GetLength() >= size) return -1;
    std::memcpy(buffer, text.GetString(), static_cast<std::size_t>(text.GetLength()) + 1);
    return text.GetLength();
}
