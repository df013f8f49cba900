// drivemath/entry.h
#pragma once
#include <initializer_list>
#include <new>
#include <stdexcept>
#include <utility>

#include "drivemath/flat_matrix.h"

// What every exported function does at its boundary: no exception leaves the
// library (scratch memory that cannot be had is status 12), and a result with
// an infinite or undefined value is never reported as a success.
namespace drivemath {

template <class F>
int guarded(F&& body) noexcept {
    try {
        return body();
    } catch (const std::bad_alloc&) {
        return DRIVEMATH_NO_RESULT;
    } catch (const std::length_error&) {
        return DRIVEMATH_NO_RESULT;
    } catch (...) {
        return DRIVEMATH_NO_RESULT;
    }
}

struct Output {
    const Matrix& result;
    double* destination;
};

// Writes every result, or none of them when one holds a value that is not finite.
inline int write_results(std::initializer_list<Output> outputs) {
    for (const Output& o : outputs) {
        if (!o.result.all_finite()) {
            return DRIVEMATH_NO_RESULT;
        }
    }
    for (const Output& o : outputs) {
        o.result.write_to(o.destination);
    }
    return DRIVEMATH_OK;
}

inline int write_result(const Matrix& result, double* destination) {
    return write_results({{result, destination}});
}

// The usual shape of an export with one result: build it, then write it out.
template <class Build>
int export_one(double* destination, Build&& build) noexcept {
    return guarded([&] {
        Matrix result;
        const int status = build(result);
        return status != DRIVEMATH_OK ? status : write_result(result, destination);
    });
}

}  // namespace drivemath
