// plugin_framework/wizard_start.h
#pragma once
#include <functional>

#include "platform/types.h"

class CControlState;

namespace framework {

class CAdjustInfoAry;

// The checks before a tuning wizard opens: a project folder, the sheet's
// set-up from the NC (0: no connection, message 800), the NC's controller
// type, the tuning
// function and sampling switched on (the NC's request to the CNC function
// switched off where it has one). 1 when the wizard may open; each failing
// check has shown its message.
int CheckWizardStart(const std::function<int()>& setup);

// 1 when every part system up to that of the last of axisCount NC axes is in
// memory mode; else 0, with message 833 for a system that is not, and with
// message 800 for a failed check when boxOnFailedCheck.
int CheckMemoryMode(int axisCount, bool boxOnFailedCheck);

// The target dialog's check of the axis chosen (entry of targets): its
// amplifier is connected (else message 829, or 800 for a failed read) and it
// is no tandem partner (826, or 800 for a failed search). 1 when it may be a
// target; else 0 with the message shown.
int CheckTargetAxis(const CAdjustInfoAry& targets, int entry);

// The target dialog's axis list: the NC axes not yet selected (adding,
// index -1) or those selected (changing), with entry index chosen.
void FillTargetCombo(CControlState& controls, UINT combo, const CAdjustInfoAry& targets, int index);
// The entry of the axis chosen in that list; -1 for none.
int ChosenTarget(const CControlState& controls, UINT combo, const CAdjustInfoAry& targets);

// The first selected target after entry `after` among the first axisCount
// entries; -1 when none is left.
int NextSelectedTarget(const CAdjustInfoAry& targets, int axisCount, int after);

// The acceleration mode (NC parameter SMGST) of each of the first axisCount
// NC axes into its target entry; an entry whose mode cannot be read keeps its own.
void ReadAccelerationModes(CAdjustInfoAry& targets, int axisCount);

// 1 when every selected target among the first axisCount entries has a feed
// mode chosen; else 0, with message noMode (formatted with the target's
// name) shown for the first that has none.
int CheckFeedModesChosen(const CAdjustInfoAry& targets, int axisCount, UINT noMode);

// The part system and axis of a serial axis; false when it cannot be converted.
bool ToSystemAxis(int serial, int& system, int& axis);

// The serial number of a target entry as the settings keys number it; -1
// when it cannot be converted.
int SerialNumberOf(int entry);

}  // namespace framework
