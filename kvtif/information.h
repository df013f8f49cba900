// kvtif/information.h
#pragma once
#include "kvtif/kvtif.h"

// Answers about the NC, an axis and its servo drive by a name given as text.
// The exports themselves are declared in kvtif.h:
//   GetInformation(system, axis, name, out, type): an axis of a part system;
//     the form of `out` (int, double or a 32-byte text) is fixed by the name.
//   NcGetInformation(name, out, serialAxis): the NC as a whole and serial
//     axes, always a text of at most 31 characters in a 32-byte buffer.
//   ServoGetInformation(name, out, serialAxis): the servo drive of a serial
//     axis, always such a text.
namespace kvtif {

// The caller's buffer for a text answer: 31 characters and the NUL.
constexpr int kInformationTextSize = 32;

// Result of a name that none of the three lists holds (no error line).
constexpr int kUnknownInformation = -1;

}  // namespace kvtif
