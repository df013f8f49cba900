// platform/line_log.h
#pragma once
#include <chrono>
#include <ctime>
#include <filesystem>
#include <functional>
#include <string>

#include "platform/export.h"

namespace platform::log {

// A text log with a bounded number of entries, as the trace and tuning logs
// keep it: the first line counts the entries ("#line " and the count as five
// digits, rewritten in place), every further line is one entry. When the count
// has reached the limit the file is moved aside under a date-and-time name in
// the same folder (never over an existing file: a taken name gets "_2", "_3",
// ... before its extension) and a new log begins. The file is opened and
// closed for every entry; writers in other threads and processes are kept
// apart by a lock on the file. Text is CP932; LF alone is written as CR LF.
class PLATFORM_API LineLog {
public:
    using Clock = std::function<std::chrono::system_clock::time_point()>;
    // Name of the moved-aside file from the log's stem and extension and the
    // local time of the move.
    using RotatedName =
        std::function<std::string(const std::string& stem, const std::string& extension,
                                  const std::tm& local)>;
    // Text of entry `number` (1-based), written at local time `local`.
    using EntryText = std::function<std::string(int number, const std::tm& local)>;

    LineLog(std::filesystem::path path, int line_limit);

    void set_clock(Clock clock) { clock_ = std::move(clock); }
    void set_rotated_name(RotatedName name) { rotated_name_ = std::move(name); }

    // Appends one entry. False when the log cannot be opened or written: the
    // entry is then lost, as the system drops log lines it cannot write.
    bool write(const EntryText& entry);

    const std::filesystem::path& path() const { return path_; }

    // "<stem>_YYYYMMDD_HHMMSS<extension>", e.g. UILog_20240131_235959.txt.
    static std::string dated_name(const std::string& stem, const std::string& extension,
                                  const std::tm& local);

private:
    bool move_aside(const std::tm& local);

    std::filesystem::path path_;
    int limit_;
    Clock clock_;
    RotatedName rotated_name_;
};

}  // namespace platform::log
