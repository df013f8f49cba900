// plugins/ampsample/time_series_result.h
#pragma once
#include "matwrap/matrix.h"
#include "plugin_libs/measurement/mes_sampling_info.h"

namespace ampsample {

// What a time-series measurement leaves for the host: the waves in display
// units under their time row, and what the host's time graph needs to show
// them. Written by the measurement on the worker, read on the user-interface
// thread once the worker has ended.
struct CTimeSeriesResult {
    CMatrix data;                            // row 0 time (s), row c + 1 channel c
    int channels = 0;
    int samples = 0;                         // 0: nothing to hand over
    int cycleMultiple = 1;
    int baseCode = -1;                       // the NC's base sampling period exponent
    bool droop[measure::kMaxChannels] = {};  // the channel is a droop (its own Y setting)
};

}  // namespace ampsample
