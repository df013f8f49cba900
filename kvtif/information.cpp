// kvtif/information.cpp
// Answers about the NC, an axis and its servo drive by name: each name reads
// an NC data item, asks the axis's drive, reads servo parameters or reports
// the NC layout kept since set-up, and converts the value.
#include "kvtif/information.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "kvtif/axis_numbering.h"
#include "kvtif/drive_operations.h"
#include "kvtif/kvtif.h"
#include "kvtif/nc_items.h"
#include "kvtif/nc_layout.h"
#include "kvtif/sampling_conversions.h"
#include "kvtif/state.h"
#include "kvtif/trace_log.h"
#include "platform/number_text.h"

namespace {

using namespace kvtif;

// Error lines of the axis queries name their own source; those of the NC and
// servo queries the library's main source.
#define AXIS_INFO_ERROR(code) WriteErrorCheckLine(kAxisSource, __LINE__, (code))
#define NC_INFO_ERROR(code) WriteErrorCheckLine(kNcSource, __LINE__, (code))

// The base period of the NC's interpolation, 2/9 ms, against which the drive
// states its loop periods.
constexpr double kNcBasePeriod = 0.2222222222222222;
constexpr double kCurrentConversionScale = 1.52587890625e-05;  // 2^-16

// Drive information codes.
constexpr int kDriveBasePeriod = 1;
constexpr int kDrivePositionLoop = 2;
constexpr int kDriveVelocityLoop = 3;
constexpr int kDriveCurrentLoop = 4;
constexpr int kDriveCurrentConversion = 20;

// The soft limits of an axis (NC axis parameters, mm, as text), by controller type.
struct SoftLimitClasses {
    int major, minor, type;
};
constexpr SoftLimitClasses kSoftMinus[2] = {{127, 2013, 16}, {2, 42013, 16}};
constexpr SoftLimitClasses kSoftPlus[2] = {{127, 2014, 16}, {2, 42014, 16}};

void store_text(void* out, const char* text) {
    char* o = static_cast<char*>(out);
    const std::size_t n = strnlen(text, kInformationTextSize - 1);
    std::memcpy(o, text, n);
    o[n] = '\0';
}

void store_char(void* out, char c) {
    char* o = static_cast<char*>(out);
    o[0] = c;
    o[1] = '\0';
}

void store_number(void* out, int n) {
    std::snprintf(static_cast<char*>(out), kInformationTextSize, "%d", n);
}

template <typename T> void store(void* out, T value) { std::memcpy(out, &value, sizeof value); }

int excluded_axes(int system, int count) {
    const NcSystemLayout& l = layout();
    int n = 0;
    for (int j = 0; j < count && j < kMaxAxesPerSystem; ++j) n += l.excluded[system][j];
    return n;
}

// The log2 of the drive's answers: natural logarithms, as the drive counts.
double log2_of(double x) { return std::log(x) / std::log(2.0); }

constexpr char kAxisSource[] = "GetInformation.cpp";
constexpr char kNcSource[] = "KVTIF.cpp";

// Item reads whose failure is reported with an error line of `source`.
int text_item(int item, int system_field, int axis_field, char (&text)[kInformationTextSize], const char* source) {
    const int r = read_text(item, system_field, axis_field, text, kInformationTextSize);
    if (r != 0) WriteErrorCheckLine(source, __LINE__, r);
    return r;
}

int int_item(int item, int system_field, int axis_field, int& value, const char* source) {
    const int r = read_int(item, system_field, axis_field, value);
    if (r != 0) WriteErrorCheckLine(source, __LINE__, r);
    return r;
}

// A text item copied to the caller's buffer.
int copy_text_item(int item, int system_field, int axis_field, void* out, const char* source) {
    char text[kInformationTextSize];
    if (const int r = text_item(item, system_field, axis_field, text, source); r != 0) return r;
    store_text(out, text);
    return kOk;
}

// ---------------------------------------------------------------------------
// GetInformation: an axis of a part system.

struct AxisQuery {
    int system;
    int axis;
    int serial;          // plain serial number
    int amp_field;       // axis field of the amplifier items
    void* out;
};

int axis_text(int item, int system_field, int axis_field, void* out) {
    return copy_text_item(item, system_field, axis_field, out, kAxisSource);
}

// The drive is asked only for an axis with an amplifier.
int check_amplifier(const AxisQuery& q) {
    if (layout().axis_state[q.system][q.axis] != 0) {
        AXIS_INFO_ERROR(1);
        return kFailed;
    }
    return kOk;
}

// One answer of the axis's drive into `value`, which keeps what it held when
// the drive has nothing for the code. The drive writes at most a double.
template <typename T> int drive_answer(const AxisQuery& q, int code, T& value) {
    static_assert(sizeof(T) <= sizeof(double));
    alignas(double) unsigned char answer[sizeof(double)] = {};
    std::memcpy(answer, &value, sizeof value);
    if (const int r = DriveInformation(q.system, q.axis, code, answer); r != 0) {
        AXIS_INFO_ERROR(r);
        return r;
    }
    std::memcpy(&value, answer, sizeof value);
    return kOk;
}

// A drive answer stored as it comes. The caller's value is the starting
// point, so a code the drive has no answer for leaves it as it was.
template <typename T> int drive_plain(const AxisQuery& q, int code) {
    if (const int r = check_amplifier(q); r != 0) return r;
    T value;
    std::memcpy(&value, q.out, sizeof value);
    if (const int r = drive_answer(q, code, value); r != 0) return r;
    store(q.out, value);
    return kOk;
}

// An integer answer of the drive stored as a double.
int drive_int_as_double(const AxisQuery& q, int code) {
    if (const int r = check_amplifier(q); r != 0) return r;
    int value = 0;
    if (const int r = drive_answer(q, code, value); r != 0) return r;
    store(q.out, static_cast<double>(value));
    return kOk;
}

// A fixed answer that still needs the drive to answer `code` (whose answer
// is a `Request`).
template <typename Request, typename T> int drive_fixed(const AxisQuery& q, int code, T fixed) {
    if (const int r = check_amplifier(q); r != 0) return r;
    Request ignored{};
    if (const int r = drive_answer(q, code, ignored); r != 0) return r;
    store(q.out, fixed);
    return kOk;
}

// The drive's base period t, which the loop periods are stated against; a
// period that is not a positive number cannot be compared with the NC's.
int drive_base_period(const AxisQuery& q, double& t) {
    t = 0.0;
    if (const int r = drive_answer(q, kDriveBasePeriod, t); r != 0) return r;
    if (!std::isfinite(t) || t <= 0.0) {
        AXIS_INFO_ERROR(1);
        return kFailed;
    }
    return kOk;
}

// A control loop's command period as an exponent of 2 over the NC's base
// period; the velocity loop truncates after the subtraction.
int loop_command_period(const AxisQuery& q, int code) {
    if (const int r = check_amplifier(q); r != 0) return r;
    int n = 0;
    if (const int r = drive_answer(q, code, n); r != 0) return r;
    double t = 0.0;
    if (const int r = drive_base_period(q, t); r != 0) return r;
    const double exponent = log2_of(kNcBasePeriod / t);
    const int result = code == kDriveVelocityLoop ? static_cast<int>(std::trunc(n - exponent))
                                                  : n - static_cast<int>(std::trunc(exponent));
    store(q.out, result);
    return kOk;
}

int servo_parameter(const AxisQuery& q, const char* name, int& value) {
    if (const int r = ServoGetParameter(q.system, q.axis, name, &value); r != 0) {
        AXIS_INFO_ERROR(r);
        return kFailed;
    }
    return kOk;
}

// VGN1 over the detector resolution RNG2 (extended by RNG2ex), times 0.4.
int velocity_loop_gain(const AxisQuery& q) {
    int g = 0, r = 0, e = 0;
    if (servo_parameter(q, "VGN1", g) != 0 || servo_parameter(q, "RNG2", r) != 0 ||
        servo_parameter(q, "RNG2ex", e) != 0)
        return kFailed;
    double divisor = 0.0;
    if (e == 0) {
        divisor = r;
    } else if (e == -1) {
        divisor = r / 1000;
    } else if (e >= 1) {
        divisor = static_cast<double>((static_cast<long long>(r) + static_cast<long long>(e) * 65536) / 1000);
    } else {
        divisor = static_cast<double>((std::llabs(e) * 65536 + r) / 1000);
    }
    if (divisor == 0.0) {
        AXIS_INFO_ERROR(1);
        return kFailed;
    }
    store(q.out, g / divisor * 0.4);
    return kOk;
}

int soft_limit(const AxisQuery& q, const SoftLimitClasses (&classes)[2]) {
    const int ct = state().controller_type;
    if (ct != kControllerR5qt && ct != kControllerR31) {
        AXIS_INFO_ERROR(1);
        return kFailed;
    }
    const SoftLimitClasses& c = classes[ct];
    char text[kInformationTextSize] = {};
    TextRecord record{kInformationTextSize, text};
    if (const int r = NcReadItem(1, system_field(q.system), q.axis + 1, c.major, c.minor, &record, c.type);
        r != 0) {
        AXIS_INFO_ERROR(r);
        return r;
    }
    text[kInformationTextSize - 1] = '\0';
    const auto value = platform::numtext::parse_double(text);
    if (!value) {
        AXIS_INFO_ERROR(1);
        return kFailed;
    }
    store(q.out, *value);
    return kOk;
}

int axis_count_of(const AxisQuery& q) {
    const NcSystemLayout& l = layout();
    int count = 0;
    if (l.system_kind[q.system] == kSystemKindNc) {
        if (const int r = int_item(nc_item::kAxesPerSystem, q.system + 1, 0, count, kAxisSource); r != 0) return r;
    } else {
        // Item 0 counts the axes of a part system; the groups' counts were
        // read at set-up.
        count = l.axis_count[q.system];
    }
    store_number(q.out, count - excluded_axes(q.system, count));
    return kOk;
}

int axis_name(const AxisQuery& q) {
    char text[kInformationTextSize];
    if (const int r = text_item(nc_item::kAxisName, q.system + 1, q.axis + 1, text, kAxisSource); r != 0) return r;
    store_char(q.out, text[0]);
    return kOk;
}

// The rotary flag of the axis asked for.
int rotary(const AxisQuery& q) {
    char text[kInformationTextSize];
    if (const int r = text_item(nc_item::kRotary, q.system + 1, q.axis + 1, text, kAxisSource); r != 0) return r;
    store(q.out, text[0] != '0' ? 1 : 0);
    return kOk;
}

int run_status_of(const AxisQuery& q) {
    store(q.out, run_status(q.system + 1));
    return kOk;
}

int counter_clockwise(const AxisQuery& q) {
    int value = 0;
    if (const int r = int_item(nc_item::kCounterClockwise, q.system + 1, q.axis + 1, value, kAxisSource); r != 0)
        return r;
    store(q.out, value);
    return kOk;
}

int current_conversion(const AxisQuery& q) {
    if (const int r = check_amplifier(q); r != 0) return r;
    double c = 0.0;
    if (const int r = drive_answer(q, kDriveCurrentConversion, c); r != 0) return r;
    store(q.out, c * kCurrentConversionScale);
    return kOk;
}

struct AxisRow {
    const char* name;
    int (*answer)(const AxisQuery&);
};

// clang-format off
const AxisRow kAxisRows[] = {
    {"TYPE", [](const AxisQuery& q) { return axis_text(nc_item::kModelText, 0, 0, q.out); }},
    {"AXISNAME", &axis_name},
    {"AXISNUM", &axis_count_of},
    {"AMP_TYPE", [](const AxisQuery& q) { return axis_text(nc_item::kAmplifierType, 0, q.amp_field, q.out); }},
    {"MOTOR_TYPE", [](const AxisQuery& q) { return axis_text(nc_item::kMotorType, 0, q.amp_field, q.out); }},
    {"ENC_TYPE", [](const AxisQuery& q) { return axis_text(nc_item::kEncoderType, 0, q.amp_field, q.out); }},
    {"BASE_T", [](const AxisQuery& q) { return drive_plain<double>(q, kDriveBasePeriod); }},
    // 1000 / ((2/9 / t) x t): the same 4500 Hz for every base period.
    {"BASE_FREQ", [](const AxisQuery& q) { return drive_fixed<double>(q, kDriveBasePeriod, 1000.0 / kNcBasePeriod); }},
    {"MCP_T", [](const AxisQuery& q) { return drive_fixed<double>(q, kDriveBasePeriod, 3); }},
    {"IS_ROT", &rotary},
    {"PLOOP_CMD_T", [](const AxisQuery& q) { return loop_command_period(q, kDrivePositionLoop); }},
    {"VLOOP_CMD_T", [](const AxisQuery& q) { return loop_command_period(q, kDriveVelocityLoop); }},
    {"ILOOP_CMD_T", [](const AxisQuery& q) { return loop_command_period(q, kDriveCurrentLoop); }},
    {"PLOOP_SMP_T", [](const AxisQuery& q) { return drive_int_as_double(q, 5); }},
    {"VLOOP_SMP_T", [](const AxisQuery& q) { return drive_fixed<int>(q, 6, 0); }},
    {"ILOOP_SMP_T", [](const AxisQuery& q) { return drive_int_as_double(q, 7); }},
    {"RATED_CURRENT", [](const AxisQuery& q) { return drive_plain<double>(q, 8); }},
    {"TORQUE_CONST", [](const AxisQuery& q) { return drive_plain<double>(q, 9); }},
    {"MOTOR_INERTIA", [](const AxisQuery& q) { return drive_plain<double>(q, 10); }},
    {"MAX_CURRENT", [](const AxisQuery& q) { return drive_plain<double>(q, 11); }},
    {"MOTOR_RA", [](const AxisQuery& q) { return drive_plain<double>(q, 12); }},
    {"MOTOR_LA", [](const AxisQuery& q) { return drive_plain<double>(q, 13); }},
    {"MOTOR_KE", [](const AxisQuery& q) { return drive_plain<double>(q, 14); }},
    {"AMP_KVT_VER", [](const AxisQuery& q) { return drive_plain<int>(q, 15); }},
    {"AMP_FUNCTION1", [](const AxisQuery& q) { return drive_plain<int>(q, 16); }},
    {"AMP_FUNCTION2", [](const AxisQuery& q) { return drive_plain<int>(q, 17); }},
    {"AMP_FUNCTION3", [](const AxisQuery& q) { return drive_plain<int>(q, 18); }},
    {"AMP_FUNCTION4", [](const AxisQuery& q) { return drive_plain<int>(q, 19); }},
    {"CURRENT_CONVERSION_CONST", &current_conversion},
    {"VLOOP_PROP_GAIN", &velocity_loop_gain},
    {"MAX_CURRENT_ORG", [](const AxisQuery& q) { return drive_plain<double>(q, 21); }},
    {"V_D_M_RES", [](const AxisQuery& q) { return drive_plain<int>(q, 22); }},
    {"V_F_B_GAIN", [](const AxisQuery& q) { return drive_plain<int>(q, 23); }},
    {"DRV_TV", [](const AxisQuery& q) { return drive_plain<int>(q, kDriveVelocityLoop); }},
    {"NC_RUN_STATUS", &run_status_of},
    {"CCW", &counter_clockwise},
    {"OT_MINUS", [](const AxisQuery& q) { return soft_limit(q, kSoftMinus); }},
    {"OT_PLUS", [](const AxisQuery& q) { return soft_limit(q, kSoftPlus); }},
};
// clang-format on

template <typename Row, std::size_t N> const Row* find_row(const Row (&rows)[N], const char* name) {
    for (const Row& row : rows) {
        if (std::strcmp(row.name, name) == 0) return &row;
    }
    return nullptr;
}

// ---------------------------------------------------------------------------
// NcGetInformation: the NC as a whole and serial axes, as text.

int nc_text(int item, int system_field, int axis_field, char* out) {
    return copy_text_item(item, system_field, axis_field, out, kNcSource);
}

int nc_number_item(int item, int kind, char* out) {
    const KindScope scope = KindScope::OfKind(kind);
    int value = 0;
    if (const int r = int_item(item, 0, 0, value, kNcSource); r != 0) return r;
    store_number(out, value);
    return kOk;
}

// A one-byte item (or the low byte of a wider one) as a one-character text:
// the raw byte, not a digit.
int nc_byte(int item, int system_field, int axis_field, char* out) {
    int value = 0;
    if (const int r = int_item(item, system_field, axis_field, value, kNcSource); r != 0) return r;
    store_char(out, static_cast<char>(value & 0xFF));
    return kOk;
}

// The axis of a serial number of the non-excluded axes.
int shown_axis(int serial, int& system, int& axis) {
    if (const int r = ConvertSerialAxisToSystemAxis(serial, &system, &axis); r != 0) {
        NC_INFO_ERROR(r);
        return r;
    }
    // Beyond the last non-excluded axis the conversion gives no axis of the layout.
    if (!system_axis_valid(system, axis)) {
        NC_INFO_ERROR(kOutOfRange);
        return kOutOfRange;
    }
    return kOk;
}

int incremental_axis(int serial, char* out) {
    int system = 0, axis = 0;
    GetSystemAxisOfPlainSerial(serial, &system, &axis);
    const KindScope kind(system);
    if (state().controller_type == kControllerR5qt && layout().system_kind[system] == kSystemKindSpindle) {
        out[0] = '\0';
        return kOk;
    }
    return nc_text(nc_item::kIncrementalAxis, system + 1, axis + 1, out);
}

int base_period(char* out) {
    int code = 0;
    if (const int r = base_period_code(&code); r != 0) {
        NC_INFO_ERROR(r);
        return r;
    }
    store_number(out, code);
    return kOk;
}

using ShownAxisAnswer = int (*)(int system, int axis, char* out);

int about_shown_axis(int serial, char* out, ShownAxisAnswer answer) {
    int system = 0, axis = 0;
    if (const int r = shown_axis(serial, system, axis); r != 0) return r;
    return answer(system, axis, out);
}

struct NcRow {
    const char* name;
    int (*answer)(int serial, char* out);
};

// clang-format off
const NcRow kNcRows[] = {
    {"TYPE", [](int, char* out) { return nc_text(nc_item::kModelText, 0, 0, out); }},
    {"AXISNAME", [](int serial, char* out) { return nc_byte(nc_item::kSerialAxisName, 0, serial + 1, out); }},
    {"AXISNUM", [](int, char* out) {
        set_current_system_kind(kSystemKindNc);
        int total = 0;
        if (const int r = int_item(nc_item::kNcAxes, 0, 0, total, kNcSource); r != 0) return r;
        const NcSystemLayout& l = layout();
        for (int i = 0; i < l.system_count; ++i) total -= excluded_axes(i, l.axis_count[i]);
        store_number(out, total);
        return kOk;
    }},
    {"INCAX", &incremental_axis},
    {"SYSNUM", [](int, char* out) { store_number(out, layout().system_count); return kOk; }},
    {"SYSNUM_SERVO", [](int, char* out) { store_number(out, layout().nc_system_count); return kOk; }},
    {"TYPE_EX", [](int, char* out) { return nc_text(nc_item::kModelTextEx, 0, 0, out); }},
    {"PLCAXISNUM", [](int, char* out) { return nc_number_item(nc_item::kPlcAxes, kSystemKindPlc, out); }},
    {"SPAXISNUM", [](int, char* out) { return nc_number_item(nc_item::kSpindles, kSystemKindSpindle, out); }},
    {"TANDEM_AXISNUM", [](int serial, char* out) {
        return about_shown_axis(serial, out, [](int s, int a, char* o) {
            store_number(o, layout().amp_connection[s][a]);
            return kOk;
        });
    }},
    {"AMP_CONNECTION", [](int serial, char* out) {
        return about_shown_axis(serial, out, [](int s, int a, char* o) {
            store_number(o, layout().axis_state[s][a] != 0 ? 1 : 0);
            return kOk;
        });
    }},
    {"SP_AXIS_STATE", [](int serial, char* out) {
        return about_shown_axis(serial, out, [](int s, int, char* o) {
            store_number(o, layout().system_kind[s] == kSystemKindSpindle ? 1 : 0);
            return kOk;
        });
    }},
    {"SP_AXIS_STATE_INC_SERIALAXIS", [](int serial, char* out) {
        int system = 0, axis = 0;
        GetSystemAxisOfPlainSerial(serial, &system, &axis);
        store_number(out, layout().system_kind[system] == kSystemKindSpindle ? 1 : 0);
        return kOk;
    }},
    {"KVT", [](int, char* out) { return nc_byte(nc_item::kTuningSwitch, 0, 0, out); }},
    {"AUX08", [](int, char* out) { return nc_byte(nc_item::kAux08, 0, 0, out); }},
    {"MCP_CYCLE", [](int, char* out) { return base_period(out); }},
    {"NC_SERIAL_NO", [](int, char* out) { return nc_text(nc_item::kSerialNumber, 0, 0, out); }},
    {"DIA", [](int serial, char* out) {
        return about_shown_axis(serial, out, [](int s, int a, char* o) { return nc_byte(nc_item::kDiameter, s + 1, a + 1, o); });
    }},
    {"I_G20", [](int, char* out) { return nc_byte(nc_item::kInchInput, 0, 0, out); }},
};
// clang-format on

// ---------------------------------------------------------------------------
// ServoGetInformation: the servo drive of a serial axis, as text.

struct ServoQuery {
    int serial;          // plain serial number
    int system;
    int axis;
    int amp_field;
    char* out;
};

int amp_field_of(int system, int axis, int serial) {
    return layout().system_kind[system] == kSystemKindNc ? serial + 1 : axis + 1;
}

int servo_text(int item, int axis_field, char* out, bool dash_when_empty) {
    char text[kInformationTextSize];
    if (const int r = text_item(item, 0, axis_field, text, kNcSource); r != 0) return r;
    store_text(out, dash_when_empty && text[0] == '\0' ? "-" : text);
    return kOk;
}

// The limit of the current command in amperes: the drive's full scale of
// 5456, or 6138 where the amplifier's SSF4 bit 6 widens it, times 0.4.
int current_limit(const ServoQuery& q) {
    const bool wide = (sampling_conversion(q.serial).ssf4 & 0x40) != 0;
    const double value = ConvertSampledValue(q.serial, 1, 0.4 * (wide ? 6138 : 5456));
    store_text(q.out, platform::numtext::format("%f", value).c_str());
    return kOk;
}

// The servo software version belongs to the first axis at or after the
// serial number that is not excluded.
int servo_version(const ServoQuery& q) {
    const NcSystemLayout& l = layout();
    int serial = q.serial;
    int plain = 0;
    for (int i = 0; i < l.system_count; ++i) {
        for (int j = 0; j < l.axis_count[i]; ++j, ++plain) {
            if (l.excluded[i][j] != 0 && plain == serial) ++serial;
        }
    }
    int system = 0, axis = 0;
    GetSystemAxisOfPlainSerial(serial, &system, &axis);
    if (!system_axis_valid(system, axis)) {
        NC_INFO_ERROR(kOutOfRange);
        return kOutOfRange;
    }
    const KindScope kind(system);
    return servo_text(nc_item::kServoVersion, amp_field_of(system, axis, serial), q.out, true);
}

struct ServoRow {
    const char* name;
    int (*answer)(const ServoQuery&);
};

// clang-format off
const ServoRow kServoRows[] = {
    {"AMP_TYPE", [](const ServoQuery& q) { return servo_text(nc_item::kAmplifierType, q.amp_field, q.out, false); }},
    {"MOTOR_TYPE", [](const ServoQuery& q) { return servo_text(nc_item::kMotorType, q.amp_field, q.out, false); }},
    {"SEARCH_TYPE", [](const ServoQuery& q) { return servo_text(nc_item::kEncoderType, q.amp_field, q.out, false); }},
    {"CURRENT_LIMIT", &current_limit},
    {"AFLT_FREQ", [](const ServoQuery& q) { return servo_text(nc_item::kFilterFrequency, q.amp_field, q.out, false); }},
    {"SV_SW_VER", &servo_version},
    {"SP_SW_VER", [](const ServoQuery& q) { return servo_text(nc_item::kSpindleVersion, q.amp_field, q.out, true); }},
};
// clang-format on

// The check the NC and servo queries share: a serial axis of the layout and
// both buffers.
bool serial_query_valid(const char* name, const char* out, int serial) {
    return name && out && serial >= 0 && serial < layout().total_axis_count;
}

}  // namespace

extern "C" {

int GetInformation(int system, int axis, const char* name, void* out, int type) {
    WriteTraceLine("GetInformation(系統:%d, 軸:%d, 名称[%s], 0x%X, 型:%d)\n", system, axis, name ? name : "",
                   static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(out)), type);
    // The per-axis tables hold 9 systems of 8 axes; nothing outside them is read.
    if (system < 0 || system >= kMaxSystems || axis < 0 || axis >= kMaxAxesPerSystem || !out) {
        AXIS_INFO_ERROR(1);
        return kFailed;
    }
    AxisQuery q{system, axis, 0, 0, out};
    GetPlainSerialAxis(system, axis, &q.serial);
    const KindScope kind(system);
    q.amp_field = amp_field_of(system, axis, q.serial);
    const AxisRow* row = name ? find_row(kAxisRows, name) : nullptr;
    if (!row) return kUnknownInformation;
    return row->answer(q);
}

int NcGetInformation(const char* name, char* out, int serial_axis) {
    WriteTraceLine("NcGetInformation(\"%s\", 0x%X, %d)\n", name ? name : "",
                   static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(out)), serial_axis);
    if (!serial_query_valid(name, out, serial_axis)) {
        NC_INFO_ERROR(1);
        return kOutOfRange;
    }
    const NcRow* row = find_row(kNcRows, name);
    if (!row) return kUnknownInformation;
    return row->answer(serial_axis, out);
}

int ServoGetInformation(const char* name, char* out, int serial_axis) {
    WriteTraceLine("ServoGetInformation(\"%s\", 0x%X, %d)\n", name ? name : "",
                   static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(out)), serial_axis);
    if (!serial_query_valid(name, out, serial_axis)) {
        NC_INFO_ERROR(1);
        return kOutOfRange;
    }
    ServoQuery q{serial_axis, 0, 0, 0, out};
    GetSystemAxisOfPlainSerial(serial_axis, &q.system, &q.axis);
    const KindScope kind(q.system);
    q.amp_field = amp_field_of(q.system, q.axis, serial_axis);
    const ServoRow* row = find_row(kServoRows, name);
    if (!row) return kUnknownInformation;
    return row->answer(q);
}

}  // extern "C"
