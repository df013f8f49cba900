// gstatesvc/tests/fakelink/fake_ctrllink.cpp
// A stand-in NC communication library for the service's tests: it writes
// each call it receives as one line to the file $GSTATESVC_LINK_LOG.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Records calls as text instead of acting on them, so a test can read back what the service asked
// for. Both entry points format a line and hand it to log_line, which reopens the file in append
// mode for each line and silently drops it when no path is set or the file cannot be opened. Both
// return 0 whatever they are given.
void log_line(const char* line) {
    const char* path = std::getenv("GSTATESVC_LINK_LOG");
    if (path == nullptr) return;
    if (std::FILE* f = std::fopen(path, "a")) {
        std::fprintf(f, "%s\n", line);
        std::fclose(f);
    }
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int kezIoctl(int zero, std::uint32_t address, int code, void* data) {
    char line[128];
    // Only this code has its record read: kind at offset 0, name at 4, port at 20, so data must
    // span 24 bytes.
    if (code == 0xFFF && data != nullptr) {
        const auto* record = static_cast<const unsigned char*>(data);
        std::int32_t kind = 0;
        std::int32_t port = 0;
        // The 17th byte ends a name that fills all 16.
        char name[17] = {};
        std::memcpy(&kind, record, 4);
        std::memcpy(name, record + 4, 16);
        std::memcpy(&port, record + 20, 4);
        std::snprintf(line, sizeof line, "ioctl %d %08X %d kind=%d name=%s port=%d", zero, address, code, kind,
                      name, port);
    } else {
        std::snprintf(line, sizeof line, "ioctl %d %08X %d", zero, address, code);
    }
    log_line(line);
    return 0;
}

extern "C" __attribute__((visibility("default"))) int kezCancelModal(int zero, std::uint32_t address, int what) {
    char line[64];
    std::snprintf(line, sizeof line, "cancel %d %08X %d", zero, address, what);
    log_line(line);
    return 0;
}
