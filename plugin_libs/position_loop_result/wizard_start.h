// plugin_libs/position_loop_result/wizard_start.h
// The tuning wizards' start and target checks, which the framework holds,
// under the names the position and acceleration tunings call them by.
#pragma once
#include "plugin_framework/wizard_start.h"

namespace placegain {

using framework::CheckMemoryMode;
using framework::CheckTargetAxis;
using framework::CheckWizardStart;
using framework::ChosenTarget;
using framework::FillTargetCombo;
using framework::NextSelectedTarget;
using framework::SerialNumberOf;
using framework::ToSystemAxis;

}  // namespace placegain
