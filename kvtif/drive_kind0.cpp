// kvtif/drive_kind0.cpp
// Kind 0 drives, programmed through NC data items: excitation mode and
// request words (items 69 to 71), the generator word (item 68) and the
// factor answer (item 77). The generator's register settings and the
// sampling exponent do not reach such a drive.
#include <cstdint>

#include "kvtif/drive_operations.h"
#include "kvtif/nc_items.h"
#include "kvtif/nc_layout.h"
#include "kvtif/sampled_data.h"
#include "kvtif/sampling_items.h"
#include "kvtif/state.h"
#include "kvtif/trace_log.h"

namespace kvtif {
namespace {

// Drives a kind 0 axis by writing words to NC data items, and fills the operation table through
// which the rest of the program reaches these functions. select_signal first puts the items and
// channels of a signal into the shared sampling item table; start_excitation and
// msequence_channels then read that table to work out the mode and selection words, so selection
// has to come first. Most operations address the axis by 1-based system and axis words, but the
// selection words carry its plain serial number plus 1.
constexpr int kSelectionWords = 8;

constexpr int kModeFactor = 2;
// The low 16 bits of this word and the next are clear, leaving room for the 1-based value ORed in.
constexpr int kInjectionWord = 0x640000;
constexpr int kGainWord = 0x630000;

// Kind 0 address words: part system + 1, axis + 1.
int system_word(int system) { return system + 1; }
int axis_word(int axis) { return axis + 1; }

int none_value(int, int, int) { return kOk; }
int none_limits(int, int, const char*, int*, int*) { return kOk; }

int end_request(int system, int axis) {
    // The scope object lives until the function returns, so it covers the write below.
    const KindScope kind(system);
    return drive::write_word(nc_item::kExcitationSwitch, system_word(system), axis_word(axis), 0);
}

// The excitation mode word of the signals selected for the axis.
int mode_word() {
    const SamplingItemTable& items = sampling_items();
    const int n = items.selected_count();
    // These are sampled items, not the NC signals asked for. Signal 1 selects items 1 and 2, which
    // gives the pair {1, 2} and mode 0x115.
    const int s0 = n > 0 ? items.selected(0).signal : 0;
    const int s1 = n > 1 ? items.selected(1).signal : 0;
    if (n == 1) return s0 == 2 ? 0x113 : 0;
    if (n != 2) return 0;
    struct Pair {
        int first, second, mode;
    };
    // Pairs match in selection order: {5, 1} gives 0x110, while {1, 5} finds no row and gives 0.
    static constexpr Pair kModes[] = {{5, 1, 0x110}, {5, 6, 0x115}, {5, 7, 0x114}, {1, 2, 0x115}, {8, 9, 0x114}};
    for (const Pair& p : kModes)
        if (p.first == s0 && p.second == s1) return p.mode;
    return 0;
}

int start_excitation(int system, int axis, int) {
    const KindScope kind(system);
    const int sw = system_word(system), aw = axis_word(axis);
    // The switch goes on first and the flag is written last, so a failure on the way returns
    // before the flag is raised.
    if (const int r = drive::write_word(nc_item::kExcitationSwitch, sw, aw, 1); r != 0) return r;
    if (const int r = drive::write_word(nc_item::kExcitationMode, sw, aw, mode_word()); r != 0) return r;
    const int serial = drive::plain_serial(system, axis);
    for (int k = 0; k < kSelectionWords; ++k) {
        // The index k sits in the upper 16 bits and the 1-based serial number in the lower. For
        // serial 2 the words run 3, 0x10003 and so on up to 0x70003.
        if (const int r = drive::write_word_at(nc_item::kSignalSelection, k, (serial + 1) + k * 65536); r != 0) return r;
    }
    return drive::write_word(nc_item::kExcitationFlag, sw, aw, 1);
}

// One NC signal as the drive delivers it: the items it selects, each
// {item, width, conversion}, and the channel over them (a and b index the
// items of the row).
struct SignalMap {
    int signal;
    int count;
    SamplingItem items[2];  // the group is the axis's, filled in at selection
    int combination;
    int a, b;
};

constexpr SamplingItem kCurrent1{0, 1, kWidth2, 0};
constexpr SamplingItem kCurrent2{0, 2, kWidth2, 0};

// Signals 1, 2 and 4 select the same two items and differ only in the channel built over them. A
// row with one item keeps a and b at 0, so both refer to that item.
constexpr SignalMap kSignals[] = {
    {1, 2, {kCurrent1, kCurrent2}, kChannelSingle, 0, 0},
    {2, 2, {kCurrent1, kCurrent2}, kChannelSingle, 1, 0},
    {4, 2, {kCurrent1, kCurrent2}, kChannelDifference, 1, 0},
    {5, 1, {{0, 5, kWidth4, 5}, {}}, kChannelSingle, 0, 0},
    {6, 1, {{0, 6, kWidth4, 3}, {}}, kChannelSingle, 0, 0},
    {7, 2, {{0, 6, kWidth4, 3}, {0, 5, kWidth4, 5}}, kChannelDifference, 0, 1},
    {8, 1, {{0, 8, kWidth4, 7}, {}}, kChannelSingle, 0, 0},
    {9, 2, {{0, 10, kWidth4, 7}, {0, 8, kWidth4, 7}}, kChannelSum, 0, 1},
    {10, 1, {{0, 10, kWidth4, 7}, {}}, kChannelSingle, 0, 0},
    {15, 1, {{0, 15, kWidth8, 0}, {}}, kChannelSingle, 0, 0},
    {16, 1, {{0, 16, kWidth8, 0}, {}}, kChannelSingle, 0, 0},
};

// Other signals have nothing to select on this drive.
int select_signal(int system, int axis, int signal) {
    const SignalMap* map = nullptr;
    for (const SignalMap& m : kSignals)
        if (m.signal == signal) map = &m;
    // An unknown signal is accepted and leaves the item table as it was.
    if (!map) return kOk;
    SamplingItemTable& items = sampling_items();
    const int group = drive::plain_serial(system, axis);
    int index[2] = {0, 0};
    for (int i = 0; i < map->count; ++i) {
        const SamplingItem& item = map->items[i];
        // The position in the shared table can differ from the place in the row, so it is kept
        // here to translate a and b. A negative position means the item was not taken.
        index[i] = items.select(group, item.signal, item.width, item.conversion);
        if (index[i] < 0) {
            KVTIF_ERROR_CHECK(kFailed);
            return kFailed;
        }
    }
    if (!items.add_channel(map->combination, index[map->a], index[map->b])) {
        KVTIF_ERROR_CHECK(kFailed);
        return kFailed;
    }
    return kOk;
}

int channel_code(int signal, int before) {
    switch (signal) {
    case 1: case 2: case 4: return 3;
    case 5: return 4;
    case 6: return 10;
    case 7: case 8: case 9: return 0;
    case 10: return 1;
    // An item without a code of its own keeps the code of the item before it.
    default: return before;
    }
}

int msequence_channels(int system, int axis, int) {
    const SamplingItemTable& items = sampling_items();
    const int serial = drive::plain_serial(system, axis);
    int code = 0;
    for (int i = 0; i < items.selected_count(); ++i) {
        const SamplingItem& item = items.selected(i);
        // Items of other axes are skipped, but i still advances, so each word is written at its
        // item's position in the table.
        if (item.group != serial) continue;
        code = channel_code(item.signal, code);
        // For item 5 on serial 0 the code is 4, and the word is 0x104 in the upper half plus 1:
        // 0x1040001.
        const int word = static_cast<int>((static_cast<std::uint32_t>(0x100 + code) << 16) +
                                          static_cast<std::uint32_t>(serial + 1));
        if (const int r = drive::write_word_at(nc_item::kSignalSelection, i, word); r != 0) return r;
    }
    return kOk;
}

int generator_word(int system, int axis, int word) {
    const KindScope kind(system);
    // Injection point and gain go to this same NC item, and the upper half of the word tells them
    // apart.
    return drive::write_word(nc_item::kInjectionSetting, system_word(system), axis_word(axis), word);
}

int injection_point(int system, int axis, int position) {
    // Position 2 gives 0x640003.
    return generator_word(system, axis, kInjectionWord | (position + 1));
}

int excitation_gain(int system, int axis, int gain) { return generator_word(system, axis, kGainWord | (gain + 1)); }

int conversion_factor(int system, int axis, int selector, double* factor) {
    // Any other selector reports success without touching *factor, so the caller must have set it
    // beforehand.
    if (selector != 0) return kOk;
    const KindScope kind(system);
    const int sw = system_word(system), aw = axis_word(axis);
    if (const int r = drive::write_word(nc_item::kExcitationSwitch, sw, aw, 1); r != 0) return r;
    // The mode word has to be in place before the factor item is read, and the switch is put back
    // to 0 once the value is in.
    if (const int r = drive::write_word(nc_item::kExcitationMode, sw, aw, kModeFactor); r != 0) return r;
    int major = 0, minor = 0, type = 0;
    if (const int r = LookupNcDataAddress(nc_item::kDriveFactor, &major, &minor, &type); r != 0) {
        KVTIF_ERROR_CHECK(r);
        return r;
    }
    std::int32_t value = 0;
    if (NcReadItem(1, sw, aw, major, minor, &value, type) != 0) {
        KVTIF_ERROR_CHECK(kFailed);
        return kFailed;
    }
    *factor = value;
    return drive::write_word(nc_item::kExcitationSwitch, sw, aw, 0);
}

// The fixed answers of a kind 0 drive.
int information(int, int, int code, void* out) {
    constexpr double kBaseFrequency = 0.8888888888888888;
    // The code fixes the type behind out: double for 1 and 8 to 10, int for 2 to 7. For other
    // codes out is left untouched.
    if (code == 1) *static_cast<double*>(out) = kBaseFrequency;
    else if (code >= 2 && code <= 7) *static_cast<int*>(out) = 0;
    else if (code >= 8 && code <= 10) *static_cast<double*>(out) = 0.0;
    return kOk;
}

}  // namespace

// Entries are matched by position, so a new operation must take the same slot in the table of
// every drive kind. Slots 16 and 17 are null here, and a caller has to test them before calling.
const DriveOperationTable kDriveKind0Table = {
    end_request,         // 1
    start_excitation,    // 2
    select_signal,       // 3
    msequence_channels,  // 4
    end_request,         // 5
    none_value,          // 6
    none_value,          // 7
    none_value,          // 8
    none_value,          // 9
    none_limits,         // 10
    injection_point,     // 11
    conversion_factor,   // 12
    excitation_gain,     // 13
    information,         // 14
    unpack_sampled_line_kind0,  // 15
    nullptr,             // 16: a kind 0 drive has no measurement sampling
    nullptr,             // 17
};

}  // namespace kvtif
