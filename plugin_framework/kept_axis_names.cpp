// plugin_framework/kept_axis_names.cpp
#include "plugin_framework/kept_axis_names.h"

namespace framework {

namespace {

// Joins axis names into one string, splits them again, and finds a kept axis by its name.
// Splitting undoes joining as long as no name contains the separator.
constexpr char kSeparator = ',';

}  // namespace

CString JoinAxisNames(const CStringArray& names) {
    CString joined;
    for (INT_PTR i = 0; i < names.GetSize(); ++i) {
        if (i > 0) joined += kSeparator;
        joined += names.GetAt(i);
    }
    return joined;
}

CStringArray SplitAxisNames(const CString& joined) {
    CStringArray names;
    if (joined.IsEmpty()) return names;
    int start = 0;
    for (;;) {
        const int end = joined.Find(kSeparator, start);
        // Empty parts are kept: "A,,B" gives three names, and a trailing comma adds an empty last
        // one.
        names.Add(joined.Mid(start, end < 0 ? joined.GetLength() - start : end - start));
        if (end < 0) return names;
        start = end + 1;
    }
}

int CarryAxisByName(int serial, const CStringArray& kept, const CStringArray& now) {
    if (serial < 0 || serial >= kept.GetSize()) return serial;
    for (INT_PTR i = 0; i < now.GetSize(); ++i) {
        // The first match wins. With kept {X, Y} and now {Y, X}, serial 0 becomes 1.
        if (now.GetAt(i) == kept.GetAt(serial)) return static_cast<int>(i);
    }
    return kAxisNotOnNc;
}

}  // namespace framework
