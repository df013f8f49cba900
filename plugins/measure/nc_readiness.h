// plugins/measure/nc_readiness.h
#pragma once

namespace measure {

// What a measurement sheet's start answers when it stops before the wizard.
constexpr int kStoppedBeforeWizard = 2;

// The NC checks before a measurement's condition dialog: the controller type
// must be known; on the memory-card NC the tuning function and the sampled
// data output must be on (each missing one is named in a box), and the
// measurement's request is written. 0 to go on, else kStoppedBeforeWizard.
int CheckNcForMeasurement();

}  // namespace measure
