// zpklink/paths.cpp
#include "zpklink/paths.h"

#include <unistd.h>

#include <cerrno>

#include "platform/mbcs.h"
#include "platform/paths.h"

namespace zpklink::path {
namespace {

// Answers questions about CP932 path texts, rewrites them for the NC and writes byte buffers out.
// The separator scans step one character at a time from the start, because the second byte of a
// double-byte character can equal '\' and cannot be told apart from behind. The name, folder and
// plain-name checks share one such scan.
bool IsSeparatorAt(std::string_view text, std::size_t i) {
    return platform::mbcs::char_length(text, i) == 1 && (text[i] == '\\' || text[i] == '/');
}

// The index of the last separator, or npos.
std::size_t LastSeparator(std::string_view text) {
    std::size_t last = std::string_view::npos;
    for (std::size_t i = 0; i < text.size(); i = platform::mbcs::next_char(text, i)) {
        if (IsSeparatorAt(text, i)) last = i;
    }
    return last;
}

}  // namespace

std::size_t NameStart(std::string_view text) {
    const std::size_t last = LastSeparator(text);
    return last == std::string_view::npos ? 0 : last + 1;
}

bool HasSeparator(std::string_view text) { return LastSeparator(text) != std::string_view::npos; }

bool EndsWithSeparator(std::string_view text) {
    // Without the empty check an empty text would pass: size() - 1 wraps to npos, which is also
    // what LastSeparator returns.
    return !text.empty() && LastSeparator(text) == text.size() - 1;
}

bool LocalDrivePresent(std::string_view text) { return !text.empty() && text[0] == '/'; }

std::filesystem::path LocalFile(std::string_view text) { return platform::fs::from_system_path(text); }

std::string NcText(std::string_view text) {
    std::string out(text);
    for (std::size_t i = 0; i < out.size(); i = platform::mbcs::next_char(out, i)) {
        if (platform::mbcs::char_length(out, i) == 1 && out[i] == '/') out[i] = '\\';
    }
    return out;
}

bool IsPlainName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." && !HasSeparator(name);
}

bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        // A write of 0 bytes counts as a failure, or the loop would never end.
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

}  // namespace zpklink::path
