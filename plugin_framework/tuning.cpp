// plugin_framework/tuning.cpp
#include "plugin_framework/tuning.h"

namespace framework {

CTuning::~CTuning() = default;

}  // namespace framework
