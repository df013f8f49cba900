// plugin_framework/kept_axis_names.h
#pragma once
#include "platform/containers.h"
#include "platform/string.h"

namespace framework {

// An NC's axis names ("$1-X", "PLC1", "SP-1") as a settings file keeps them
// beside the axis numbers that count them: joined by ",", and split again.
CString JoinAxisNames(const CStringArray& names);
CStringArray SplitAxisNames(const CString& joined);

constexpr int kAxisNotOnNc = -1;

// A kept serial axis, counted on the NC whose axes were named `kept`, on the
// NC whose axes are named `now`: the axis of the same name, kAxisNotOnNc when
// `now` has none of that name. A number that named no axis of `kept` (a
// negative one above all) stays as it is.
int CarryAxisByName(int serial, const CStringArray& kept, const CStringArray& now);

}  // namespace framework
