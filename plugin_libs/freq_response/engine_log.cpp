// plugin_libs/freq_response/engine_log.cpp
#include "plugin_libs/freq_response/engine_log.h"

#include <cstdarg>
#include <string>

#include "platform/codec.h"
#include "platform/string.h"
#include "plugin_framework/log_viewer_link.h"

namespace freqrsps {
namespace {

// Formats and texts are UTF-8; the viewer gets the whole line in CP932.
CString format_cp932(const char* format, va_list args) {
    // Conversion follows formatting and covers the whole line, so text arguments must already be
    // UTF-8, not only the format.
    CString text;
    text.FormatV(format, args);
    return CString(platform::codec::to_cp932(text.GetString()).c_str());
}

}  // namespace

void LogCall(const char* format, ...) {
    // Tested first so that no text is formatted or converted without a viewer.
    if (!framework::LogViewer().IsConnected()) return;
    va_list args;
    va_start(args, format);
    const CString text = format_cp932(format, args);
    va_end(args);
    framework::LogViewer().LogCall(0, "%s", text.GetString());
}

void LogResult(int level, const char* format, ...) {
    if (!framework::LogViewer().IsConnected()) return;
    va_list args;
    va_start(args, format);
    const CString text = format_cp932(format, args);
    va_end(args);
    // The finished line goes through "%s", since a percent sign in it would otherwise be read as a
    // format again.
    framework::LogViewer().LogResult(0, level, "%s", text.GetString());
}

void LogEnd() { framework::LogViewer().SendCallEnd(); }

// A null pointer becomes an empty text before the conversion.
std::string ToUtf8(const char* cp932) { return platform::codec::to_utf8(cp932 != nullptr ? cp932 : ""); }

}  // namespace freqrsps
