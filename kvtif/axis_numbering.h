// kvtif/axis_numbering.h
#pragma once

// Axis numberings over the NC layout: (part system, axis), the plain serial
// number that counts every axis part system by part system, and the serial
// number of the non-excluded axes that the plug-ins show.
namespace kvtif {

// True when 0 <= system < number of part systems and 0 <= axis < that
// system's axis count. The check of every export that takes a system and axis.
bool system_axis_valid(int system, int axis);

}  // namespace kvtif

// The plain serial number of (system, axis); no range check. Always 0.
int GetPlainSerialAxis(int system, int axis, int* serial);
// The system and axis at a plain serial position; a position at or beyond the
// last axis gives the system count and the axis count of the last system. Always 0.
int GetSystemAxisOfPlainSerial(int serial, int* system, int* axis);
// The plain serial number of the n-th (0-based) non-excluded axis; beyond the
// last one, n plus the number of excluded axes. Always 0.
int SkipExcludedAxes(int n, int* plain);
