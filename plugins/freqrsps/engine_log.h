// plugins/freqrsps/engine_log.h
#pragma once

// The call log of the frequency-response plug-ins' procedures: lines to the
// log viewer whose formats are written in UTF-8 here and reach the viewer in
// CP932, as every text of the system does.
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

}  // namespace freqrsps
