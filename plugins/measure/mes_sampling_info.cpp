// plugins/measure/mes_sampling_info.cpp
#include "plugins/measure/mes_sampling_info.h"

namespace measure {

// Defines the defaulted destructor out of line, outside the class.
CMesSamplingInfo::~CMesSamplingInfo() = default;

}  // namespace measure
