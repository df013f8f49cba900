// outside/servo/flat.h
#pragma once
#include <cmath>
#include <cstdint>
#include <limits>

#include "outside/servo/servo.h"

// Reading and writing flat matrices: (rows, cols, values row by row).
namespace servo {

struct Dims {
    int rows = 0;
    int cols = 0;
    std::int64_t count() const { return static_cast<std::int64_t>(rows) * cols; }
};

// The counts of a real matrix with values: SERVO_SIZE for an empty one,
// SERVO_SHAPE for a complex one (negative counts).
inline int32_t real_dims(const double* m, Dims& d) {
    const double r = m[0], c = m[1];
    if (!std::isfinite(r) || !std::isfinite(c) || std::fabs(r) > std::numeric_limits<int>::max() ||
        std::fabs(c) > std::numeric_limits<int>::max()) {
        return SERVO_SIZE;
    }
    d.rows = static_cast<int>(r);
    d.cols = static_cast<int>(c);
    if (d.rows < 0 || d.cols < 0) return SERVO_SHAPE;
    if (d.rows == 0 || d.cols == 0) return SERVO_SIZE;
    return SERVO_OK;
}

inline const double* values(const double* m) { return m + 2; }

inline double* begin_result(double* out, int rows, int cols) {
    out[0] = rows;
    out[1] = cols;
    return out + 2;
}

// The C boundary: no exception leaves the library.
template <class Body>
int32_t guarded(Body body) noexcept {
    try {
        return body();
    } catch (...) {
        return SERVO_NO_RESULT;
    }
}

}  // namespace servo
