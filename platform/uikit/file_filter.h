// platform/uikit/file_filter.h
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "platform/uikit/export.h"

namespace platform::uikit {

// One file type of a filter string "text|pattern;pattern|text|pattern||".
struct FileType {
    std::string text;                   // UTF-8
    std::vector<std::string> patterns;  // UTF-8, e.g. "*.csv"
};

// The file types of a CP932 filter string; a type without a pattern is left out.
UIKIT_API std::vector<FileType> parse_file_filter(std::string_view cp932);

}  // namespace platform::uikit
