// plugins/pathwriter/nc_axes.h
#pragma once
#include "platform/string.h"

// The NC's serial axes as the wizard finds them by their labels.
namespace pathwriter {

// "AXISNUM": the number of serial axes, 0 when the NC does not answer.
int ReadAxisCount();

// The serial axis (0 to axisCount - 1) whose label "$<part system>-<axis
// letter>" is label; -1 when none is.
int FindSerialAxis(const CString& label, int axisCount);

}  // namespace pathwriter
