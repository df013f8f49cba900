// outside/servo/drivemath_link.cpp
#include "outside/servo/drivemath_link.h"

#include <filesystem>

#include "platform/paths.h"

namespace servo {
namespace {

// Owns the loader handle of libDriveMath.so, through which drivemath_function looks up each name.
// With an empty program folder the handle stays null and lookups return null.
class DriveMathLibrary {
public:
    DriveMathLibrary() {
        const std::filesystem::path folder = platform::fs::program_dir();
        if (!folder.empty()) m_handle = platform::dl::open(folder / "libDriveMath.so");
    }
    ~DriveMathLibrary() {
        if (m_handle != nullptr) platform::dl::close(m_handle);
    }
    DriveMathLibrary(const DriveMathLibrary&) = delete;
    DriveMathLibrary& operator=(const DriveMathLibrary&) = delete;
    HMODULE handle() const { return static_cast<HMODULE>(m_handle); }

private:
    void* m_handle = nullptr;
};

}  // namespace

FARPROC drivemath_function(const char* name) {
    // Built once, on the first call, even when several threads arrive together; a load that failed
    // is not tried again.
    static const DriveMathLibrary library;
    return library.handle() != nullptr ? GetProcAddress(library.handle(), name) : nullptr;
}

}  // namespace servo
