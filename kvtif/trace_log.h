// kvtif/trace_log.h
#pragma once

// The library's trace log (log/KvtifLog.txt in the per-user data folder),
// switched on and bounded by [LogSetting] of KVT.ini, and its copy to the log
// viewer.
namespace kvtif {

// Reads [LogSetting] (writing back the defaults it finds missing) and looks
// the log viewer up. Called once when the library is loaded.
void read_log_settings();
bool tracing_on();

// The library source a file of this tree belongs to ("KVTIF.cpp",
// "Common.cpp", "Data.cpp", "Sampling.cpp", ...), as its error lines name it.
const char* library_source(const char* file);

}  // namespace kvtif

void WriteTraceLine(const char* format, ...) __attribute__((format(printf, 1, 2)));
void WriteErrorCheckLine(const char* source, int line, int code);

// The error line of a failed check in this source line.
#define KVTIF_ERROR_CHECK(code) WriteErrorCheckLine(kvtif::library_source(__FILE__), __LINE__, (code))
