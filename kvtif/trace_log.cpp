// kvtif/trace_log.cpp
#include "kvtif/trace_log.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "kvtif/state.h"
#include "outside/logviewer/logviewer.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/line_log.h"
#include "platform/profile.h"

namespace kvtif {
namespace {

// Formats printf-style trace lines, sends each to a log viewer and appends it to a log file with a
// bounded line count. One shared settings object links the parts: read_log_settings fills it from
// the ini file, and until that has run and found the switch on, WriteTraceLine returns at once.
// Failed checks take the same path, with the macro in the header mapping the file name through
// library_source and WriteErrorCheckLine turning the result into a trace line.
constexpr int kDefaultLineLimit = 15000;
constexpr int kMaxLineLimit = 30000;
// With the terminator this makes a 1280-byte buffer; vsnprintf cuts longer text to fit.
constexpr std::size_t kMaxTraceText = 1279;
constexpr char kViewerTitle[] = "Axiotune log viewer";

struct LogSettings {
    bool on = false;
    int limit = kDefaultLineLimit;
    logviewer::Sender viewer;
};

LogSettings& settings() {
    static LogSettings s;
    return s;
}

// The log's readers know the library by its sources: the exports (KVTIF),
// the item access and layout every part shares (Common), the parameter
// definition tables (Data), the sampling helpers (Sampling), the information
// queries and the drive operations. This tree's files map onto them.
struct LibrarySource {
    const char* file;
    const char* source;
};
constexpr const char kExports[] = "KVTIF.cpp";
constexpr LibrarySource kLibrarySources[] = {
    {"axis_numbering.cpp", "Common.cpp"},
    {"messages.cpp", "Common.cpp"},
    {"nc_items.cpp", "Common.cpp"},
    {"nc_layout.cpp", "Common.cpp"},
    {"state.cpp", "Common.cpp"},
    {"trace_log.cpp", "Common.cpp"},
    {"zpk_link.cpp", "Common.cpp"},
    {"parameter_files.cpp", "Data.cpp"},
    {"sampled_lines.cpp", "Sampling.cpp"},
    {"sampling_conversions.cpp", "Sampling.cpp"},
    {"sampling_items.cpp", "Sampling.cpp"},
    {"sampling_support.cpp", "Sampling.cpp"},
    {"information.cpp", "GetInformation.cpp"},
    {"drive_operations.cpp", "SrvDrv.cpp"},
    {"drive_kind0.cpp", "SrvDrvB.cpp"},
    {"drive_kind2.cpp", "SrvDrvD.cpp"},
    {"drive_registers.cpp", "SrvDrvD.cpp"},
};

// Cuts at the last slash, then at the last backslash, so "a/b\c.cpp" becomes "b\c.cpp" and then
// "c.cpp". The result points into path and lives only as long as it does; null gives "".
const char* file_name_of(const char* path) {
    const char* name = path ? path : "";
    if (const char* slash = std::strrchr(name, '/')) name = slash + 1;
    if (const char* backslash = std::strrchr(name, '\\')) name = backslash + 1;
    return name;
}

}  // namespace

// Compares the bare file name exactly, case included. "kvtif/state.cpp" gives "Common.cpp"; a name
// not in the table, or null, falls back to kExports.
const char* library_source(const char* file) {
    const char* name = file_name_of(file);
    for (const LibrarySource& s : kLibrarySources) {
        if (std::strcmp(s.file, name) == 0) return s.source;
    }
    return kExports;
}

void read_log_settings() {
    LogSettings& s = settings();
    const char* ini = paths().kvt_ini.c_str();
    char value[32] = {};
    // The default "NotFound" marks a missing key, so that "0" is written back only when the file
    // has no entry.
    GetPrivateProfileString("LogSetting", "OutputLog", "NotFound", value, sizeof value, ini);
    if (std::strcmp(value, "NotFound") == 0) {
        WritePrivateProfileString("LogSetting", "OutputLog", "0", ini);
        std::strcpy(value, "0");
    }
    // Exactly "1" switches the log on; other text, such as "true", leaves it off.
    s.on = std::strcmp(value, "1") == 0;
    if (s.on) {
        char line[32] = {};
        GetPrivateProfileString("LogSetting", "Outputline", "", line, sizeof line, ini);
        char* end = nullptr;
        const long limit = std::strtol(line, &end, 10);
        // Text without a leading number parses as 0 and fails the lower bound. 30000 is accepted,
        // while 30001 is replaced by 15000 here and in the file.
        if (line[0] == '\0' || limit < 1 || limit > kMaxLineLimit) {
            s.limit = kDefaultLineLimit;
            WritePrivateProfileString("LogSetting", "Outputline", "15000", ini);
        } else {
            s.limit = static_cast<int>(limit);
        }
    }
    s.viewer.find(kViewerTitle);
}

bool tracing_on() { return settings().on; }

}  // namespace kvtif

void WriteTraceLine(const char* format, ...) {
    using namespace kvtif;
    LogSettings& s = settings();
    if (!s.on || !format) return;
    char text[kMaxTraceText + 1];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);

    s.viewer.send(0, 1, text);

    // The error-code overload reports a failure through this variable, and the write below is
    // tried regardless.
    std::error_code ignored;
    platform::fs::make_directories(paths().log_folder, ignored);
    platform::log::LineLog log(paths().trace_log, s.limit);
    log.set_clock([] { return platform::clock::current().wall_now(); });
    log.write([&](int number, const std::tm& t) {
        char head[64];
        // The tm fields count from 1900 and from month 0, so tm_year 100 with tm_mon 0 prints as
        // 2000/01.
        std::snprintf(head, sizeof head, "%05d %d/%02d/%02d %02d:%02d:%02d\t", number, t.tm_year + 1900,
                      t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
        return std::string(head) + text;
    });
}

void WriteErrorCheckLine(const char* source, int line, int code) {
    // "%s%s" of the name and its extension: the file name as it stands.
    WriteTraceLine("%s(%d): ERROR_CHECK( 0x%08X )\n", kvtif::file_name_of(source), line, static_cast<unsigned>(code));
}
