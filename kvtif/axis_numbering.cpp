// kvtif/axis_numbering.cpp
#include "kvtif/axis_numbering.h"

#include <cstdint>

#include "kvtif/kvtif.h"
#include "kvtif/nc_items.h"
#include "kvtif/nc_layout.h"
#include "kvtif/parameter_access.h"
#include "kvtif/state.h"
#include "kvtif/trace_log.h"

namespace kvtif {
namespace {

// Translates axis names over the tables of layout(), and answers a few questions about single axes
// from servo parameters and the CCW answer. The conversions walk the part systems in order, adding
// or subtracting their axis counts. The functions outside extern "C" trust their arguments, so the
// exported ones check ranges and null pointers before they delegate. A failing export logs its
// code through fail() and returns that same code.
constexpr int kLinearMotorKinds[] = {6, 8};   // SPEC1 bits 12 and up

int fail(int code) {
    KVTIF_ERROR_CHECK(code);
    return code;
}

// Walks the axes in plain order to the n-th non-excluded one. `plain` is its
// plain serial number; false when the non-excluded axes end before it, with
// `plain` then n plus every excluded axis met.
bool find_non_excluded(int n, int& plain) {
    const NcSystemLayout& l = layout();
    int excluded = 0;
    int counted = 0;
    for (int s = 0; s < l.system_count && s < kMaxSystems; ++s) {
        for (int a = 0; a < l.axis_count[s] && a < kMaxAxesPerSystem; ++a) {
            if (l.excluded[s][a] != 0) {
                ++excluded;
                continue;
            }
            // The count before this axis is its own 0-based number. With excluded flags {0, 1, 0}
            // and n = 1, the third axis matches and plain becomes 1 + 1 = 2.
            if (counted++ == n) {
                plain = n + excluded;
                return true;
            }
        }
    }
    plain = n + excluded;
    return false;
}

// The CCW answer of an axis, read into a zeroed int.
int ccw_of(int system, int axis, int& value) {
    value = 0;
    std::int32_t answer = 0;
    const int r = GetInformation(system, axis, "CCW", &answer, 3);
    if (r != 0) return fail(r);
    value = answer;
    return kOk;
}

}  // namespace

bool system_axis_valid(int system, int axis) {
    const NcSystemLayout& l = layout();
    // The order matters: axis_count is indexed only after system has passed both bounds.
    return system >= 0 && system < l.system_count && system < kMaxSystems && axis >= 0 && axis < l.axis_count[system];
}

}  // namespace kvtif

using namespace kvtif;

int GetPlainSerialAxis(int system, int axis, int* serial) {
    const NcSystemLayout& l = layout();
    int plain = axis;
    // Adds the axis counts of the part systems before this one. With counts 3 and 2, system 1 axis
    // 1 gives 1 + 3 = 4.
    for (int s = 0; s < system && s < kMaxSystems; ++s) plain += l.axis_count[s];
    *serial = plain;
    return kOk;
}

int GetSystemAxisOfPlainSerial(int serial, int* system, int* axis) {
    const NcSystemLayout& l = layout();
    int rest = serial;
    for (int s = 0; s < l.system_count && s < kMaxSystems; ++s) {
        // Inverse of the sum above. With counts 3 and 2, serial 4 fails 4 < 3, leaves 1, and stops
        // at system 1 axis 1.
        if (rest < l.axis_count[s]) {
            *system = s;
            *axis = rest;
            return kOk;
        }
        rest -= l.axis_count[s];
    }
    *system = l.system_count;
    *axis = l.system_count > 0 ? l.axis_count[l.system_count - 1] : 0;
    return kOk;
}

int SkipExcludedAxes(int n, int* plain) {
    // The result can be ignored because plain is set on both outcomes.
    find_non_excluded(n, *plain);
    return kOk;
}

extern "C" {

int ConvertSystemAxisToSerialAxis(int system, int axis, int* serial_axis) {
    if (!system_axis_valid(system, axis)) return fail(kFailed);
    if (!serial_axis) return fail(kFailed);
    return GetPlainSerialAxis(system, axis, serial_axis);
}

int ConvertSerialAxisToSystemAxis(int serial_axis, int* system, int* axis) {
    if (serial_axis < 0 || serial_axis >= layout().total_axis_count) return fail(kOutOfRange);
    if (!system || !axis) return fail(kFailed);
    // A number beyond the last non-excluded axis names no axis.
    int plain = 0;
    if (!find_non_excluded(serial_axis, plain)) return fail(kOutOfRange);
    return GetSystemAxisOfPlainSerial(plain, system, axis);
}

int GetSystemAxisNumber(int system, int* count) {
    if (!count) return fail(kFailed);
    int value = 0;
    // The NC item is addressed by a 1-based part system. Reading into a local leaves *count
    // untouched when the read fails.
    if (const int r = read_int(nc_item::kAxesPerSystem, system + 1, 0, value); r != 0) return fail(r);
    *count = value;
    return kOk;
}

int IsNoServo(int, int) { return kOk; }

int IsLinearMotor(int system, int axis, int* linear) {
    if (!system_axis_valid(system, axis) || !linear) return fail(kFailed);
    int spec1 = 0;
    if (const int r = ReadServoParameter(system, axis, "SPEC1", &spec1); r != 0) return fail(r);
    // SPEC1 0x6000 gives 6 and answers 1. Bits above 15 stay in kind, so 0x16000 gives 22 and
    // answers 0.
    const int kind = spec1 >> 12;
    *linear = kind == kLinearMotorKinds[0] || kind == kLinearMotorKinds[1] ? 1 : 0;
    return kOk;
}

int IsCounterClockwise(int* system, int* axis, int* ccw) {
    WriteTraceLine("IsCounterClockwise()\n");
    if (!system || !axis || !ccw || !system_axis_valid(*system, *axis)) return fail(kFailed);
    *ccw = 0;
    int value = 0;
    // ccw_of has already logged the failure, so the code is returned without a second fail().
    if (const int r = ccw_of(*system, *axis, value); r != 0) return r;
    *ccw = value == 1 ? 1 : 0;
    return kOk;
}

int IsEqualCCW(int* system, int* axis1, int* axis2, int* equal) {
    WriteTraceLine("IsEqualCCW()\n");
    // Each pointer is tested before system_axis_valid dereferences it. Both axes belong to the one
    // part system.
    if (!system || !axis1 || !axis2 || !equal || !system_axis_valid(*system, *axis1) ||
        !system_axis_valid(*system, *axis2))
        return fail(kFailed);
    *equal = 1;
    int first = 0;
    int second = 0;
    if (const int r = ccw_of(*system, *axis1, first); r != 0) return r;
    if (const int r = ccw_of(*system, *axis2, second); r != 0) return r;
    // The raw answers are compared, not the 0 or 1 that IsCounterClockwise makes of them.
    if (first != second) *equal = 0;
    return kOk;
}

}  // extern "C"
