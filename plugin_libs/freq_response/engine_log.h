// plugin_libs/freq_response/engine_log.h
#pragma once
#include <string>

// The call log of the frequency-response plug-ins' procedures: lines to the
// log viewer whose formats and text arguments are UTF-8 and reach the viewer
// in CP932, as every text of the system does. Texts held in CP932 (settings
// values, paths) are passed through ToUtf8 first.
namespace freqrsps {

constexpr int kLogInfo = 1;
constexpr int kLogWarning = 2;
constexpr int kLogError = 3;

// A call line (level 0) and its call-start marker.
void LogCall(const char* format, ...) __attribute__((format(printf, 1, 2)));
// A result line of a level.
void LogResult(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));
// The call-end record that closes a step.
void LogEnd();
// A u8"..." format of the lines above, which take narrow UTF-8 formats so that
// the compiler still checks their arguments.
inline const char* Utf8(const char8_t* text) { return reinterpret_cast<const char*>(text); }
// A CP932 text as a UTF-8 argument of the lines above.
std::string ToUtf8(const char* cp932);

}  // namespace freqrsps
