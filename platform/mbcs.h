// platform/mbcs.h
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

#include "platform/export.h"

// Double-byte character handling for the CP932 text every CString holds.
// A character is one byte, or a lead byte (0x81-0x9F, 0xE0-0xFC) and the byte
// after it. Trail bytes (0x40-0xFC) overlap ASCII: 0x5C ('\') and the letters
// can be the second half of a Japanese character, so anything that looks for
// or changes single bytes walks the text character by character. A lead byte
// at the very end of a text counts as a character of its own.
// Indices and lengths are bytes; npos means "not found".
namespace platform::mbcs {

inline constexpr std::size_t npos = std::string_view::npos;

constexpr bool is_lead_byte(unsigned char c) {
    return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
}
constexpr bool is_trail_byte(unsigned char c) {
    return (c >= 0x40 && c <= 0x7E) || (c >= 0x80 && c <= 0xFC);
}
// White space as the C run time's multibyte test sees it (single bytes only).
constexpr bool is_space(unsigned char c) { return c == ' ' || (c >= 0x09 && c <= 0x0D); }

// Bytes of the character that starts at i (i < size).
inline std::size_t char_length(std::string_view text, std::size_t i) {
    return is_lead_byte(static_cast<unsigned char>(text[i])) && i + 1 < text.size() ? 2 : 1;
}
// The boundary after the character that starts at i.
inline std::size_t next_char(std::string_view text, std::size_t i) {
    return i + char_length(text, i);
}
// The character at i as one code: lead * 256 + trail for a double-byte character.
inline unsigned code_at(std::string_view text, std::size_t i) {
    const auto lead = static_cast<unsigned char>(text[i]);
    if (char_length(text, i) == 2) {
        return (static_cast<unsigned>(lead) << 8) | static_cast<unsigned char>(text[i + 1]);
    }
    return lead;
}

// The start of the character that holds byte i; size() for i >= size().
PLATFORM_API std::size_t char_start(std::string_view text, std::size_t i);
// True when i is a character boundary (0 and size() are).
PLATFORM_API bool is_boundary(std::string_view text, std::size_t i);
// The start of the character before boundary i; 0 for i == 0.
PLATFORM_API std::size_t prev_char(std::string_view text, std::size_t i);
// The first boundary at or after i; size() for i >= size().
PLATFORM_API std::size_t boundary_after(std::string_view text, std::size_t i);

// The longest prefix of at most max_bytes bytes that ends on a boundary.
PLATFORM_API std::size_t cut_length(std::string_view text, std::size_t max_bytes);
inline std::string_view cut(std::string_view text, std::size_t max_bytes) {
    return text.substr(0, cut_length(text, max_bytes));
}

// Path separators: every '\' character becomes '/' (or back); a 0x5C trail
// byte stays as it is.
PLATFORM_API void to_slashes(std::string& path);
PLATFORM_API void to_backslashes(std::string& path);
PLATFORM_API std::string to_slashes(std::string_view path);
PLATFORM_API std::string to_backslashes(std::string_view path);

// Order by character codes (a double-byte character sorts after every single
// byte); the result is < 0, 0 or > 0.
PLATFORM_API int compare(std::string_view a, std::string_view b);
// The same with ASCII letters folded to lower case; double-byte characters
// (and their trail bytes) compare as they are.
PLATFORM_API int compare_no_case(std::string_view a, std::string_view b);

// ASCII case change and character-wise reversal; double-byte characters are
// never altered or split.
PLATFORM_API void make_upper(std::string& text);
PLATFORM_API void make_lower(std::string& text);
PLATFORM_API void reverse(std::string& text);

// Searches that match only whole characters. `from` is taken as a boundary.
// find_char finds a single-byte character: a lead or trail byte value never
// matches half of a double-byte character.
PLATFORM_API std::size_t find_char(std::string_view text, char ch, std::size_t from = 0);
PLATFORM_API std::size_t rfind_char(std::string_view text, char ch);
PLATFORM_API std::size_t find(std::string_view text, std::string_view sub, std::size_t from = 0);
// The first character of text (from `from` on) that is one of the characters of set.
PLATFORM_API std::size_t find_one_of(std::string_view text, std::string_view set,
                                     std::size_t from = 0);
// True when the character that starts at i of text is one of the characters of set.
PLATFORM_API bool is_one_of(std::string_view text, std::size_t i, std::string_view set);
// Bytes of the leading characters that are (span_including) or are not
// (span_excluding) in set.
PLATFORM_API std::size_t span_including(std::string_view text, std::string_view set);
PLATFORM_API std::size_t span_excluding(std::string_view text, std::string_view set);

}  // namespace platform::mbcs
