// plugins/probehub/nc_test_run.h
#pragma once
#include "platform/string.h"
#include "plugin_framework/kvt_ini_accessor.h"
#include "plugin_framework/test_run_watch.h"

namespace probehub {

// Whether the programs of an item section (its Machine and GCode; -1 when
// missing, nothing written) fit the NC's CMDTYP and ABSINC of the axis.
bool CheckProgramConsistency(const framework::CKvtIniAccessor& ini, const char* section, int system, int axis);

// Writes a program to Program\test.eia of the per-user data folder: its
// path, or empty after box 817 when it could not be written.
CString WriteTestProgram(const CString& text);

// Measure's check of a program that is sent with the measurement: written
// to Program\test.eia (which stays) and checked against the NC's G-code
// settings for the serial axis; 1 on trouble.
int CheckSendConsistency(const CString& text, int serialAxis, const framework::CKvtIniAccessor& ini,
                         const char* section);

// Tries a program on the NC: after the operator's yes, it is written to
// Program\test.eia of the per-user data folder, checked against the NC's
// G-code settings and transferred for MDI operation on the part system of
// the serial axis; every refusal has its box. test.eia is removed afterwards.
// The watch follows the run of a program that went over.
void TestProgramOnNc(const CString& text, int serialAxis, const framework::CKvtIniAccessor& ini, const char* section,
                     framework::CTestRunWatch& watch);

}  // namespace probehub
