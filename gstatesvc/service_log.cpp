// gstatesvc/service_log.cpp
#include "gstatesvc/service_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <system_error>

#include "platform/paths.h"

namespace gstatesvc {
namespace {

constexpr const char* kLogName = "gstatesvc.log";
constexpr mode_t kOwnerOnlyFolder = 0700;
constexpr mode_t kOwnerOnlyFile = 0600;
constexpr mode_t kOpenToOthers = 077;

std::string reason(const std::string& what) { return what + ": " + std::strerror(errno); }

bool set_and_not_empty(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && value[0] != '\0';
}

// The user's state folder; without one (no XDG_STATE_HOME, no HOME) a folder
// of the user's own in the temporary folder, which every user shares.
std::filesystem::path log_folder() {
    if (set_and_not_empty("XDG_STATE_HOME") || set_and_not_empty("HOME")) return platform::fs::user_state_dir();
    return platform::fs::temp_dir() / ("axiotune-" + std::to_string(::geteuid()));
}

// Why the folder as it stands cannot hold the log; empty when it can.
std::string unfit_folder(const std::filesystem::path& folder, const struct stat& st) {
    if (S_ISLNK(st.st_mode)) return folder.string() + " is a link, which is not followed";
    if (!S_ISDIR(st.st_mode)) return folder.string() + " is not a folder";
    if (st.st_uid != ::geteuid()) return folder.string() + " is not this user's folder: another user may have made it";
    return {};
}

// The log's folder, made for this user alone when missing; -1 with why when
// it is a link or another user's, who could plant a link at the log's path
// in it. A folder of this user's that others may enter is closed to them.
int open_log_folder(const std::filesystem::path& folder, std::string& why) {
    std::error_code ignored;
    std::filesystem::create_directories(folder.parent_path(), ignored);
    if (::mkdir(folder.c_str(), kOwnerOnlyFolder) != 0 && errno != EEXIST) {
        why = reason("cannot make " + folder.string());
        return -1;
    }
    // Said for what it is before it is opened: another user's folder closed
    // to this one could not even be opened.
    struct stat st {};
    if (::lstat(folder.c_str(), &st) != 0) {
        why = reason("cannot look at " + folder.string());
        return -1;
    }
    if (why = unfit_folder(folder, st); !why.empty()) return -1;
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        why = reason("cannot open " + folder.string());
        return -1;
    }
    // What was opened is looked at again: the name may have been swapped.
    if (::fstat(fd, &st) != 0 || !(why = unfit_folder(folder, st)).empty()) {
        ::close(fd);
        if (why.empty()) why = reason("cannot look at " + folder.string());
        return -1;
    }
    if ((st.st_mode & kOpenToOthers) != 0 && ::fchmod(fd, kOwnerOnlyFolder) != 0) {
        ::close(fd);
        why = reason("cannot close " + folder.string() + " to other users");
        return -1;
    }
    return fd;
}

// The log, opened for appending; -1 with why when it is a link, not a plain
// file of this user's alone, or cannot be opened.
int open_log(const std::filesystem::path& folder, std::string& why) {
    const int dir = open_log_folder(folder, why);
    if (dir < 0) return -1;
    const std::string path = (folder / kLogName).string();
    // Non-blocking for the open only: a pipe put at the name must not hold
    // the service (it would wait for a reader for good, deaf to its stop).
    const int fd = ::openat(
        dir, kLogName, O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, kOwnerOnlyFile);
    ::close(dir);
    if (fd < 0) {
        // ENXIO: a pipe that no one reads.
        why = errno == ENXIO ? path + " is not a plain file of this user's alone"
                             : reason("cannot open " + path + " (a link is not followed)");
        return -1;
    }
    // A second name of another file (a hard link) would be written through.
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() || st.st_nlink != 1) {
        ::close(fd);
        why = path + " is not a plain file of this user's alone";
        return -1;
    }
    ::fcntl(fd, F_SETFL, O_APPEND);
    return fd;
}

}  // namespace

void log_line(const std::string& text, bool to_stderr) {
    if (to_stderr) std::fprintf(stderr, "gstatesvc: %s\n", text.c_str());
    std::string why;
    const int log = open_log(log_folder(), why);
    if (log < 0) {
        // Said once for each reason: the service goes on without its log.
        static std::mutex lock;
        static std::string said;
        const std::lock_guard<std::mutex> guard(lock);
        if (why != said) std::fprintf(stderr, "gstatesvc: writes no log: %s\n", why.c_str());
        said = why;
        return;
    }
    const std::time_t now = std::time(nullptr);
    char stamp[32] = "";
    std::tm local{};
    if (::localtime_r(&now, &local) != nullptr) std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
    const std::string line = std::string(stamp) + " gstatesvc: " + text + "\n";
    // One write with O_APPEND: lines of other threads never mix into it.
    [[maybe_unused]] const ssize_t written = ::write(log, line.data(), line.size());
    ::close(log);
}

}  // namespace gstatesvc
