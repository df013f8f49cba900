// platform/uikit/file_filter.cpp
#include "platform/uikit/file_filter.h"

#include <algorithm>

#include "platform/codec.h"

namespace platform::uikit {

namespace {

// Turns a CP932 filter string into file types with UTF-8 texts and patterns. parse_file_filter
// cuts the string at '|' into alternating texts and pattern lists, then uses split and trimmed to
// break each list into single patterns.
std::vector<std::string> split(std::string_view text, char separator) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= text.size()) {
        // Without a further separator find gives npos; clipping it to the size takes the rest as
        // the last part and moves start past the end, which stops the loop.
        const std::size_t end = std::min(text.find(separator, start), text.size());
        parts.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

std::string trimmed(std::string_view text) {
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    return std::string(text.substr(first, text.find_last_not_of(' ') - first + 1));
}

}  // namespace

std::vector<FileType> parse_file_filter(std::string_view cp932) {
    // Split the UTF-8 form: in CP932 a '|' byte can be the second byte of a character.
    const std::string utf8 = codec::to_utf8(cp932);
    const std::string_view text = utf8;
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = std::min(text.find('|', start), text.size());
        if (end == start) break;  // "||" ends the filter
        parts.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    std::vector<FileType> types;
    // Parts are taken in pairs, so a last text without a pattern list is left out: three parts
    // give one type.
    for (std::size_t i = 0; i + 1 < parts.size(); i += 2) {
        FileType type{parts[i], {}};
        for (const std::string& pattern : split(parts[i + 1], ';')) {
            std::string p = trimmed(pattern);
            if (!p.empty()) type.patterns.push_back(std::move(p));
        }
        if (!type.patterns.empty()) types.push_back(std::move(type));
    }
    return types;
}

}  // namespace platform::uikit
