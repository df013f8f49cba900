// plugin_libs/measurement/kept_axis.h
#pragma once
#include "platform/string.h"

namespace measure {

// How many axes of each kind an NC has. Serial axis numbers count the NC
// axes first, then the PLC axes, then the spindles.
struct AxisLayout {
    int ncAxes = 0;
    int plcAxes = 0;
    int spindles = 0;
};

constexpr int kNoKeptAxis = -1;

// A kept setting's serial axis, numbered as on the NC it was kept with
// (`kept`), on an NC of layout `now`: the axis of the same kind and place
// among its kind (the third NC axis, the first spindle), whatever serial
// number that has now; kNoKeptAxis when the NC has no such axis, or when the
// number named no axis of `kept`. A setting with no axis (negative) stays so.
int CarryKeptAxis(int serial, const AxisLayout& kept, const AxisLayout& now);

// The axis a serial number named on `kept`, as the axis lists name PLC axes
// and spindles: "NC軸4", "PLC1", "SP-1" (CP932); empty when it named none.
CString KeptAxisName(int serial, const AxisLayout& kept);

}  // namespace measure
