// plugin_libs/velocity_loop/notch_tables.h
#pragma once

// The four notch filters the velocity-loop tuning may use, their
// frequency tables and the depth bits of SSF2 and SSF6.
namespace speedgain {

constexpr int kFilterCount = 4;
constexpr int kDepthCount = 8;       // 0 the deepest notch, 7 the shallowest
constexpr int kNotchTableSize = 52;
constexpr int kShallowTableSize = 22;
constexpr int kMaxFilterHz = 2250;   // the drive's highest notch frequency
constexpr int kMinNotchHz = 100;
constexpr int kMaxShallowHz = 300;

struct NotchFilter {
    const char* pszDisplayName;  // UTF-8
    const char* pszFrequencyParam;
    const char* pszDepthParam;
    int nDepthShift;             // lowest of the filter's three depth bits
};

extern const NotchFilter kNotchFilters[kFilterCount];
extern const char* const kDepthNames[kDepthCount];  // UTF-8
extern const int kNotchTable[kNotchTableSize];
extern const int kShallowTable[kShallowTableSize];

// The depth code of depth index d in a filter's depth parameter.
int DepthCode(int filter, int depth);
// The depth index whose code equals the filter's bits in a depth parameter value.
int DepthFromParameter(int filter, int value);
// The depth parameter with the filter's three bits replaced by depth d's code.
int WithDepth(int filter, int value, int depth);

// A notch frequency and its neighbours range entries away in the table.
struct NotchLookup {
    int nPrevious, nFound, nNext;
    int nPreviousIndex, nFoundIndex, nNextIndex;
};
NotchLookup LookupNotchTable(double frequency, int range);

// The depth index for a resonance peak of this height [dB].
int DepthForPeakHeight(double height);

}  // namespace speedgain
