// plugin_libs/measurement/condition_lists.h
#pragma once
#include "platform/string.h"
#include "platform/types.h"

class CControlState;

namespace framework {
class CAdjustInfoAry;
}

namespace measure {

// The part system of an axis name ("$1-X"): the digit after the "$"; 0 for
// a name without one.
int PartSystemOf(const CString& name);

// A condition dialog's axis list: an empty entry, then every axis of the part
// system of `anchor` (a serial axis; the first axis when out of range), in
// axis-table order. Answers the offset: the axes of other part systems before
// the anchor, so that entry e names serial axis offset + e - 1.
int FillAxisList(CControlState& controls, UINT id, const framework::CAdjustInfoAry& axes, int anchor);

// The sampling-cycle list: 1 to 255 periods of 1.7777 ms, each shown to one
// decimal, truncated (1.7, 3.5, 5.3, ...).
void FillCycleList(CControlState& controls, UINT id);

// Whether the part system of a chosen axis (its name and its entry in the
// axis list) is ready to run the measurement program: 0 when it is; otherwise
// the box that says why (no link, or memory mode needed) was shown.
int CheckReadyToMeasure(const CString& axisName, int entry);

// The text of a list's selection; empty when nothing is selected.
CString SelectedText(const CControlState& controls, UINT id);

}  // namespace measure
