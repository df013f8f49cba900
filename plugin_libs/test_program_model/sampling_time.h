// plugin_libs/test_program_model/sampling_time.h
#pragma once
#include "platform/string.h"

namespace pathwriter {

// What a program page holds for the estimate, as texts; g0MaxSpeed is the
// rapid rate (mm/min) after interpolation of the page's axis, which the
// rapid-traverse kinds move at.
struct SamplingTimeInput {
    int nTuningKind = 0;
    CString strStroke;
    CString strFeed;
    CString strDwell;
    int nDwellEnabled = 0;
    CString strRadius;
    int nG0MaxSpeed = 0;
};

struct SamplingTimes {
    double dTime1 = 0.0;  // the page's sampling time
    double dTime2 = 0.0;  // the set's sampling time of its programs without dwell
};

// The sampling times a set's programs need, with a fifth to spare, kept
// within 0 to 10000 s.
SamplingTimes EstimateSamplingTimes(const SamplingTimeInput& input);

// A time as the page shows and stores it ("%4.2f").
CString FormatSamplingTime(double seconds);

}  // namespace pathwriter
