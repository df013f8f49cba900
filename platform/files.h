// platform/files.h
#pragma once
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/export.h"

// File and folder operations with the guarantees the system relies on: a
// user's file is never left half written, copies never overwrite what they
// were not asked to, and tree walks never follow symbolic links.
// Every function reports failure through its result and the error code; none
// throws.
namespace platform::fs {

// An open private temporary file: created with O_EXCL | O_NOFOLLOW, mode 0600.
// The descriptor is the caller's to close; the file is the caller's to remove.
struct TempFile {
    int fd = -1;
    std::filesystem::path path;
};

// Creates "<dir>/<prefix>XXXXXX" with a fresh random suffix.
PLATFORM_API bool create_private_temp(const std::filesystem::path& dir, std::string_view prefix,
                                      TempFile& file, std::error_code& error);

// Creates the folder and every missing parent; an existing folder is success.
PLATFORM_API bool make_directories(const std::filesystem::path& dir, std::error_code& error);

// Copies one regular file. With fail_if_exists an existing target is an error
// (errc::file_exists) and is left as it was; otherwise the target is replaced
// atomically. The target gets the source's permission bits.
PLATFORM_API bool copy_regular_file(const std::filesystem::path& from, const std::filesystem::path& to,
                            bool fail_if_exists, std::error_code& error);

struct CopyTreeResult {
    std::size_t copied = 0;   // files and folders created
    std::size_t skipped = 0;  // entries that already existed, and symbolic links
    std::size_t failed = 0;   // entries that could not be copied
    std::error_code first_error;
    bool ok() const { return failed == 0; }
};

// Copies a folder tree into `to` (created when missing). Nothing that exists
// is overwritten: an existing file is skipped and an existing folder is
// entered. The copy goes on past failures. Symbolic links are neither
// followed nor copied, on either side.
PLATFORM_API CopyTreeResult copy_tree(const std::filesystem::path& from,
                                      const std::filesystem::path& to);

// Removes a folder tree, or a single file. A symbolic link is removed itself,
// never what it points to. A missing path is an error (errc::no_such_file_or_directory).
PLATFORM_API bool remove_tree(const std::filesystem::path& path, std::error_code& error);

enum class EntryType { file, directory, symlink, other };

struct DirEntry {
    std::string name;  // UTF-8, no folder part
    EntryType type = EntryType::other;
};

// The entries of a folder but "." and "..", sorted by name (byte order), so
// that every listing the system walks has one fixed order.
PLATFORM_API std::vector<DirEntry> list_directory(const std::filesystem::path& dir,
                                                  std::error_code& error);

// The entry of `dir` named `name` without regard to ASCII letter case: the exact
// name when it exists, else the first match in sorted order. Empty when none.
PLATFORM_API std::filesystem::path find_name_nocase(const std::filesystem::path& dir,
                                                    std::string_view name);

// True when an existing file may not be written: no write bit at all (read-only
// for every user, mode 0444) or none for the calling user. A replace by rename
// would pass by that, as the folder allows it; callers that keep such files
// ask first. False for a file that does not exist.
PLATFORM_API bool is_read_only(const std::filesystem::path& path);

// Writes the whole file: a private temporary in the same folder, fsync, then a
// rename over the target. The target keeps its permission bits (a new file
// gets 0666 less the umask). On failure the old file is untouched.
PLATFORM_API bool write_file_atomic(const std::filesystem::path& path, std::string_view bytes,
                                    std::error_code& error);

// As write_file_atomic, for a file of the user's alone: always mode 0600, and
// the name itself is replaced, so that a symbolic link there (one another
// user put in a shared folder) is never written through.
PLATFORM_API bool write_private_file_atomic(const std::filesystem::path& path, std::string_view bytes,
                                            std::error_code& error);

// Renames without replacing: errc::file_exists when `to` exists. Uses
// renameat2(RENAME_NOREPLACE), or link + unlink where the file system does
// not support it.
PLATFORM_API bool rename_no_replace(const std::filesystem::path& from,
                                    const std::filesystem::path& to, std::error_code& error);

// Reads a whole regular file.
PLATFORM_API bool read_file(const std::filesystem::path& path, std::string& bytes,
                            std::error_code& error);

}  // namespace platform::fs
