// sim/alarm_text.h
// The simulated NC's alarm and program-error texts are Japanese, as every
// text the system shows; they are kept in UTF-8 and given to a client of the
// controller protocol in the code page it reads.
#pragma once
#include <string>

namespace sim {

inline std::string as_text(const char8_t* text) { return reinterpret_cast<const char*>(text); }

}  // namespace sim
