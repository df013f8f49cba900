// kvtif/sampling_config.cpp
// The ordinary sampling configuration: which signals of which axes the NC
// records, at what period and for how long. The signal mix decides a
// pattern; each pattern has its own selection and mode words, and some
// signal pairs share one NC value, set up by the first of them.
#include <cmath>
#include <vector>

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

// Turns a list of signals per axis into the NC and drive writes that make a run record them.
// SamplingSetSamplingConfiguration derives a pattern from the list, then takes the flagged signals
// in order: select the signal, switch on the axis's transfer, write the NC-wide items, write the
// selection word. SamplingSetSamplingAddress translates older codes and goes through the same
// path. The pattern and the two pair marks live in sampling_configuration(), where write_selection
// sets them and the loop reads them for the next signal. The first failing step ends the call with
// its own code, and earlier writes stay in place.
constexpr int kBadCount = 0x200001;
constexpr int kTargetRefused = 0x200003;
constexpr int kSetUpWordFailed = 0x200004;
constexpr int kSelectFailed = 0x200005;
constexpr int kTransferFailed = 0x200006;
constexpr int kItem22Failed = 0x200007;
constexpr int kNothingSelected = 0x200008;
constexpr int kNoCapacity = 0x200009;
constexpr int kCountFailed = 0x20000a;
constexpr int kMultiplierFailed = 0x20000b;
constexpr int kCounterFailed = 0x20000c;
constexpr int kItem15Failed = 0x20000d;
constexpr int kItem16Failed = 0x20000e;
constexpr int kItem19Failed = 0x20000f;
constexpr int kBlocksFailed = 0x200010;
constexpr int kItem23Failed = 0x200011;
constexpr int kItem24Failed = 0x200012;
constexpr int kDriveWordFailed = 0x200013;
constexpr int kModeWordFailed = 0x200014;
constexpr int kFeedbackWordFailed = 0x200015;

// About 1.778 ms, in seconds.
constexpr double kTickSeconds = 16.0 / 9.0 / 1000.0;


// One row per pattern and signal. The selection word written is base plus the serial axis number.
struct PatternRule {
    int pattern;
    int target;
    int base;
    int mode_word;   // item 81, 0 for none
    bool done;       // the signal carries the per-axis set-up of the pair
};

// write_selection takes the row matching both pattern and target, so a signal missing under its
// pattern is refused. A new row must keep that pair unique, as the search stops at the first
// match.
constexpr PatternRule kRules[] = {
    {1, 0, kSelectDriveSignal, 0x1501, false},
    {2, 17, kSelectDriveSignal, 0x1503, true},
    {2, 80, kSelectSpeedFeedback, 0, false},
    {2, 81, kSelectCurrentFeedback, 0, false},
    {2, 34, kSelectDroop, 0, false},
    {3, 1, kSelectDriveSignal, 0x1501, false},
    {3, 80, kSelectSpeedFeedback, 0, false},
    {3, 34, kSelectDroop, 0, false},
    {4, 0, kSelectDriveSignal, 0x1501, true},
    {4, 16, kSelectDriveSignal, 0x1501, true},
    {5, 1, kSelectDriveSignal, 0x1501, false},
    {5, 34, kSelectDroop, 0, false},
    {6, 33, kSelectDriveSignal, 0x1504, false},
    {6, 34, kSelectDroop, 0, false},
    {7, 1, kSelectDriveSignal, 0x1501, true},
    {7, 16, kSelectDriveSignal, 0x1501, true},
    {7, 32, kSelectPositionFeedback, 0, false},
};

// The count alone decides except for two signals, the one case where targets is read. An unlisted
// pair gives 0, which the caller stores and write_selection refuses later; -1 is refused at once.
int pattern_of(int count, const int* targets) {
    switch (count) {
    case 0: return 0;
    case 1: return 1;
    case 3: return 3;
    case 4: return 2;
    case 6: return 7;
    case 2: {
        // Either order matches, and so does one signal given twice: {16, 16} passes both_in(0,
        // 16).
        auto both_in = [&](int a, int b) {
            return (targets[0] == a || targets[0] == b) && (targets[1] == a || targets[1] == b);
        };
        if (both_in(0, 16)) return 4;
        if (both_in(1, 34)) return 5;
        if (both_in(33, 34)) return 6;
        return 0;
    }
    default: return -1;   // 5 signals have no pattern
    }
}

// Hands the code back unchanged, so a failing step can report and return in one statement.
int step_failed(int code) {
    KVTIF_ERROR_CHECK(code);
    return code;
}

// Speed and current feedback fall through to kModeWordFailed, the code a failed mode word write
// also returns.
int selection_word_failure(int base) {
    if (base == kSelectDriveSignal) return kDriveWordFailed;
    if (base == kSelectDroop || base == kSelectPositionFeedback) return kFeedbackWordFailed;
    return kModeWordFailed;
}

// The NC-wide sampling items of signal i, written before its selection word.
int write_sampling_items(int i, int count, int pattern, double seconds) {
    const int k = sampling_items().selected_count();
    if (k == 0) return step_failed(kNothingSelected);
    // The capacity depends on how many items are selected. Both zero checks must come before the
    // division below.
    const int capacity = sampling_capacity(k);
    if (capacity == 0) return step_failed(kNoCapacity);

    // Smallest whole number of ticks at which the capacity covers the requested time. With 10 s
    // and a capacity of 2048, 4.88 ms a sample is 2.75 ticks, so m0 is 3.
    const double m0 = std::ceil(seconds / capacity / kTickSeconds);
    int code = 0;
    if (const int r = base_period_code(&code); r != 0) return step_failed(r);
    double m = 0.0;
    // Base period code 7 is one tick and code 6 half a tick, so code 6 needs twice the multiplier:
    // 6 instead of 3 in the example above.
    if (code == 6) m = 2.0 * m0;
    else if (code == 7) m = m0;
    else return step_failed(kFailed);
    // The negated test also sends NaN to 1, and the upper limit is applied before the cast to int.
    const int multiplier = !(m >= 1.0) ? 1 : m > 255.0 ? 255 : static_cast<int>(m);
    sampling_configuration().period = m0 * kTickSeconds;

    set_current_system_kind(kSystemKindNc);
    // The two signals of pattern 4 share one value, so its lines hold one value instead of two.
    if (write_int(nc_item::kValuesPerLine, 0, 0, pattern == 4 ? count - 1 : count) != 0) return step_failed(kCountFailed);
    if (write_int(nc_item::kSamplingMultiplier, 0, 0, multiplier) != 0) return step_failed(kMultiplierFailed);
    if (write_int(nc_item::kSamplingCounter, 0, 0, 0) != 0) return step_failed(kCounterFailed);
    if (state().controller_type == kControllerR5qt) {
        if (write_int(nc_item::kSamplingReserved1, 0, 0, 0) != 0) return step_failed(kItem15Failed);
        if (write_int(nc_item::kSamplingReserved2, 0, 0, 0) != 0) return step_failed(kItem16Failed);
        if (write_int(nc_item::kSamplingReserved3, 0, 0, 0) != 0) return step_failed(kItem19Failed);
    }
    // Rounded up, then one less: capacity 2048 with 3 signals gives 6144 / 1024 = 6, so 5. The
    // product is formed in double, which keeps it from overflowing an int.
    int blocks = static_cast<int>(std::ceil(static_cast<double>(capacity) * count / 1024.0)) - 1;
    limit_sampling_count(&blocks);
    if (write_int(nc_item::kSamplingBlocks, 0, 0, blocks) != 0) return step_failed(kBlocksFailed);
    if (write_int(nc_item::kSamplingReserved4, 0, 0, 0) != 0) return step_failed(kItem23Failed);
    // This word has a place per signal, at offset i. The items above are single words rewritten on
    // each pass, so the last pass's values stand.
    if (write_int_at(nc_item::kSamplingReservedWords, i, 0, 0, 0) != 0) return step_failed(kItem24Failed);
    return kOk;
}

// The selection word of signal i, and the mode word where the pattern names one.
int write_selection(int i, int pattern, int target, int serial, int system, int axis) {
    // Pattern 0, a pair without a pattern, is turned away here.
    if (pattern < 1 || pattern > 7) return step_failed(kBadCount);
    for (const PatternRule& rule : kRules) {
        if (rule.pattern != pattern || rule.target != target) continue;
        set_current_system_kind(kSystemKindNc);
        // The axis argument counts from 1 while the word itself carries the serial number from 0.
        if (write_int_at(nc_item::kSignalSelection, i, 0, serial + 1, rule.base + serial) != 0)
            return step_failed(selection_word_failure(rule.base));
        if (rule.mode_word != 0) {
            // The mode word is addressed under the kind of the axis's own part system, not the NC
            // kind set for the selection word.
            const KindScope kind(system);
            if (write_int(nc_item::kDriveRequest, system_field(system), axis + 1, rule.mode_word) != 0)
                return step_failed(kModeWordFailed);
        }
        if (rule.done) {
            // Each pair of pattern 7 skips its own partner: with a second axis the
            // signals after its pair still need their set-up.
            sampling_configuration().pair_done = 1;
            if (pattern == 7) sampling_configuration().skip_latch = 0;
        }
        return kOk;
    }
    return step_failed(kTargetRefused);
}


}  // namespace

extern "C" {

// The arrays run in parallel, one entry per signal, but systems[0] and axes[0] are read even when
// count is 0. A signal whose flag is not 1 is not set up, yet it still counts towards the pattern.
int SamplingSetSamplingConfiguration(int* systems, int* axes, const int* targets, const int* flags, int count,
                                     const double* seconds, int /*option*/) {
    if (!systems || !axes) {
        KVTIF_ERROR_CHECK(kFailed);
        return kFailed;
    }
    WriteTraceLine("SamplingSetSamplingConfiguration(系統:%d, 軸:%d)\n", systems[0], axes[0]);
    if (!system_axis_valid(systems[0], axes[0])) {
        KVTIF_ERROR_CHECK(kFailed);
        return kFailed;
    }
    const KindScope nc = KindScope::OfKind(kSystemKindNc);
    State& s = state();
    SamplingConfiguration& c = sampling_configuration();
    sampling_items().clear();
    // The status poll reads the run state of this part system.
    s.selected_system = systems[0];
    int first_serial = 0;
    if (ConvertSystemAxisToSerialAxis(systems[0], axes[0], &first_serial) != 0) return kFailed;
    s.selected_axis = first_serial;

    set_current_system_kind(kSystemKindNc);
    if (write_int(nc_item::kSamplingSetUp, 0, 0, 0) != 0) return step_failed(kSetUpWordFailed);

    // SamplingReadyToStart and SamplingStop do their work for an ordinary run only while this is
    // 1. It is set before the count is checked, so an empty list sets it too.
    s.sampling_kind = 1;
    if (count < 0 || count > kMaxConfigurationTargets) return kBadCount;
    if (count > 0 && (!targets || !flags || !seconds)) {
        KVTIF_ERROR_CHECK(kFailed);
        return kFailed;
    }
    c.target_count = count;
    // Unused positions get 0, which is also a real signal number, so target_count has to tell them
    // apart.
    for (int i = 0; i < kMeasurementPositions; ++i) c.targets[i] = i < count ? targets[i] : 0;
    const int pattern = pattern_of(count, targets);
    if (pattern < 0) return kBadCount;
    c.pattern = pattern;
    c.pair_done = 0;
    c.skip_latch = 0;
    if (count == 0) return kOk;

    for (int i = 0; i < count; ++i) {
        if (flags[i] != 1) continue;
        const int system = systems[i];
        const int axis = axes[i];
        // Runs before the pair tests, so a signal that shares its partner's value is still
        // selected in the drive.
        if (DriveSelectSignal(system, axis, nc_signal_number(targets[i])) != 0) return step_failed(kSelectFailed);
        // For pattern 7 with signals 1, 16, 32 on each of two axes, signal 1 sets pair_done, 16 is
        // skipped here and clears it, and 32 gets its own set-up. The second axis then repeats
        // this, so the second and fifth signals are skipped.
        if (pattern == 7 && c.pair_done == 1 && c.skip_latch == 0) {
            c.pair_done = 0;
            c.skip_latch = 1;
            continue;
        }
        // In the other patterns pair_done stays set, so all later signals of the call are passed
        // over: the second of pattern 4, for instance.
        if (c.pair_done) continue;

        {
            const KindScope kind(system);
            // SamplingStop writes 0 to this same item to release the axis.
            if (write_int(nc_item::kTransfer, system_field(system), axis + 1, 1) != 0) return step_failed(kTransferFailed);
        }
        set_current_system_kind(kSystemKindNc);
        if (write_int(nc_item::kSeriesEndKind, 0, 0, 0) != 0) return step_failed(kItem22Failed);
        // The helpers have already reported their failure, so the code is returned as it is.
        if (const int r = write_sampling_items(i, count, pattern, *seconds); r != 0) return r;
        int serial = 0;
        if (ConvertSystemAxisToSerialAxis(system, axis, &serial) != 0) return step_failed(kFailed);
        if (const int r = write_selection(i, pattern, targets[i], serial, system, axis); r != 0) return r;
    }
    return kOk;
}

int SamplingSetSamplingAddress(int* systems, int* axes, const int* old_codes, const int* flags, int count,
                               double seconds) {
    if (!systems || !axes || (count > 0 && (!old_codes || !flags))) {
        KVTIF_ERROR_CHECK(kFailed);
        return kFailed;
    }
    WriteTraceLine("SamplingSetSamplingAddress(系統:%d, 軸:%d, 対象:%d, フラグ:%d, 数:%d, 時間:%f)\n", systems[0],
                   axes[0], count > 0 ? old_codes[0] : 0, count > 0 ? flags[0] : 0, count, seconds);
    if (!system_axis_valid(systems[0], axes[0])) {
        KVTIF_ERROR_CHECK(kFailed);
        return kFailed;
    }
    // The older signal codes, by their number.
    static constexpr int kTargetOfOldCode[] = {2, 0, -1, 17, 16, 18, 33, 32, 34};
    std::vector<int> mapped(count > 0 ? static_cast<std::size_t>(count) : 0);
    for (int i = 0; i < count; ++i) {
        const int code = old_codes[i];
        // Code 2 has no present signal. One bad code refuses the whole call before anything is
        // cleared or written.
        if (code < 0 || code > 8 || kTargetOfOldCode[code] < 0) return kFailed;
        // Old codes 1 and 4 become 0 and 16, which pattern_of then sees as pattern 4.
        mapped[static_cast<std::size_t>(i)] = kTargetOfOldCode[code];
    }
    // A negative count leaves the list empty and is refused by the callee's own count check.
    return SamplingSetSamplingConfiguration(systems, axes, mapped.empty() ? nullptr : mapped.data(), flags, count,
                                            &seconds, 0);
}

}  // extern "C"
