// plugin_libs/freq_response/nc_start_check.h
#pragma once
#include "platform/types.h"
#include "plugin_framework/string_ids.h"

// The start check of the frequency-response plug-ins: whether the NC has its
// tuning function and its sampled-data output switched on.
namespace freqrsps {

// The check's answer when the controller type cannot be read.
constexpr UINT kNcTypeNotFound = 0xFFFF;

// What a tuning switch that cannot be read means on a controller of type 0
// without tuning requests; each plug-in keeps its own rule.
enum class UnreadableTuningSwitch {
    kPasses,              // nothing is held against the NC: the check ends with 0
    kTestsSampledOutput,  // the sampled-data output is tested all the same
};

// 0 when the NC allows a measurement, else the text id of what to switch
// on (framework::IDS_ENABLE_TUNING or IDS_ENABLE_SAMPLED_OUTPUT), or kNcTypeNotFound. On a controller of type 0 that
// takes requests for the tuning function, the request is switched off afterwards.
UINT CheckNcForTuning(UnreadableTuningSwitch unreadable);

}  // namespace freqrsps
