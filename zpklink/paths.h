// zpklink/paths.h
#pragma once
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

// Path texts as the callers give them (CP932 bytes). An NC path names its
// machine by "Mxx:" and a separator; a local path is an absolute Linux path.
// Either separator, '\' or '/', is accepted in both; a '\' byte that is the
// second half of a double-byte character is no separator.
namespace zpklink::path {

// The start of the file-name part: the byte after the last separator, 0 when
// the text has none.
std::size_t NameStart(std::string_view text);
// True when the text has a separator at all.
bool HasSeparator(std::string_view text);
// True when the last character is a separator.
bool EndsWithSeparator(std::string_view text);

// The local drive check. Linux has no lettered drives: only absolute Linux
// paths lie on a drive the system reports; a "X:\" path lies on none.
bool LocalDrivePresent(std::string_view text);
// The Linux path of a local path text.
std::filesystem::path LocalFile(std::string_view text);

// An NC path as it is sent: '/' separators become '\'.
std::string NcText(std::string_view text);

// True when a file name can be joined to a folder without leaving it: not
// empty, not "." or "..", no separator.
bool IsPlainName(std::string_view name);

// Writes all bytes to a file descriptor; false on a failed or short write.
bool WriteAll(int fd, std::string_view bytes);

}  // namespace zpklink::path
