// sim/tests/sim_test_util.h
#pragma once
#include <string>

#include "sim/machine.h"
#include "sim/motion.h"
#include "sim/nc.h"

namespace simtest {

inline long ticks(double seconds) { return static_cast<long>(seconds * sim::kTicksPerSecond + 0.5); }

inline sim::MachineSpec machine(int controller_type = 0) {
    sim::MachineSpec spec = sim::default_machine();
    spec.controller_type = controller_type;
    return spec;
}

// Program text as the generators write it: CR LF lines, "%" without a line end.
inline std::string program(std::initializer_list<const char*> lines) {
    std::string text;
    for (const char* l : lines) text += std::string(l) + "\r\n";
    return text + "%";
}

constexpr const char* kSlot = "M01:\\PRG\\USER\\99999999";

}  // namespace simtest
