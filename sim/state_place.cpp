// sim/state_place.cpp
#include "sim/state_place.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/paths.h"

namespace sim {

namespace {

// Two machine files of one name in different folders (two installed copies)
// must not share a state: the name carries a hash of the file's full path.
std::string path_tag(const std::filesystem::path& file) {
    // FNV-1a in 32 bits: each byte is XORed in before the multiplication, and the unsigned product
    // wraps modulo 2^32 by the language's rules. An empty path would leave the offset, tag
    // 811c9dc5. Changing any of this renames the files of every installed copy, which would then
    // start without its saved state.
    constexpr std::uint32_t kFnvOffset = 2166136261u;
    constexpr std::uint32_t kFnvPrime = 16777619u;
    std::uint32_t hash = kFnvOffset;
    for (const unsigned char c : file.string()) {
        hash ^= c;
        hash *= kFnvPrime;
    }
    // Eight hex digits and the terminating null; the zero padding keeps the tag at eight
    // characters for small hashes too.
    char text[9];
    std::snprintf(text, sizeof text, "%08x", static_cast<unsigned>(hash));
    return text;
}

bool set_and_not_empty(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && value[0] != '\0';
}

std::string system_error_text(int number) { return std::strerror(number); }

}  // namespace

StatePlace state_place(const std::filesystem::path& machine_file, bool writable, const std::filesystem::path& folder) {
    // The path is made absolute first, so that one file named from two working directories gets
    // one tag. If that fails, the path is used as given rather than throwing.
    std::error_code error;
    std::filesystem::path file = std::filesystem::absolute(machine_file, error);
    if (error) file = machine_file;
    // Works on the text alone: /m/./a.ini and /m/x/../a.ini both become /m/a.ini, but links are
    // not resolved, so a file reached through a link has a place of its own.
    file = file.lexically_normal();
    if (writable) return {file.string() + ".state", file.string() + ".log", {}};
    const std::string stem = file.filename().string() + "-" + path_tag(file);
    return {folder / (stem + ".state"), folder / (stem + ".log"), folder};
}

bool folder_writable(const std::filesystem::path& folder) {
    // The parent path of a bare file name is empty, and access() fails on an empty name; the dot
    // stands for the working directory.
    const std::string name = folder.empty() ? std::string(".") : folder.string();
    // Making a file in a folder takes both write and search permission. A folder that does not
    // exist gives false.
    return ::access(name.c_str(), W_OK | X_OK) == 0;
}

StatePlace state_place(const std::filesystem::path& machine_file) {
    std::error_code error;
    const std::filesystem::path file = std::filesystem::absolute(machine_file, error);
    return state_place(machine_file, folder_writable((error ? machine_file : file).parent_path()), state_folder());
}

std::filesystem::path state_folder() {
    if (set_and_not_empty("XDG_STATE_HOME") || set_and_not_empty("HOME"))
        return platform::fs::user_state_dir() / "ncsim";
    // The temporary folder is every user's: a name of the user's own there,
    // which make_state_folder keeps the user's alone.
    return platform::fs::temp_dir() / ("axiotune-ncsim-" + std::to_string(::getuid()));
}

bool make_state_folder(const std::filesystem::path& folder, std::string& error) {
    constexpr mode_t kOwnerOnly = 0700;
    // The parents get default permissions, while the last level is made by mkdir with its mode, so
    // it is never open to others, not even briefly. EEXIST passes here because the checks below
    // decide whether what is there will do.
    std::error_code made;
    if (folder.has_parent_path()) std::filesystem::create_directories(folder.parent_path(), made);
    if (made || (::mkdir(folder.c_str(), kOwnerOnly) != 0 && errno != EEXIST)) {
        error = "cannot make the state folder " + folder.string() + ": " +
                (made ? made.message() : system_error_text(errno));
        return false;
    }
    // Looked at as it stands, whoever made it, and never through a link.
    struct stat st {};
    if (::lstat(folder.c_str(), &st) != 0) {
        error = "cannot check the state folder " + folder.string() + ": " + system_error_text(errno);
        return false;
    }
    if (S_ISLNK(st.st_mode) || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) {
        error = "the state folder " + folder.string() +
                (S_ISLNK(st.st_mode)    ? " is a link, which ncsim does not follow"
                 : !S_ISDIR(st.st_mode) ? " is not a folder"
                                        : " is another user's: another user may have made it") +
                "; ncsim keeps its state only in a folder of its user's own";
        return false;
    }
    // The mode is changed through a descriptor, so fchmod acts on the folder opened here and not
    // on whatever the name leads to by then. The open fails if the name has become a link or a
    // non-folder since lstat.
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    // Only group and other bits matter: 0755 & 077 is 055, so the folder is set to 0700; 0700 &
    // 077 is 0 and the mode is left alone.
    const bool closed = fd >= 0 && ((st.st_mode & 077) == 0 || ::fchmod(fd, kOwnerOnly) == 0);
    if (!closed)
        error = "cannot make the state folder " + folder.string() + " the user's alone: " + system_error_text(errno);
    // Closed only after the message is built, since close() may change errno.
    if (fd >= 0) ::close(fd);
    return closed;
}

bool own_file_or_none(const std::filesystem::path& file, std::string& error) {
    struct stat st {};
    if (::lstat(file.c_str(), &st) != 0) {
        // Only a missing name counts as nothing there; other failures, such as a folder that may
        // not be searched, are refused.
        if (errno == ENOENT) return true;
        error = "cannot check " + file.string() + ": " + system_error_text(errno);
        return false;
    }
    if (S_ISREG(st.st_mode) && st.st_uid == ::getuid()) return true;
    error = file.string() + (S_ISLNK(st.st_mode)
                                 ? " is a link, which ncsim does not follow: another user may have put it there"
                             : !S_ISREG(st.st_mode) ? " is not a plain file"
                                                    : " is another user's file: another user may have made it");
    return false;
}

int open_log(const std::filesystem::path& file, std::string& error) {
    constexpr mode_t kOwnerOnly = 0600;
    // Non-blocking for the open only: a pipe put at the name must not hold the start.
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC,
                          kOwnerOnly);
    if (fd < 0) {
        error = "cannot open the log " + file.string() + ": " +
                (errno == ELOOP ? std::string("it is a link, which ncsim does not follow") : system_error_text(errno));
        return -1;
    }
    struct stat st {};
    // Asked of the open descriptor, so the answer holds for the very file that will be written,
    // even if the name is changed meanwhile.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::getuid() || st.st_nlink != 1) {
        error = "the log " + file.string() +
                (!S_ISREG(st.st_mode)      ? " is not a plain file"
                 : st.st_uid != ::getuid() ? " is another user's file: another user may have made it"
                                           : " has another name too (a hard link), so ncsim does not write to it");
        ::close(fd);
        return -1;
    }
    ::fcntl(fd, F_SETFL, O_APPEND);
    // The caller owns the descriptor and has to close it.
    return fd;
}

}  // namespace sim
