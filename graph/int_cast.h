// graph/int_cast.h
#pragma once
#include <cmath>
#include <limits>

// Pixel and font arithmetic is done in doubles and truncated to ints. A value
// beyond the int range clamps to its end, and NaN becomes 0, so no conversion
// is ever undefined.
namespace graph {

inline int truncate_to_int(double v) {
    if (std::isnan(v)) {
        return 0;
    }
    if (v <= static_cast<double>(std::numeric_limits<int>::min())) {
        return std::numeric_limits<int>::min();
    }
    if (v >= static_cast<double>(std::numeric_limits<int>::max())) {
        return std::numeric_limits<int>::max();
    }
    return static_cast<int>(v);
}

}  // namespace graph
