// plugins/probehub/nc_test_run.h
#pragma once
#include "platform/string.h"
#include "plugin_framework/kvt_ini_accessor.h"

namespace probehub {

// Whether the programs of an item section (its Machine and GCode; -1 when
// missing, nothing written) fit the NC's CMDTYP and ABSINC of the axis.
bool CheckProgramConsistency(const framework::CKvtIniAccessor& ini, const char* section, int system, int axis);

// Tries a program on the NC: after the operator's yes, it is written to
// Program\test.eia of the per-user data folder, checked against the NC's
// G-code settings and transferred for MDI operation on the part system of
// the serial axis; every refusal has its box. test.eia is removed afterwards.
void TestProgramOnNc(const CString& text, int serialAxis, const framework::CKvtIniAccessor& ini, const char* section);

}  // namespace probehub
