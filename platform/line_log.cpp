// platform/line_log.cpp
#include "platform/line_log.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <system_error>

#include "platform/files.h"

namespace platform::log {
namespace {

// Appends numbered entries to a text file whose first line holds their count, and begins a new
// file when the limit is reached. Each write opens and locks the file through OpenLog, reads the
// count with read_head, moves the file aside if needed, rewrites the count in place and adds the
// entry at the end. The lock is held until the OpenLog object goes, so it covers both the reading
// and the rewriting of the count.
constexpr char kCountPrefix[] = "#line ";
constexpr std::size_t kCountWidth = 12;  // "#line " + " " + five digits

// Closes and unlocks the log when it goes out of scope.
class OpenLog {
public:
    explicit OpenLog(const std::filesystem::path& path)
        : fd_(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666)) {
        // Waits until other holders release the file. Without the lock the descriptor is given up,
        // so valid() means open and locked.
        if (fd_ >= 0 && ::flock(fd_, LOCK_EX) != 0) close();
    }
    OpenLog(const OpenLog&) = delete;
    OpenLog& operator=(const OpenLog&) = delete;
    ~OpenLog() { close(); }
    bool valid() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    // Closing also releases the lock. The -1 keeps the destructor from closing the descriptor a
    // second time.
    void close() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_;
};

bool write_at(int fd, const std::string& bytes, off_t offset) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        // pwrite may take only part of the bytes, so the loop goes on from what is done; a call
        // interrupted by a signal is repeated.
        const ssize_t n = ::pwrite(fd, bytes.data() + done, bytes.size() - done,
                                   offset + static_cast<off_t>(done));
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

std::string with_crlf(const std::string& text) {
    std::string out;
    out.reserve(text.size() + 8);
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Only an LF without a CR before it gets one: "a\nb\r\n" becomes "a\r\nb\r\n".
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) out.push_back('\r');
        out.push_back(text[i]);
    }
    return out;
}

// What the first line of the log says.
struct Head {
    bool present = false;  // the file has a first line
    bool counter = false;  // and it is a counter line this writer can rewrite in place
    int count = 0;
    std::size_t line_end_bytes = 2;
};

Head read_head(int fd) {
    Head head;
    char buffer[256];
    // One byte of the buffer is held back for the NUL that atoi needs. An empty file, such as one
    // just created, gives a Head with present false.
    const ssize_t n = ::pread(fd, buffer, sizeof buffer - 1, 0);
    if (n <= 0) return head;
    buffer[n] = '\0';
    head.present = true;
    const char* newline = static_cast<const char*>(std::memchr(buffer, '\n', static_cast<std::size_t>(n)));
    std::size_t length = newline != nullptr ? static_cast<std::size_t>(newline - buffer)
                                            : static_cast<std::size_t>(n);
    head.line_end_bytes = 1;
    if (length > 0 && buffer[length - 1] == '\r') {
        --length;
        head.line_end_bytes = 2;
    }
    // Skips the six prefix characters; atoi passes over the extra space, so "#line  00042" gives
    // 42.
    head.count = length > 6 ? std::atoi(buffer + 6) : 0;
    head.counter = newline != nullptr && length == kCountWidth &&
                   std::strncmp(buffer, kCountPrefix, 6) == 0;
    return head;
}

}  // namespace

LineLog::LineLog(std::filesystem::path path, int line_limit)
    : path_(std::move(path)),
      limit_(line_limit),
      clock_([] { return std::chrono::system_clock::now(); }),
      rotated_name_(&LineLog::dated_name) {}

std::string LineLog::dated_name(const std::string& stem, const std::string& extension,
                                const std::tm& t) {
    char name[64];
    std::snprintf(name, sizeof name, "_%d%02d%02d_%02d%02d%02d", t.tm_year + 1900, t.tm_mon + 1,
                  t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
    return stem + name + extension;
}

bool LineLog::move_aside(const std::tm& local) {
    const auto folder = path_.parent_path();
    const std::filesystem::path first =
        rotated_name_(path_.stem().string(), path_.extension().string(), local);
    std::error_code error;
    // The plain name is tried first, then "_2" up to "_999". Only a name already taken leads to
    // another try; a different error ends the search.
    for (int n = 1; n < 1000; ++n) {
        const auto target =
            folder / (n == 1 ? first
                             : std::filesystem::path(first.stem().string() + "_" +
                                                     std::to_string(n) +
                                                     first.extension().string()));
        if (fs::rename_no_replace(path_, target, error)) return true;
        if (error != std::errc::file_exists) return false;
    }
    return false;
}

bool LineLog::write(const EntryText& entry) {
    const std::time_t now = std::chrono::system_clock::to_time_t(clock_());
    std::tm local{};
    ::localtime_r(&now, &local);

    auto log = std::make_unique<OpenLog>(path_);
    if (!log->valid()) return false;
    Head head = read_head(log->fd());
    // A full log, and a file whose first line is no counter line (which could
    // not be rewritten in place without damaging it), are moved aside. When
    // the move fails the log goes on growing rather than losing its lines.
    if (head.present && (head.count >= limit_ || !head.counter) && move_aside(local)) {
        // The old descriptor still refers to the moved file, so the path is opened afresh. The old
        // lock goes only once the new file is locked.
        log = std::make_unique<OpenLog>(path_);
        if (!log->valid()) return false;
        head = read_head(log->fd());
    }
    const int number = (head.counter ? head.count : 0) + 1;
    // A sixth digit would lengthen the counter line and overwrite the start of the first entry.
    if ((head.present && !head.counter) || number > 99999) return false;
    char counter[32];
    // Keeps the line ending already there, for the same reason: the line is 13 bytes with LF and
    // 14 with CR LF.
    std::snprintf(counter, sizeof counter, "%s %05d%s", kCountPrefix, number,
                  head.present && head.line_end_bytes == 1 ? "\n" : "\r\n");
    if (!write_at(log->fd(), counter, 0)) return false;
    const off_t end = ::lseek(log->fd(), 0, SEEK_END);
    // entry runs while the lock is held, so it must not write to the same log: that write would
    // wait for this one without end.
    return end >= 0 && write_at(log->fd(), with_crlf(entry(number, local)), end);
}

}  // namespace platform::log
