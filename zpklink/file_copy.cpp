// zpklink/file_copy.cpp
#include "zpklink/file_copy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <system_error>

#include "platform/files.h"
#include "platform/named_objects.h"
#include "platform/paths.h"
#include "zpklink/exchange.h"
#include "zpklink/machine_lock.h"
#include "zpklink/machine_table.h"
#include "zpklink/nc_replies.h"
#include "zpklink/paths.h"
#include "zpklink/result_codes.h"

namespace zpklink {
namespace {

constexpr std::uint16_t kCmdTransfer = 262;
constexpr std::int16_t kModeToNc = 1;
constexpr std::int16_t kModeFromNc = 2;
constexpr std::int16_t kModeFolder = 4;
constexpr std::int16_t kModeSram = 5;
constexpr std::size_t kBlock = 750;
constexpr std::size_t kShortBlock = 369;    // channel blocks of BIN, REG and LAD files
constexpr std::uint16_t kLengthOpenToNc = 296;
constexpr std::uint16_t kLengthData = 792;
constexpr std::uint16_t kLengthShortData = 411;
constexpr std::uint16_t kLengthFromNc = 300;
constexpr std::size_t kPathField = 256;
constexpr std::int16_t kLastBlockNumber = 32767;   // block numbers are 16-bit words
constexpr std::int32_t kStatusLast = 1;
constexpr char kSramFile[] = "SRAM.BIN";
constexpr std::size_t kDrivePrefix = 5;              // "Mxx:\"
constexpr std::string_view kAllFiles = "*.*";

// Closes a descriptor when it goes.
class Fd {
public:
    explicit Fd(int fd) : m_fd(fd) {}
    ~Fd() {
        if (m_fd >= 0) ::close(m_fd);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

// Up to size bytes; fewer only at the end of the file. -1 on a read failure.
ssize_t ReadFull(int fd, std::uint8_t* data, std::size_t size) {
    std::size_t got = 0;
    while (got < size) {
        const ssize_t n = ::read(fd, data + got, size - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return -1;
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    return static_cast<ssize_t>(got);
}

std::string_view NameOf(std::string_view text) { return text.substr(path::NameStart(text)); }

// A destination folder takes the source's file name.
bool Target(std::string_view destination, std::string_view source, std::string* out) {
    *out = std::string(destination);
    if (!path::EndsWithSeparator(destination)) return true;
    const std::string_view name = NameOf(source);
    if (!path::IsPlainName(name)) return false;
    *out += name;
    return true;
}

bool HasShortBlocks(std::string_view name) {
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos) return false;
    std::string extension(name.substr(dot + 1, 3));
    for (char& c : extension) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return extension == "BIN" || extension == "REG" || extension == "LAD";
}

bool IsFolderSource(std::string_view source) {
    return source.size() > kAllFiles.size() && source.ends_with(kAllFiles) &&
           path::EndsWithSeparator(source.substr(0, source.size() - kAllFiles.size()));
}

// One request of command 262 with the given fields; 0, the transport's code
// or the path that does not fit.
int Send(Link& link, std::uint16_t length, const std::function<bool(frame::Frame&)>& fill) {
    frame::Frame request = link.Request();
    request.Begin(kCmdTransfer, length);
    if (!fill(request)) return code::kCopyBadPath;
    return link.Exchange();
}

int PcToNc(Link& link, const std::string& local, const std::string& nc_target) {
    std::string target;
    if (!Target(nc_target, local, &target)) return code::kCopyBadPath;
    target = path::NcText(target);
    const Fd in(::open(path::LocalFile(local).c_str(), O_RDONLY | O_CLOEXEC));
    if (in.get() < 0) return code::kCopyNoSource;
    struct stat info {};
    if (::fstat(in.get(), &info) != 0 || !S_ISREG(info.st_mode)) return code::kCopyNoSource;

    int rc = Send(link, kLengthOpenToNc, [&](frame::Frame& r) {
        r.PutI16(32, kModeToNc);
        r.PutI16(34, 0);
        return r.PutText(40, target, kPathField);
    });
    if (rc != code::kOk) return rc;
    if (const std::int32_t status = link.Reply().Status(); status != 0) return status;

    const bool short_blocks = link.HasChannel() && HasShortBlocks(NameOf(target));
    const std::size_t block_size = short_blocks ? kShortBlock : kBlock;
    std::uint8_t block[kBlock];
    for (std::int16_t number = 1;; ++number) {
        const ssize_t n = ReadFull(in.get(), block, block_size);
        if (n < 0) return code::kCopyReadFailed;
        const bool full = static_cast<std::size_t>(n) == block_size;
        // A file longer than the block numbers reach would arrive cut.
        if (full && number == kLastBlockNumber) return code::kCopyFailed;
        rc = Send(link, short_blocks ? kLengthShortData : kLengthData, [&](frame::Frame& r) {
            r.PutI16(32, kModeToNc);
            r.PutI16(34, full ? number : static_cast<std::int16_t>(-number));
            r.PutI16(36, static_cast<std::int16_t>(n));
            return r.PutBytes(40, block, static_cast<std::size_t>(n));
        });
        if (rc != code::kOk) return rc;
        const std::int32_t status = link.Reply().Status();
        if (status == kStatusLast) return code::kOk;
        if (status != 0) return status;
        if (!full) return code::kOk;
    }
}

bool ReplyBytes(Link& link, std::span<const std::uint8_t>* bytes) {
    return replies::TransferBytes(link.Reply(), link.ReplySize(), kBlock, bytes);
}

// Writes an NC file into the open local file; the caller removes the file on failure.
int NcToPc(Link& link, const std::string& nc_source, int fd, int option) {
    const std::string source = path::NcText(nc_source);
    const std::int16_t mode = source.size() > kDrivePrefix && source.substr(kDrivePrefix) == kSramFile ? kModeSram : kModeFromNc;
    int rc = Send(link, kLengthFromNc, [&](frame::Frame& r) {
        r.PutI16(32, mode);
        r.PutI16(34, 0);
        r.PutI16(38, 0);
        r.PutI32(40, option);
        return r.PutText(44, source, kPathField);
    });
    if (rc != code::kOk) return rc;
    if (const std::int32_t status = link.Reply().Status(); status != 0) return status;

    const auto cancel = [&](std::int16_t number) {
        Send(link, kLengthFromNc, [&](frame::Frame& r) {
            r.PutI16(32, mode);
            r.PutI16(34, number);
            r.PutI16(38, -1);
            return true;
        });
    };
    for (std::int16_t number = 1;; ++number) {
        rc = Send(link, kLengthFromNc, [&](frame::Frame& r) {
            r.PutI16(32, mode);
            r.PutI16(34, number);
            r.PutI16(38, 0);
            return true;
        });
        if (rc != code::kOk) return rc;
        const std::int32_t status = link.Reply().Status();
        if (status < 0) {
            cancel(number);
            return status;
        }
        std::span<const std::uint8_t> bytes;
        if (!ReplyBytes(link, &bytes)) {
            cancel(number);
            return code::kCopyFailed;
        }
        if (!path::WriteAll(fd, {reinterpret_cast<const char*>(bytes.data()), bytes.size()})) {
            KeepFullDiskError(errno);   // before the cancel's exchange sets errno anew
            cancel(number);
            return code::kCopyFailed;
        }
        if (status == kStatusLast) return code::kOk;
        if (number == kLastBlockNumber) {
            cancel(number);
            return code::kCopyFailed;
        }
    }
}

// Every file of an NC folder into one local file, closed by one "%".
int FolderToPc(Link& link, const std::string& nc_folder, int fd, int option) {
    const std::string folder = path::NcText(nc_folder);
    std::int16_t word34 = 0;
    std::int16_t word36 = 0;
    const auto request = [&](std::int16_t cancel) {
        return Send(link, kLengthFromNc, [&](frame::Frame& r) {
            r.PutI16(32, kModeFolder);
            r.PutI16(34, word34);
            r.PutI16(36, word36);
            r.PutI16(38, cancel);
            r.PutI32(40, option);
            return r.PutText(44, folder, kPathField);
        });
    };
    for (;;) {
        if (const int rc = request(0); rc != code::kOk) return rc;
        const frame::Frame reply = link.Reply();
        const std::int32_t status = reply.Status();
        if (status < 0) return status;
        std::span<const std::uint8_t> bytes;
        if (!ReplyBytes(link, &bytes)) {
            request(-1);
            return code::kCopyFailed;
        }
        if (!bytes.empty() && bytes.back() == '%') bytes = bytes.first(bytes.size() - 1);
        if (!path::WriteAll(fd, {reinterpret_cast<const char*>(bytes.data()), bytes.size()})) {
            KeepFullDiskError(errno);
            request(-1);
            return code::kCopyFailed;
        }
        if (status == kStatusLast) {
            if (path::WriteAll(fd, "%")) return code::kOk;
            KeepFullDiskError(errno);
            return code::kCopyFailed;
        }
        word34 = reply.I16(34);
        word36 = reply.I16(36);
    }
}

// A new local file for an NC file; its code when it cannot be created.
int CreateLocal(const std::string& text, int exists_code, int other_code, int* fd) {
    *fd = ::open(path::LocalFile(text).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (*fd >= 0) return code::kOk;
    return errno == EEXIST ? exists_code : other_code;
}

int PcToPc(const std::string& source, const std::string& destination) {
    const std::filesystem::path from = path::LocalFile(source);
    const std::filesystem::path to = path::LocalFile(destination);
    std::error_code error;
    if (!std::filesystem::is_regular_file(from, error)) return code::kCopyNoSource;
    if (std::filesystem::exists(std::filesystem::symlink_status(to, error))) return code::kCopyTargetExists;
    if (!platform::fs::copy_regular_file(from, to, true, error)) {
        return error == std::errc::file_exists ? code::kCopyTargetExists : code::kCopyFailed;
    }
    return code::kOk;
}

// The link of the NC side of a copy.
int OpenLink(const CopyRoad& road, int machine, Link& link) {
    if (road.connection != nullptr) return code::kOk;   // the link was made for it
    return link.Attach(road.channel, machine, code::kCopyBadPath);
}

int MachineOfCopyPath(const CopyRoad& road, const char* text) {
    const bool own = road.channel == nullptr && road.connection == nullptr;
    return own ? path::MachineNumberOfPath(text) : path::MachineOfPath(text);
}

// From the NC into a new local file, removed again on any failure.
int IntoLocal(const CopyRoad& road, int machine, const std::string& source, const std::string& local, int option) {
    const bool folder = IsFolderSource(source);
    std::string target;
    if (folder) {
        if (path::EndsWithSeparator(local)) return code::kCopyFolderNeedsName;
        target = local;
    } else if (!Target(local, source, &target)) {
        return code::kCopyBadPath;
    }
    const MachineLock lock(machine);
    if (lock.Result() != code::kOk) return lock.Result();
    Link link(road.connection);
    if (const int rc = OpenLink(road, machine, link); rc != code::kOk) return rc;
    int fd = -1;
    const int created = folder ? CreateLocal(target, code::kCopyFolderTarget, code::kCopyFolderTarget, &fd)
                               : CreateLocal(target, code::kCopyTargetExists, code::kCopyNoTarget, &fd);
    if (created != code::kOk) return created;
    const int rc = folder ? FolderToPc(link, source.substr(0, source.size() - kAllFiles.size()), fd, option)
                          : NcToPc(link, source, fd, option);
    if (::close(fd) != 0 && rc == code::kOk) {
        KeepFullDiskError(errno);
        ::unlink(path::LocalFile(target).c_str());
        return code::kCopyFailed;
    }
    if (rc != code::kOk) ::unlink(path::LocalFile(target).c_str());
    return rc;
}

int FromLocal(const CopyRoad& road, int machine, const std::string& local, const std::string& destination) {
    const MachineLock lock(machine);
    if (lock.Result() != code::kOk) return lock.Result();
    Link link(road.connection);
    if (const int rc = OpenLink(road, machine, link); rc != code::kOk) return rc;
    return PcToNc(link, local, destination);
}

int NcToNc(const CopyRoad& road, int from, int to, const std::string& source, const std::string& destination) {
    // One channel or connection reaches one machine only.
    if ((road.channel != nullptr || road.connection != nullptr) && from != to) return code::kCopyAcrossChannel;
    char prefix[48];
    std::snprintf(prefix, sizeof prefix, "NcNcCopy_%08x_%08x_", static_cast<unsigned>(::getpid()),
                  static_cast<unsigned>(::syscall(SYS_gettid)));
    platform::fs::TempFile temp;
    std::error_code error;
    if (!platform::fs::create_private_temp(platform::fs::temp_dir(), prefix, temp, error)) return code::kCopyNoTarget;
    const std::string temp_text = platform::fs::to_system_path(temp.path);
    int rc = code::kOk;
    {
        const MachineLock lock(from);
        rc = lock.Result();
        Link link(road.connection);
        if (rc == code::kOk) rc = OpenLink(road, from, link);
        if (rc == code::kOk) rc = NcToPc(link, source, temp.fd, 0);
    }
    ::close(temp.fd);
    if (rc == code::kOk) rc = FromLocal(road, to, temp_text, destination);
    ::unlink(temp.path.c_str());
    return rc;
}

}  // namespace

int CopyFile(const CopyRoad& road, const char* source, const char* destination, int option) {
    const int to = MachineOfCopyPath(road, destination);
    if (to < 0) {
        const bool looks_local = destination != nullptr && (destination[0] == '\\' || (destination[0] != '\0' && destination[1] == ':'));
        return looks_local ? code::kCopyBadLocal : code::kCopyBadPath;
    }
    if (to == 0 && !path::LocalDrivePresent(destination)) return code::kCopyBadLocal;
    const int from = MachineOfCopyPath(road, source);
    if (from < 0) return code::kCopyBadPath;
    if (from == 0 && !path::LocalDrivePresent(source)) return code::kCopyBadLocal;

    if (from == 0 && to == 0) {
        const MachineLock lock(0);
        if (lock.Result() != code::kOk) return lock.Result();
        return PcToPc(source, destination);
    }
    if (from > 0 && to > 0) return NcToNc(road, from, to, source, destination);
    if (from > 0) return IntoLocal(road, from, source, destination, option);
    return FromLocal(road, to, source, destination);
}

}  // namespace zpklink

using namespace zpklink;

extern "C" {

ZPKLINK_API int kezCopyFileEx(ZpkChannel* channel, const char* source, const char* destination, int option) {
    return CopyFile(CopyRoad{channel, nullptr}, source, destination, option);
}

ZPKLINK_API int zpkCopyFile(ZpkChannel* channel, const char* source, const char* destination) {
    return kezCopyFileEx(channel, source, destination, 0);
}

ZPKLINK_API int TcpCopyFile(ZpkConnection* connection, const char* source, const char* destination, int option) {
    if (connection == nullptr) return code::kNoConnection;
    return CopyFile(CopyRoad{nullptr, connection}, source, destination, option);
}

}  // extern "C"
