// kvtif/parameter_access.h
#pragma once

// Servo and NC parameters read and written by name on the NC.

// Reads a servo parameter of an axis (system and axis as the exports take
// them). The value is 0 on any failure, and for the numbers the NC does not
// serve. 0, -1 when the axis does not exist or the name is not in servo.csv,
// or the NC code. A failed read on the PLC-axis group clears the PLC-axis
// support flag and is not a failure.
int ReadServoParameter(int system, int axis, const char* name, int* value);
