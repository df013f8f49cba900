// plugins/probehub/axis_checks.h
#pragma once
#include "platform/containers.h"
#include "platform/string.h"

namespace probehub {

// The checks on the launcher's chosen axes, on their list entries ("$1-X",
// "PLC1", "SP-1", or "X" without the NC). Each shows its box and gives 0 when
// the axes are refused.
int CheckSameSystem(const CString& first, const CString& second);
int CheckDifferentAxes(const CString& first, const CString& second);
int CheckPlaneAxes(const CString& first, const CString& second);
int CheckTapAxis(const CString& first);
// The same rules without a box: true where the check passes.
bool IsSameSystem(const CString& first, const CString& second);
bool IsPlaneAxis(const CString& entry);
bool IsTapAxis(const CString& entry);

// The axis lists' entries without the NC.
CStringArray AxesWithoutNc();
// The address letter of each entry: its last character. On a lathe with
// G-code system 2, 4 or 6 the incremental addresses stand in their place
// (the letter's incremental name when the list is empty: X U, Y V, Z W).
CStringArray AxisLetters(const CStringArray& entries, const CStringArray& incrementalNames, bool incremental);
// The plane codes of axes without the NC: I for X, J for Y, K otherwise.
CString PlaneCodesWithoutNc(const CStringArray& entries);

// Whether programs of a machine type and G-code system fit the NC's command
// type (CMDTYP) and absolute/incremental setting (ABSINC).
bool IsProgramConsistent(int machine, int gcode, int cmdtyp, int absinc);

}  // namespace probehub
