// kvtif/drive_kind2.cpp
// Kind 2 drives, programmed through their parameter registers: the
// M-sequence generator (0x2000 to 0x2005), the sampled channels (0x2010 on,
// eight registers a channel) and the drive's own data (0x1000 to 0x1035).
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "kvtif/drive_operations.h"
#include "kvtif/msequence.h"
#include "kvtif/nc_items.h"
#include "kvtif/nc_layout.h"
#include "kvtif/sampled_data.h"
#include "kvtif/sampling_conversions.h"
#include "kvtif/sampling_items.h"
#include "kvtif/state.h"
#include "kvtif/trace_log.h"
#include "platform/profile.h"

namespace kvtif {
namespace {

// Programs a kind 2 drive by reading and writing its registers, with NC data items used for
// starting the excitation, the sampling exponent and the current factor. Signals are first
// selected into the shared sampling item table; msequence_channels later turns those items,
// together with the stored gain, into channel registers and records the scaling of each. Generator
// settings with limits are checked against the drive's own limit registers just before they are
// written. The operation table at the end exposes these functions, and register failures are
// logged at the point of the access.
constexpr int kRegGainLow = 0x2000;
constexpr int kRegGainHigh = 0x2001;
constexpr int kRegStages = 0x2002;
constexpr int kRegStartState = 0x2003;
constexpr int kRegGenerationExponent = 0x2004;
constexpr int kRegInjectionPoint = 0x2005;
constexpr int kRegChannels = 0x2010;
// Channel k starts at 0x2010 + 8k, so the second is at 0x2018. Six of the eight registers are
// written.
constexpr int kRegChannelStride = 8;
constexpr int kRegGenerationLower = 0x100C;
constexpr int kRegGenerationUpper = 0x100D;
constexpr int kRegStagesLower = 0x100E;
constexpr int kRegStagesUpper = 0x100F;
constexpr int kRegCurrentScale = 0x100A;

constexpr int kMsequenceSampling = 2;

// Kind 2 address words: 1 for the PLC-axis and spindle groups, else part
// system + 1; axis + 1.
int system_word(int system) { return system_field(system); }
int axis_word(int axis) { return axis + 1; }

// The index is not checked, so system must already be a valid part system.
bool spindle_system(int system) { return layout().system_kind[system] == kSystemKindSpindle; }

int none(int, int) { return kOk; }

int fail(int code) {
    KVTIF_ERROR_CHECK(code);
    return code;
}

int read_register(int system, int axis, int reg, int& value) {
    const int r = ReadDriveRegister(system, axis, reg, &value);
    return r != 0 ? fail(r) : kOk;
}

int write_register(int system, int axis, int reg, int value) {
    const int r = WriteDriveRegister(system, axis, reg, value);
    return r != 0 ? fail(r) : kOk;
}

int start_excitation(int system, int axis, int tandem) {
    const KindScope kind(system);
    const int serial = drive::plain_serial(system, axis);
    // The axis is added in the low 16 bits. For serial 0 the four words are 0x2000001, 0x2010001,
    // 0x3000001 and 0x3010001.
    constexpr int kWords[] = {0x2000000, 0x2000000 + 0x10000, 0x3000000, 0x3000000 + 0x10000};
    for (int k = 0; k < 4; ++k) {
        if (const int r = drive::write_word_at(nc_item::kSignalSelection, k, kWords[k] + serial + 1); r != 0) return r;
    }
    // Zero stands for no tandem axis. Any other value is added as it is, without the + 1 the
    // serial number gets.
    if (tandem != 0) {
        for (int k = 0; k < 4; ++k) {
            if (const int r = drive::write_word_at(nc_item::kTandemWord, k, kWords[k] + tandem); r != 0) return r;
        }
    }
    // Written last, so that the selection words are in place when the flag goes up.
    return drive::write_word(nc_item::kExcitationFlag, system_word(system), axis_word(axis), 1);
}

// {width, conversion} of an NC signal in ordinary sampling (a spindle
// system has its own conversion where `spindle_conversion` is not -1) and
// in M-sequence sampling (-1: as in ordinary sampling); the sampled item is
// the signal's own but for signals 18 and 19.
struct SignalCodes {
    int signal;
    int item;
    int width, conversion, spindle_conversion;
    int msequence_width, msequence_conversion;
};

constexpr SignalCodes kSignals[] = {
    {1, 1, kWidth2, 2, -1, -1, -1},      {2, 2, kWidth2, 1, -1, -1, -1},
    {3, 3, kWidth2, 1, -1, -1, -1},      {5, 5, kWidth4, 3, -1, kWidth2, 3},
    {6, 6, kWidth4, 4, -1, kWidth2, 3},  {7, 7, kWidth4, 3, -1, kWidth2, 3},
    {8, 8, kWidth8, 7, 12, kWidth2, 6},  {9, 9, kWidth8, 7, 12, -1, -1},
    {10, 10, kWidth4, 7, 12, -1, -1},    {12, 12, kWidth2, 1, -1, -1, -1},
    {13, 13, kWidth2, 1, -1, -1, -1},    {14, 14, kWidth4, 6, -1, -1, -1},
    {15, 15, kWidth8, 0, -1, -1, -1},    {16, 16, kWidth8, 0, -1, -1, -1},
    {18, 5, kWidth4, 8, -1, -1, -1},     {19, 1, kWidth2, 0, -1, -1, -1},
};

// Signals 4, 11, 17 and any outside 1 to 19 are refused.
int select_signal(int system, int axis, int signal) {
    const SignalCodes* codes = nullptr;
    for (const SignalCodes& c : kSignals)
        if (c.signal == signal) codes = &c;
    if (!codes) return fail(kFailed);
    int width = codes->width;
    int conversion = codes->conversion;
    // The spindle conversion is applied first and the M-sequence codes may then replace it. Signal
    // 8 on a spindle system has conversion 12 in ordinary sampling but width kWidth2 and
    // conversion 6 in M-sequence sampling; signal 9 has no M-sequence codes and keeps 12.
    if (spindle_system(system) && codes->spindle_conversion >= 0) conversion = codes->spindle_conversion;
    if (state().sampling_kind == kMsequenceSampling && codes->msequence_width >= 0) {
        width = codes->msequence_width;
        conversion = codes->msequence_conversion;
    }
    SamplingItemTable& items = sampling_items();
    const int index = items.select(drive::plain_serial(system, axis), codes->item, width, conversion);
    // The channel is added only when the item was taken, because a negative index names no item.
    if (index < 0 || !items.add_channel(kChannelSingle, index)) return fail(kFailed);
    return kOk;
}

// A signal of a measurement configuration at position `position`: the
// position remembers the kind of its part system, which decides how its
// value is unpacked (a spindle system's current comes in the top bits).
int select_measurement_signal(int system, int axis, int signal, int position) {
    // The position indexes measurement_positions() below, so it is bounded before anything is
    // stored.
    if (position < 0 || position >= kMeasurementPositions) return fail(kFailed);
    const int c = spindle_system(system) ? 12 : 7;
    int width = 0, conversion = 0;
    switch (signal) {
    case 1: case 2: width = kWidth2; break;
    case 5: case 6: width = kWidth4; conversion = 8; break;
    case 8: case 9: width = kWidth8; conversion = c; break;
    case 10: width = kWidth4; conversion = c; break;
    case 15: case 16: width = kWidth8; break;
    default:
        // Signals 17 to 28 are two-byte items without conversion. What is left, namely 3, 4, 7, 11
        // to 14 and numbers outside 1 to 28, is refused.
        if (signal < 17 || signal > 28) return fail(kFailed);
        width = kWidth2;
        break;
    }
    measurement_positions().system_kind[position] = layout().system_kind[system];
    SamplingItemTable& items = sampling_items();
    // The signal number itself is the sampled item here, with no mapping through kSignals.
    const int index = items.select(drive::plain_serial(system, axis), signal, width, conversion);
    if (index < 0 || !items.add_channel(kChannelSingle, index)) return fail(kFailed);
    return kOk;
}

// Channel source, shift and magnitude by the sampled signal; g is the
// excitation gain's magnitude.
struct ChannelSource {
    int source = 0;
    int shift = 0;
    int magnitude = 0;
};

int gain_shift(long long g) {
    // The tests must run from the larger bound down: 200000 gives 7, 20000 gives 3 and 16383 gives
    // 0.
    if (g >= 131072) return 7;
    if (g >= 16384) return 3;
    return 0;
}

ChannelSource channel_source(int signal, long long g, const ChannelSource& before) {
    switch (signal) {
    case 1: return {2, 0, 1};
    case 2: return {0, 0, 1};
    case 3: return {1, 0, 1};
    case 5: return {101, gain_shift(g), 1};
    case 6: return {100, gain_shift(g), 1};
    case 7: return {102, 7, 1};
    case 8: return {201, 0, 1};
    case 9: return {200, 0, 1};
    case 10: return {202, 0, 1};
    // A signal outside the list keeps the source of the previous item of the axis, or zeros when
    // it is the first.
    default: return before;
    }
}

int msequence_channels(int system, int axis, int keep) {
    SamplingItemTable& items = sampling_items();
    const int stored_gain = msig_settings(system, axis).gain;
    // Widened before the magnitude is taken, because the magnitude of the smallest int does not
    // fit in an int.
    const long long g = std::llabs(static_cast<long long>(stored_gain));
    const int serial = drive::plain_serial(system, axis);
    // With keep set, the first two items of the table are passed over and the next two are
    // programmed. The register blocks still start from channel 0.
    const int first = keep != 0 ? 2 : 0;
    ChannelSource source;
    int k = 0;
    for (int i = first; i < first + 2 && i < items.selected_count(); ++i) {
        const SamplingItem& item = items.selected(i);
        // k does not advance for another axis's item, so the channel blocks of this axis stay
        // packed from 0x2010.
        if (item.group != serial) continue;
        source = channel_source(item.signal, g, source);
        const int base = kRegChannels + kRegChannelStride * k;
        // The sign of the gain travels in the fourth register. For signal 5 and gain -20000 the
        // values are 101, 3, 0xFFFF, -1, 0, 0.
        const int values[] = {source.source, source.shift, 0xFFFF,
                              stored_gain < 0 ? -source.magnitude : source.magnitude, 0, 0};
        for (int n = 0; n < 6; ++n) {
            if (const int r = write_register(system, axis, base + n, values[n]); r != 0) return r;
        }
        // The scaling keeps the magnitude without the gain's sign, so the example above records
        // shift 3 and magnitude 1.
        items.scaling(first + k) = ScalingTriple{source.shift, source.magnitude, 0};
        ++k;
    }
    return kOk;
}

// A value checked against the drive's limit registers before it is written.
int limited_register(int system, int axis, int lower_reg, int upper_reg, int reg, int value) {
    int lower = 0, upper = 0;
    if (const int r = read_register(system, axis, lower_reg, lower); r != 0) return r;
    if (const int r = read_register(system, axis, upper_reg, upper); r != 0) return r;
    // Both limits are allowed values. A value outside them is refused before the register is
    // touched.
    if (value < lower || value > upper) return fail(kFailed);
    return write_register(system, axis, reg, value);
}

int register_stages(int system, int axis, int value) {
    return limited_register(system, axis, kRegStagesLower, kRegStagesUpper, kRegStages, value);
}

int register_start_state(int system, int axis, int value) {
    return write_register(system, axis, kRegStartState, value);
}

int generation_exponent(int system, int axis, int value) {
    return limited_register(system, axis, kRegGenerationLower, kRegGenerationUpper, kRegGenerationExponent, value);
}

// The sampling exponent is the NC's: one word for every axis.
int sampling_exponent(int, int, int value) {
    // The word is one more than the exponent, so exponent 0 is written as 1.
    return drive::write_word(nc_item::kSamplingSetUp, 0, 0, value + 1);
}

int setting_limits(int system, int axis, const char* name, int* first, int* second) {
    // This setting is not held by the drive, so its range is answered without reading a register.
    if (std::strcmp(name, "SMP_TIME_EXPONENT") == 0) {
        *first = 0;
        *second = 0xFFFF;
        return kOk;
    }
    int lower_reg = 0, upper_reg = 0;
    if (std::strcmp(name, "GEN_TIME_EXPONENT") == 0) {
        lower_reg = kRegGenerationLower;
        upper_reg = kRegGenerationUpper;
    } else if (std::strcmp(name, "REG_NUM") == 0) {
        lower_reg = kRegStagesLower;
        upper_reg = kRegStagesUpper;
    } else {
        // An unknown name is returned without being logged, and both outputs stay as they were.
        return kOutOfRange;
    }
    // These are the registers limited_register checks against, so the limits reported and the
    // limits enforced agree.
    if (const int r = read_register(system, axis, lower_reg, *first); r != 0) return r;
    return read_register(system, axis, upper_reg, *second);
}

int injection_point(int system, int axis, int position) {
    return write_register(system, axis, kRegInjectionPoint, position + 1);
}

// The drive factor is an amplifier item: on controller type 0 a part
// system's axis is addressed by its plain serial number at system field 0,
// NC-wide, as the layout reads the amplifier type of the same class. Under
// part-system word 1 the plain serial number of a second part system's axis
// would name an axis beyond the first part system's count.
int conversion_factor(int system, int axis, int, double* factor) {
    const KindScope kind(system);
    int sw = system_word(system), aw = axis_word(axis);
    if (state().controller_type == kControllerR5qt && layout().system_kind[system] == kSystemKindNc) {
        sw = 0;
        // If the first part system has 3 axes, the first axis of the second has plain serial
        // number 3 and is addressed as system 0, axis 4.
        aw = drive::plain_serial(system, axis) + 1;
    }
    int value = 0;
    const int r = read_int(nc_item::kCurrentFactor, sw, aw, value);
    if (r != 0) {
        // Only a PLC-axis group may fail this read. It is then marked as unsupported in the shared
        // state and gets factor 1.0, and the call succeeds.
        if (layout().system_kind[system] != kSystemKindPlc) return fail(r);
        state().plc_support = 0;
        *factor = 1.0;
        return kOk;
    }
    // Only the low 16 bits count, and they are signed: 0xFFFF reads as -1. Zero is replaced by
    // 1.0, so a successful call does not hand out a zero factor.
    const auto low = static_cast<std::int16_t>(value & 0xFFFF);
    *factor = low != 0 ? static_cast<double>(low) : 1.0;
    return kOk;
}

int excitation_gain(int system, int axis, int gain) {
    // The gain is split over two 16-bit halves: 0x12345 is written as 0x2345 and then 0x1. For a
    // negative gain the sign stays in the high half.
    if (const int r = write_register(system, axis, kRegGainLow, gain & 0xFFFF); r != 0) return r;
    return write_register(system, axis, kRegGainHigh, gain >> 16);
}

// The single-precision float whose bit pattern the drive keeps in two registers.
int read_pattern(int system, int axis, int low_reg, std::uint32_t& bits) {
    int low = 0, high = 0;
    if (const int r = read_register(system, axis, low_reg, low); r != 0) return r;
    if (const int r = read_register(system, axis, low_reg + 1, high); r != 0) return r;
    // The register at low_reg holds the low half and the next one the high half. Halves 0x0000 and
    // 0x3F80 give 0x3F800000, which read_float turns into 1.0.
    bits = (static_cast<std::uint32_t>(high) << 16) | static_cast<std::uint32_t>(low);
    return kOk;
}

int read_float(int system, int axis, int low_reg, double& value) {
    std::uint32_t bits = 0;
    if (const int r = read_pattern(system, axis, low_reg, bits); r != 0) return r;
    float f = 0.0f;
    // Copies the bits unchanged; a cast would convert the integer's value instead.
    std::memcpy(&f, &bits, sizeof f);
    value = f;
    return kOk;
}

// [MaxCurrent] Margin of KVT.ini, a share in (0, 1]; false when it is not.
bool current_margin(double& margin) {
    char text[64] = {};
    GetPrivateProfileString("MaxCurrent", "Margin", "", text, sizeof text, paths().kvt_ini.c_str());
    // A missing entry and an empty one both end here, since the default is the empty text.
    if (text[0] == '\0') return false;
    margin = std::strtod(text, nullptr);
    // Text that is not a number parses as 0.0 and fails the first test, so it needs no check of
    // its own.
    return margin > 0.0 && margin <= 1.0;
}

// The drive's maximum current before any margin: F x 2^-16 x register 0x100A.
int maximum_current(int system, int axis, double factor, double& current) {
    int scale = 0;
    if (const int r = read_register(system, axis, kRegCurrentScale, scale); r != 0) return r;
    // With factor 100 and register value 32768 the result is 50. Dividing by a double first keeps
    // the whole sum in floating point.
    current = factor / 65536.0 * scale;
    return kOk;
}

int integer_answer(int system, int axis, int reg, void* out) {
    int value = 0;
    if (const int r = read_register(system, axis, reg, value); r != 0) return r;
    *static_cast<int*>(out) = value;
    return kOk;
}

int double_answer(double value, void* out) {
    *static_cast<double*>(out) = value;
    return kOk;
}

int float_answer(int system, int axis, int low_reg, double divisor, void* out) {
    double value = 0.0;
    if (const int r = read_float(system, axis, low_reg, value); r != 0) return r;
    // The divisor rescales the drive's value: a stored 25000 with divisor 10000 is answered as
    // 2.5.
    return double_answer(value / divisor, out);
}

// The code decides what out must point to: a double for 1, 8 to 14, 20 and 21, an int for 2 to 7,
// 15 to 19 and 23, and four bytes for 22. Nothing checks this, so the caller has to pass matching
// storage. On a failed read out is not written.
int information(int system, int axis, int code, void* out) {
    // Taken from the stored sampling conversion of the axis, not read from the drive here. Codes
    // 11, 20 and 21 use it.
    const double factor = sampling_conversion(drive::plain_serial(system, axis)).factor;
    switch (code) {
    case 1: {
        int period = 0;
        if (const int r = read_register(system, axis, 0x1000, period); r != 0) return r;
        // A drive that reports no base period has no frequency to give.
        if (period == 0) return fail(kFailed);
        // The register counts in 1/256 units: a period of 128 is 0.5 and gives a frequency of 2.0.
        return double_answer(1.0 / (period / 256.0), out);
    }
    case 2: return integer_answer(system, axis, 0x1003, out);
    case 3: return integer_answer(system, axis, 0x1002, out);
    case 4: return integer_answer(system, axis, 0x1001, out);
    case 5: case 6: case 7: return integer_answer(system, axis, 0x100B, out);
    case 8: return float_answer(system, axis, 0x1020, 1.0, out);
    case 9: return float_answer(system, axis, 0x1028, 1.0, out);
    case 10: return float_answer(system, axis, 0x1022, 10000.0, out);
    case 11: {
        double margin = 0.0;
        // Without a valid margin the code fails before the drive is read. Code 21 gives the same
        // current without the margin and does not need the entry.
        if (!current_margin(margin)) return fail(kFailed);
        double current = 0.0;
        if (const int r = maximum_current(system, axis, factor, current); r != 0) return r;
        return double_answer(margin * current, out);
    }
    case 12: return float_answer(system, axis, 0x1024, 1.0, out);
    case 13: return float_answer(system, axis, 0x1026, 1.0, out);
    case 14: return float_answer(system, axis, 0x102A, 1.0, out);
    case 15: return integer_answer(system, axis, 0x1030, out);
    case 16: return integer_answer(system, axis, 0x1032, out);
    case 17: return integer_answer(system, axis, 0x1033, out);
    case 18: return integer_answer(system, axis, 0x1034, out);
    case 19: return integer_answer(system, axis, 0x1035, out);
    case 20: return double_answer(factor, out);
    case 21: {
        double current = 0.0;
        if (const int r = maximum_current(system, axis, factor, current); r != 0) return r;
        return double_answer(current, out);
    }
    case 22: {
        std::uint32_t bits = 0;
        if (const int r = read_pattern(system, axis, 0x1006, bits); r != 0) return r;
        // Hands over the raw 32-bit pattern from registers 0x1006 and 0x1007, with no conversion
        // to a number.
        std::memcpy(out, &bits, sizeof bits);
        return kOk;
    }
    case 23: return integer_answer(system, axis, 0x1009, out);
    // An unknown code counts as success and leaves out untouched, so a caller should set it
    // beforehand.
    default: return kOk;
    }
}

}  // namespace

// The position of an entry is its operation number, so the order must match the kind 0 table.
// Slots 1 and 5, where kind 0 ends a request, do nothing here, and slots 16 and 17 are filled
// because this kind supports measurement sampling.
const DriveOperationTable kDriveKind2Table = {
    none,                  // 1
    start_excitation,      // 2
    select_signal,         // 3
    msequence_channels,    // 4
    none,                  // 5
    register_stages,       // 6
    register_start_state,  // 7
    generation_exponent,   // 8
    sampling_exponent,     // 9
    setting_limits,        // 10
    injection_point,       // 11
    conversion_factor,     // 12
    excitation_gain,       // 13
    information,           // 14
    unpack_sampled_line_kind2,      // 15
    unpack_measurement_line_kind2,  // 16
    select_measurement_signal,  // 17
};

}  // namespace kvtif
