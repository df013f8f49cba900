// plugins/probehub/settings.h
#pragma once
#include "platform/string.h"
#include "plugin_framework/kvt_ini_accessor.h"
#include "plugins/probehub/program_info.h"

namespace probehub {

constexpr int kItemCount = 4;  // time series, circular arc, synchronous tap, arbitrary trajectory
constexpr char kSettingsFile[] = "ProbeHub.ini";
constexpr char kLauncherSection[] = "ProbeHub_Pre";

// The item section of ProbeHub.ini of a measurement item (0 to 3).
const char* ItemSection(int item);

// A program on one settings line: every CR LF (and a bare CR or LF) as "!!",
// and back (every "!!" a CR LF).
CString EscapeProgram(const CString& text);
CString UnescapeProgram(const CString& value);

// Reads an item section into a record, writing the default of each missing
// key back. The program reads whole; a missing program, or one too long to
// read, reads empty.
void ReadItemSection(const framework::CKvtIniAccessor& ini, int item, CProgramInfo& info);
// Writes the record to its item section with the auto-scale box's state.
void WriteItemSection(const framework::CKvtIniAccessor& ini, int item, const CProgramInfo& info, int autoScale);

// The stored program of an item, whole; empty when missing or too long to read.
CString ReadStoredProgram(const framework::CKvtIniAccessor& ini, int item);

// [ProbeHub_Pre] MesItem (0 to 3; a value outside reads 0).
int ReadMesItem(const framework::CKvtIniAccessor& ini);

}  // namespace probehub
