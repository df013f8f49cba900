// plugin_libs/measurement/nc_readiness.h
#pragma once
#include "platform/types.h"

namespace measure {

// What a measurement sheet's start answers when it stops before the wizard.
constexpr int kStoppedBeforeWizard = 2;

// The NC checks before a measurement's condition dialog: the controller type
// must be known; on the memory-card NC the tuning function and the sampled
// data output must be on (each missing one is named in a box), and the
// measurement's request is written. 0 to go on, else kStoppedBeforeWizard.
int CheckNcForMeasurement();

// After a measurement wizard that keeps graph ranges: true when the ranges
// are to be saved (the wizard closed with Close after a completed
// measurement and the host is there to show it). Without the host a
// completed or a failed measurement says that it could not be shown (842).
bool RangesToSave(INT_PTR wizardResult, int done);

}  // namespace measure
