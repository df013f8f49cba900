// plugin_libs/measurement/kept_axis.cpp
#include "plugin_libs/measurement/kept_axis.h"

namespace measure {

namespace {

// Carries a saved serial axis number over to an NC with a different number of axes. The number is
// first split into a kind and a zero-based place within that kind, using the old layout, and then
// rebuilt by adding the counts of the kinds that come before it in the new one. The same split
// gives the axis its display name.
enum class Kind { nc, plc, spindle, none };

struct Place {
    Kind kind = Kind::none;
    int index = 0;  // among the axes of its kind
};

// Each step takes off the count of the kind just passed. With 3 NC axes, 2 PLC axes and 1 spindle,
// serial 4 is PLC index 1, serial 5 is the spindle, and 6 names nothing.
Place PlaceOf(int serial, const AxisLayout& layout) {
    if (serial < 0) return {};
    if (serial < layout.ncAxes) return {Kind::nc, serial};
    serial -= layout.ncAxes;
    if (serial < layout.plcAxes) return {Kind::plc, serial};
    serial -= layout.plcAxes;
    if (serial < layout.spindles) return {Kind::spindle, serial};
    return {};
}

}  // namespace

int CarryKeptAxis(int serial, const AxisLayout& kept, const AxisLayout& now) {
    if (serial < 0) return serial;
    const Place place = PlaceOf(serial, kept);
    switch (place.kind) {
    case Kind::nc: return place.index < now.ncAxes ? place.index : kNoKeptAxis;
    // PLC index 1 becomes serial 4 + 1 = 5 on an NC with 4 NC axes.
    case Kind::plc: return place.index < now.plcAxes ? now.ncAxes + place.index : kNoKeptAxis;
    case Kind::spindle:
        return place.index < now.spindles ? now.ncAxes + now.plcAxes + place.index : kNoKeptAxis;
    case Kind::none: break;
    }
    return kNoKeptAxis;
}

CString KeptAxisName(int serial, const AxisLayout& kept) {
    const Place place = PlaceOf(serial, kept);
    CString name;
    switch (place.kind) {
    case Kind::nc: name.Format("%s%d", CString(u8"NC軸").GetString(), place.index + 1); break;
    case Kind::plc: name.Format("PLC%d", place.index + 1); break;
    case Kind::spindle: name.Format("SP-%d", place.index + 1); break;
    case Kind::none: break;
    }
    return name;
}

}  // namespace measure
