// platform/files.cpp
#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <random>

namespace platform::fs {
namespace {

// Must be called straight after the call that failed, since a later close() or unlink() may change
// errno. The generic category lets callers compare the result with std::errc values.
std::error_code last_error() { return {errno, std::generic_category()}; }

// A private temporary's name is its prefix and this many of these letters.
constexpr char kTempLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
// create_private_temp() builds names with this length and remove_stale_temporaries() recognises
// them by it, so both must go on using the same constant.
constexpr std::size_t kTempSuffixLength = 6;

// Closes a descriptor when it goes out of scope.
class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    // Two owners of one descriptor would close it twice, and the second close could hit an
    // unrelated file that had been given the same number in between.
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() { reset(); }
    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    int release() { int fd = fd_; fd_ = -1; return fd; }
    // Closes what is held before taking the new descriptor. Without an argument it leaves -1, so
    // the destructor does not close again.
    void reset(int fd = -1) {
        if (fd_ >= 0) {
            ::close(fd_);
        }
        fd_ = fd;
    }

private:
    int fd_;
};

// write() may take only part of the data, so the loop advances by what was written; a signal that
// interrupts it is no failure. On false, errno still holds the reason for the caller's
// last_error().
bool write_all(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// Copies from the current position of in until read() returns 0, the end of the file. On false,
// part of the data may already be in out, so the callers remove the file they were filling.
bool copy_contents(int in, int out) {
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n == 0) {
            return true;
        }
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        if (!write_all(out, buffer, static_cast<std::size_t>(n))) {
            return false;
        }
    }
}

// The mode a newly created file gets: 0666 less the process's umask, read
// without changing it (umask() would race with other threads).
mode_t new_file_mode() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("Umask:", 0) == 0) {
            // The number after the six characters of "Umask:" is octal, and strtoul() skips the
            // blank before it. A mask of 0022 gives 0666 & ~0022 = 0644.
            const unsigned long mask = std::strtoul(line.c_str() + 6, nullptr, 8);
            return static_cast<mode_t>(0666 & ~mask);
        }
    }
    // Reached when the status file cannot be read or has no such line; this is the mode that a
    // mask of 022 would give.
    return 0644;
}

// A rename is an entry in the folder, so the folder itself has to be flushed for the new name to
// survive a power loss. Failures are ignored: by then the file is already in place under its name.
void sync_directory(const std::filesystem::path& dir) {
    Fd fd(::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.valid()) {
        ::fsync(fd.get());
    }
}

// A bare name such as "a.txt" has an empty parent, and an empty path cannot be opened; "." stands
// for the current folder instead.
std::filesystem::path folder_of(const std::filesystem::path& path) {
    const auto parent = path.parent_path();
    return parent.empty() ? std::filesystem::path(".") : parent;
}

// Entries of an open folder but "." and "..", sorted; the descriptor stays open.
bool read_entries(int dir_fd, std::vector<DirEntry>& entries, std::error_code& error) {
    // closedir() closes the descriptor its stream was made from, so the stream gets a duplicate
    // and dir_fd stays usable. Both share one read position, which is why the stream is rewound
    // before reading.
    const int copy = ::dup(dir_fd);
    if (copy < 0) {
        error = last_error();
        return false;
    }
    DIR* dir = ::fdopendir(copy);
    if (dir == nullptr) {
        error = last_error();
        ::close(copy);
        return false;
    }
    ::rewinddir(dir);
    entries.clear();
    // readdir() returns null both at the end and on an error, and only errno tells them apart. It
    // must be zero before each call, so it is cleared again at the end of the loop body, where
    // fstatat() may have set it.
    errno = 0;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") {
            continue;
        }
        struct stat st {};
        EntryType type = EntryType::other;
        // The type is that of the entry itself, so a link to a folder is a symlink here and tree
        // walks do not enter it. An entry that cannot be examined stays in the list as other.
        if (::fstatat(dir_fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
            if (S_ISREG(st.st_mode)) {
                type = EntryType::file;
            } else if (S_ISDIR(st.st_mode)) {
                type = EntryType::directory;
            } else if (S_ISLNK(st.st_mode)) {
                type = EntryType::symlink;
            }
        }
        entries.push_back({name, type});
        errno = 0;
    }
    // Saved before closedir(), which may change errno.
    const int read_errno = errno;
    ::closedir(dir);
    if (read_errno != 0) {
        error = {read_errno, std::generic_category()};
        return false;
    }
    std::sort(entries.begin(), entries.end(),
              [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
    return true;
}

void note_failure(CopyTreeResult& result, std::error_code error) {
    ++result.failed;
    if (!result.first_error) {
        result.first_error = error;
    }
}

// Copies one folder level and calls itself for each subfolder. Names are resolved against the two
// open descriptors rather than full paths, so a folder renamed or replaced by a link during the
// walk cannot lead it elsewhere. A failure is noted in result and the walk goes on with the next
// entry.
void copy_entries(int src_dir, int dst_dir, CopyTreeResult& result) {
    std::vector<DirEntry> entries;
    std::error_code error;
    if (!read_entries(src_dir, entries, error)) {
        note_failure(result, error);
        return;
    }
    for (const auto& entry : entries) {
        const char* name = entry.name.c_str();
        struct stat st {};
        if (::fstatat(src_dir, name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
            note_failure(result, last_error());
            continue;
        }
        if (S_ISDIR(st.st_mode)) {
            // A folder that already exists is entered without being counted. If the existing name
            // is a file or a link instead, mkdirat() gives EEXIST as well, and the O_DIRECTORY |
            // O_NOFOLLOW open below then fails and is noted.
            if (::mkdirat(dst_dir, name, 0777) == 0) {
                ++result.copied;
            } else if (errno != EEXIST) {
                note_failure(result, last_error());
                continue;
            }
            Fd sub_src(::openat(src_dir, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            Fd sub_dst(::openat(dst_dir, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            if (!sub_src.valid() || !sub_dst.valid()) {
                note_failure(result, last_error());
                continue;
            }
            copy_entries(sub_src.get(), sub_dst.get(), result);
        } else if (S_ISREG(st.st_mode)) {
            Fd in(::openat(src_dir, name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
            if (!in.valid()) {
                note_failure(result, last_error());
                continue;
            }
            // O_EXCL makes the check for an existing file and its creation one step, so a file
            // that appears in the meantime is skipped rather than overwritten. Only the read,
            // write and execute bits are passed on, and open() takes the umask off them.
            Fd out(::openat(dst_dir, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                            st.st_mode & 0777));
            if (!out.valid()) {
                if (errno == EEXIST) {
                    ++result.skipped;
                } else {
                    note_failure(result, last_error());
                }
                continue;
            }
            if (!copy_contents(in.get(), out.get())) {
                // The error is kept before unlinkat() can change errno. The partial copy has to
                // go, or a later copy_tree() would find the name and skip it as already existing.
                const auto copy_error = last_error();
                ::unlinkat(dst_dir, name, 0);
                note_failure(result, copy_error);
                continue;
            }
            ++result.copied;
        } else {
            // Symbolic links, pipes and devices are not copied.
            ++result.skipped;
        }
    }
}

// Empties a folder depth first, as a folder can be removed only once it is empty. It goes on past
// failures to remove as much as it can, and first_error keeps the earliest one.
bool remove_entries(int dir_fd, std::error_code& first_error) {
    std::vector<DirEntry> entries;
    std::error_code error;
    if (!read_entries(dir_fd, entries, error)) {
        if (!first_error) first_error = error;
        return false;
    }
    bool ok = true;
    for (const auto& entry : entries) {
        const char* name = entry.name.c_str();
        if (entry.type == EntryType::directory) {
            Fd sub(::openat(dir_fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            if (sub.valid()) {
                // The call stands before "&& ok" so that it still runs after an earlier failure.
                ok = remove_entries(sub.get(), first_error) && ok;
            }
            // Tried even when the subfolder could not be opened, because an empty one can be
            // removed without being read. If entries were left inside, this fails too, but their
            // earlier error is the one kept.
            if (::unlinkat(dir_fd, name, AT_REMOVEDIR) != 0) {
                if (!first_error) first_error = last_error();
                ok = false;
            }
        } else if (::unlinkat(dir_fd, name, 0) != 0) {
            if (!first_error) first_error = last_error();
            ok = false;
        }
    }
    return ok;
}

}  // namespace

bool create_private_temp(const std::filesystem::path& dir, std::string_view prefix, TempFile& file,
                         std::error_code& error) {
    std::random_device random;
    // Both bounds are included. The array holds 62 letters and a terminating null, so its size is
    // 63 and the last index to pick is 61.
    std::uniform_int_distribution<int> pick(0, sizeof kTempLetters - 2);
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name(prefix);
        for (std::size_t i = 0; i < kTempSuffixLength; ++i) {
            name.push_back(kTempLetters[pick(random)]);
        }
        const auto path = dir / name;
        const int fd =
            ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) {
            file.fd = fd;
            file.path = path;
            error.clear();
            return true;
        }
        // Only a name that is already taken is worth another try with new letters; any other
        // error, such as a missing folder, would come back each time.
        if (errno != EEXIST) {
            break;
        }
    }
    error = last_error();
    return false;
}

bool make_directories(const std::filesystem::path& dir, std::error_code& error) {
    error.clear();
    // Its bool result is false for a folder that already exists, so only the error code is looked
    // at.
    std::filesystem::create_directories(dir, error);
    if (error) {
        return false;
    }
    // Makes sure that the path really is a folder now. A link to a folder passes, since
    // is_directory() follows links.
    if (!std::filesystem::is_directory(dir, error)) {
        if (!error) error = std::make_error_code(std::errc::not_a_directory);
        return false;
    }
    return true;
}

namespace {

// The temporary a save of `path` writes into: ".<name>.XXXXXX" beside it.
std::string save_temp_prefix(const std::filesystem::path& path) { return "." + path.filename().string() + "."; }

// The file a save of `path` replaces. A symbolic link is written through: the
// file it points to gets the new version and the link stays a link (a chain is
// followed; a relative link counts from the link's own folder). A loop is
// errc::too_many_symbolic_link_levels.
bool save_target(const std::filesystem::path& path, std::filesystem::path& target, std::error_code& error) {
    constexpr int kMaxLinks = 40;  // the kernel's own limit for one path
    target = path;
    for (int hop = 0; hop < kMaxLinks; ++hop) {
        struct stat st {};
        // A name that is no link, or does not exist, ends the chain. A link to a missing file
        // therefore yields that missing name, and the save creates it there.
        if (::lstat(target.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return true;
        const auto to = std::filesystem::read_symlink(target, error);
        if (error) return false;
        // With target "/home/u/link" and a link text of "data/f", the next name is
        // "/home/u/data/f".
        target = to.is_absolute() ? to : target.parent_path() / to;
    }
    error = std::make_error_code(std::errc::too_many_symbolic_link_levels);
    return false;
}

// A save killed midway leaves its temporary behind, as large as the file.
// Every save holds an exclusive lock on its temporary until the rename, so a
// temporary of the same target that can be locked has no writer left: it goes.
// Only plain files of this user that are named as a save names them are looked at.
void remove_stale_temporaries(const std::filesystem::path& path) {
    const std::string prefix = save_temp_prefix(path);
    const auto folder = folder_of(path);
    std::error_code error;
    for (const auto& entry : list_directory(folder, error)) {
        const std::string& name = entry.name;
        // Length and letters must both fit, so that other hidden files with the same beginning are
        // left alone. For "a.txt" the prefix ".a.txt." has 7 characters and a temporary 13:
        // ".a.txt.Qx3f9Z" is considered, ".a.txt.old" is not.
        if (entry.type != EntryType::file || name.size() != prefix.size() + kTempSuffixLength ||
            !name.starts_with(prefix) ||
            name.find_first_not_of(kTempLetters, prefix.size()) != std::string::npos) {
            continue;
        }
        const auto candidate = folder / name;
        // O_NONBLOCK keeps the open from waiting for a writer if the name has become a pipe since
        // the listing.
        Fd fd(::open(candidate.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        struct stat held {}, named {};
        // The lock is asked for without waiting: if a running save holds it, the file is in use
        // and is passed over. Once gained, it is held until fd goes out of scope, after the
        // unlink.
        if (!fd.valid() || ::fstat(fd.get(), &held) != 0 || !S_ISREG(held.st_mode) || held.st_uid != ::geteuid() ||
            ::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
            continue;
        }
        // Still the file that was locked, not a new save's temporary under the same name.
        if (::lstat(candidate.c_str(), &named) == 0 && named.st_ino == held.st_ino && named.st_dev == held.st_dev) {
            ::unlink(candidate.c_str());
        }
    }
}

// A temporary for a save, locked as the save's own (see remove_stale_temporaries).
bool create_save_temp(const std::filesystem::path& target, TempFile& temp, std::error_code& error) {
    constexpr int kAttempts = 10;
    // Between creating the file and locking it, another save's cleanup can lock and remove it.
    // Either flock() then fails, or it succeeds on a file whose name is gone or belongs to another
    // inode. Both cases start again with a new name, and only a locked file still under its own
    // name is returned.
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        if (!create_private_temp(folder_of(target), save_temp_prefix(target), temp, error)) return false;
        struct stat held {}, named {};
        if (::flock(temp.fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(temp.fd, &held) == 0 &&
            ::lstat(temp.path.c_str(), &named) == 0 && named.st_ino == held.st_ino) {
            return true;
        }
        // Another save took it for a stale one in the moment before the lock.
        ::close(temp.fd);
    }
    error = std::make_error_code(std::errc::resource_unavailable_try_again);
    return false;
}

// Writes a new version of `path` through fill into a private temporary of the
// same folder and renames it over the old one; on failure the old file stays.
// The name itself is replaced: a link there is replaced, never followed.
template <typename Fill>
bool replace_name(const std::filesystem::path& target, mode_t mode, std::error_code& error, Fill fill) {
    // Runs before the new temporary is made, so what killed saves left behind frees its space
    // first.
    remove_stale_temporaries(target);
    TempFile temp;
    if (!create_save_temp(target, temp, error)) {
        return false;
    }
    Fd out(temp.fd);  // open, and so locked, until the rename is done
    // All of this has to come before the rename. fsync() puts data and mode on disk, so that after
    // a crash the name cannot lead to a half-written file. fchmod() sets the mode exactly, without
    // regard to the umask.
    if (!fill(out.get()) || ::fchmod(out.get(), mode) != 0 || ::fsync(out.get()) != 0) {
        error = last_error();
        ::unlink(temp.path.c_str());
        return false;
    }
    // The temporary is in the target's own folder and so normally on the same file system, where a
    // rename swaps the name in one step: other processes see either the old file or the new one.
    if (::rename(temp.path.c_str(), target.c_str()) != 0) {
        error = last_error();
        ::unlink(temp.path.c_str());
        return false;
    }
    // Closing the descriptor also gives up the lock, which is no longer needed now that the file
    // has its final name.
    out.reset();
    sync_directory(folder_of(target));
    error.clear();
    return true;
}

// Follows links first and hands replace_name() the file at the end of the chain, so the temporary,
// its lock and the search for stale ones all belong to the folder of the real file, not the
// link's.
template <typename Fill>
bool replace_file(const std::filesystem::path& path, mode_t mode, std::error_code& error, Fill fill) {
    std::filesystem::path target;
    if (!save_target(path, target, error)) {
        return false;
    }
    return replace_name(target, mode, error, fill);
}

}  // namespace

bool copy_regular_file(const std::filesystem::path& from, const std::filesystem::path& to,
               bool fail_if_exists, std::error_code& error) {
    Fd in(::open(from.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat st {};
    if (!in.valid() || ::fstat(in.get(), &st) != 0) {
        error = last_error();
        return false;
    }
    // The source is opened through links, so a link to a regular file is copied as that file;
    // folders, pipes and devices are refused.
    if (!S_ISREG(st.st_mode)) {
        error = std::make_error_code(std::errc::invalid_argument);
        return false;
    }
    const mode_t mode = st.st_mode & 07777;
    // With no older version to protect, the data goes straight into the new file under its final
    // name. O_EXCL refuses a name that exists, even a dangling link, so the unlink after a failed
    // copy removes only what this call created.
    if (fail_if_exists) {
        Fd out(::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
        if (!out.valid()) {
            error = last_error();
            return false;
        }
        if (!copy_contents(in.get(), out.get()) || ::fsync(out.get()) != 0) {
            // Read before the descriptor is closed and the file removed, as both may change errno.
            error = last_error();
            out.reset();
            ::unlink(to.c_str());
            return false;
        }
        error.clear();
        return true;
    }
    // The source stays open throughout, so even copying a file onto itself reads the old version
    // to its end while the new one is built beside it.
    return replace_file(to, mode, error,
                        [&](int out) { return copy_contents(in.get(), out); });
}

CopyTreeResult copy_tree(const std::filesystem::path& from, const std::filesystem::path& to) {
    CopyTreeResult result;
    // O_NOFOLLOW applies the rule about links to the top folder as well: a source that is itself a
    // link is a failure.
    Fd src(::open(from.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!src.valid()) {
        note_failure(result, last_error());
        return result;
    }
    std::error_code error;
    if (!make_directories(to, error)) {
        note_failure(result, error);
        return result;
    }
    // make_directories() accepts a link to a folder as `to`; this open refuses it, so nothing is
    // copied through it.
    Fd dst(::open(to.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!dst.valid()) {
        note_failure(result, last_error());
        return result;
    }
    copy_entries(src.get(), dst.get(), result);
    return result;
}

bool remove_tree(const std::filesystem::path& path, std::error_code& error) {
    error.clear();
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
        error = last_error();
        return false;
    }
    // lstat() has looked at the name itself, so a link to a folder is unlinked here and the folder
    // behind it is not touched.
    if (!S_ISDIR(st.st_mode)) {
        if (::unlink(path.c_str()) != 0) {
            error = last_error();
            return false;
        }
        return true;
    }
    Fd dir(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!dir.valid()) {
        error = last_error();
        return false;
    }
    // The result is not needed, because each failure inside also sets error. The folder's own
    // removal is tried in any case, and its error is stored only when there is no earlier one.
    remove_entries(dir.get(), error);
    dir.reset();
    if (::rmdir(path.c_str()) != 0) {
        if (!error) error = last_error();
        return false;
    }
    // False even when the folder is gone, if an entry failed on the way, for example one that
    // another process removed first.
    return !error;
}

// An empty list can mean an empty folder or a failure, and a read that breaks off may leave a
// partial, unsorted list, so callers have to look at error. Unlike the tree walks, this follows
// `dir` when it is a link.
std::vector<DirEntry> list_directory(const std::filesystem::path& dir, std::error_code& error) {
    std::vector<DirEntry> entries;
    Fd fd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd.valid()) {
        error = last_error();
        return entries;
    }
    error.clear();
    read_entries(fd.get(), entries, error);
    return entries;
}

std::filesystem::path find_name_nocase(const std::filesystem::path& dir, std::string_view name) {
    // Joining an empty name would give the folder itself, which exists and would be returned as a
    // match.
    if (name.empty()) {
        return {};
    }
    struct stat st {};
    const auto exact = dir / std::string(name);
    // lstat() finds a link even when what it points to is missing, in line with the listing below,
    // which contains such links too.
    if (::lstat(exact.c_str(), &st) == 0) {
        return exact;
    }
    const auto same = [name](const std::string& other) {
        if (other.size() != name.size()) {
            return false;
        }
        for (std::size_t i = 0; i < name.size(); ++i) {
            // Folds only A to Z, whatever the locale: 'Q' is 81, and 81 - 65 + 97 = 113 is 'q'.
            // Bytes of multi-byte UTF-8 characters are 128 or more and must match exactly.
            auto fold = [](unsigned char c) {
                return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c - 'A' + 'a') : c;
            };
            if (fold(static_cast<unsigned char>(other[i])) !=
                fold(static_cast<unsigned char>(name[i]))) {
                return false;
            }
        }
        return true;
    };
    // The error is not passed on: a folder that cannot be opened gives an empty path, just like a
    // name that is not found. Of "Data" and "dATA", a search for "data" returns "Data", since 'D'
    // sorts before 'd'.
    std::error_code error;
    for (const auto& entry : list_directory(dir, error)) {
        if (same(entry.name)) {
            return dir / entry.name;
        }
    }
    return {};
}

bool is_read_only(const std::filesystem::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        return false;
    }
    // The mode is tested first because root may write to a file of mode 0444, and the access check
    // alone would call it writable. The access check then covers a file such as one of mode 0644
    // owned by another user; AT_EACCESS asks for the effective user, the one that a write would
    // use.
    return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 ||
           ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0;
}

bool write_file_atomic(const std::filesystem::path& path, std::string_view bytes,
                       std::error_code& error) {
    struct stat st {};
    // stat() follows links as replace_file() does, so the mode comes from the very file that will
    // be replaced.
    const mode_t mode = ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : new_file_mode();
    return replace_file(path, mode, error, [&](int out) {
        return write_all(out, bytes.data(), bytes.size());
    });
}

bool write_private_file_atomic(const std::filesystem::path& path, std::string_view bytes, std::error_code& error) {
    constexpr mode_t kOwnerOnly = 0600;
    // Goes to replace_name() directly, without resolving links. The temporary is created with mode
    // 0600 too, so the contents are not open to other users even while they are being written.
    return replace_name(path, kOwnerOnly, error, [&](int out) { return write_all(out, bytes.data(), bytes.size()); });
}

bool rename_no_replace(const std::filesystem::path& from, const std::filesystem::path& to,
                       std::error_code& error) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        error.clear();
        return true;
    }
    // Only these three say that the call or its flag is not supported here. Any other error,
    // EEXIST above all, is the real answer and must not lead to the fallback.
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) {
        error = last_error();
        return false;
    }
    // The file system cannot rename without replacing: a hard link fails when
    // the name exists, which gives the same guarantee.
    if (::link(from.c_str(), to.c_str()) != 0) {
        error = last_error();
        return false;
    }
    // For a moment the file has both names. If the old one cannot be removed, the new one is taken
    // away again, so a failure leaves the file under `from` as before.
    if (::unlink(from.c_str()) != 0) {
        error = last_error();
        ::unlink(to.c_str());
        return false;
    }
    error.clear();
    return true;
}

bool read_file(const std::filesystem::path& path, std::string& bytes, std::error_code& error) {
    Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat st {};
    if (!fd.valid() || ::fstat(fd.get(), &st) != 0) {
        error = last_error();
        return false;
    }
    // A folder can be opened for reading and would fail only at the first read(); testing here
    // reports it before bytes is cleared.
    if (S_ISDIR(st.st_mode)) {
        error = std::make_error_code(std::errc::is_a_directory);
        return false;
    }
    bytes.clear();
    // Reads until read() returns 0 instead of relying on st_size, which can be out of date for a
    // file that is growing and is 0 for many files under /proc. If a read fails midway, bytes
    // holds what came before it.
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n == 0) {
            break;
        }
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            error = last_error();
            return false;
        }
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
    error.clear();
    return true;
}

}  // namespace platform::fs
