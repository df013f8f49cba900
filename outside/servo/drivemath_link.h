// outside/servo/drivemath_link.h
#pragma once
#include <cstdint>

#include "platform/dynamic_library.h"

// libDriveMath.so from the program folder, opened on first use and kept
// while this library is loaded. DriveMath's exports have the same names as
// ours, so they are reached through the loader, never by linking.
namespace servo {

// The named DriveMath export, or null when DriveMath is not there or lacks it.
FARPROC drivemath_function(const char* name);

template <class Signature, class... Args>
int32_t call_drivemath(int32_t missing, const char* name, Args... args) {
    FARPROC f = drivemath_function(name);
    if (f == nullptr) return missing;
    return reinterpret_cast<Signature*>(f)(args...);
}

}  // namespace servo
