// zpklink/directories.cpp
// Folder listings of the NC and of the PC, deletion, renaming, free space and
// the drive list.
#include "zpklink/directories.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "platform/files.h"
#include "platform/paths.h"
#include "zpklink/exchange.h"
#include "zpklink/file_copy.h"
#include "zpklink/machine_lock.h"
#include "zpklink/machine_table.h"
#include "zpklink/nc_replies.h"
#include "zpklink/paths.h"
#include "zpklink/result_codes.h"

namespace zpklink {
namespace {

// Opening a listing fetches all of it at once: the entries of a PC folder or of the NC's replies
// go as text lines into a private temporary file, and the machine number comes back as the handle.
// The read calls take lines from that file without asking the NC, and closing removes it. Opening,
// deletion and free space share their first steps: LockPath finds and locks the machine, 0 being
// the PC itself, and PathRequest sends the command when it is an NC. A rename is a copy followed
// by a deletion.
constexpr std::uint16_t kCmdOpenFolder = 257;
constexpr std::uint16_t kCmdDelete = 260;
constexpr std::uint16_t kCmdReadListing = 263;
constexpr std::uint16_t kCmdFreeSpace = 264;
constexpr std::uint16_t kLengthPath = 288;
// Both lengths end with the 256-byte field: 32 + 256 = 288 for a path, 40 + 256 = 296 for the
// listing's pattern.
constexpr std::uint16_t kLengthReadListing = 296;
constexpr std::size_t kPathField = 256;
constexpr std::int32_t kListingLast = 1;
constexpr std::int32_t kListingRefused = 2;
constexpr std::size_t kLocalLineBuffer = 256;
constexpr std::size_t kAllLineBuffer = 256;
// The size and time bits are those of replies::ListingLines, so one option value serves PC and NC
// folders alike.
constexpr int kOptionSize = replies::kListSize;
constexpr int kOptionTime = replies::kListTime;
constexpr int kOptionFolders = 0x10000;
constexpr int kMachines = 256;
constexpr std::size_t kMaxPath = 256;

// One open listing: its private temporary file, read from the start.
struct Listing {
    std::FILE* file = nullptr;
    std::filesystem::path path;
    int option = 0;
};

// Listings of calls without a channel (by machine number) and with one.
Listing g_own[kMachines];
Listing g_channel[kMachines];
std::mutex g_listings;   // kezReadDirectoryAll takes no machine lock

Listing& ListingOf(bool with_channel, int machine) { return with_channel ? g_channel[machine] : g_own[machine]; }

// Takes an empty slot as well. Resetting the slot matters: a second call would otherwise close the
// same stream twice, and OpenDirectory would still find the machine's listing open.
void Discard(Listing& listing) {
    if (listing.file != nullptr) std::fclose(listing.file);
    if (!listing.path.empty()) ::unlink(listing.path.c_str());
    listing = Listing{};
}

std::string LocalTime(const std::filesystem::path& file) {
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0) return "00/00/00 00:00:00";
    std::tm t{};
    localtime_r(&info.st_mtime, &t);
    char text[96];
    std::snprintf(text, sizeof text, "%02d/%02d/%02d %02d:%02d:%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
                  t.tm_hour, t.tm_min, t.tm_sec);
    return text;
}

// Lines of a local folder: the name and a tab, then the size and the time
// (each with a tab) as the option asks. Hidden entries (a leading '.') are left out.
int WriteLocalListing(const std::string& folder, int option, int fd) {
    const std::filesystem::path dir = path::LocalFile(folder);
    std::error_code error;
    const auto entries = platform::fs::list_directory(dir, error);
    if (error) return code::kDirNoLocalFolder;
    for (const platform::fs::DirEntry& entry : entries) {
        if (entry.name.empty() || entry.name[0] == '.') continue;
        const bool folders = (option & kOptionFolders) != 0;
        if (entry.type != (folders ? platform::fs::EntryType::directory : platform::fs::EntryType::file)) continue;
        std::string line = platform::fs::to_system_path(entry.name) + '\t';
        if (option & kOptionSize) {
            // A file whose size cannot be read is listed with 0, and so is a folder, without
            // asking. For a file A.H of 120 bytes the line so far is A.H, tab, 120, tab.
            std::error_code size_error;
            const auto size = folders ? 0 : std::filesystem::file_size(dir / entry.name, size_error);
            line += std::to_string(size_error ? 0 : size) + '\t';
        }
        if (option & kOptionTime) line += LocalTime(dir / entry.name) + '\t';
        // One line that is too long ends the whole listing with an error: with its fields a line
        // may have at most 255 characters.
        if (line.size() >= kLocalLineBuffer) return code::kDirBadLine;
        if (!path::WriteAll(fd, line + "\r\n")) return code::kDirNotOpen;
    }
    return code::kOk;
}

// The lines of one listing reply into the listing's file.
int WriteNcEntries(const frame::Frame& reply, std::size_t reply_size, int option, int fd) {
    std::string lines;
    if (!replies::ListingLines(reply, reply_size, option, lines)) return code::kDirBadLine;
    return path::WriteAll(fd, lines) ? code::kOk : code::kDirNotOpen;
}

// The NC hands out the folder opened before on the same link in pieces, one per request, until a
// reply is marked kListingLast. The entries are written before that mark is looked at, because the
// last reply can carry some too. Negative statuses are returned as they are.
int WriteNcListing(Link& link, int option, int fd) {
    for (;;) {
        frame::Frame request = link.Request();
        request.Begin(kCmdReadListing, kLengthReadListing);
        request.PutI16(32, 0);
        request.PutI32(36, option);
        request.PutText(40, "*", kPathField);
        if (const int rc = link.Exchange(); rc != code::kOk) return rc;
        const frame::Frame reply = link.Reply();
        const std::int32_t status = reply.Status();
        if (status == kListingRefused) return code::kDirRefused;
        if (status < 0) return status;
        if (const int rc = WriteNcEntries(reply, link.ReplySize(), option, fd); rc != code::kOk) return rc;
        if (status == kListingLast) return code::kOk;
    }
}

// The machine a listing's path or handle names; -1 when it names none that
// the call may use.
int MachineOfFolder(ZpkChannel* channel, const char* folder) {
    return channel != nullptr ? path::MachineOfPath(folder) : path::MachineNumberOfPath(folder);
}

// With a channel any number from 0 to 255 passes; without one the machine must also be in the
// table. The range check protects the slot arrays, which are indexed with the handle.
bool IsHandle(ZpkChannel* channel, int handle) {
    if (handle < 0 || handle >= kMachines) return false;
    return channel != nullptr || MachineTable::Instance().FindByMachine(handle) >= 0;
}

// The next line of a listing without its "\r\n": its length, 0 at the end of
// the file, kDirTooSmall when it does not fit size - 2 characters.
int ReadLine(std::FILE* file, char* line, int size) {
    if (size < 2) return code::kDirTooSmall;
    const std::size_t room = static_cast<std::size_t>(size) - 2;
    std::size_t n = 0;
    for (;;) {
        const int c = std::fgetc(file);
        // The end of the file also ends a line, so a result of 0 means either the end or an empty
        // line; ReadDirectoryAll tells them apart with feof.
        if (c == EOF || c == '\n') break;
        if (c == '\r') continue;
        if (n == room) {
            line[n] = '\0';
            return code::kDirTooSmall;
        }
        line[n++] = static_cast<char>(c);
    }
    line[n] = '\0';
    return static_cast<int>(n);
}

// The path's machine, locked: the machine number, or the call's code for a bad path.
struct PathCall {
    int machine = -1;
    std::optional<MachineLock> lock;
};

// The lock is put into the caller's PathCall, so it stays held after this returns and until that
// object goes, which covers the whole operation. The machine number is checked first, since
// without one there is nothing to lock; a path on the PC must also name a drive that is present.
int LockPath(ZpkChannel* channel, const char* file, int bad_path, PathCall* call) {
    call->machine = MachineOfFolder(channel, file);
    if (call->machine < 0) return bad_path;
    call->lock.emplace(call->machine);
    if (call->lock->Result() != code::kOk) return call->lock->Result();
    if (call->machine == 0 && !path::LocalDrivePresent(file)) return bad_path;
    return code::kOk;
}

// One request naming a path at offset 32 to the path's NC: 0 with the reply
// in the link, or the failure (a negative NC status included).
int PathRequest(ZpkChannel* channel, int machine, std::uint16_t command, const char* file, int bad_path,
                int not_tcp, Link& link) {
    if (const int rc = link.Attach(channel, machine, not_tcp); rc != code::kOk) return rc;
    frame::Frame request = link.Request();
    request.Begin(command, kLengthPath);
    if (!request.PutText(32, path::NcText(file), kPathField)) return bad_path;
    if (const int rc = link.Exchange(); rc != code::kOk) return rc;
    const std::int32_t status = link.Reply().Status();
    return status < 0 ? status : code::kOk;
}

int TempListing(int* fd, std::filesystem::path* path) {
    char prefix[48];
    std::snprintf(prefix, sizeof prefix, "ReadDir_%08x_%08x_", static_cast<unsigned>(::getpid()),
                  static_cast<unsigned>(::syscall(SYS_gettid)));
    platform::fs::TempFile temp;
    std::error_code error;
    if (!platform::fs::create_private_temp(platform::fs::temp_dir(), prefix, temp, error)) return code::kDirNotOpen;
    *fd = temp.fd;
    *path = temp.path;
    return code::kOk;
}

// Fetches the whole listing before it returns the handle. The machine lock in call is held
// throughout, g_listings only around the two uses of the slot, so that reads of other machines'
// listings need not wait for a slow exchange.
int OpenDirectory(ZpkChannel* channel, const char* folder, int option) {
    if (folder == nullptr) return code::kDirNullFolder;
    PathCall call;
    if (const int rc = LockPath(channel, folder, code::kDirBadPath, &call); rc != code::kOk) return rc;
    const int machine = call.machine;
    {
        const std::lock_guard<std::mutex> guard(g_listings);
        if (ListingOf(channel != nullptr, machine).file != nullptr) return code::kDirAlreadyOpen;
    }
    Link link;
    if (machine == 0) {
        std::error_code error;
        if (!std::filesystem::is_directory(path::LocalFile(folder), error)) return code::kDirNoLocalFolder;
    } else if (const int rc = PathRequest(channel, machine, kCmdOpenFolder, folder, code::kDirBadPath,
                                          code::kDirBadPath, link);
               rc != code::kOk) {
        return rc;
    }

    Listing listing;
    int fd = -1;
    if (const int rc = TempListing(&fd, &listing.path); rc != code::kOk) return rc;
    int rc = machine == 0 ? WriteLocalListing(folder, option, fd) : WriteNcListing(link, option, fd);
    // Writing left the position at the end; without going back to 0 the first read would find no
    // lines. The stream takes over fd, which from then on is closed by fclose.
    if (rc == code::kOk && ::lseek(fd, 0, SEEK_SET) == 0) listing.file = ::fdopen(fd, "rb");
    // Reached with rc set when the entries could not be written, and with kOk when the rewind or
    // fdopen failed, which is reported as kDirNotOpen. No stream owns fd in either case, so it is
    // closed here.
    if (listing.file == nullptr) {
        ::close(fd);
        ::unlink(listing.path.c_str());
        return rc != code::kOk ? rc : code::kDirNotOpen;
    }
    listing.option = option;
    const std::lock_guard<std::mutex> guard(g_listings);
    ListingOf(channel != nullptr, machine) = listing;
    return machine;
}

int ReadDirectory(ZpkChannel* channel, int handle, char* line, int size) {
    if (line == nullptr) return code::kDirBadLine;
    if (!IsHandle(channel, handle)) return code::kDirBadPath;
    const MachineLock lock(handle);
    if (lock.Result() != code::kOk) return lock.Result();
    // Taken after the machine lock, as in OpenDirectory and CloseDirectory. Keep this order:
    // taking them the other way round in one place could make two threads wait for each other.
    const std::lock_guard<std::mutex> guard(g_listings);
    Listing& listing = ListingOf(channel != nullptr, handle);
    if (listing.file == nullptr) return code::kDirNotOpen;
    return ReadLine(listing.file, line, size);
}

int CloseDirectory(ZpkChannel* channel, int handle) {
    if (!IsHandle(channel, handle)) return code::kDirBadPath;
    const MachineLock lock(handle);
    if (lock.Result() != code::kOk) return lock.Result();
    const std::lock_guard<std::mutex> guard(g_listings);
    Listing& listing = ListingOf(channel != nullptr, handle);
    if (listing.file == nullptr) return code::kDirNotOpen;
    Discard(listing);
    return code::kOk;
}

// The filter is compared with what follows the first dot of the name, and only with its start: H
// accepts PART.H and PART.HX, not PART.I, and for A.B.C the text compared is B.C. Names without a
// dot pass only with *.
bool MatchesFilter(std::string_view line, std::string_view filter) {
    if (filter == "*") return true;
    const std::string_view name = line.substr(0, line.find('\t'));
    const std::size_t dot = name.find('.');
    return dot != std::string_view::npos && name.substr(dot + 1).starts_with(filter);
}

// Reading goes on from where the listing stands, so lines already taken by zpkReadDirectory are
// missing, and a second call after a complete one returns 0. The listing stays open.
int ReadDirectoryAll(int machine, char* out, int size, const char* filter) {
    if (!IsHandle(nullptr, machine)) return code::kDirBadPath;
    if (out == nullptr || filter == nullptr) return code::kDirBadLine;
    if (size <= 0) return code::kDirTooSmall;
    const std::lock_guard<std::mutex> guard(g_listings);
    Listing& listing = g_own[machine];
    if (listing.file == nullptr) return code::kDirNotOpen;
    std::size_t total = 0;
    char line[kAllLineBuffer];
    out[0] = '\0';
    for (;;) {
        const int n = ReadLine(listing.file, line, sizeof line);
        if (n < 0) return n;
        if (n == 0 && std::feof(listing.file)) break;
        if (!MatchesFilter(line, filter)) continue;
        const std::size_t length = static_cast<std::size_t>(n) + 2;
        // The comparison with >= leaves a byte for the terminator: a first line of 5 characters
        // needs 7 with CR LF, so a size of 7 is refused and 8 is enough.
        if (total + length >= static_cast<std::size_t>(size)) return code::kDirTooSmall;
        std::memcpy(out + total, line, static_cast<std::size_t>(n));
        std::memcpy(out + total + n, "\r\n", 3);
        total += length;
    }
    return static_cast<int>(total);
}

int DeleteFile(ZpkChannel* channel, const char* file) {
    if (file == nullptr) return code::kDeleteNullPath;
    PathCall call;
    if (const int rc = LockPath(channel, file, code::kDeleteBadPath, &call); rc != code::kOk) return rc;
    if (call.machine == 0) {
        if (::unlink(path::LocalFile(file).c_str()) == 0) return code::kOk;
        return errno == ENOENT ? code::kDeleteNoFile : code::kDeleteFailed;
    }
    Link link;
    return PathRequest(channel, call.machine, kCmdDelete, file, code::kDeleteBadPath, code::kDeleteBadPath, link);
}

int DiskFree(ZpkChannel* channel, const char* drive) {
    if (drive == nullptr) return code::kDiskNullOrNotTcp;
    PathCall call;
    if (const int rc = LockPath(channel, drive, code::kDiskBadPath, &call); rc != code::kOk) return rc;
    if (call.machine == 0) {
        struct statvfs info {};
        if (::statvfs(path::LocalFile(drive).c_str(), &info) != 0) return code::kDiskLocalFailed;
        const unsigned long long free = static_cast<unsigned long long>(info.f_bavail) * info.f_frsize;
        // The result is an int and negative values are error codes, so the free space is capped:
        // 1000000 blocks of 4096 bytes, 4096000000 in all, return 2147483647.
        return static_cast<int>(std::min<unsigned long long>(free, INT_MAX));
    }
    Link link;
    if (const int rc = PathRequest(channel, call.machine, kCmdFreeSpace, drive, code::kDiskBadPath,
                                   code::kDiskNullOrNotTcp, link);
        rc != code::kOk) {
        return rc;
    }
    // A negative number from the NC would look like an error code to the caller, so it becomes 0.
    return std::max(0, link.Reply().I32(32));
}

// Copy and delete codes as the rename reports them.
int RenameCode(int rc) {
    struct Map {
        unsigned from, to;
    };
    // Moves the codes of the steps into the rename's own: 0x80030442 becomes 0x80030342. Several
    // fall together, such as 0x80030446, 0x80030494 and 0x80030495 on 0x80030303. A code that is
    // not in the table, kOk included, is returned unchanged.
    static constexpr Map kMap[] = {
        {0x80030401, 0x80030301}, {0x80030402, 0x80030302}, {0x80030442, 0x80030342}, {0x80030443, 0x80030343},
        {0x80030446, 0x80030303}, {0x80030494, 0x80030303}, {0x80030495, 0x80030303}, {0x80030447, 0x80030347},
        {0x80030448, 0x80030348}, {0x8003044a, 0x8003034a}, {0x80030491, 0x80030391}, {0x80030498, 0x80030398},
        {0x8003049b, 0x8003039b}, {0x800304a1, 0x800303a1}, {0x800304a2, 0x800303a2}, {0x800304a3, 0x80030304},
        {0x800304a4, 0x80030304}, {0x800304a5, 0x80030304}, {0x800304a6, 0x80030304}, {0x800304a7, 0x800303a7},
        {0x800304a8, 0x800303a8}};
    for (const Map& m : kMap) {
        if (static_cast<unsigned>(rc) == m.from) return code::Make(m.to);
    }
    return rc;
}

int RenameFile(ZpkChannel* channel, const char* file, const char* new_name) {
    if (file == nullptr || new_name == nullptr) return code::kRenameNull;
    const std::string_view from(file);
    if (from.size() >= kMaxPath) return code::kRenameTooLong;
    const int no_folder = from[0] == 'M' ? code::kRenameNoFolder : code::kRenameNoFolderLocal;
    if (!path::HasSeparator(from)) return from == "0" ? code::kRenameNoFolderLocal : code::kRenameNoFolder;
    // The same name is refused below as well: copying a file onto itself and then deleting it
    // would leave no file.
    const std::size_t name_at = path::NameStart(from);
    // The new name stays in the file's folder.
    if (from.substr(name_at) == new_name || !path::IsPlainName(new_name)) return no_folder;
    const std::string to = std::string(from.substr(0, name_at)) + new_name;
    // Checked again because the new name may be longer: a folder part of 200 characters and a name
    // of 56 make 256, which is refused.
    if (to.size() >= kMaxPath) return code::kRenameTooLong;
    const int copied = CopyFile(CopyRoad{channel, nullptr}, file, to.c_str(), 0);
    if (copied != code::kOk) return RenameCode(copied);
    const int deleted = DeleteFile(channel, file);
    // When the original cannot be removed, the copy is deleted again so that the file does not
    // stay under both names. The caller gets the code of the first deletion; that of the second is
    // dropped.
    if (deleted != code::kOk) DeleteFile(channel, to.c_str());
    return RenameCode(deleted);
}

}  // namespace

namespace directories {
void CloseAll() {
    const std::lock_guard<std::mutex> guard(g_listings);
    for (Listing& listing : g_own) Discard(listing);
}
}  // namespace directories

}  // namespace zpklink

using namespace zpklink;

extern "C" {

ZPKLINK_API int zpkOpenDirectory(ZpkChannel* channel, const char* folder, int option) {
    return OpenDirectory(channel, folder, option);
}
ZPKLINK_API int zpkReadDirectory(ZpkChannel* channel, int handle, char* line, int size) {
    return ReadDirectory(channel, handle, line, size);
}
ZPKLINK_API int zpkCloseDirectory(ZpkChannel* channel, int handle) { return CloseDirectory(channel, handle); }
// The first argument is ignored. machine is the handle of a listing opened without a channel; one
// opened with a channel is not found here.
ZPKLINK_API int kezReadDirectoryAll(int, int machine, char* out, int size, const char* filter) {
    return ReadDirectoryAll(machine, out, size, filter);
}
ZPKLINK_API int zpkDeleteFile(ZpkChannel* channel, const char* file) { return DeleteFile(channel, file); }
ZPKLINK_API int zpkRenameFile(ZpkChannel* channel, const char* file, const char* new_name) {
    return RenameFile(channel, file, new_name);
}
ZPKLINK_API int zpkGetDiskFree(ZpkChannel* channel, const char* drive) { return DiskFree(channel, drive); }

}  // extern "C"
