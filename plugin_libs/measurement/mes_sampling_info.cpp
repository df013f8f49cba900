// plugin_libs/measurement/mes_sampling_info.cpp
#include "plugin_libs/measurement/mes_sampling_info.h"

namespace measure {

// Defines the sampling conditions' virtual destructor out of line, as defaulted.
CMesSamplingInfo::~CMesSamplingInfo() = default;

}  // namespace measure
