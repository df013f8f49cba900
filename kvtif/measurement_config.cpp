// kvtif/measurement_config.cpp
// The sampling configuration of the measurement plug-ins: up to eight
// signals of axes and spindles at a given period. Repeated signals are
// dropped, and a current command followed by a speed command of the same
// axis may share one NC value; the position tables record that for the
// measurement fetch.
#include <cmath>

#include "kvtif/axis_numbering.h"
#include "kvtif/drive_operations.h"
#include "kvtif/kvtif.h"
#include "kvtif/nc_items.h"
#include "kvtif/nc_layout.h"
#include "kvtif/sampling_items.h"
#include "kvtif/sampling_support.h"
#include "kvtif/state.h"
#include "kvtif/trace_log.h"

namespace {

using namespace kvtif;

// Returned when a flagged signal has target 48 or 49 while the layout has no spindles or spindle
// support is off. It skips step_failed, so this outcome is not reported as an error.
constexpr int kNoSpindles = -5;

// Each code names the step that stopped the configuration. The result of the failing NC write is
// not passed on, so these values are what tells a caller how far the sequence got.
constexpr int kSetUpWordFailed = 0x300004;
constexpr int kItem22Failed = 0x300005;
constexpr int kNoCapacity = 0x300006;
constexpr int kCountFailed = 0x300007;
constexpr int kMultiplierFailed = 0x300008;
constexpr int kCounterFailed = 0x300009;
constexpr int kItem15Failed = 0x30000a;
constexpr int kItem16Failed = 0x30000b;
constexpr int kItem19Failed = 0x30000c;
constexpr int kBlocksFailed = 0x30000d;
constexpr int kItem23Failed = 0x30000e;
constexpr int kSelectFailed = 0x30000f;
constexpr int kTransferFailed = 0x300010;
constexpr int kItem24Failed = 0x300011;
constexpr int kDriveWordFailed = 0x300012;
constexpr int kModeWordFailed = 0x300013;
constexpr int kSelectionFailed = 0x300014;
constexpr int kSignalFailed = 0x300015;
constexpr int kItem116Failed = 0x300016;
constexpr int kItem117Failed = 0x300017;
constexpr int kItem118Failed = 0x300018;
constexpr int kItem114Failed = 0x300019;
constexpr int kControlSignalFailed = 0x300021;

constexpr int kDefaultBlocks = 1279;      // blocks unless the caller gives them

constexpr int kCurrentMode = 4970;        // item 81 for current and speed command
constexpr int kPositionCommandMode = 5380;

// Targets that belong to a spindle unit. They go through UnitSelectSignal, and their system number
// is not checked.
bool spindle_target(int t) { return t == 48 || t == 49; }
bool spindle_system(int system) {
    // The range test comes first because system indexes system_kind directly.
    return system >= 0 && system < kMaxSystems && layout().system_kind[system] == kSystemKindSpindle;
}
// Two separate ranges: 70 and 71 lie between them and do not count as control targets.
bool control_target(int t) { return (t >= 64 && t <= 69) || (t >= 72 && t <= 77); }

// Reports the code and hands it back, so a failing step can report and return in one expression.
int step_failed(int code) {
    KVTIF_ERROR_CHECK(code);
    return code;
}

// Base sampling period in milliseconds: 2^n x 125/9 us.
double base_period_ms(int code) {
    // Codes 6, 7 and 8 give 0.889, 1.778 and 3.556 ms. Any other code is treated as 7.
    const int n = code == 6 ? 6 : code == 8 ? 8 : 7;
    return std::ldexp(1.0, n) * 125.0 / 9.0 / 1000.0;
}

// Runs before a leading 255 entry is dropped, so that entry's system and axis must be valid too. A
// spindle target is refused in first place, and elsewhere its number is held against the spindle
// count instead of the axis tables.
int check_arguments(const int* systems, const int* axes, const int* targets, int count) {
    for (int i = 0; i < count; ++i) {
        if (spindle_target(targets[i])) {
            if (i == 0 || axes[i] > layout().spindle_count) return kFailed;
        } else if (!system_axis_valid(systems[i], axes[i])) {
            return kFailed;
        }
    }
    return kOk;
}

// Signal state that runs along the arrays.
struct Walk {
    // 0 until a target 1 or 17 has had its drive words written, then 1, which sends the next such
    // target down the sharing branch.
    int pair_state = 0;
    // Position of the signal that opened the pair, or -1 while none is open.
    int pair_index = -1;
    // Set once the transfer word is written, so it is not written again until the walk resets it.
    int axis_done = 0;
    int x = 0;                 // the selection words' axis number
    int base_count = 0;        // values per line before any sharing
};

struct Signal {
    int i;                     // position
    // Differs from i as soon as a repeat or a shared value comes earlier, because neither takes a
    // word of its own.
    int q;                     // NC value word
    int system;
    int axis;
    int target;
};

// Two writes under two system kinds: the selection word belongs to the NC, the mode word to the
// system of the signal. The kind has to be switched between them, and separate failure codes show
// which of the two went wrong.
int write_drive_signal(const Signal& s, int x, int mode_word) {
    set_current_system_kind(kSystemKindNc);
    if (write_int_at(nc_item::kSignalSelection, s.q, 0, x + 1, kSelectDriveSignal + x) != 0) return step_failed(kDriveWordFailed);
    const KindScope kind(s.system);
    if (write_int(nc_item::kDriveRequest, system_field(s.system), s.axis + 1, mode_word) != 0) return step_failed(kModeWordFailed);
    return kOk;
}

// Like the first half of write_drive_signal, for signals that need no mode word. The base tells
// the kind of signal and x is added to it, so the same x appears in both the address and the
// value.
int write_selection(const Signal& s, int x, int base, int failure) {
    set_current_system_kind(kSystemKindNc);
    if (write_int_at(nc_item::kSignalSelection, s.q, 0, x + 1, base + x) != 0) return step_failed(failure);
    return kOk;
}

// The selection of one signal by its target (the drive-signal words for
// current, speed and position command, the feedback words, the spindle and
// control-signal words).
int select_target(const Signal& s, Walk& w) {
    const bool on_spindle_system = spindle_system(s.system);
    MeasurementPositionTable& p = measurement_positions();
    switch (s.target) {
    case 0:
    case 35:
        // On a spindle system the current comes through the drive-signal words with a mode
        // request; on other systems it has a feedback selection of its own.
        if (on_spindle_system) return write_drive_signal(s, w.x, kCurrentMode);
        return write_selection(s, w.x, kSelectCurrentFeedback, kSelectionFailed);
    case 16:
    case 18:
        return write_selection(s, w.x, kSelectSpeedFeedback, kSignalFailed);
    case 1:
    case 17: {
        if (w.pair_state == 0) {
            if (const int r = write_drive_signal(s, w.x, kCurrentMode); r != 0) return r;
            w.pair_state = 1;
            w.pair_index = s.i;
            return kOk;
        }
        // The second of the pair takes the first's NC value: one value fewer per line.
        if (w.pair_index != -1 && p.target[w.pair_index] != s.target) ++p.extra_count;
        // The position of the first signal is kept so that the fetch can find the shared value.
        // With base_count 3 and one shared value, the count written below is 2. The raised
        // extra_count also moves the value words of later signals down by one.
        p.shared[s.i] = w.pair_index;
        const KindScope kind(s.system);
        if (write_int(nc_item::kValuesPerLine, system_field(s.system), s.axis + 1, w.base_count - p.extra_count) != 0)
            return step_failed(kCountFailed);
        return kOk;
    }
    case 33: return write_drive_signal(s, w.x, kPositionCommandMode);
    case 32: return write_selection(s, w.x, kSelectPositionFeedback, kSelectionFailed);
    case 34: return write_selection(s, w.x, kSelectDroop, kSelectionFailed);
    case 48:
    case 49:
        set_current_system_kind(kSystemKindNc);
        if (write_int_at(nc_item::kMeasurementSelection, s.i, 0, w.x + 1, s.target == 48 ? 0x10000 : 0x10001) != 0)
            return step_failed(kSelectionFailed);
        return kOk;
    default: break;
    }
    // A target with no case above that is not a control target ends here with kOk and no selection
    // word written.
    if (!control_target(s.target)) return kOk;
    int base = 0;
    if (on_spindle_system) {
        // The target sits in the low bits below the axis part. Axis 0 with target 64 gives 65536 +
        // 64 = 65600.
        base = (s.axis + 1) * 65536;
    } else {
        int serial = 0;
        if (ConvertSystemAxisToSerialAxis(s.system, s.axis, &serial) != 0) return step_failed(kControlSignalFailed);
        // Other systems use the serial axis in steps of 256: serial 2 with target 72 gives 768 +
        // 72 = 840.
        base = (serial + 1) * 256;
    }
    set_current_system_kind(kSystemKindNc);
    if (write_int_at(nc_item::kMeasurementSelection, s.q, 0, w.x + 1, base + s.target) != 0) return step_failed(kControlSignalFailed);
    return kOk;
}


}  // namespace

extern "C" {

// Checks the arguments, writes the words common to the whole sampling, then walks the signals and
// writes their selection words. A call refused by the argument checks leaves the previous items
// and position tables as they were. A later failure returns at once, with the tables already
// cleared and the words written so far left in the NC.
int SamplingSetSamplingConfigurationForMes(int* systems, int* axes, const int* targets, const int* flags, int count,
                                           int /*spare*/, const double* period_ms, int blocks, int counter_value,
                                           int serial_axis, int mode) {
    if (count != 0 && systems && axes)
        WriteTraceLine("SamplingSetSamplingConfigurationForMes(系統:%d, 軸:%d ...)\n", systems[0], axes[0]);
    // The position tables hold eight signals, and the capacity divides by the count.
    if (count < 1 || count > kMeasurementPositions || !systems || !axes || !targets || !flags || !period_ms) {
        KVTIF_ERROR_CHECK(kFailed);
        return kFailed;
    }
    if (check_arguments(systems, axes, targets, count) != 0) {
        KVTIF_ERROR_CHECK(kFailed);
        return kFailed;
    }
    const KindScope nc = KindScope::OfKind(kSystemKindNc);
    State& st = state();
    // Both tables must be emptied before the walk, which adds to extra_count and computes its word
    // positions from it.
    sampling_items().clear();
    reset_measurement_positions();
    MeasurementPositionTable& p = measurement_positions();

    int measured_system = 0;
    int measured_axis = 0;
    ConvertSerialAxisToSystemAxis(serial_axis, &measured_system, &measured_axis);
    st.selected_system = measured_system;
    int first_serial = 0;
    if (ConvertSystemAxisToSerialAxis(systems[0], axes[0], &first_serial) != 0) return kFailed;
    int plain = 0;
    SkipExcludedAxes(serial_axis, &plain);
    st.selected_axis = plain;

    // A leading 255 is no signal: the local pointers step past it and the rest moves to position
    // 0. At least one signal must remain, so a lone 255 fails.
    if (targets[0] == 255) {
        ++systems;
        ++axes;
        ++targets;
        ++flags;
        --count;
        if (count < 1) {
            KVTIF_ERROR_CHECK(kFailed);
            return kFailed;
        }
    }
    // Filled after the shift, so that table positions agree with the index i of the walk below.
    for (int i = 0; i < count; ++i) p.target[i] = targets[i];

    set_current_system_kind(kSystemKindNc);
    if (mode == 0 && write_int(nc_item::kSamplingSetUp, 0, 0, 0) != 0) return step_failed(kSetUpWordFailed);

    st.sampling_kind = 1;
    int repeat[kMeasurementPositions] = {};
    int repeated = 0;
    CalcRepeatSamplingNum(count, systems, axes, targets, repeat, &repeated);
    Walk w;
    // Four signals with one repeat leave three values per line. Sharing is subtracted later
    // through extra_count.
    w.base_count = count - repeated;

    set_current_system_kind(kSystemKindNc);
    if (mode == 0 && write_int(nc_item::kSeriesEndKind, 0, 0, 0) != 0) return step_failed(kItem22Failed);
    if (sampling_capacity(count) == 0) return step_failed(kNoCapacity);

    int code = 0;
    if (const int r = base_period_code(&code); r != 0) return step_failed(r);
    const double base_ms = base_period_ms(code);
    // Rounds up, so the sampling is not faster than asked within the multiplier's range: 4 ms on a
    // base of 1.778 ms is 2.25, which becomes 3, or 5.333 ms.
    const double m0 = std::ceil(*period_ms / base_ms);
    // The negated comparison also catches a NaN, which goes to 1 like zero and negative values.
    // Capping at 255 before the cast keeps the conversion to int defined.
    const int multiplier = !(m0 >= 1.0) ? 1 : m0 > 255.0 ? 255 : static_cast<int>(m0);
    sampling_configuration().period = base_ms * m0 / 1000.0;

    set_current_system_kind(kSystemKindNc);
    // The count before any sharing found by the walk; select_target writes a lower one when two
    // signals use the same value.
    if (write_int(nc_item::kValuesPerLine, 0, 0, w.base_count - p.extra_count) != 0) return step_failed(kCountFailed);
    if (write_int(nc_item::kSamplingMultiplier, 0, 0, multiplier) != 0) return step_failed(kMultiplierFailed);
    if (write_int(nc_item::kSamplingCounter, 0, 0, counter_value) != 0) return step_failed(kCounterFailed);
    if (st.controller_type == kControllerR5qt) {
        if (write_int(nc_item::kSamplingReserved1, 0, 0, 0) != 0) return step_failed(kItem15Failed);
        if (write_int(nc_item::kSamplingReserved2, 0, 0, 0) != 0) return step_failed(kItem16Failed);
        if (write_int(nc_item::kSamplingReserved3, 0, 0, 0) != 0) return step_failed(kItem19Failed);
    }
    int block_count = mode == 1 ? blocks : kDefaultBlocks;
    // Takes the count by address and may change it, so it has to run before the write.
    limit_sampling_count(&block_count);
    if (write_int(nc_item::kSamplingBlocks, 0, 0, block_count) != 0) return step_failed(kBlocksFailed);
    if (write_int(nc_item::kSamplingReserved4, 0, 0, 0) != 0) return step_failed(kItem23Failed);

    int bit0 = 0;
    function_support_bit(0, bit0);
    const bool wide = bit0 == 1 && st.controller_type == kControllerR31;
    if (write_int(nc_item::kSamplingReserved5, 0, 0, 0) != 0) return step_failed(kItem116Failed);
    if (write_int(nc_item::kSamplingReserved6, 0, 0, 0) != 0) return step_failed(kItem117Failed);
    if (write_int(nc_item::kSamplingReserved7, 0, 0, 0) != 0) return step_failed(kItem118Failed);

    const bool spindles = layout().spindle_count > 0 && st.spindle_support == 1;
    int repeats_seen = 0;
    for (int i = 0; i < count; ++i) {
        // Counted before the flag test, so an unflagged repeat still lowers the word positions
        // that follow. With a repeat at position 1, the signal at position 2 gets word 2 - 1 = 1.
        repeats_seen += repeat[i];
        if (flags[i] != 1) continue;
        const Signal s{i, i - repeats_seen - p.extra_count, systems[i], axes[i], targets[i]};
        const bool spindle = spindle_target(s.target);
        if (spindle && !spindles) return kNoSpindles;

        const int signal = nc_signal_number(s.target);
        // Runs for repeats as well: a repeated signal is still selected under its own position i,
        // and only the NC words below are left out for it.
        const int selected = spindle ? UnitSelectSignal(s.axis, signal)
                                     : DriveSelectMeasurementSignal(s.system, s.axis, signal, i);
        if (selected != 0) return step_failed(kSelectFailed);
        if (repeat[i]) continue;

        if (i == 0 || systems[i] != systems[i - 1] || axes[i] != axes[i - 1] || targets[i] != targets[i - 1]) {
            w.pair_state = 0;
            w.pair_index = -1;
            w.axis_done = 0;
        }
        if (!spindle && !w.axis_done) {
            const KindScope kind(s.system);
            if (write_int(nc_item::kTransfer, system_field(s.system), s.axis + 1, 1) != 0) return step_failed(kTransferFailed);
            w.axis_done = 1;
        }
        set_current_system_kind(kSystemKindNc);
        if (write_int_at(nc_item::kSamplingReservedWords, s.q, 0, 0, 0) != 0) return step_failed(kItem24Failed);
        if (wide && write_int_at(nc_item::kSamplingWord114, s.q, 0, 0, 0) != 0) return step_failed(kItem114Failed);

        if (!spindle) {
            // A spindle target skips this block and keeps the x of the last signal that set it, or
            // 0 if there was none.
            if (ConvertSystemAxisToSerialAxis(s.system, s.axis, &w.x) != 0) return step_failed(kFailed);
            // Replaces the serial number just found, though that conversion must still succeed.
            // Axis 2 of a spindle system gets x = 258.
            if (spindle_system(s.system)) w.x = s.axis + 256;
        }
        // Passed on as it is, because select_target has already reported its failure.
        if (const int r = select_target(s, w); r != 0) return r;
    }
    return kOk;
}

}  // extern "C"
