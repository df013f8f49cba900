// plugin_framework/tests/viewer_capture.h
#pragma once
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/window.h"
#include "plugin_framework/log_viewer_link.h"

namespace pftest {

// A log viewer window in this process that keeps every record it is sent.
struct Record {
    std::uintptr_t kind = 0;
    std::string bytes;
    WPARAM sender = 0;
    // A line record's level and text.
    int level() const { return static_cast<unsigned char>(bytes.at(1)); }
    std::string text() const { return std::string(bytes.c_str() + 2); }
};

class ViewerCapture {
public:
    ViewerCapture() {
        m_hWnd = platform::window::create_window(
            [this](UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
                if (message != WM_COPYDATA) return 0;
                const auto* copy = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
                Record record;
                record.kind = copy->dwData;
                record.bytes.assign(static_cast<const char*>(copy->lpData), copy->cbData);
                record.sender = wParam;
                records.push_back(record);
                return 1;
            },
            framework::kLogViewerTitle);
    }
    ~ViewerCapture() { DestroyWindow(m_hWnd); }
    ViewerCapture(const ViewerCapture&) = delete;
    ViewerCapture& operator=(const ViewerCapture&) = delete;

    // The texts of the line records, in order.
    std::vector<std::string> lines() const {
        std::vector<std::string> out;
        for (const auto& r : records) {
            if (r.kind == framework::kRecordLine) out.push_back(r.text());
        }
        return out;
    }
    // The record kinds, in order, as one text ("5 3 5 4").
    std::string kinds() const {
        std::string out;
        for (const auto& r : records) out += (out.empty() ? "" : " ") + std::to_string(r.kind);
        return out;
    }

    std::vector<Record> records;

private:
    HWND m_hWnd = nullptr;
};

}  // namespace pftest
