// plugin_framework/log_viewer_link.cpp
#include "plugin_framework/log_viewer_link.h"

#include <cstring>
#include <string_view>

#include "platform/mbcs.h"
#include "platform/string.h"

namespace framework {

namespace {

// Turns log lines, call markers and parameter values into small byte records and hands them to the
// viewer's window through WM_COPYDATA. The logging methods format a text, SendRecord trims and
// frames it, and Send passes the bytes on. They share the window handle that Find stores, so
// records sent before Find has succeeded are dropped.
constexpr std::size_t kMaxLine = 1023;
constexpr std::size_t kMaxParameterName = 7;
constexpr std::size_t kLineHead = 2;  // tag and level bytes before the text

}  // namespace

void CLogViewerLink::Find() { m_hViewer = FindWindow(nullptr, kLogViewerTitle); }

void CLogViewerLink::Send(std::uintptr_t kind, const void* data, DWORD size) const {
    if (m_hViewer == nullptr) return;
    COPYDATASTRUCT copy;
    copy.dwData = kind;
    copy.cbData = size;
    copy.lpData = const_cast<void*>(data);
    // SendMessage returns only once the viewer has handled the record, so callers may pass buffers
    // on their own stack.
    SendMessage(m_hViewer, WM_COPYDATA, 1, reinterpret_cast<LPARAM>(&copy));
}

void CLogViewerLink::SendRecord(int tag, int level, const char* text) const {
    if (m_hViewer == nullptr) return;
    // Cutting comes before trimming, so blanks left at the end by the cut go too.
    std::string_view line = platform::mbcs::cut(text != nullptr ? text : "", kMaxLine);
    while (!line.empty()) {
        const auto last = static_cast<unsigned char>(line.back());
        if (last < 1 || last > 32) break;
        line.remove_suffix(1);
    }
    char record[kLineHead + kMaxLine + 1] = {};
    record[0] = static_cast<char>(tag);
    record[1] = static_cast<char>(level);
    std::memcpy(record + kLineHead, line.data(), line.size());
    // The size counts the two head bytes and the closing zero: "abc" is sent as 6 bytes.
    Send(kRecordLine, record, static_cast<DWORD>(line.size() + kLineHead + 1));
}

void CLogViewerLink::LogCall(int tag, const char* format, ...) const {
    // Checked here as well, to spare the formatting when nobody listens.
    if (m_hViewer == nullptr) return;
    va_list args;
    va_start(args, format);
    CString text;
    text.FormatV(format, args);
    va_end(args);
    SendRecord(tag, kLogCall, text);
    const char marker = 0;
    Send(kRecordCallStart, &marker, 1);
}

void CLogViewerLink::LogResult(int tag, int level, const char* format, ...) const {
    va_list args;
    va_start(args, format);
    LogResultV(tag, level, format, args);
    va_end(args);
}

void CLogViewerLink::LogResultV(int tag, int level, const char* format, va_list args) const {
    if (m_hViewer == nullptr) return;
    CString text;
    text.FormatV(format, args);
    SendRecord(tag, level, text);
}

void CLogViewerLink::SendStart() const {
    const char marker = 0;
    Send(kRecordCallStart, &marker, 1);
}

void CLogViewerLink::SendCallEnd() const {
    const char marker = 0;
    Send(kRecordCallEnd, &marker, 1);
}

void CLogViewerLink::SendParameterValue(const char* name, int value) const {
    if (m_hViewer == nullptr) return;
    // Bytes 0 to 6 hold the name, byte 7 stays zero to end it, and bytes 8 to 11 hold the value.
    unsigned char record[12] = {};
    const std::string_view cut = platform::mbcs::cut(name != nullptr ? name : "", kMaxParameterName);
    std::memcpy(record, cut.data(), cut.size());
    const auto bits = static_cast<std::uint32_t>(value);
    // Lowest byte first, whatever the host's byte order: 258 becomes 2, 1, 0, 0.
    for (int i = 0; i < 4; ++i) record[8 + i] = static_cast<unsigned char>(bits >> (8 * i));
    Send(kRecordParameterValue, record, sizeof record);
}

CLogViewerLink& LogViewer() {
    static CLogViewerLink link;
    return link;
}

}  // namespace framework
