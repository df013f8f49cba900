// plugins/firstnotch/notch_settings.h
#pragma once
#include <vector>

#include "platform/string.h"
#include "plugin_framework/servo_param.h"

namespace firstnotch {

// The related parameters, in grid order.
enum RelatedParam { kVGN1, kSSF2, kFHz1, kFHz2, kSSF6, kFHz4, kFHz5, kRelatedCount };
extern const char* const kRelatedNames[kRelatedCount];

// KVT.ini [FirstNotch]: the band of accepted frequencies, the threshold
// between the two depth bands (Hz) and the two depth codes.
struct NotchSettings {
    int minimum = 120;
    int maximum = 2250;
    int threshold = 400;
    int depthForHigh = 8;
    int depthForLow = 10;

    bool Accepts(int frequency) const { return frequency == 0 || (frequency >= minimum && frequency <= maximum); }
};

// Reads the settings; a missing key, or a depth that is not one of
// "0" "2" .. "8" "A" "C" "E", is written back with its default.
NotchSettings LoadNotchSettings();
// The depth of a one-character code; -1 for any other text.
int ParseDepthCode(const CString& text);

// For every axis with a frequency: the first of FHz1, FHz2, FHz4, FHz5
// whose before value is 0 takes it and its depth word the depth bits. An
// axis whose four notches are all in use is reported (its name) and kept.
void AssignNotchFilters(const framework::CServoParamAry& before, framework::CServoParamAry& after,
                        const std::vector<int>& frequencies, const NotchSettings& settings,
                        std::vector<int>& fullAxes);

}  // namespace firstnotch
