// kvtif/parameter_access.cpp
#include "kvtif/parameter_access.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "kvtif/axis_numbering.h"
#include "kvtif/kvtif.h"
#include "kvtif/nc_items.h"
#include "kvtif/nc_layout.h"
#include "kvtif/parameter_files.h"
#include "kvtif/state.h"
#include "kvtif/trace_log.h"

namespace kvtif {
namespace {

// Reads and writes servo and NC parameters on the NC by name, and answers questions about their
// names, numbers and limits. An access call checks its axis, turns the name into an item address
// and hands that to NcReadItem or NcWriteItem. Servo names are resolved through the rows loaded
// from servo.csv, so those must be loaded first, for instance by ParameterReadList; NC and
// acceleration names come from a fixed address table and need no file. The calls for numbers,
// names and limits answer from the loaded tables.
constexpr int kR31ServoMinorBase = 42200;
constexpr int kTextBuffer = 32;
constexpr int kAccelerationNameSize = 8;   // the caller's buffer: 7 characters and the NUL

// NC parameter data types of the callers.
constexpr int kTypeInt8 = kDataTypeInt8;
constexpr int kTypeInt16 = kDataTypeInt16;
constexpr int kTypeInt32 = kDataTypeInt32;
constexpr int kTypeDouble = kDataTypeDouble;
constexpr int kTypeText = kDataTypeText;

// Passes the code to KVTIF_ERROR_CHECK and hands it back unchanged, so a failing branch reports
// and returns in one statement.
int fail(int code) {
    KVTIF_ERROR_CHECK(code);
    return code;
}

// For trace lines only: where pointers are 64 bits wide, just the low 32 bits are printed.
unsigned number_of(const void* pointer) { return static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(pointer)); }
// A null pointer must not reach a %s of the trace, so a literal stands in for it.
const char* text_of(const char* name) { return name ? name : "(null)"; }

// Parameter numbers the NC does not serve as servo parameters.
bool unserved(int number) { return (number >= 66 && number <= 72) || (number >= 77 && number <= 80); }

// Where the servo parameters of an axis lie: NC axes by plain serial number
// at system field 0, the PLC axes and spindles within their group.
struct ServoAddress {
    int system_field;
    int axis_field;
};

// The system indexes the layout table, so callers validate system and axis first. The fields sent
// to the NC count from 1: a PLC system 1 with axis 2 gives {2, 3}, while an NC axis with serial 3
// gives {0, 4} whatever its system.
ServoAddress servo_address(int system, int axis) {
    if (layout().system_kind[system] == kSystemKindNc) {
        int serial = 0;
        GetPlainSerialAxis(system, axis, &serial);
        return {0, serial + 1};
    }
    return {system + 1, axis + 1};
}

// The NC parameter types the item access can carry for a caller's buffer.
bool nc_type_supported(int type) {
    // Callers must refuse other types here, because the read treats whatever is left over as a
    // double and the write copies four bytes for it.
    return type == kTypeInt8 || type == kTypeInt16 || type == kTypeInt32 || type == kTypeDouble || type == kTypeText;
}

// The row yields the address for the connected controller. The caller's buffer must fit the type:
// 1, 2, 4 or 8 bytes, or up to 32 for text.
int read_nc_parameter(int field, int axis, const ParameterAddress& row, void* value, int type) {
    const int major = parameter_major(row);
    const int minor = parameter_minor(row);
    if (type == kTypeText) {
        char text[kTextBuffer] = {};
        TextRecord record{kTextBuffer, text};
        if (const int r = NcReadItem(1, field, axis, major, minor, &record, kTypeText); r != 0) return fail(r);
        // Forces an end within the buffer, so that strlen below cannot run past it even if the NC
        // filled all 32 bytes.
        text[kTextBuffer - 1] = '\0';
        std::memcpy(value, text, std::strlen(text) + 1);
        return kOk;
    }
    // Read into a buffer of our own so that a failed read leaves the caller's
    // value.
    alignas(double) unsigned char raw[8] = {};
    // The buffer is 8 bytes for every type because a double may fill it completely.
    if (const int r = NcReadItem(1, field, axis, major, minor, raw, type); r != 0) return fail(r);
    switch (type) {
    case kTypeInt8: std::memcpy(value, raw, 1); break;
    case kTypeInt16: std::memcpy(value, raw, 2); break;
    case kTypeInt32: std::memcpy(value, raw, 4); break;
    default: {
        // CtrlLink32 answers a double request with a 32-bit integer in the
        // first four bytes; ZpkLink converts the value to a double itself.
        double as_double = 0;
        // On the R31 the eight bytes already are a double and are copied as they stand. Elsewhere
        // the integer has to be converted, so 1500 becomes 1500.0; its bytes taken as a double
        // would be another number.
        if (state().controller_type == kControllerR31) {
            std::memcpy(&as_double, raw, sizeof as_double);
        } else {
            std::int32_t number = 0;
            std::memcpy(&number, raw, 4);
            as_double = number;
        }
        // Copied bytewise because the caller's pointer has no type and need not be aligned for a
        // double.
        std::memcpy(value, &as_double, sizeof as_double);
        break;
    }
    }
    return kOk;
}

// Counterpart of read_nc_parameter, with one difference: a double goes out as a 32-bit integer on
// every controller, so its fraction is lost.
int write_nc_parameter(int field, int axis, const ParameterAddress& row, const void* value, int type) {
    const int major = parameter_major(row);
    const int minor = parameter_minor(row);
    int r = 0;
    if (type == kTypeText) {
        char text[kTextBuffer] = {};
        const char* source = static_cast<const char*>(value);
        // At most 31 characters are taken, which leaves the last zero of the buffer as the
        // terminator. A text of 40 characters is sent as its first 31.
        std::memcpy(text, source, strnlen(source, kTextBuffer - 1));
        TextRecord record{kTextBuffer, text};
        r = NcWriteItem(1, field, axis, major, minor, &record, kTypeText);
    } else if (type == kTypeDouble) {
        double number = 0;
        // The test that follows is written as a negated comparison so that a NaN, which compares
        // false with everything, is refused too. The cast after it would be undefined for such a
        // value.
        std::memcpy(&number, value, sizeof number);
        // Only a double a 32-bit integer can hold is truncated and written.
        if (!(std::fabs(number) < 2147483648.0)) return fail(kFailed);
        // Truncates toward zero: 12.9 is written as 12 and -12.9 as -12.
        std::int32_t whole = static_cast<std::int32_t>(number);
        r = NcWriteItem(1, field, axis, major, minor, &whole, kTypeInt32);
    } else {
        alignas(8) unsigned char raw[4] = {};
        // Reads only as many bytes as the type has, since the caller's variable may be no larger;
        // the remainder stays zero.
        std::memcpy(raw, value, type == kTypeInt8 ? 1 : (type == kTypeInt16 ? 2 : 4));
        r = NcWriteItem(1, field, axis, major, minor, raw, type);
    }
    return r != 0 ? fail(r) : kOk;
}

}  // namespace
}  // namespace kvtif

using namespace kvtif;

// Works in three steps: address and number from the names, the raw item from the NC, then the sign
// from the upper limit in servo.csv.
int ReadServoParameter(int system, int axis, const char* name, int* value) {
    if (!value) return fail(kFailed);
    *value = 0;
    if (!system_axis_valid(system, axis)) return fail(kFailed);
    const ServoAddress address = servo_address(system, axis);
    // Stays alive to the end of the function, so the item lookup, the read and the test of the
    // current kind after a failure all run within it.
    const KindScope kind(system);
    int major = 0, minor_base = 0, type = 0;
    if (const int r = LookupNcDataAddress(nc_item::kServoParameter, &major, &minor_base, &type); r != 0) return fail(r);
    int number = 0;
    if (FindServoParameterNumber(0, name, &number) != 0) return kFailed;
    // Tested only after the name was found, so an unknown name still fails while number 66, for
    // example, succeeds with the value 0 and without asking the NC.
    if (unserved(number)) return kOk;
    // On the R31 the number is an offset: parameter 20 is read at minor 42220, on other
    // controllers at minor 20.
    const int minor = state().controller_type == kControllerR31 ? number + kR31ServoMinorBase : number;

    std::int32_t raw = 0;   // a 16-bit item, read into a wider zeroed buffer
    const int r = NcReadItem(1, address.system_field, address.axis_field, major, minor, &raw, type);
    if (r != 0) {
        // The flag is shared state that outlives this call. The value was zeroed at the start, so
        // the caller gets 0 together with success.
        if (current_system_kind() == kSystemKindPlc) {
            state().plc_support = 0;
            return kOk;
        }
        return fail(r);
    }
    int lower = 0, upper = 0, attribute = 0;
    GetServoParameterLimit(name, &lower, &upper, &attribute);
    // Only the low 16 bits count, and the upper limit decides how they are read. Bits 0xFFFE give
    // 65534 when the limit is 65535, but -2 when it is 32767.
    const auto bits = static_cast<std::uint16_t>(raw & 0xFFFF);
    *value = upper > 32767 ? static_cast<int>(bits) : static_cast<int>(static_cast<std::int16_t>(bits));
    return kOk;
}

extern "C" {

// Finds the number in column 0 of servo.csv, as the read does, and writes the value as a 16-bit
// quantity.
int ServoSetParameter(int system, int axis, const char* name, int value) {
    WriteTraceLine("ServoSetParameter(%d, %d, \"%s\", %d)\n", system, axis, text_of(name), value);
    if (!system_axis_valid(system, axis)) return fail(kFailed);
    // Wide enough for signed and unsigned 16-bit values alike; a value outside has its own code,
    // kOutOfRange.
    if (value < -65536 || value > 65535) return fail(kOutOfRange);
    int number = 0;
    if (FindServoParameterNumber(0, name, &number) != 0) return fail(kFailed);
    const ServoAddress address = servo_address(system, axis);

    // The write looks the item up for the axis's own kind, as the read does.
    int major = 0, minor_base = 0, type = 0;
    int found = 0;
    {
        // The inner block ends this scope right after the lookup, so the write below runs outside
        // it.
        const KindScope kind(system);
        found = LookupNcDataAddress(nc_item::kServoParameter, &major, &minor_base, &type);
    }
    if (found != 0) return fail(found);
    // Keeps the low 16 bits and extends their sign: 40000 goes out as -25536. ReadServoParameter
    // turns the same bits back into 40000 if the upper limit is above 32767.
    std::int32_t raw = static_cast<std::int16_t>(value & 0xFFFF);
    // Parameter numbers count from 1, so number 1 falls on the base itself.
    const int r = NcWriteItem(1, address.system_field, address.axis_field, major, minor_base + number - 1, &raw, type);
    return r != 0 ? fail(r) : kOk;
}

// Differs from ReadServoParameter on failure: it reads into a local, so the caller's value is left
// as it was rather than set to 0.
int ServoGetParameter(int system, int axis, const char* name, int* value) {
    WriteTraceLine("ServoGetParameter(系統:%d, 軸:%d, [%s], %#X)\n", system, axis, text_of(name), number_of(value));
    if (!system_axis_valid(system, axis) || !value) return fail(kFailed);
    int read = 0;
    if (const int r = ReadServoParameter(system, axis, name, &read); r != 0) return fail(r);
    *value = read;
    return kOk;
}

// Stage, feed kind and name together select the row. Stage 0, feed 1 and MAX_SPEED lead to major
// 126, minor 201, or on the R31 to major 1, minor 41206.
int NcGetAccelerationParameter(int stage, int system, int axis, int feed_kind, const char* name, int* value) {
    WriteTraceLine("NcGetAccelerationParameter(補間前後:%d, 系統:%d, 軸:%d, 送り:%d, パラメータ:[%s], 値:0x%x)\n", stage,
                   system, axis, feed_kind, text_of(name), number_of(value));
    if (!system_axis_valid(system, axis) || !value) return fail(kFailed);
    const KindScope kind(system);
    const ParameterAddress* row = FindAccelerationParameter(stage, feed_kind, name);
    if (!row) return fail(kFailed);
    // A local receives the item, so a failed read does not disturb the caller's value.
    std::int32_t read = 0;
    const int r =
        NcReadItem(1, system_field(system), axis + 1, parameter_major(*row), parameter_minor(*row), &read, kTypeInt32);
    if (r != 0) return fail(r);
    *value = read;
    return kOk;
}

// Uses the same row as the getter and writes a full 32-bit integer.
int NcSetAccelerationParameter(int stage, int system, int axis, int feed_kind, const char* name, int value) {
    WriteTraceLine("NcSetAccelerationParameter(補間前後:%d, 系統:%d, 軸:%d, 送り:%d, パラメータ:[%s], 値:%d)\n", stage,
                   system, axis, feed_kind, text_of(name), value);
    if (!system_axis_valid(system, axis)) return fail(kFailed);
    const KindScope kind(system);
    const ParameterAddress* row = FindAccelerationParameter(stage, feed_kind, name);
    if (!row) return fail(kFailed);
    std::int32_t written = value;
    const int r = NcWriteItem(1, system_field(system), axis + 1, parameter_major(*row), parameter_minor(*row),
                              &written, kTypeInt32);
    return r != 0 ? fail(r) : kOk;
}

// The name must be one of the rows after the acceleration block; a bare MAX_SPEED is not found
// here. The type tells how many bytes of the buffer are filled.
int NcGetParameter(int system, int axis, const char* name, void* value, int type) {
    WriteTraceLine("NcGetParameter(系統:%d, 軸:%d, パラメータ:[%s], 値:0x%08X, 型:%d)\n", system, axis, text_of(name),
                   number_of(value), type);
    if (!system_axis_valid(system, axis) || !value) return fail(kFailed);
    const KindScope kind(system);
    const ParameterAddress* row = FindNcParameter(name);
    if (!row) return fail(kFailed);
    if (!nc_type_supported(type)) return fail(kFailed);
    return read_nc_parameter(system_field(system), axis + 1, *row, value, type);
}

// The trace shows the pointer, not the value behind it, since the type has not been checked at
// that point.
int NcSetParameter(int system, int axis, const char* name, const void* value, int type) {
    WriteTraceLine("NcSetParameter(系統:%d, 軸:%d, パラメータ:[%s], 値:%d, 型:%d)\n", system, axis, text_of(name),
                   static_cast<int>(number_of(value)), type);
    if (!system_axis_valid(system, axis) || !value) return fail(kFailed);
    const KindScope kind(system);
    const ParameterAddress* row = FindNcParameter(name);
    if (!row) return fail(kFailed);
    if (!nc_type_supported(type)) return fail(kFailed);
    return write_nc_parameter(system_field(system), axis + 1, *row, value, type);
}

// System and axis are only validated; the answer depends on the servo type, 0 to 3, and the name.
// The caller's number changes only on success.
int ParameterNameToNum(int system, int axis, int servo_type, const char* name, int* number) {
    WriteTraceLine("ParameterNameToNum(系統:%d, 軸:%d, サーボタイプ:%d, 名称:[%s], 値:%#X)\n", system, axis, servo_type,
                   text_of(name), number_of(number));
    if (!system_axis_valid(system, axis) || !number) return fail(kFailed);
    if (GetServoParameterCount() == 0) return fail(kFailed);
    if (FindServoParameterNumber(servo_type, name, number) != 0) return fail(kFailed);
    return kOk;
}

// The buffer must hold kParameterNameSize bytes. A null buffer is answered with kOutOfRange,
// unlike the null checks of the neighbouring calls.
int ParameterNumToName(int system, int axis, int servo_type, int number, char* name) {
    WriteTraceLine("ParameterNumToName(系統:%d, 軸:%d, サーボタイプ:%d, パラメータ番号:%d, 値:0x%X)\n", system, axis,
                   servo_type, number, number_of(name));
    if (!system_axis_valid(system, axis)) return fail(kFailed);
    if (!name) return fail(kOutOfRange);
    if (GetServoParameterCount() == 0) return fail(kFailed);
    if (FindServoParameterName(servo_type, number, name) != 0) return fail(kFailed);
    return kOk;
}

// With no rows loaded this succeeds with a count of 0, whereas the lookups around it fail in that
// case.
int ServoGetNumber(int system, int axis, int* count) {
    WriteTraceLine("ServoGetNumber(系統:%d, 軸:%d, 0x%X)\n", system, axis, number_of(count));
    if (!system_axis_valid(system, axis) || !count) return fail(kFailed);
    *count = GetServoParameterCount();
    return kOk;
}

// The limits belong to the name and are the same for every valid axis. The three outputs are
// written together or not at all.
int ServoGetLimit(int system, int axis, const char* name, int* lower, int* upper, int* attribute) {
    WriteTraceLine("ServoGetLimit(系統:%d, 軸:%d, \"%s\", 0x%X, 0x%X, 0x%X)\n", system, axis, text_of(name),
                   number_of(lower), number_of(upper), number_of(attribute));
    if (!system_axis_valid(system, axis)) return fail(kFailed);
    if (!name || !lower || !upper || !attribute) return fail(kFailed);
    if (GetServoParameterCount() == 0) return fail(kFailed);
    if (GetServoParameterLimit(name, lower, upper, attribute) != 0) return fail(kFailed);
    return kOk;
}

// Needs the rows of nc.csv, which ParameterReadList does not load.
int NcGetLimit(const char* name, int* lower, int* upper, int* attribute) {
    WriteTraceLine("NcGetLimit(\"%s\", 0x%X, 0x%X, 0x%X)\n", text_of(name), number_of(lower), number_of(upper),
                   number_of(attribute));
    if (!name || !lower || !upper || !attribute) return fail(kFailed);
    if (GetNcParameterCount() == 0) return fail(kFailed);
    if (GetNcParameterLimit(name, lower, upper, attribute) != 0) return fail(kFailed);
    return kOk;
}

// The trace line carries the name NcGetAccelerationDispName, so look for that in a log. The
// caller's buffer must hold 8 bytes.
int NcGetAccelerationTargetName(int stage, int feed_kind, const char* name, char* nc_name) {
    WriteTraceLine("NcGetAccelerationDispName(%d, %d, \"%s\", 0x%x)\n", stage, feed_kind, text_of(name),
                   number_of(nc_name));
    if (!nc_name) return fail(kFailed);
    const ParameterAddress* row = FindAccelerationParameter(stage, feed_kind, name);
    if (!row) return kFailed;
    // Seven characters are the most that fit before the NUL; SfiltG0 uses them all.
    const std::size_t n = strnlen(row->nc_name, kAccelerationNameSize - 1);
    std::memcpy(nc_name, row->nc_name, n);
    nc_name[n] = '\0';
    return kOk;
}

// Reads servo.csv again on every call and drops the earlier rows, even if the new read then fails.
int ParameterReadList(void) {
    WriteTraceLine("ParameterReadList()\n");
    if (const int r = ReadServoParameterFile(); r != 0) return fail(r);
    return kOk;
}

}  // extern "C"
