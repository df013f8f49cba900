// plugin_framework/log_viewer_link.h
#pragma once
#include <cstdarg>
#include <cstdint>

#include "platform/types.h"
#include "platform/window.h"

namespace framework {

// Levels of the call log's lines.
constexpr int kLogCall = 0;
constexpr int kLogSuccess = 1;
constexpr int kLogWarning = 2;  // a procedure's warning
constexpr int kLogFailure = 3;

// Kinds of record (the copy-data structure's dwData).
constexpr std::uintptr_t kRecordCallStart = 3;
constexpr std::uintptr_t kRecordCallEnd = 4;
constexpr std::uintptr_t kRecordLine = 5;
constexpr std::uintptr_t kRecordParameterValue = 7;

// The window title the log viewer is found by.
constexpr char kLogViewerTitle[] = "Axiotune log viewer";

// The call log: records sent to the outside log viewer's window with
// WM_COPYDATA. The viewer is looked up once, when the module is loaded; a
// viewer started later is never seen, and without one every call does nothing.
class CLogViewerLink {
public:
    // Looks the viewer up by its title; the module's instance does this at load.
    void Find();
    HWND GetViewer() const { return m_hViewer; }
    bool IsConnected() const { return m_hViewer != nullptr; }

    // A line record of the given level: the text without its trailing blanks
    // and control characters, at most 1023 bytes (never cut inside a
    // double-byte character).
    void SendRecord(int tag, int level, const char* text) const;
    // A level-0 line followed by the call-start marker.
    void LogCall(int tag, const char* format, ...) const __attribute__((format(printf, 3, 4)));
    void LogResult(int tag, int level, const char* format, ...) const __attribute__((format(printf, 4, 5)));
    void LogResultV(int tag, int level, const char* format, va_list args) const;
    // The one-byte start record a procedure opens its channel with.
    void SendStart() const;
    // The end-of-call marker each wrapper member sends last.
    void SendCallEnd() const;
    // A servo parameter's name (at most 7 bytes, longer names are cut) and value.
    void SendParameterValue(const char* name, int value) const;

private:
    void Send(std::uintptr_t kind, const void* data, DWORD size) const;

    HWND m_hViewer = nullptr;
};

// The module's one instance, set up when the module is loaded.
CLogViewerLink& LogViewer();

}  // namespace framework
