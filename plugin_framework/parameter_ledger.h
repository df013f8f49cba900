// plugin_framework/parameter_ledger.h
#pragma once
#include <optional>

#include "platform/string.h"

namespace framework {

// Where a parameter lives on the NC: a servo parameter, a 32-bit NC
// parameter, or an acceleration time constant of a list (stage, feed kind).
struct ParameterPlace {
    enum class Kind { Servo, Nc, TimeConstant };
    Kind kind = Kind::Servo;
    int system = 0;
    int axis = 0;
    CString name;  // the servo or NC name, or the time-constant list's name
    int stage = 0;
    int feed = 0;
};

// The value the NC was last seen holding for each parameter the wrapper read
// or wrote with success, and the display name of each axis it has read: what
// a restore can still tell the user once the NC no longer answers. Shared by
// the worker and the user-interface thread.
struct SeenValue {
    int value = 0;
    // A write failed since it was seen: the NC may hold the value written.
    bool unconfirmed = false;
};
void NoteParameterValue(const ParameterPlace& place, int value);
void NoteFailedWrite(const ParameterPlace& place);
std::optional<SeenValue> LastSeenValue(const ParameterPlace& place);
// The NC's name of a time-constant list, as the library last gave it.
void NoteTimeConstantName(int stage, int feed, const char* list, const char* ncName);
std::optional<CString> KnownTimeConstantName(int stage, int feed, const char* list);
void NoteAxisName(int system, int axis, const CString& name);
bool HasAxisName(int system, int axis);
// "$<system>-<letter>" as the NC last named the axis, else "$<system>-<axis>".
CString KnownAxisName(int system, int axis);
// Forgets everything (a new session of the plug-in).
void ForgetParameterValues();

}  // namespace framework
