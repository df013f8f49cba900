// plugin_framework/nc_info.h
#pragma once
#include "platform/string.h"

namespace framework {

class CAdjustInfoAry;

// Result of the NC information helpers when the NC's answer does not fit.
constexpr int kNcInfoUnknown = -2;

// The controller type of the NC link settings: 0 or 1; -1 and result -2
// when the pair of controller and port is none of the known ones.
int GetNcControllerType(int& type);
// The NC model code of the NC's TYPE text; output unchanged when the text is
// unreadable or too short, -1 for an unknown model (result -2 in both cases).
int GetNcModelCode(int& code);
// The NC's inch input mode, 1 inch and 0 metric: the NC parameter "I_INCH"
// on controller type 0, the information item "I_G20" (one byte) on type 1.
// flag is 0 unless the read succeeds; the result is the failed read's code,
// or the controller type's.
int GetInchMode(int& flag);
// The 1-based tandem partner of a serial axis (0 for none).
int GetTandemAxisNumber(int serialAxis, int& partner);
int IsTandemAxis(int axisCount, int serialAxis, int asMaster, int& isTandem);
int FindTandemMaster(const CAdjustInfoAry& targets, int asMaster, int& master);
// The NC's switches a tuning or measurement needs: 0 when they are on, else
// the id of the text that names the one to turn on (850 the tuning function,
// 851 the sampling output, asked of a type-0 NC without the tuning request).
// When they are on and a type-0 NC supports the tuning request, the request
// is cleared.
int CheckTuningSwitches(int controllerType);
// 0 when the axis has an amplifier; error boxes otherwise.
int CheckAmpConnection(int serialAxis, const char* axisName);
// Whether the programs of a project (machine type and G-code system of its
// Project.dat) fit the NC's command type and absolute/incremental setting.
int CheckProjectMatchesNc(const char* projectFile, int system, int axis, int& matches);

// True while the plug-in's wrapper has the library loaded and the link open.
bool IsNcIfReady();
// After a stop of the sampling could not release the axes' transfer state:
// asks the user to stop the operation (box 858) and releases again, until
// the release succeeds or the user cancels; then sets the release flag.
void ConfirmReleaseTransfer();

// Numeric texts and ascending value tables of the plug-ins' dialogs.
void TrimTrailingZeros(CString& text);
int SnapSpinDelta(int direction, int value, int step, int minimum, int maximum);
int FindDoubleIndex(const double* values, int count, double value);
double FindLargestNotAbove(const double* values, int count, double limit, int& index);
double FindNextAbove(const double* values, int count, double limit, int& index);
int IsValidNumberText(const char* text, int allowNegative, int& points, int allowDecimals);

}  // namespace framework
