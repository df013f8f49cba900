// plugin_framework/write_tuning_log.cpp
#include "plugin_framework/write_tuning_log.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <system_error>

#include "platform/clock.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/string.h"
#include "plugin_framework/kvt_ini_accessor.h"

namespace framework {

namespace {

// Appends numbered, time-stamped entries to a text log whose first line holds the entry count, so
// the count is read from the file at each write and not kept in the object. Write opens the file,
// reads the count, moves a full file aside, overwrites the count line in place, appends the entry
// and closes. The count line must keep its width, since a longer one would run into the first
// entry.
constexpr int kDefaultLineLimit = 15000;
constexpr int kMaxLineLimit = 30000;
constexpr char kCountWord[] = "#line ";
constexpr std::size_t kCountWordLength = sizeof kCountWord - 1;

// The log is a text file of CR LF lines: a lone LF becomes CR LF, as the
// file was always written in text mode.
std::string with_crlf(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 8);
    for (std::size_t i = 0; i < text.size(); ++i) {
        // An LF that already follows a CR is left alone, so CR LF does not become CR CR LF.
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) out += '\r';
        out += text[i];
    }
    return out;
}

std::tm local_now() {
    const std::time_t now = std::chrono::system_clock::to_time_t(platform::clock::current().wall_now());
    std::tm parts{};
    localtime_r(&now, &parts);
    return parts;
}

FILE* open_keeping(const std::filesystem::path& path) {
    // Tried first because it keeps the contents; "w+b" empties a file that exists.
    if (FILE* file = std::fopen(path.c_str(), "r+b")) return file;
    return std::fopen(path.c_str(), "w+b");
}

int read_count(FILE* file) {
    char line[64] = {};
    if (std::fgets(line, sizeof line, file) == nullptr) return 0;
    std::string_view text(line);
    if (text.size() <= kCountWordLength) return 0;
    // atoi skips the remaining blank, so "#line  00042" gives 42. The word itself is not compared,
    // and text that is no number gives 0.
    return std::atoi(line + kCountWordLength);
}

}  // namespace

CWriteTuningLog::CWriteTuningLog() { LoadSettings(); }

void CWriteTuningLog::LoadSettings() {
    const CKvtIniAccessor settings;
    int output = 1;
    if (settings.GetBool("LogSetting", "OutputLog", output) == 0) output = 1;
    m_nOutput = output;
    // With the log off, the line limit keeps its earlier value.
    if (m_nOutput == 0) return;
    int limit = 0;
    // A value out of range takes the default, not the nearest bound: 40000 becomes 15000.
    if (settings.GetInt("LogSetting", "Outputline", limit) == 0 || limit <= 0 || limit > kMaxLineLimit) {
        limit = kDefaultLineLimit;
    }
    m_nLineLimit = limit;
}

void CWriteTuningLog::Write(const char* text) {
    if (m_nOutput != 1) return;
    const auto folder = platform::fs::user_data_dir() / "log";
    const auto path = folder / "UILog.txt";
    const std::tm now = local_now();

    FILE* file = open_keeping(path);
    if (file == nullptr) return;
    int count = read_count(file);
    if (count >= m_nLineLimit) {
        // Closed before the rename, since an open stream would stay with the renamed file.
        std::fclose(file);
        CString dated;
        dated.Format("%s_%d%02d%02d_%02d%02d%02d%s", "UILog", now.tm_year + 1900, now.tm_mon + 1, now.tm_mday,
                     now.tm_hour, now.tm_min, now.tm_sec, ".txt");
        // Never over an older log: when the dated name is taken (the log
        // filled twice within one second) the entries go on in the full file.
        std::error_code error;
        const bool moved = platform::fs::rename_no_replace(path, folder / dated.GetString(), error);
        file = open_keeping(path);
        if (file == nullptr) return;
        // The new file is empty, so its first entry is 00001; without the move, numbering goes on
        // past the limit.
        if (moved) count = 0;
    }
    CString head;
    // Up to 99999 this is 14 bytes with its CR LF, whatever the count.
    head.Format("%s %05d\n", kCountWord, count + 1);
    CString entry;
    entry.Format("%05d %d/%02d/%02d_%02d:%02d:%02d\t", count + 1, now.tm_year + 1900, now.tm_mon + 1, now.tm_mday,
                 now.tm_hour, now.tm_min, now.tm_sec);
    entry += text != nullptr ? text : "";
    const std::string headBytes = with_crlf(head.view());
    const std::string entryBytes = with_crlf(entry.view());
    // A stream needs repositioning between reading and writing. The count line goes first so that
    // in a new file the entry lands behind it.
    std::fseek(file, 0, SEEK_SET);
    std::fwrite(headBytes.data(), 1, headBytes.size(), file);
    std::fseek(file, 0, SEEK_END);
    std::fwrite(entryBytes.data(), 1, entryBytes.size(), file);
    std::fclose(file);
}

void CWriteTuningLog::WriteFormat(const char* format, ...) {
    va_list args;
    va_start(args, format);
    CString text;
    text.FormatV(format, args);
    va_end(args);
    // The switch is tested in Write, so the text is formatted even when the log is off.
    Write(text.GetString());
}

}  // namespace framework
