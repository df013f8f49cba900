// plugin_framework/tuning_checks.h
#pragma once
#include "platform/types.h"

class CDialogLogic;

namespace framework {

class CAdjustInfoAry;

// The checks a tuning wizard makes before it starts and before each run,
// and those of a target chosen in its target dialog; each tells the user
// what stops it.

// 1 when the NC lets the tunings run: its controller type is known ("NCType
// Not Found" otherwise), its tuning function (NC information "KVT") is not
// off (850) and, on controller type 0 without the tuning-function support,
// its sampling output ("AUX08") is not off (851); a read that fails counts
// as on. With the support, the tuning-function request is then reset to 0.
int CheckNcTuningFunctions();

// 1 when every part system up to that of the last NC axis reports itself
// ready for a run; otherwise message 833 with the 1-based part system, or 800
// when the check itself fails and boxOnFailedCheck is set; 0 then.
int CheckPartSystemsReady(int ncAxisCount, bool boxOnFailedCheck);

// 1 when target entry `entry` may be tuned: its amplifier is connected (its
// own box otherwise) and it is no tandem axis (826 with its name; 800 when
// that cannot be read).
int CheckTargetAxis(const CAdjustInfoAry& targets, int entry);

// Fills a target dialog's combo box: the NC axes not yet selected for a new
// entry (index -1), the selected ones for a change, that entry chosen (the
// first otherwise) and the combo disabled for a change.
void FillTargetCombo(CDialogLogic& dialog, UINT combo, const CAdjustInfoAry& targets, int index);

}  // namespace framework
