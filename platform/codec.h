// platform/codec.h
#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/export.h"

// The one converter between the CP932 bytes every CString holds and the UTF-8
// that Qt, the clipboard and Linux file names use. Conversions happen only at
// those edges.
namespace platform::codec {

// Where a conversion stopped: the byte offset of the first input character that
// has no counterpart in the other encoding (or is malformed).
struct ConversionError {
    std::size_t offset = 0;
};

// Strict forms: the whole text converts, or the error says where it failed.
PLATFORM_API bool cp932_to_utf8(std::string_view cp932, std::string& utf8,
                                ConversionError* error = nullptr);
PLATFORM_API bool utf8_to_cp932(std::string_view utf8, std::string& cp932,
                                ConversionError* error = nullptr);

// Lenient forms for display and file names: a character that cannot be
// converted becomes '?', and conversion goes on.
PLATFORM_API std::string to_utf8(std::string_view cp932);
PLATFORM_API std::string to_cp932(std::string_view utf8);

// Whether the text is well-formed UTF-8 (pure ASCII is): no stray or missing
// continuation byte, no overlong form, surrogate or code point past U+10FFFF.
PLATFORM_API bool is_utf8(std::string_view text);

}  // namespace platform::codec
