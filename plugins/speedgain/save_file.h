// plugins/speedgain/save_file.h
#pragma once
#include "platform/string.h"
#include "plugin_framework/adjust_info.h"
#include "plugin_framework/servo_param.h"
#include "plugins/speedgain/strings.h"

// SpeedGain_Save.ini, the working file of a run: the date and time it
// started, and per selected target its index, the parameters it started
// from and how far its run came. Kept while the NC may hold the run's
// parameters, so that what was there before can be found again.
namespace speedgain {

class CPluginFrame;

CString SaveFilePath();
void DeleteSaveFile();
// Writes the file anew for the selected targets from the before list.
void WriteSaveFile(const CArray<framework::CAdjustInfo>& targets, const framework::CServoParamAry& before);
// The MSG of a target's section: one of the string ids above.
void WriteSaveFileMessage(const char* targetName, UINT stringId);

// Puts the servo parameters of every axis to their state before the run
// (toAfter 0) or writes the result page's edits (toAfter 1); with
// readCurrent 0 the after list is read from the NC first. 1 when every
// write succeeded; the working file is deleted only then.
int SetServoParameters(CPluginFrame& frame, int readCurrent, int toAfter);

}  // namespace speedgain
