// platform/mbcs.cpp
#include "platform/mbcs.h"

#include <utility>

namespace platform::mbcs {

namespace {

// Compares, changes, searches and cuts CP932 text by whole characters. The forward loops step with
// next_char and rely on starting at a character boundary, as a start inside a character would pair
// the bytes wrongly. char_start finds the boundary for an arbitrary byte, and is_boundary,
// prev_char, boundary_after and cut_length build on it. Trail bytes are not checked: a lead byte
// takes whatever byte follows it.
unsigned char byte_at(std::string_view text, std::size_t i) {
    return static_cast<unsigned char>(text[i]);
}

unsigned char ascii_lower(unsigned char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c - 'A' + 'a') : c;
}

unsigned char ascii_upper(unsigned char c) {
    return c >= 'a' && c <= 'z' ? static_cast<unsigned char>(c - 'a' + 'A') : c;
}

// Compares character by character and applies fold to single-byte codes only. When one text runs
// out first it sorts first, so "ab" comes before "abc".
template <typename Fold>
int compare_codes(std::string_view a, std::string_view b, Fold fold) {
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < a.size() && j < b.size()) {
        unsigned ca = code_at(a, i);
        unsigned cb = code_at(b, j);
        if (ca <= 0xFF) ca = fold(static_cast<unsigned char>(ca));
        if (cb <= 0xFF) cb = fold(static_cast<unsigned char>(cb));
        if (ca != cb) return ca < cb ? -1 : 1;
        i = next_char(a, i);
        j = next_char(b, j);
    }
    if (i < a.size()) return 1;
    if (j < b.size()) return -1;
    return 0;
}

// change must not return a lead byte: next_char reads the changed text and would then step over
// the following character.
template <typename Change>
void change_single_bytes(std::string& text, Change change) {
    for (std::size_t i = 0; i < text.size(); i = next_char(text, i)) {
        if (char_length(text, i) == 1) {
            text[i] = static_cast<char>(change(byte_at(text, i)));
        }
    }
}

void replace_separator(std::string& path, char from, char to) {
    for (std::size_t i = 0; i < path.size(); i = next_char(path, i)) {
        // No length test is needed, since i is at the start of a character and neither separator
        // is a lead byte. The pair 0x83 0x5C is stepped over whole.
        if (path[i] == from) path[i] = to;
    }
}

}  // namespace

std::size_t char_start(std::string_view text, std::size_t i) {
    if (i >= text.size()) return text.size();
    // Walk back over bytes that could be lead bytes; the byte before that run
    // ends a character, so the run pairs up from its start.
    std::size_t run = i;
    while (run > 0 && is_lead_byte(byte_at(text, run - 1))) --run;
    // An odd distance means that byte i is a trail byte. For 0x83 0x5C and i = 1 the run starts at
    // 0, the distance is 1 and the result is 0.
    return ((i - run) & 1U) != 0 ? i - 1 : i;
}

bool is_boundary(std::string_view text, std::size_t i) {
    return i >= text.size() || char_start(text, i) == i;
}

std::size_t prev_char(std::string_view text, std::size_t i) {
    if (i == 0) return 0;
    if (i > text.size()) i = text.size();
    return char_start(text, i - 1);
}

std::size_t boundary_after(std::string_view text, std::size_t i) {
    if (i >= text.size()) return text.size();
    const std::size_t start = char_start(text, i);
    return start == i ? i : next_char(text, start);
}

std::size_t cut_length(std::string_view text, std::size_t max_bytes) {
    if (max_bytes >= text.size()) return text.size();
    // A limit inside a character drops that character: for 'A' 0x83 0x41 and a limit of 2 the
    // result is 1.
    return char_start(text, max_bytes);
}

void to_slashes(std::string& path) { replace_separator(path, '\\', '/'); }
void to_backslashes(std::string& path) { replace_separator(path, '/', '\\'); }

std::string to_slashes(std::string_view path) {
    std::string out(path);
    // out is a non-const std::string, so this picks the in-place overload and not this function
    // again.
    to_slashes(out);
    return out;
}

std::string to_backslashes(std::string_view path) {
    std::string out(path);
    to_backslashes(out);
    return out;
}

int compare(std::string_view a, std::string_view b) {
    return compare_codes(a, b, [](unsigned char c) { return c; });
}

int compare_no_case(std::string_view a, std::string_view b) {
    return compare_codes(a, b, ascii_lower);
}

void make_upper(std::string& text) { change_single_bytes(text, ascii_upper); }
void make_lower(std::string& text) { change_single_bytes(text, ascii_lower); }

// Fills out from the back while reading from the front, copying both bytes of a pair in order: 'A'
// 0x83 0x5C becomes 0x83 0x5C 'A'.
void reverse(std::string& text) {
    std::string out(text.size(), '\0');
    std::size_t end = text.size();
    for (std::size_t i = 0; i < text.size(); i = next_char(text, i)) {
        const std::size_t length = char_length(text, i);
        end -= length;
        out.replace(end, length, text, i, length);
    }
    text = std::move(out);
}

std::size_t find_char(std::string_view text, char ch, std::size_t from) {
    for (std::size_t i = from; i < text.size(); i = next_char(text, i)) {
        if (text[i] == ch && char_length(text, i) == 1) return i;
    }
    return npos;
}

// Searches from the front and keeps the last match, because walking forward shows directly which
// bytes are trail bytes.
std::size_t rfind_char(std::string_view text, char ch) {
    std::size_t found = npos;
    for (std::size_t i = 0; i < text.size(); i = next_char(text, i)) {
        if (text[i] == ch && char_length(text, i) == 1) found = i;
    }
    return found;
}

// An empty sub is found at from itself, even at the end of the text. Matches are tried only where
// a character starts, so sub cannot match from a trail byte on.
std::size_t find(std::string_view text, std::string_view sub, std::size_t from) {
    if (from > text.size()) return npos;
    if (sub.empty()) return from;
    for (std::size_t i = from; i + sub.size() <= text.size(); i = next_char(text, i)) {
        if (text.compare(i, sub.size(), sub) == 0) return i;
    }
    return npos;
}

// i must be less than text.size(), as code_at reads that byte. Whole codes are compared, so 'A' in
// set does not match the trail byte of 0x83 0x41.
bool is_one_of(std::string_view text, std::size_t i, std::string_view set) {
    const unsigned code = code_at(text, i);
    for (std::size_t k = 0; k < set.size(); k = next_char(set, k)) {
        if (code_at(set, k) == code) return true;
    }
    return false;
}

std::size_t find_one_of(std::string_view text, std::string_view set, std::size_t from) {
    for (std::size_t i = from; i < text.size(); i = next_char(text, i)) {
        if (is_one_of(text, i, set)) return i;
    }
    return npos;
}

// Stops at the first character outside set; the result is a boundary, and text.size() when every
// character is in set.
std::size_t span_including(std::string_view text, std::string_view set) {
    std::size_t i = 0;
    while (i < text.size() && is_one_of(text, i, set)) i = next_char(text, i);
    return i;
}

std::size_t span_excluding(std::string_view text, std::string_view set) {
    std::size_t i = 0;
    while (i < text.size() && !is_one_of(text, i, set)) i = next_char(text, i);
    return i;
}

}  // namespace platform::mbcs
