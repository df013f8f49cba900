// plugins/probehub/axis_checks.cpp
#include "plugins/probehub/axis_checks.h"

#include "platform/message_box.h"
#include "plugin_framework/strings.h"
#include "plugins/probehub/strings.h"

namespace probehub {

namespace {

// Decides which axis choices the launcher accepts, and turns list entries into address letters and
// plane codes. The Is functions only test their arguments; the Check functions give 1 or go
// through refuse(), which shows a box and supplies the 0. An empty entry has '\0' as its last
// letter, which matches no axis. Nothing is kept between calls, so they can come in any order.
char last_letter(const CString& entry) { return entry.IsEmpty() ? '\0' : entry[entry.GetLength() - 1]; }

int refuse(UINT message, UINT icon) {
    AfxMessageBox(framework::LoadText(message), icon);
    return 0;
}

CString incremental_of(char letter) {
    switch (letter) {
    case 'X': return "U";
    case 'Y': return "V";
    case 'Z': return "W";
    default: return CString(letter);
    }
}

}  // namespace

// An entry of at most one character names no system and matches anything. Otherwise the first two
// characters decide: "$1-X" and "$2-X" differ, while "PLC1" and "PLC2" agree.
bool IsSameSystem(const CString& first, const CString& second) {
    return first.GetLength() <= 1 || second.GetLength() <= 1 || first.Left(2) == second.Left(2);
}

bool IsPlaneAxis(const CString& entry) {
    const char c = last_letter(entry);
    return c == 'X' || c == 'Y' || c == 'Z';
}

bool IsTapAxis(const CString& entry) {
    const char c = last_letter(entry);
    return c == 'X' || c == 'Z';
}

int CheckSameSystem(const CString& first, const CString& second) {
    return IsSameSystem(first, second) ? 1 : refuse(IDS_AXES_OTHER_SYSTEM, MB_ICONSTOP);
}

// Whole entries are compared, so "$1-X" and "$2-X" count as different, while two empty entries are
// refused as the same.
int CheckDifferentAxes(const CString& first, const CString& second) {
    return first == second ? refuse(IDS_AXES_SAME, MB_ICONSTOP) : 1;
}

int CheckPlaneAxes(const CString& first, const CString& second) {
    return IsPlaneAxis(first) && IsPlaneAxis(second) ? 1 : refuse(IDS_AXES_NOT_XYZ, MB_ICONEXCLAMATION);
}

int CheckTapAxis(const CString& first) {
    return IsTapAxis(first) ? 1 : refuse(IDS_TAP_AXIS_NOT_XZ, MB_ICONEXCLAMATION);
}

CStringArray AxesWithoutNc() {
    CStringArray axes;
    for (const char* name : {"X", "Y", "Z"}) axes.Add(name);
    return axes;
}

CStringArray AxisLetters(const CStringArray& entries, const CStringArray& incrementalNames, bool incremental) {
    CStringArray letters;
    for (INT_PTR i = 0; i < entries.GetSize(); ++i) {
        const CString& entry = entries.GetAt(i);
        CString letter = entry.GetLength() > 1 ? entry.Right(1) : entry;
        if (incremental) {
            // Names are matched by position, so they must stand in the order of the entries. An
            // entry beyond the end of a non-empty list keeps its own letter.
            letter = incrementalNames.GetSize() == 0  ? incremental_of(last_letter(letter))
                     : i < incrementalNames.GetSize() ? incrementalNames.GetAt(i)
                                                      : letter;
        }
        letters.Add(letter);
    }
    return letters;
}

CString PlaneCodesWithoutNc(const CStringArray& entries) {
    CString codes;
    // Stops at two codes: X, Y, Z gives "IJ". An empty entry counts as K.
    for (INT_PTR i = 0; i < entries.GetSize() && codes.GetLength() < 2; ++i) {
        const char c = last_letter(entries.GetAt(i));
        codes += c == 'X' ? 'I' : (c == 'Y' ? 'J' : 'K');
    }
    return codes;
}

bool IsProgramConsistent(int machine, int gcode, int cmdtyp, int absinc) {
    constexpr int kMachiningCentre = 1, kLathe = 0, kAbsoluteAddresses = 1;
    if (machine == kMachiningCentre) return cmdtyp == 1 || cmdtyp == 2;
    if (machine != kLathe) return false;
    // Type 3 with system 2 passes only if absinc is 1; types 4, 6 and 8 do not look at absinc.
    if (cmdtyp == 3 || cmdtyp == 5 || cmdtyp == 7)
        return (gcode == 2 || gcode == 4 || gcode == 6) && absinc == kAbsoluteAddresses;
    if (cmdtyp == 4 || cmdtyp == 6 || cmdtyp == 8) return gcode == 3 || gcode == 5 || gcode == 7;
    return false;
}

}  // namespace probehub
