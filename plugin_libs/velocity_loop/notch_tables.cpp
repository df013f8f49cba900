// plugin_libs/velocity_loop/notch_tables.cpp
#include "plugin_libs/velocity_loop/notch_tables.h"

#include <algorithm>

#include "plugin_libs/freq_response/engine_log.h"

namespace speedgain {

using freqrsps::Utf8;

namespace {

// Holds the fixed data of the four notch filters and the arithmetic on it: moving a depth index in
// and out of a filter's three bits, and finding a frequency's place in the ascending table. Filter
// arguments index kNotchFilters directly, so they must be 0 to 3. No function here keeps state.
constexpr int kDepthMask = 0x7;
constexpr int kLowDepthShift = 1;   // bits 1 to 3
constexpr int kHighDepthShift = 5;  // bits 5 to 7

}  // namespace

const NotchFilter kNotchFilters[kFilterCount] = {
    {Utf8(u8"ノッチフィルタ1(FHz1)"), "FHz1", "SSF2", kLowDepthShift},
    {Utf8(u8"ノッチフィルタ2(FHz2)"), "FHz2", "SSF2", kHighDepthShift},
    {Utf8(u8"ノッチフィルタ4(FHz4)"), "FHz4", "SSF6", kLowDepthShift},
    {Utf8(u8"ノッチフィルタ5(FHz5)"), "FHz5", "SSF6", kHighDepthShift},
};

const char* const kDepthNames[kDepthCount] = {
    Utf8(u8"無限大(000)"), "56.25%(001)", "62.50%(010)", "68.75%(011)",
    "75.00%(100)", "81.25%(101)", "87.50%(110)", "93.75%(111)",
};

const int kNotchTable[kNotchTableSize] = {
    100, 110, 120, 130, 140, 150, 160, 170, 180, 190, 200, 212, 225, 237, 250, 262, 275, 287,
    300, 320, 340, 360, 380, 400, 425, 450, 475, 500, 530, 560, 600, 630, 660, 690, 720, 750,
    800, 850, 900, 950, 1000, 1125, 1200, 1300, 1400, 1500, 1600, 1700, 1800, 1900, 2000, 2250,
};

const int kShallowTable[kShallowTableSize] = {70,  80,  90,  100, 110, 120, 130, 140, 150, 160, 170,
                                              180, 190, 200, 212, 225, 237, 250, 262, 275, 287, 300};

int DepthCode(int filter, int depth) { return depth << kNotchFilters[filter].nDepthShift; }

int DepthFromParameter(int filter, int value) { return (value >> kNotchFilters[filter].nDepthShift) & kDepthMask; }

// Two filters share each depth parameter, so the remaining bits must survive: for filter 1 (shift
// 5), value 0xE6 and depth 2, clearing 0xE0 leaves 0x06 and OR-ing in 0x40 gives 0x46.
int WithDepth(int filter, int value, int depth) {
    const int shift = kNotchFilters[filter].nDepthShift;
    return (value & ~(kDepthMask << shift)) | DepthCode(filter, depth);
}

NotchLookup LookupNotchTable(double f, int range) {
    constexpr int last = kNotchTableSize - 1;
    int previous = 0, found = 0, next = 0;
    if (f < kNotchTable[0]) {
        previous = found = 0;
        next = std::min(range, last);
    } else if (f > kNotchTable[last]) {
        previous = std::max(last - range, 0);
        found = next = last;
    } else {
        // Stops at the last entry not above f, which relies on ascending order: 215 with range 2
        // finds 212 at index 11, with neighbours 190 and 237.
        int i = 0;
        while (i < last && kNotchTable[i + 1] <= f) ++i;
        found = i;
        previous = std::max(i - range, 0);
        next = std::min(i + range, last);
    }
    return {kNotchTable[previous], kNotchTable[found], kNotchTable[next], previous, found, next};
}

// The bounds are exclusive, so exactly 18 gives 1, not 0; indices 6 and 7 are never returned.
int DepthForPeakHeight(double height) {
    if (height > 18) return 0;
    if (height > 12) return 1;
    if (height > 9) return 2;
    if (height > 6) return 3;
    if (height > 4) return 4;
    return 5;
}

}  // namespace speedgain
